// The terms of use shown on the first page: "eula.txt" in the program folder.
#pragma once

#include <string>

namespace vela {

// The whole file, or "" when it is missing, empty or cannot be read. A file
// that cannot be opened for a reason other than its absence (locked, no
// access) is tried up to 10 times, 250 ms apart.
std::string ReadEulaText(const std::string& path);

}  // namespace vela
