// Failures of the mail client. Each carries a text; they stay inside the
// sender, which turns them into its result codes.
#pragma once

#include <stdexcept>
#include <string>

namespace vela {

// A reply of 400 or more, or a reply line that is not a reply.
class SmtpError : public std::runtime_error {
 public:
  SmtpError(const std::string& text, int code) : std::runtime_error(text), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// A POP3 command that failed; carries the command name.
class Pop3Error : public std::runtime_error {
 public:
  Pop3Error(const std::string& text, const std::string& command)
      : std::runtime_error(text), command_(command) {}
  const std::string& command() const { return command_; }

 private:
  std::string command_;
};

// A socket operation ("socket", "connect", "open", "send", "recv") that failed.
class SocketError : public std::runtime_error {
 public:
  SocketError(const std::string& operation, int error)
      : std::runtime_error(operation + " failed: error " + std::to_string(error)),
        operation_(operation),
        error_(error) {}
  const std::string& operation() const { return operation_; }
  int error() const { return error_; }

 private:
  std::string operation_;
  int error_;
};

// Name resolution failed.
class SockAddressError : public std::runtime_error {
 public:
  explicit SockAddressError(const std::string& host)
      : std::runtime_error(host + ": Non-existent address or service") {}
};

// The server certificate did not verify.
class VerifyError : public std::runtime_error {
 public:
  VerifyError() : std::runtime_error("certification failed") {}
};

// A text that should have been a number.
class BadLexicalCast : public std::runtime_error {
 public:
  explicit BadLexicalCast(const std::string& text)
      : std::runtime_error("bad lexical cast: " + text) {}
};

}  // namespace vela
