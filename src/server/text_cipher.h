// Text cipher: a text to Base64 of its AES encryption and back. CBC mode (AES-128,
// PKCS #7 padding) with a caller's key and IV for the device server exchange; CTR
// mode (AES-256, no padding) with the deployment key and counter block for the
// stored mail password.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vela {

class TextCipher {
 public:
  enum class Mode { kCbc, kCtr };

  // CBC mode. The first 16 bytes of key and iv are used; missing bytes count as 0,
  // so an empty key or iv is 16 zero bytes.
  TextCipher(std::string_view key, std::string_view iv);
  // CTR mode with the deployment key and counter block (LoadDeploymentSettings).
  TextCipher();
  // CTR mode with an explicit key and initial counter block.
  TextCipher(const std::array<uint8_t, 32>& key, const std::array<uint8_t, 16>& counter);
  ~TextCipher();
  TextCipher(const TextCipher&) = delete;
  TextCipher& operator=(const TextCipher&) = delete;

  Mode mode() const { return mode_; }

  // Base64 (lines of 72 characters, each ending in "\n") of the encryption of
  // text + one NUL byte. Never fails.
  std::string Encrypt(const std::string& text);

  // The decrypted bytes of a Base64 text, unchanged (a trailing NUL stays). Non-
  // alphabet characters are skipped; no bytes decoded gives the empty text. In
  // CBC mode a length or padding that does not decrypt also gives the empty text.
  std::string Decrypt(const std::string& base64);

 private:
  struct Impl;
  Mode mode_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vela
