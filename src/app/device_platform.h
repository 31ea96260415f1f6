// A device's platform across answers of the device server: the server names
// the platform its strongest evidence gives; a record that already holds a
// version keeps it against an answer that only names the family, and a PC
// typed from an earlier answer follows its platform.
#pragma once

#include <string>

namespace vela {

// True when SPECIFIC is a version of FAMILY: "Windows 10/11" of "Windows"
// (the family, a space, more; ASCII case ignored).
bool PlatformRefines(const std::string& specific, const std::string& family);

// The platform a record keeps when an answer names INCOMING over STORED:
// INCOMING, unless STORED is a version of it.
std::string MergedPlatform(const std::string& stored, const std::string& incoming);

}  // namespace vela
