// One SMTP conversation over a MailSocket: greeting, EHLO and AUTH (CRAM-MD5
// before PLAIN before LOGIN), the envelope and the data, QUIT. Replies are
// read line by line; one of 400 or more, or a line that is not a reply, throws.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "report/mail_socket.h"

namespace vela {

struct SmtpReply {
  int code = 0;
  std::string text;  // the text of every line after the fourth character, joined by "\n"
};

enum SmtpAuthMechanism : unsigned {
  kSmtpAuthPlain = 1,
  kSmtpAuthLogin = 2,
  kSmtpAuthCramMd5 = 4,
};

// Mechanisms marked by the held replies: every 250 reply whose text contains
// "AUTH" marks the mechanism names found anywhere in its text.
unsigned SmtpOfferedMechanisms(const std::vector<SmtpReply>& replies);

class SmtpConnection {
 public:
  // PAUSEMS: the wait between writing a command and reading its reply.
  SmtpConnection(MailSocket& socket, int pauseMs) : socket_(socket), pauseMs_(pauseMs) {}

  // Reads one reply; codes below 400 are held, others throw SmtpError. A reply
  // of more than 1000 lines or 64 KiB of text throws SmtpError with code 0.
  SmtpReply ReadReply();
  // Writes LINE + "\r\n", waits, reads the reply. A line holding CR, LF or NUL
  // is refused (SmtpError) before anything is written. The verbose dialogue
  // shows SHOWN instead of LINE when given (credentials never reach the log).
  SmtpReply Command(const std::string& line, const char* shown = nullptr);

  // EHLO and authentication with the strongest offered mechanism.
  void Login(const std::string& user, const std::string& password);
  // MAIL FROM, one RCPT TO per recipient, DATA, the message (which carries its
  // final "." line) and the final reply.
  void Deliver(const std::string& from, const std::vector<std::string>& recipients,
               const std::string& message);
  // QUIT; its reply is read but its failure does not matter.
  void Quit();

  const std::vector<SmtpReply>& Replies() const { return replies_; }

 private:
  void Pause() const;
  void AuthCramMd5(const std::string& user, const std::string& password);

  MailSocket& socket_;
  int pauseMs_;
  std::vector<SmtpReply> replies_;
};

}  // namespace vela
