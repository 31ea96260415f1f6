/* The capture helper that this build tree made, for test programs and the
   benchmarks: the library looks here last, after $VELA_NETCAP and the installed
   place (src/dis/base/peer_netcap_path.cpp declares it weak). */
const char* const vela_netcap_build_tree_helper = VELA_NETCAP_BUILD_PATH;
