# The hardened build: fortified C library calls, stack protector and clash
# protection, a read-only relocation table bound at start, position-independent
# executables, and warnings as errors. The Makefile's default build (the one CI
# tests) turns it on; sanitizer and fuzz builds leave it off.
option(VELA_HARDENED "Build with hardening flags and warnings as errors" OFF)
if(VELA_HARDENED)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
  # _FORTIFY_SOURCE needs optimisation; debug builds (-O0) would only warn.
  add_compile_options(-U_FORTIFY_SOURCE $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=3>
                      -fstack-protector-strong -fstack-clash-protection -Werror)
  add_link_options(-Wl,-z,relro,-z,now)
endif()
