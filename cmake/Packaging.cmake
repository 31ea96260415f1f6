# Installation pieces that are not one program's own, and the .deb.
#
# Layout (prefix /usr for the .deb):
#   bin/vela-survey, bin/vela-survey-cli   launchers (packaging/vela-launcher.sh.in)
#   libexec/vela/vela-survey{,-cli}        the programs they start
#   libexec/vela/vela-netcap               the capture helper: root:vela 0750 and
#                                          cap_net_raw+ep (postinst)
#   bin/vela-discover, bin/vela-device-server
#   share/vela/classify.rules              the device server's rules
#   share/applications, share/icons        the wizard's menu entry and icon
#   share/man/man1, man8                   each built program's manual page, gzip'd
#   share/doc/vela-survey/copyright        the package's copyright file
# The helper is the only file given capabilities; the wizard and the CLI never are.
include(GNUInstallDirs)

# The capture helper's install rules live here, beside its privileges; its
# group and capabilities come from postinst in the .deb.
if(TARGET vela-netcap)
  install(TARGETS vela-netcap DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/vela
          PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
  # A root `cmake --install` gives the helper what postinst gives it. Staged
  # installs (DESTDIR, as cpack does) are left to the package's postinst.
  install(CODE "set(_vela_helper \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/vela/vela-netcap\")")
  install(CODE [[
    execute_process(COMMAND id -u OUTPUT_VARIABLE _uid OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT "$ENV{DESTDIR}" STREQUAL "")
      # staged: the package's postinst does it
    elseif(_uid STREQUAL "0")
      execute_process(COMMAND getent group vela RESULT_VARIABLE _no_group OUTPUT_QUIET)
      if(_no_group)
        execute_process(COMMAND addgroup --quiet --system vela COMMAND_ERROR_IS_FATAL ANY)
      endif()
      execute_process(COMMAND chown root:vela "${_vela_helper}" COMMAND_ERROR_IS_FATAL ANY)
      execute_process(COMMAND chmod 0750 "${_vela_helper}" COMMAND_ERROR_IS_FATAL ANY)
      # Last: a chown clears file capabilities.
      execute_process(COMMAND setcap cap_net_raw+ep "${_vela_helper}" RESULT_VARIABLE _rc)
      if(NOT _rc EQUAL 0)
        message(WARNING "setcap failed on ${_vela_helper}: surveys need root until it succeeds")
      endif()
    else()
      message(STATUS "Not root: ${_vela_helper} gets neither group vela nor capabilities")
    endif()
  ]])
endif()

# The wizard and the CLI read and write their program folder; an installed copy
# is started by a launcher in bin/ that gives it a folder of the user's own.
file(RELATIVE_PATH _vela_bin_to_programs /x/${CMAKE_INSTALL_BINDIR} /x/${CMAKE_INSTALL_LIBEXECDIR}/vela)
foreach(VELA_PROGRAM vela-survey vela-survey-cli)
  if(TARGET ${VELA_PROGRAM})
    set(VELA_PROGRAM_FROM_BIN ${_vela_bin_to_programs}/${VELA_PROGRAM})
    configure_file(${PROJECT_SOURCE_DIR}/packaging/vela-launcher.sh.in
                   ${PROJECT_BINARY_DIR}/packaging/bin/${VELA_PROGRAM} @ONLY)
    install(PROGRAMS ${PROJECT_BINARY_DIR}/packaging/bin/${VELA_PROGRAM} DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

if(TARGET vela-survey)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/vela-survey.desktop
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/vela-survey.svg
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
endif()

# Manual pages as Debian ships them: compressed with gzip -9n (no name or time
# inside, so the same page always gives the same file), one per program built.
find_program(VELA_GZIP gzip REQUIRED)
set(_vela_man_pages vela-survey.1 vela-survey-cli.1 vela-discover.1 vela-device-server.8)
set(_vela_man_outputs)
foreach(_page ${_vela_man_pages})
  string(REGEX REPLACE "\\.[0-9]$" "" _program ${_page})
  string(REGEX REPLACE "^.*\\." "" _section ${_page})
  set(_source ${PROJECT_SOURCE_DIR}/doc/man/${_page})
  if(NOT TARGET ${_program} OR NOT EXISTS ${_source})
    continue()
  endif()
  set(_output ${PROJECT_BINARY_DIR}/man/${_page}.gz)
  add_custom_command(OUTPUT ${_output}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
                     COMMAND ${VELA_GZIP} -9 -n -c ${_source} > ${_output}
                     DEPENDS ${_source} VERBATIM)
  list(APPEND _vela_man_outputs ${_output})
  install(FILES ${_output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${_section})
endforeach()
add_custom_target(vela_man_pages ALL DEPENDS ${_vela_man_outputs})

install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/vela-survey)

# The .deb: `make package` or `cpack -G DEB` in the build directory.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vela-survey)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Vela project <vela@vela.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "home-network survey tool for the Vela service")
set(CPACK_PACKAGE_DESCRIPTION
    "Checks that a household network can reach the Vela service and finds the
devices that live on it: a Qt wizard (vela-survey), the same survey on the
command line (vela-survey-cli), the Discovery library's own front-end
(vela-discover) and the provider's device server (vela-device-server).

Only the small capture helper holds a capability, CAP_NET_RAW; members of
the system group vela may run it.")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
# Stripped as Debian ships programs; the build tree keeps the debug information.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# postinst: addgroup and setcap; postrm: delgroup.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, libcap2-bin")
# qt6-translations-l10n: Qt's own buttons and dialogs of the wizard in Japanese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ieee-data, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/debian/postinst
    ${PROJECT_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
