// The port check: every host and port of the settings file's port list tried
// over TCP (connect) or UDP (an empty datagram that must be answered).
#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace vela {

// One element of the configuration's port list and the result of its check.
struct PortCheckEntry {
  std::string protocol;      // "TCP" or "UDP" as written in the configuration
  int port = 0;
  int reachable = 0;         // 1 when the last check succeeded
  std::string serviceName;  // the system's name of the port when reachable
  int datagram = 0;          // 1 when the successful check used UDP
  std::string host;          // host name or address to check
};

using PortCheckList = std::vector<PortCheckEntry>;

// Time-outs of one check: the TCP connect and each of the three UDP attempts.
constexpr int kPortCheckTimeoutMs = 2000;
constexpr int kPortCheckUdpAttempts = 3;

// Checks every entry in list order and fills its results. An entry whose host
// does not resolve, or whose protocol is neither TCP nor UDP nor ICMP, is
// left as it was; ICMP is never reachable. Answers 0 when at least one entry
// is reachable, -1 otherwise. When CANCEL (may be null) becomes true the
// remaining entries are left as they were. Usable from a worker thread.
int CheckPorts(PortCheckList& list, const std::atomic<bool>* cancel = nullptr);

// reachable = 0 in every entry.
void ResetPortResults(PortCheckList& list);

// The services database's name of PORT for "tcp" or "udp" (any case), or
// "unknown" when it has none.
std::string PortServiceName(int port, const std::string& protocol);

// The port-check text (comma-separated): "プロトコル,ポート番号,結果\r\n"
// followed by "protocol,port,通信可|通信不可\r\n" per entry in list order.
std::string PortCheckText(const PortCheckList& list);

}  // namespace vela
