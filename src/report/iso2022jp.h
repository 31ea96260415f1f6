// Text conversion of the mail: UTF-8 (the code page of this system) to
// Windows-31J with ICU, then the Shift_JIS to ISO-2022-JP byte algorithm of the
// mail (JIS X 0208 runs opened by ESC $ B, half-width katakana runs by ESC ( I,
// ESC ( B at the end; "?" for whatever cannot be written).
#pragma once

#include <string>

namespace vela {

// UTF-8 to Windows-31J bytes. A character without a Windows-31J code and a
// malformed or truncated UTF-8 sequence each become "?".
std::string Utf8ToWindows31j(const std::string& utf8);

// Windows-31J (Shift_JIS with the vendor extensions) bytes to ISO-2022-JP.
// Lead bytes from 0xFA on go through the vendor-extension table to the JIS
// code of the same character; user-defined codes, invalid pairs, stray bytes and
// a lead byte at the very end become "?".
std::string Windows31jToIso2022jp(const std::string& sjis);

// Both steps: UTF-8 text to the ISO-2022-JP bytes of the mail.
std::string Utf8ToIso2022jp(const std::string& utf8);

}  // namespace vela
