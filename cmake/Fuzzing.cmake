# The fuzz build (make fuzz): a separate build directory configured with clang
# and VELA_FUZZ=ON. Everything is instrumented for libFuzzer's coverage and
# checked by AddressSanitizer and UndefinedBehaviorSanitizer; only the fuzz
# targets link libFuzzer's main.
option(VELA_FUZZ "Build the fuzz targets (clang, libFuzzer, ASan, UBSan)" OFF)
set(VELA_FUZZ_TEST_SECONDS 3 CACHE STRING "Seconds each fuzz target runs as a CTest test")
if(VELA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VELA_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
