// ISO-2022-JP of the mail: any UTF-8 text and any Windows-31J bytes converted;
// the output is 7-bit and ends in ASCII mode.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_util.h"
#include "report/iso2022jp.h"

namespace {

// An escape byte of the input itself is copied like any other control
// character; only the converter's own escapes are checked then.
void Check(const std::string& input, const std::string& jis) {
  for (unsigned char c : jis)
    if (c >= 0x80) __builtin_trap();
  if (input.find('\x1b') != std::string::npos) return;
  const size_t esc = jis.rfind('\x1b');
  if (esc != std::string::npos && jis.compare(esc, 3, "\x1b(B") != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  if (size > (1 << 16)) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Check(bytes, vela::Utf8ToIso2022jp(bytes));
  Check(bytes, vela::Windows31jToIso2022jp(bytes));
  return 0;
}
