// What the preparation page checks before it moves on: the customer's name and
// licence number (only when results are to be sent) and the detection length.
#pragma once

#include <cstdint>
#include <string>

namespace vela {

// 0 when the customer fields are acceptable, else the message to show
// (129 name too long, 135 bad licence number, 126 both empty). Texts are UTF-8;
// a name is counted in characters.
int ValidateCustomer(const std::string& name, const std::string& licence);

// Number of characters of a UTF-8 text (a stray byte counts as one character).
size_t Utf8CharacterCount(const std::string& text);

// The detection lengths offered, in minutes, by choice index 0..2.
inline constexpr int kDetectionMinutes[] = {5, 10, 15};
inline constexpr int kDefaultDurationChoice = 2;

// Detection duration in milliseconds for a choice index; the default (15 min)
// for an index out of range.
int64_t DetectionDurationMs(int choice);

}  // namespace vela
