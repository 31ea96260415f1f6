// The folder of the running program, from /proc/self/exe: where the programs
// look for what is installed beside them.
#pragma once

#include <string>

// The folder with a trailing "/", or "" when the link cannot be read.
std::string kexProgramFolderPeer();
