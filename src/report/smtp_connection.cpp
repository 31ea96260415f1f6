// The SMTP conversation of the mail sender.
#include "report/smtp_connection.h"

#include <chrono>
#include <thread>

#include "report/mail_base64.h"
#include "report/mail_digest.h"
#include "report/mail_errors.h"
#include "report/report_debug.h"

namespace vela {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A reply is short (RFC 5321 asks for 512 bytes a line); a server that keeps
// a reply going past these bounds is not answering.
constexpr int kMaxReplyLines = 1000;
constexpr size_t kMaxReplyBytes = 64 * 1024;

}  // namespace

unsigned SmtpOfferedMechanisms(const std::vector<SmtpReply>& replies) {
  unsigned marks = 0;
  for (const SmtpReply& r : replies) {
    if (r.code != 250 || r.text.find("AUTH") == std::string::npos) continue;
    if (r.text.find("PLAIN") != std::string::npos) marks |= kSmtpAuthPlain;
    if (r.text.find("LOGIN") != std::string::npos) marks |= kSmtpAuthLogin;
    if (r.text.find("CRAM-MD5") != std::string::npos) marks |= kSmtpAuthCramMd5;
  }
  return marks;
}

void SmtpConnection::Pause() const {
  if (pauseMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs_));
}

SmtpReply SmtpConnection::ReadReply() {
  SmtpReply reply;
  bool first = true;
  for (int lines = 0;; ++lines) {
    if (lines == kMaxReplyLines || reply.text.size() > kMaxReplyBytes) {
      ReportDebugOut("invalid response: the reply does not end");
      throw SmtpError("invalid response: the reply does not end", 0);
    }
    std::string line = socket_.ReadLine();
    ReportDebugOut(line);
    if (line.size() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2])) {
      ReportDebugOut("invalid response: " + line);
      throw SmtpError("invalid response: " + line, 0);
    }
    reply.code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    if (line.size() > 4) {
      if (!first) reply.text += "\n";
      reply.text += line.substr(4);
    }
    first = false;
    // A bare code counts as the last line of its reply.
    if (line.size() == 3 || line[3] == ' ') break;
  }
  if (reply.code >= 400) {
    ReportDebugOut("smtp_error " + reply.text);
    throw SmtpError(reply.text, reply.code);
  }
  replies_.push_back(reply);
  return reply;
}

SmtpReply SmtpConnection::Command(const std::string& line, const char* shown) {
  if (line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
    throw SmtpError("command holds a line break", 0);
  ReportDebugOut(std::string("C: ") + (shown != nullptr ? shown : line.c_str()));
  socket_.WriteAll(line + "\r\n");
  Pause();
  ReportDebugOut("response");
  return ReadReply();
}

void SmtpConnection::AuthCramMd5(const std::string& user, const std::string& password) {
  ReportDebugOut("auth_cram_md5");
  SmtpReply challenge = Command("AUTH CRAM-MD5");
  const std::string decoded = MailBase64Decode(challenge.text);
  Command(MailBase64Encode(user + " " + HmacMd5Hex(password, decoded)), "****");
}

void SmtpConnection::Login(const std::string& user, const std::string& password) {
  ReportDebugOut("login - 1");
  Command("EHLO [127.0.0.1]");
  const unsigned offered = SmtpOfferedMechanisms(replies_);
  ReportDebugOut("login - 2");
  if (offered & kSmtpAuthCramMd5) {
    AuthCramMd5(user, password);
  } else if (offered & kSmtpAuthPlain) {
    Command("AUTH PLAIN " + MailBase64Encode(user + std::string(1, '\0') + user +
                                             std::string(1, '\0') + password),
            "AUTH PLAIN ****");
  } else if (offered & kSmtpAuthLogin) {
    Command("AUTH LOGIN");
    Command(MailBase64Encode(user), "****");
    Command(MailBase64Encode(password), "****");
  }
}

void SmtpConnection::Deliver(const std::string& from, const std::vector<std::string>& recipients,
                             const std::string& message) {
  ReportDebugOut("exec_mail");
  ReportDebugOut("MAIL FROM:");
  Command("MAIL FROM:<" + from + ">");
  for (const std::string& to : recipients) {
    ReportDebugOut("RCPT TO:");
    Command("RCPT TO:<" + to + ">");
  }
  ReportDebugOut("DATA:");
  Command("DATA");
  socket_.WriteAll(message);
  Pause();
  ReportDebugOut("response");
  ReadReply();
}

void SmtpConnection::Quit() {
  try {
    Command("QUIT");
  } catch (const std::exception&) {
    // The session is over either way.
  }
}

}  // namespace vela
