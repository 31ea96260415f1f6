// Base64 encoding and decoding through Crypto++'s filters.
#include "report/mail_base64.h"

#include <crypto++/base64.h>
#include <crypto++/filters.h>

namespace vela {

std::string MailBase64Encode(const std::string& bytes) {
  std::string out;
  CryptoPP::StringSource source(
      bytes, true, new CryptoPP::Base64Encoder(new CryptoPP::StringSink(out), false));
  return out;
}

std::string MailBase64Decode(const std::string& text) {
  std::string out;
  CryptoPP::StringSource source(text, true,
                                new CryptoPP::Base64Decoder(new CryptoPP::StringSink(out)));
  return out;
}

}  // namespace vela
