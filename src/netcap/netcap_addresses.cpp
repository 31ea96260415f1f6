// Reading the interface's IPv4 addresses over NETLINK_ROUTE: one dump request,
// its answers parsed with every length checked against the buffer.
#include "netcap/netcap_addresses.h"

#include <errno.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace vela {

namespace {

constexpr size_t kNlHeader = 16;    // struct nlmsghdr
constexpr size_t kIfaHeader = 8;    // struct ifaddrmsg
constexpr size_t kAttrHeader = 4;   // struct rtattr
constexpr int kMaxReplies = 64;     // buffers of one dump read at most

size_t Align4(size_t n) { return (n + 3) & ~static_cast<size_t>(3); }

template <typename T>
T Get(const uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// One RTM_NEWADDR body: its IPv4 address when it belongs to ifindex.
bool ParseAddress(const uint8_t* body, size_t length, uint32_t ifindex, NetcapInterfaceFacts* facts) {
  if (length < kIfaHeader) return false;
  const uint8_t family = body[0];
  const uint8_t prefix = body[1];
  const uint32_t index = Get<uint32_t>(body + 4);
  if (family != AF_INET || index != ifindex) return true;
  const uint8_t* local = nullptr;
  const uint8_t* address = nullptr;
  for (size_t at = kIfaHeader; at + kAttrHeader <= length;) {
    const size_t attrLength = Get<uint16_t>(body + at);
    const uint16_t type = Get<uint16_t>(body + at + 2);
    if (attrLength < kAttrHeader || attrLength > length - at) return false;
    if (attrLength == kAttrHeader + 4 && type == IFA_LOCAL) local = body + at + kAttrHeader;
    if (attrLength == kAttrHeader + 4 && type == IFA_ADDRESS) address = body + at + kAttrHeader;
    at += Align4(attrLength);
  }
  // IFA_LOCAL is the interface's own address; IFA_ADDRESS is the peer's on a
  // point-to-point link and the same as IFA_LOCAL elsewhere.
  const uint8_t* own = local != nullptr ? local : address;
  if (own == nullptr || prefix > 32 || facts->ipv4Count >= NETCAP_MAX_ADDRESSES) return true;
  NetcapIpv4Address& out = facts->ipv4[facts->ipv4Count++];
  out.address = static_cast<uint32_t>(own[0]) << 24 | static_cast<uint32_t>(own[1]) << 16 |
                static_cast<uint32_t>(own[2]) << 8 | own[3];
  out.prefix = prefix;
  return true;
}

}  // namespace

bool NetcapParseAddressDump(const uint8_t* data, size_t length, uint32_t ifindex,
                            NetcapInterfaceFacts* facts, bool* done) {
  if (data == nullptr || facts == nullptr || done == nullptr) return false;
  for (size_t at = 0; at + kNlHeader <= length;) {
    const size_t messageLength = Get<uint32_t>(data + at);
    const uint16_t type = Get<uint16_t>(data + at + 4);
    if (messageLength < kNlHeader || messageLength > length - at) return false;
    if (type == NLMSG_DONE) {
      *done = true;
      return true;
    }
    if (type == NLMSG_ERROR) return false;
    if (type == RTM_NEWADDR &&
        !ParseAddress(data + at + kNlHeader, messageLength - kNlHeader, ifindex, facts)) {
      return false;
    }
    at += Align4(messageLength);
  }
  return true;
}

bool NetcapReadInterfaceAddresses(const char* name, NetcapInterfaceFacts* facts, char* why,
                                  size_t whySize) {
  facts->ipv4Count = 0;
  const unsigned index = if_nametoindex(name);
  if (index == 0) {
    std::snprintf(why, whySize, "no index: %s", std::strerror(errno));
    return false;
  }
  const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (fd < 0) {
    std::snprintf(why, whySize, "netlink: %s", std::strerror(errno));
    return false;
  }
  struct {
    nlmsghdr header;
    ifaddrmsg body;
  } request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = RTM_GETADDR;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = 1;
  request.body.ifa_family = AF_INET;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  bool ok = sendto(fd, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) ==
            static_cast<ssize_t>(sizeof request);
  bool done = false;
  static uint8_t buffer[32768];
  for (int i = 0; ok && !done && i < kMaxReplies; ++i) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0 && NetcapParseAddressDump(buffer, static_cast<size_t>(n), index, facts, &done);
  }
  close(fd);
  if (!ok || !done) {
    std::snprintf(why, whySize, "the kernel's list of its addresses could not be read");
    return false;
  }
  return true;
}

}  // namespace vela
