// The text cipher's input: any text decoded from Base64 and decrypted in both
// modes (a device server answer, a stored password), and a round trip of it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_util.h"
#include "server/text_cipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  if (size > (1 << 20)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  static vela::TextCipher cbc("0123456789abcdef", "fedcba9876543210");
  static const std::array<uint8_t, 32> key{1, 2, 3};
  static const std::array<uint8_t, 16> counter{9, 8, 7};
  static vela::TextCipher ctr(key, counter);
  (void)cbc.Decrypt(text);
  (void)ctr.Decrypt(text);
  // What is enciphered comes back with its terminating zero.
  if (text.find('\0') == std::string::npos && cbc.Decrypt(cbc.Encrypt(text)) != text + std::string(1, '\0'))
    __builtin_trap();
  return 0;
}
