// HMAC-MD5 and MD5 through OpenSSL's one-shot functions.
#include "report/mail_digest.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace vela {
namespace {

std::string Hex(const unsigned char* bytes, unsigned len) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < len; ++i) {
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 15]);
  }
  return out;
}

}  // namespace

std::string HmacMd5Hex(const std::string& key, const std::string& message) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  if (HMAC(EVP_md5(), key.data(), static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(message.data()), message.size(), out,
           &len) == nullptr)
    return std::string();
  return Hex(out, len);
}

std::string Md5Hex(const std::string& bytes) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), out, &len, EVP_md5(), nullptr) != 1)
    return std::string();
  return Hex(out, len);
}

}  // namespace vela
