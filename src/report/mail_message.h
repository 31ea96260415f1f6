// Composition of the survey mail: a small MIME message in Japanese mail
// conventions (ISO-2022-JP text, the subject as one Base64 encoded word, the
// report archive as a Base64 attachment "survey.zip"), ending with the "." line
// that closes the SMTP data.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vela {

inline constexpr char kDefaultMailer[] = "QRZ VelaServeyTool";

struct MailMessageInputs {
  std::string from;                     // sender address
  std::string to;                       // the single recipient, when there is exactly one
  std::vector<std::string> recipients;  // the recipient list
  std::string subject;                  // UTF-8
  std::string body;                     // UTF-8
  std::string attachment;               // archive bytes; empty = no attachment part
  std::string mailer = kDefaultMailer;  // X-Mailer value
  std::string messageId;                // from MakeMessageId
  std::string boundary;                 // from MakeBoundary
};

// A pseudo-random number from 0 to 32767.
using MailRandom = std::function<unsigned()>;
// The process's default source of such numbers.
MailRandom DefaultMailRandom();

// "<%04x%04x%04x%04x.%04x%04x%04x%04x@HOST>" from eight numbers of RANDOM.
std::string MakeMessageId(const std::string& smtpHost, const MailRandom& random);
// "velasurveytool%04x%04x%04x" from three numbers of RANDOM.
std::string MakeBoundary(const MailRandom& random);

// "=?ISO-2022-JP?B?...?=" of a UTF-8 subject. The word is limited to 255
// characters: a longer one is cut back to whole characters of the subject, so
// that it stays a valid encoded word.
std::string EncodeMailSubject(const std::string& subjectUtf8);

// The whole message, every line ending in "\r\n", the final "." line included.
// Length of the attachment's Base64 lines.
inline constexpr size_t kMailBase64LineLength = 76;

std::string ComposeMailMessage(const MailMessageInputs& in);

// SMTP transparency: every line of TEXT that starts with "." gets one more.
std::string DotStuff(const std::string& text);

}  // namespace vela
