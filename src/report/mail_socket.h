// One client connection of the mail code: a TCP socket, optionally with TLS
// from the first byte (certificate and host name verified), with send and
// receive time-outs and a line reader. Throws the errors of mail_errors.h.
#pragma once

#include <memory>
#include <string>

namespace vela {

struct MailSocketOptions {
  bool useTls = false;
  int timeoutMs = 30000;  // connect, send and receive time-out
  std::string caFile;     // extra trusted CAs for TLS besides the system's roots
};

class MailSocket {
 public:
  MailSocket();
  ~MailSocket();
  MailSocket(const MailSocket&) = delete;
  MailSocket& operator=(const MailSocket&) = delete;

  // Resolves HOST, connects to PORT within the time-out and, with TLS, does the
  // handshake and verifies the server certificate against HOST.
  void Connect(const std::string& host, int port, const MailSocketOptions& options);
  // Send and receive time-out of the open socket.
  void SetTimeouts(int timeoutMs);
  // Writes all of BYTES; SocketError("send") on failure or time-out.
  void WriteAll(const std::string& bytes);
  // The next line without its "\n" and a trailing "\r"; SocketError("recv") on
  // time-out, error or a connection closed before a line end.
  std::string ReadLine();
  void Close();
  bool IsOpen() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vela
