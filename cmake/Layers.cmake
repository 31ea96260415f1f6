# One static library per source folder. A folder's sources are found by glob, so
# adding a file to a layer needs no edit here; what a layer links is declared once:
# the layers and libraries after the folder are PUBLIC, those after a PRIVATE
# keyword private to the layer.
function(vela_layer name dir)
  file(GLOB _sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  if(_sources)
    add_library(${name} STATIC ${_sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# A folder of GoogleTest sources (*_test.cpp) becomes one executable whose
# tests carry the given CTest label. They run in a fresh temporary directory.
function(vela_unit_tests name dir)
  file(GLOB _tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  if(NOT _tests)
    return()
  endif()
  add_executable(${name} ${_tests})
  target_link_libraries(${name} PRIVATE vela_test_support ${ARGN})
  # A unit test waits for conditions with generous bounds of seconds; one that
  # hangs is ended here instead of holding up the whole run.
  gtest_discover_tests(${name} TEST_PREFIX "${name}." PROPERTIES LABELS unit TIMEOUT 120
                       DISCOVERY_TIMEOUT 60)
endfunction()

# A folder of lab tests becomes one executable that runs inside the lab's pc node.
# All lab tests share one lab, brought up once per ctest run.
function(vela_lab_tests name dir)
  file(GLOB _tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  if(NOT _tests)
    return()
  endif()
  add_executable(${name} ${_tests})
  target_link_libraries(${name} PRIVATE vela_test_support ${ARGN})
  add_test(NAME lab.${name}
           COMMAND ${PROJECT_SOURCE_DIR}/tools/lab/household exec --name ${VELA_TEST_LAB} pc --
                   $<TARGET_FILE:${name}>)
  # "lab-<dir>" picks one area's lab tests (make test SAN=1 runs lab-dis).
  set_tests_properties(lab.${name} PROPERTIES LABELS "lab;lab-${dir}" FIXTURES_REQUIRED lab
                       RESOURCE_LOCK lab TIMEOUT 900)
endfunction()
