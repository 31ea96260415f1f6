// Digests of the mail logins: HMAC-MD5 (SMTP CRAM-MD5) and MD5 (POP3 APOP),
// both as 32 lower-case hex digits. Built on OpenSSL.
#pragma once

#include <string>

namespace vela {

std::string HmacMd5Hex(const std::string& key, const std::string& message);
std::string Md5Hex(const std::string& bytes);

}  // namespace vela
