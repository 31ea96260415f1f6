// Option values shared by the command-line front-ends: bounded integers and
// lists of TCP ports.
#pragma once

#include <string>
#include <vector>

namespace vela {

// TEXT as a decimal integer from LOW to HIGH; false for anything else.
bool ParseIntArg(const std::string& text, int low, int high, int* out);

// "22,23,80": TCP ports from 1 to 65535 separated by commas; false (OUT
// unchanged) when any item is not one.
bool ParsePortListArg(const std::string& text, std::vector<int>* out);

}  // namespace vela
