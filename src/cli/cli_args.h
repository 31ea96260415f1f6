// Option values shared by the command-line front-ends: bounded integers,
// lists of TCP ports, and option texts made safe to show.
#pragma once

#include <getopt.h>

#include <functional>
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

// Runs getopt_long over ARGS (without the program name) with the short
// options SHORTS (without the leading ':') and LONGS (ended by a zero entry);
// calls TAKE(value, argument) for each option in order. The arguments that
// are not options go to *OPERANDS, or are refused when it is null. False with
// a one-line ERROR for an unknown or ambiguous option, a missing or unexpected
// value, a stray argument, or what TAKE refuses (it sets ERROR itself then).
bool ParseGetopt(const std::vector<std::string>& args, const char* shorts, const option* longs,
                 const std::function<bool(int, const std::string&)>& take, std::string* error,
                 std::vector<std::string>* operands = nullptr);

}  // namespace vela
