// Base64 of the mail code (subject word, attachment, SMTP AUTH): one line, no
// line breaks, "=" padding. Built on Crypto++.
#pragma once

#include <string>

namespace vela {

std::string MailBase64Encode(const std::string& bytes);
// Characters outside the Base64 alphabet are skipped.
std::string MailBase64Decode(const std::string& text);

}  // namespace vela
