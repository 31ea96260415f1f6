// Option values shared by the command-line front-ends: bounded integers,
// lists of TCP ports, and option texts made safe to show.
#pragma once

#include <string>
#include <vector>

#include "app/device_text.h"

namespace vela {

// TEXT as a decimal integer from LOW to HIGH; false for anything else.
bool ParseIntArg(const std::string& text, int low, int high, int* out);

// "22,23,80": TCP ports from 1 to 65535 separated by commas; false (OUT
// unchanged) when any item is not one.
bool ParsePortListArg(const std::string& text, std::vector<int>* out);

// True when TEXT holds a control character (below 0x20, or DEL).
bool HasControlCharacter(const std::string& text);

// TEXT for a message on the terminal: control characters and bytes that are
// not UTF-8 as \xNN, cut after MAX_BYTES with "...".
inline std::string Shown(const std::string& text, size_t max_bytes = 64) {
  return SafeDeviceText(text.data(), text.size(), max_bytes);
}

}  // namespace vela
