// One POP3 conversation over a MailSocket: greeting (with the APOP time stamp),
// APOP or USER/PASS login, STAT, LIST, TOP, DELE and QUIT. A reply is one line
// and succeeds only when it is "+OK" or begins with "+OK ".
#pragma once

#include <string>
#include <vector>

#include "report/mail_socket.h"

namespace vela {

class Pop3Connection {
 public:
  explicit Pop3Connection(MailSocket& socket) : socket_(socket) {}

  // Reads the greeting line and keeps the APOP time stamp ("<" ... ">").
  void ReadGreeting();
  // APOP when the greeting had a time stamp, else USER and PASS.
  void Login(const std::string& user, const std::string& password);
  // Writes LINE + "\r\n" and reads the one-line reply; Pop3Error on "-ERR".
  std::string Command(const std::string& line, const std::string& name);
  // STAT: the message count.
  int Stat();
  // A command with a multi-line answer ("." ends it); the status line is checked.
  // An answer of more than 100000 lines or 8 MiB throws Pop3Error.
  std::vector<std::string> MultiLine(const std::string& line, const std::string& name);
  void Quit();

  const std::string& TimeStamp() const { return timeStamp_; }

 private:
  static bool Succeeded(const std::string& reply);

  MailSocket& socket_;
  std::string timeStamp_;
};

}  // namespace vela
