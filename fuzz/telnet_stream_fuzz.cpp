// Telnet streams: a device's bytes (options, sub-negotiations, text) read by the
// client from a real socket and fed to libtelnet with our option table.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "dis/proto/telnet_client.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  if (size > 64 * 1024) return 0;  // stays inside one socket buffer
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
  TNetAddr remote{};
  remote.type = KEX_NETADDR_IPV4;
  unsigned events = 0;
  TTelnet* telnet = Telnet_New(
      &remote, 23,
      [](int32_t event, TTelnet*, const uint8_t* bytes, int32_t length, void* sum) {
        unsigned s = static_cast<unsigned>(event);
        for (int32_t i = 0; bytes != nullptr && i < length; ++i) s += bytes[i];
        *static_cast<unsigned*>(sum) += s;
      },
      &events);
  if (telnet == nullptr) {
    close(pair[0]);
    close(pair[1]);
    return 0;
  }
  fcntl(pair[0], F_SETFL, O_NONBLOCK);
  telnet->sock = pair[0];  // the client's side; its answers go back into the pair
  TTelnet_SetState(telnet, TELNET_STAT_CONNECTED);
  size_t sent = 0;
  while (sent < size) {
    ssize_t n = send(pair[1], data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  shutdown(pair[1], SHUT_WR);
  uint8_t buf[TELNET_READ_SIZE];
  while (TTelnet_Recv(telnet, buf) > 0) {
  }
  TTelnet_Delete(telnet);  // closes pair[0]
  close(pair[1]);
  return 0;
}
