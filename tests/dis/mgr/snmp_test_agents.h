// Agents for the SNMP manager tests, all on loopback: Debian's snmpd run as a
// child process with a generated configuration, and a small UDP responder that
// answers SNMPv1 requests with crafted BER (looping, endless, erring or silent
// agents). Net-SNMP sessions reach either through the library's default port.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace snmptest {

// A UDP port on 127.0.0.1 that was free a moment ago.
inline uint16_t FreeUdpPort() {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof sa;
  bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  close(fd);
  return ntohs(sa.sin_port);
}

inline bool UdpPortTaken(uint16_t port) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(port);
  const bool taken = bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0;
  close(fd);
  return taken;
}

// Sessions opened from now on without a port in the peer name go to `port`.
class DefaultPort {
 public:
  explicit DefaultPort(uint16_t port)
      : saved_(netsnmp_ds_get_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DEFAULT_PORT)) {
    netsnmp_ds_set_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DEFAULT_PORT, port);
  }
  ~DefaultPort() { netsnmp_ds_set_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DEFAULT_PORT, saved_); }

 private:
  int saved_;
};

inline bool AnswersGet(uint16_t port, int waitMs);

// snmpd on 127.0.0.1:port, system group and one hrDeviceDescr row; killed at the end.
class Snmpd {
 public:
  Snmpd() : port_(FreeUdpPort()) {
    char dir[] = "/tmp/vela-snmpd-XXXXXX";
    dir_ = mkdtemp(dir) != nullptr ? dir : "/tmp";
    std::ofstream conf(dir_ + "/snmpd.conf");
    conf << "agentAddress udp:127.0.0.1:" << port_ << "\n"
         << "rocommunity public 127.0.0.1\n"
         << "sysName unitagent\nsysDescr Unit test agent\nsysContact nobody\nsysLocation here\n"
         << "override .1.3.6.1.2.1.25.3.2.1.3.1 octet_str \"Unit Printer\"\n";
    conf.close();
    const std::string state = "SNMP_PERSISTENT_DIR=" + dir_ + "/state";
    std::vector<std::string> args = {"/usr/sbin/snmpd", "-f", "-C", "-c", dir_ + "/snmpd.conf",
                                     "-Lf", dir_ + "/snmpd.log", "-I",
                                     "-hr_swrun,hr_swinst,hr_filesys,hr_disk,hr_device"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {state, "MIBS="};
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    for (int i = 0; i < 300 && pid_ > 0 && !UdpPortTaken(port_); ++i) usleep(10000);
    // snmpd binds its port before it serves it; ready means it answered a Get.
    for (int i = 0; i < 25 && pid_ > 0 && !answered_; ++i) answered_ = AnswersGet(port_, 200);
  }
  ~Snmpd() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (dir_ != "/tmp") std::filesystem::remove_all(dir_);
  }
  bool Running() const { return pid_ > 0 && answered_; }
  uint16_t port() const { return port_; }

 private:
  uint16_t port_;
  bool answered_ = false;
  std::string dir_;
  pid_t pid_ = -1;
};

// --- BER, just what an SNMPv1 responder needs -----------------------------

typedef std::vector<uint32_t> Oid;

struct Tlv {
  uint8_t tag = 0;
  const uint8_t* value = nullptr;
  size_t length = 0;
};

// Reads one TLV at *p (advancing it); false when it does not fit in [*p, end).
inline bool ReadTlv(const uint8_t** p, const uint8_t* end, Tlv* out) {
  if (end - *p < 2) return false;
  out->tag = *(*p)++;
  size_t length = *(*p)++;
  if (length & 0x80) {
    const size_t count = length & 0x7f;
    if (count == 0 || count > 2 || static_cast<size_t>(end - *p) < count) return false;
    length = 0;
    for (size_t i = 0; i < count; ++i) length = (length << 8) | *(*p)++;
  }
  if (static_cast<size_t>(end - *p) < length) return false;
  out->value = *p;
  out->length = length;
  *p += length;
  return true;
}

inline std::string Tag(uint8_t tag, const std::string& value) {
  std::string out(1, static_cast<char>(tag));
  if (value.size() < 128) {
    out += static_cast<char>(value.size());
  } else {
    out += static_cast<char>(0x82);
    out += static_cast<char>(value.size() >> 8);
    out += static_cast<char>(value.size() & 0xff);
  }
  return out + value;
}

inline std::string Integer(int32_t v) {
  std::string bytes;
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((v >> shift) & 0xff);
  while (bytes.size() > 1 && ((bytes[0] == 0 && !(bytes[1] & 0x80)) ||
                              (bytes[0] == '\xff' && (bytes[1] & 0x80)))) {
    bytes.erase(0, 1);
  }
  return Tag(0x02, bytes);
}

inline std::string EncodeOid(const Oid& oid) {
  std::string bytes(1, static_cast<char>(40 * oid[0] + oid[1]));
  for (size_t i = 2; i < oid.size(); ++i) {
    std::string part(1, static_cast<char>(oid[i] & 0x7f));
    for (uint32_t v = oid[i] >> 7; v != 0; v >>= 7) part.insert(0, 1, static_cast<char>(0x80 | (v & 0x7f)));
    bytes += part;
  }
  return Tag(0x06, bytes);
}

// Sends an SNMPv1 Get of sysName.0 (community "public") to 127.0.0.1:port and
// says whether any answer came within waitMs.
inline bool AnswersGet(uint16_t port, int waitMs) {
  const std::string binding = Tag(0x30, EncodeOid({1, 3, 6, 1, 2, 1, 1, 5, 0}) + std::string("\x05\x00", 2));
  const std::string pdu = Tag(0xa0, Integer(1) + Integer(0) + Integer(0) + Tag(0x30, binding));
  const std::string request = Tag(0x30, Integer(0) + Tag(0x04, "public") + pdu);
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(port);
  bool answered = false;
  if (sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa) >= 0) {
    pollfd p{fd, POLLIN, 0};
    char reply[1500];
    answered = poll(&p, 1, waitMs) == 1 && recv(fd, reply, sizeof reply, 0) > 0;
  }
  close(fd);
  return answered;
}

inline Oid DecodeOid(const Tlv& t) {
  Oid oid;
  if (t.length == 0) return oid;
  oid.push_back(t.value[0] / 40);
  oid.push_back(t.value[0] % 40);
  uint32_t v = 0;
  for (size_t i = 1; i < t.length; ++i) {
    v = (v << 7) | (t.value[i] & 0x7f);
    if (!(t.value[i] & 0x80)) oid.push_back(v), v = 0;
  }
  return oid;
}

// What the responder answers to one request for `asked`: an error status, or
// the binding (oid, octet string value); `silent` sends nothing.
struct Answer {
  bool silent = false;
  int32_t errorStatus = 0;
  Oid oid;
  std::string value = "v";
};

// A UDP agent on 127.0.0.1 that answers every SNMPv1 request through `policy`.
class CraftedAgent {
 public:
  explicit CraftedAgent(std::function<Answer(const Oid& asked)> policy) : policy_(std::move(policy)) {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
    port_ = ntohs(sa.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~CraftedAgent() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  uint16_t port() const { return port_; }
  int requests() const { return requests_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd pfd{fd_, POLLIN, 0};
      if (poll(&pfd, 1, 20) <= 0) continue;
      uint8_t buf[2048];
      sockaddr_in from{};
      socklen_t fromLen = sizeof from;
      ssize_t n = recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
      if (n <= 0) continue;
      ++requests_;
      std::string reply;
      if (!Reply(buf, static_cast<size_t>(n), &reply)) continue;
      sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLen);
    }
  }
  bool Reply(const uint8_t* data, size_t size, std::string* reply) {
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    Tlv message, version, community, pdu, reqid, status, index, list, bind, name;
    if (!ReadTlv(&p, end, &message) || message.tag != 0x30) return false;
    p = message.value, end = message.value + message.length;
    if (!ReadTlv(&p, end, &version) || !ReadTlv(&p, end, &community) || !ReadTlv(&p, end, &pdu)) return false;
    p = pdu.value, end = pdu.value + pdu.length;
    if (!ReadTlv(&p, end, &reqid) || !ReadTlv(&p, end, &status) || !ReadTlv(&p, end, &index) ||
        !ReadTlv(&p, end, &list)) {
      return false;
    }
    p = list.value, end = list.value + list.length;
    if (!ReadTlv(&p, end, &bind)) return false;
    p = bind.value, end = bind.value + bind.length;
    if (!ReadTlv(&p, end, &name) || name.tag != 0x06) return false;
    const Oid asked = DecodeOid(name);
    const Answer answer = policy_(asked);
    if (answer.silent) return false;
    const std::string binding =
        answer.errorStatus != 0
            ? Tag(0x30, EncodeOid(asked) + std::string("\x05\x00", 2))
            : Tag(0x30, EncodeOid(answer.oid) + Tag(0x04, answer.value));
    const std::string body = Tag(0x02, std::string(reinterpret_cast<const char*>(reqid.value), reqid.length)) +
                             Integer(answer.errorStatus) + Integer(answer.errorStatus != 0 ? 1 : 0) +
                             Tag(0x30, binding);
    *reply = Tag(0x30, Integer(0) + Tag(0x04, "public") + Tag(0xA2, body));
    return true;
  }

  std::function<Answer(const Oid&)> policy_;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

}  // namespace snmptest
