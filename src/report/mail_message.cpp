// The bytes of the survey mail.
#include "report/mail_message.h"

#include <cstdio>
#include <mutex>
#include <random>

#include "report/iso2022jp.h"
#include "report/mail_base64.h"

namespace vela {
namespace {

constexpr size_t kSubjectWordLimit = 255;  // the word buffer holds 256 characters

std::string EncodedWord(const std::string& utf8) {
  return "=?ISO-2022-JP?B?" + MailBase64Encode(Utf8ToIso2022jp(utf8)) + "?=";
}

// Length in bytes of the UTF-8 sequence that starts with LEAD.
size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

MailRandom DefaultMailRandom() {
  return [] {
    static std::mutex lock;
    static std::mt19937 engine{std::random_device{}()};
    std::lock_guard<std::mutex> guard(lock);
    return static_cast<unsigned>(engine() % 32768u);
  };
}

std::string MakeMessageId(const std::string& smtpHost, const MailRandom& random) {
  unsigned r[8];
  for (unsigned& v : r) v = random() & 0x7FFF;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04x%04x%04x%04x.%04x%04x%04x%04x", r[0], r[1], r[2], r[3],
                r[4], r[5], r[6], r[7]);
  return "<" + std::string(buf) + "@" + smtpHost + ">";
}

std::string MakeBoundary(const MailRandom& random) {
  unsigned r[3];
  for (unsigned& v : r) v = random() & 0x7FFF;
  char buf[48];
  std::snprintf(buf, sizeof buf, "velasurveytool%04x%04x%04x", r[0], r[1], r[2]);
  return buf;
}

std::string EncodeMailSubject(const std::string& subjectUtf8) {
  std::string word = EncodedWord(subjectUtf8);
  if (word.size() <= kSubjectWordLimit) return word;
  // Too long for the word: keep as many whole characters as fit.
  std::vector<size_t> ends;
  for (size_t i = 0; i < subjectUtf8.size();) {
    i += Utf8SequenceLength(static_cast<unsigned char>(subjectUtf8[i]));
    ends.push_back(std::min(i, subjectUtf8.size()));
  }
  size_t lo = 0, hi = ends.size();  // find the most characters whose word fits
  while (lo < hi) {
    size_t mid = (lo + hi + 1) / 2;
    if (EncodedWord(subjectUtf8.substr(0, ends[mid - 1])).size() <= kSubjectWordLimit)
      lo = mid;
    else
      hi = mid - 1;
  }
  return EncodedWord(lo == 0 ? std::string() : subjectUtf8.substr(0, ends[lo - 1]));
}

std::string DotStuff(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 16);
  bool lineStart = true;
  for (char c : text) {
    if (lineStart && c == '.') out += '.';
    out += c;
    lineStart = c == '\n';
  }
  return out;
}

std::string ComposeMailMessage(const MailMessageInputs& in) {
  std::string m;
  m.reserve(in.attachment.size() * 4 / 3 + in.body.size() * 2 + 1024);
  auto line = [&m](const std::string& text) {
    m += text;
    m += "\r\n";
  };
  line("From: " + in.from);
  if (!in.to.empty())
    line("To: " + in.to);
  else if (in.recipients.size() > 1)
    line("To: " + in.recipients.front());
  line("Subject: " + EncodeMailSubject(in.subject));
  line("Content-Type: Multipart/Mixed; charset=\"ISO-2022-JP\"; boundary=\"" + in.boundary + "\"");
  line("Content-Transfer-Encoding: 7bit");
  line("X-Mailer: " + in.mailer);
  line("Message-ID: " + in.messageId);
  line("");
  line("--" + in.boundary);
  line("Content-Type: text/plain; charset=\"ISO-2022-JP\"");
  line("");
  // The body carries device names from the network: a line of its own "."
  // would end the message early, so every line starting with "." gets one more.
  line(DotStuff(Utf8ToIso2022jp(in.body)));
  if (!in.attachment.empty()) {
    line("--" + in.boundary);
    line("Content-Type: application/octet-stream; name=\"survey.zip\"");
    line("Content-Transfer-Encoding: base64");
    line("Content-Disposition: attachment; filename=\"survey.zip\"");
    line("");
    // MIME lines of 76 characters: SMTP servers refuse lines over 1000 bytes,
    // and a survey archive is longer than that once encoded.
    const std::string encoded = MailBase64Encode(in.attachment);
    for (size_t at = 0; at < encoded.size(); at += kMailBase64LineLength)
      line(encoded.substr(at, kMailBase64LineLength));
    line("");
  }
  line("--" + in.boundary + "--");
  line("");
  line(".");
  return m;
}

}  // namespace vela
