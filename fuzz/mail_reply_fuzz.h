// The mail replies' way in: the fuzzer's bytes are what a loopback server sends
// on a real connection of the mail socket, then it hangs up.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "fuzz_util.h"
#include "report/mail_socket.h"

namespace fuzz {

// Runs `read` on a socket connected to a server that sent DATA and closed.
template <typename Read>
void WithServerSaying(const uint8_t* data, size_t size, Read read) {
  static int listener = -1;
  static int port = 0;
  if (listener < 0) {
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    if (bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(listener, 4) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
      __builtin_trap();
    port = ntohs(sa.sin_port);
  }
  if (size > 64 * 1024) return;  // stays inside one socket buffer
  vela::MailSocket socket;
  vela::MailSocketOptions options;
  options.timeoutMs = 1000;
  socket.Connect("127.0.0.1", port, options);
  int peer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (peer < 0) __builtin_trap();
  size_t sent = 0;
  while (sent < size) {
    ssize_t n = send(peer, data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  shutdown(peer, SHUT_WR);
  try {
    read(socket);
  } catch (const std::exception&) {
    // Every refusal of the client is an exception; only a crash is a finding.
  }
  close(peer);
}

}  // namespace fuzz
