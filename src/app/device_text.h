// Device texts on their way into the device list, the device records, the
// exports and the mail: names and facts that devices and the device server send
// are outside input. Two forms: a terminal-safe dump (SafeDeviceText) and the
// record text (DeviceRecordText: valid UTF-8, no control characters, bounded).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vela {

// The most bytes a device record field holds (cut on a character boundary).
inline constexpr size_t kDeviceTextMaxBytes = 256;

// The text with every control character (C0, DEL, C1), bidi mark and invalid
// UTF-8 byte escaped as "\xNN" or "\u{XXXX}" (bounded to LIMIT bytes of
// input; "..." marks a cut).
std::string SafeDeviceText(const char* bytes, size_t length, size_t limit = 512);

// A device text for a record field: UTF-8 passes; other bytes (Shift_JIS and
// the like) are converted through charset detection, or escaped as "\xNN" when
// that fails; every control character (C0, DEL, C1) and bidi mark becomes a space; at most
// kDeviceTextMaxBytes bytes.
std::string DeviceRecordText(std::string_view bytes);

// True when BYTES is well-formed UTF-8 (no overlongs, surrogates or cut sequences).
bool IsValidUtf8(std::string_view bytes);

}  // namespace vela
