# Imported targets for every Debian library the code uses, under one vela:: name each.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

function(vela_pkg target)
  pkg_check_modules(${target} REQUIRED IMPORTED_TARGET ${ARGN})
  add_library(vela::${target} ALIAS PkgConfig::${target})
endfunction()

vela_pkg(pcap libpcap)
vela_pkg(curl libcurl)
vela_pkg(xml2 libxml-2.0)
vela_pkg(telnet libtelnet)
vela_pkg(icu icu-uc icu-i18n)
vela_pkg(ssl openssl)
vela_pkg(cryptopp libcrypto++)
vela_pkg(tinyxml2 tinyxml2)
vela_pkg(proxy libproxy-1.0)
vela_pkg(zip libzip)
vela_pkg(microhttpd libmicrohttpd)
# The kernel's neighbour table (IPv6 neighbours of the surveyed interface).
vela_pkg(nl libnl-route-3.0)
# The capture helper: dropping capabilities and its syscall filter.
vela_pkg(cap libcap)
vela_pkg(seccomp libseccomp)

# Net-SNMP ships no pkg-config file; net-snmp-config gives its flags.
find_program(NETSNMP_CONFIG net-snmp-config REQUIRED)
execute_process(COMMAND ${NETSNMP_CONFIG} --netsnmp-libs OUTPUT_VARIABLE NETSNMP_LIBS OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(NETSNMP_LIBS UNIX_COMMAND "${NETSNMP_LIBS}")
add_library(vela_netsnmp INTERFACE)
target_link_libraries(vela_netsnmp INTERFACE ${NETSNMP_LIBS})
add_library(vela::snmp ALIAS vela_netsnmp)

find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
if(VELA_BUILD_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
endif()
