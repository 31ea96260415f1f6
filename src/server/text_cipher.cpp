// AES CBC/CTR through Crypto++ stream transformation filters, with Base64 framing.
#include "server/text_cipher.h"

#include <crypto++/aes.h>
#include <crypto++/base64.h>
#include <crypto++/filters.h>
#include <crypto++/modes.h>

#include "server/deployment_settings.h"
#include "server/server_trace.h"

namespace vela {

struct TextCipher::Impl {
  CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption cbcEnc;
  CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption cbcDec;
  CryptoPP::CTR_Mode<CryptoPP::AES>::Encryption ctrEnc;
  CryptoPP::CTR_Mode<CryptoPP::AES>::Decryption ctrDec;
  // The IV (CBC) or initial counter block (CTR). Every message starts from it:
  // the modes carry their chaining state or counter over from the last message.
  std::array<uint8_t, 16> iv{};

  CryptoPP::StreamTransformation& Fresh(CryptoPP::CipherModeBase& mode) {
    mode.Resynchronize(iv.data(), static_cast<int>(iv.size()));
    return mode;
  }
};

static std::array<uint8_t, 16> SixteenBytes(std::string_view text) {
  std::array<uint8_t, 16> out{};
  for (size_t i = 0; i < out.size() && i < text.size(); ++i) out[i] = static_cast<uint8_t>(text[i]);
  return out;
}

TextCipher::TextCipher(std::string_view key, std::string_view iv)
    : mode_(Mode::kCbc), impl_(std::make_unique<Impl>()) {
  auto k = SixteenBytes(key);
  auto v = SixteenBytes(iv);
  impl_->cbcEnc.SetKeyWithIV(k.data(), k.size(), v.data(), v.size());
  impl_->cbcDec.SetKeyWithIV(k.data(), k.size(), v.data(), v.size());
  impl_->iv = v;
}

TextCipher::TextCipher(const std::array<uint8_t, 32>& key, const std::array<uint8_t, 16>& counter)
    : mode_(Mode::kCtr), impl_(std::make_unique<Impl>()) {
  impl_->ctrEnc.SetKeyWithIV(key.data(), key.size(), counter.data(), counter.size());
  impl_->ctrDec.SetKeyWithIV(key.data(), key.size(), counter.data(), counter.size());
  impl_->iv = counter;
}

TextCipher::TextCipher() : mode_(Mode::kCtr), impl_(std::make_unique<Impl>()) {
  DeploymentSettings s = LoadDeploymentSettings();
  impl_->ctrEnc.SetKeyWithIV(s.ctrKey.data(), s.ctrKey.size(), s.ctrCounter.data(),
                             s.ctrCounter.size());
  impl_->ctrDec.SetKeyWithIV(s.ctrKey.data(), s.ctrKey.size(), s.ctrCounter.data(),
                             s.ctrCounter.size());
  impl_->iv = s.ctrCounter;
}

TextCipher::~TextCipher() = default;

std::string TextCipher::Encrypt(const std::string& text) {
  using namespace CryptoPP;
  std::string plain = text;
  plain.push_back('\0');
  std::string out;
  try {
    StreamTransformation& enc = mode_ == Mode::kCbc ? impl_->Fresh(impl_->cbcEnc) : impl_->Fresh(impl_->ctrEnc);
    // CBC pads with PKCS #7; CTR is a stream mode and is never padded.
    auto padding = mode_ == Mode::kCbc ? StreamTransformationFilter::PKCS_PADDING
                                       : StreamTransformationFilter::NO_PADDING;
    StringSource source(
        plain, true,
        new StreamTransformationFilter(enc, new Base64Encoder(new StringSink(out), true, 72),
                                       padding));
  } catch (const CryptoPP::Exception& e) {
    ServerTrace("TextCipher::Encrypt", "cipher failure: %s", e.what());
    out.clear();
  }
  return out;
}

std::string TextCipher::Decrypt(const std::string& base64) {
  using namespace CryptoPP;
  std::string bytes;
  StringSource decode(base64, true, new Base64Decoder(new StringSink(bytes)));
  if (bytes.empty()) return std::string();
  std::string out;
  try {
    StreamTransformation& dec = mode_ == Mode::kCbc ? impl_->Fresh(impl_->cbcDec) : impl_->Fresh(impl_->ctrDec);
    auto padding = mode_ == Mode::kCbc ? StreamTransformationFilter::PKCS_PADDING
                                       : StreamTransformationFilter::NO_PADDING;
    StringSource source(bytes, true, new StreamTransformationFilter(dec, new StringSink(out), padding));
  } catch (const CryptoPP::Exception& e) {
    // Only reachable in CBC mode (bad length or padding).
    ServerTrace("TextCipher::Decrypt", "cipher failure: %s", e.what());
    out.clear();
  }
  return out;
}

}  // namespace vela
