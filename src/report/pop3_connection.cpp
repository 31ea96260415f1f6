// The POP3 conversation of the mail sender.
#include "report/pop3_connection.h"

#include <cstdlib>

#include "report/mail_digest.h"
#include "report/mail_errors.h"
#include "report/report_debug.h"

namespace vela {

namespace {

// Bounds of a multi-line answer (a LIST of a large mailbox stays well inside).
constexpr size_t kMaxAnswerLines = 100000;
constexpr size_t kMaxAnswerBytes = 8u * 1024u * 1024u;

}  // namespace

bool Pop3Connection::Succeeded(const std::string& reply) {
  // Only "+OK" is success; "-ERR" and anything else a server may say are not.
  return reply == "+OK" || reply.rfind("+OK ", 0) == 0;
}

void Pop3Connection::ReadGreeting() {
  timeStamp_.clear();
  const std::string greeting = socket_.ReadLine();
  ReportDebugOut(greeting);
  if (!Succeeded(greeting)) throw Pop3Error("greeting: " + greeting, "greeting");
  const size_t open = greeting.find('<');
  if (open != std::string::npos) {
    const size_t close = greeting.find('>', open);
    timeStamp_ = greeting.substr(open, close == std::string::npos ? std::string::npos
                                                                   : close - open + 1);
  }
}

std::string Pop3Connection::Command(const std::string& line, const std::string& name) {
  if (line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
    throw Pop3Error("command holds a line break", name);
  // The verbose dialogue never shows the password or its digest.
  const bool secret = name == "PASS" || name == "APOP";
  ReportDebugOut("C: " + (secret ? name + " ****" : line));
  socket_.WriteAll(line + "\r\n");
  std::string reply = socket_.ReadLine();
  ReportDebugOut(reply);
  if (!Succeeded(reply)) throw Pop3Error(name + ": " + reply, name);
  return reply;
}

void Pop3Connection::Login(const std::string& user, const std::string& password) {
  if (!timeStamp_.empty()) {
    Command("APOP " + user + " " + Md5Hex(timeStamp_ + password), "APOP");
  } else {
    Command("USER " + user, "USER");
    Command("PASS " + password, "PASS");
  }
}

int Pop3Connection::Stat() {
  const std::string reply = Command("STAT", "STAT");
  // "+OK count size"
  const size_t space = reply.find(' ');
  if (space == std::string::npos) throw Pop3Error("STAT: " + reply, "STAT");
  return std::atoi(reply.c_str() + space + 1);
}

std::vector<std::string> Pop3Connection::MultiLine(const std::string& line,
                                                   const std::string& name) {
  Command(line, name);
  std::vector<std::string> lines;
  size_t bytes = 0;
  for (;;) {
    std::string l = socket_.ReadLine();
    if (l == ".") break;
    if (!l.empty() && l[0] == '.') l.erase(0, 1);  // dot-stuffed line
    bytes += l.size();
    if (lines.size() == kMaxAnswerLines || bytes > kMaxAnswerBytes)
      throw Pop3Error(name + ": the answer does not end", name);
    lines.push_back(std::move(l));
  }
  return lines;
}

void Pop3Connection::Quit() {
  try {
    Command("QUIT", "QUIT");
  } catch (const std::exception&) {
  }
}

}  // namespace vela
