// The helper's frame and interface checks. Every length is checked before the
// bytes it covers are read; the frame comes from a parent that is not trusted.
#include "netcap/netcap_policy.h"

#include <fcntl.h>
#include <net/if.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kEthHeader = 14;
constexpr uint16_t kEtherTypeArp = 0x0806;
constexpr uint16_t kEtherTypeIpv4 = 0x0800;
constexpr size_t kEthMinFrame = 60;  // without the frame check sequence
constexpr uint8_t kTcpFin = 0x01, kTcpSyn = 0x02, kTcpRst = 0x04, kTcpPsh = 0x08,
                  kTcpAck = 0x10, kTcpUrg = 0x20;

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

NetcapVerdict CheckArp(const uint8_t* f, size_t length, const uint8_t ownMac[6]) {
  if (length < NETCAP_ARP_MIN || length > NETCAP_ARP_MAX) return NETCAP_FRAME_SIZE;
  const uint8_t* arp = f + kEthHeader;
  uint16_t op = Be16(arp + 6);
  if (Be16(arp) != 1 || Be16(arp + 2) != kEtherTypeIpv4 || arp[4] != 6 || arp[5] != 4 ||
      (op != 1 && op != 2)) {
    return NETCAP_FRAME_ARP;
  }
  if (std::memcmp(arp + 8, ownMac, 6) != 0) return NETCAP_FRAME_SOURCE_MAC;
  return NETCAP_FRAME_OK;
}

NetcapVerdict CheckSyn(const uint8_t* f, size_t length) {
  if (length < kEthHeader + 20) return NETCAP_FRAME_SIZE;
  const uint8_t* ip = f + kEthHeader;
  size_t ipHeader = static_cast<size_t>(ip[0] & 0x0F) * 4;
  if (ip[0] >> 4 != 4 || ipHeader < 20) return NETCAP_FRAME_IPV4;
  if (ip[9] != 6) return NETCAP_FRAME_PROTOCOL;
  if (length < NETCAP_SYN_MIN || length > NETCAP_SYN_MAX) return NETCAP_FRAME_SIZE;
  if (f[0] & 0x01) return NETCAP_FRAME_DESTINATION;  // group bit: broadcast or multicast
  // A fragment would let the rest of a segment follow unchecked.
  if ((Be16(ip + 6) & 0x3FFF) != 0) return NETCAP_FRAME_IPV4;
  size_t total = Be16(ip + 2);
  // The IPv4 packet fills the frame; only padding up to the Ethernet minimum may follow.
  if (total < ipHeader + 20 || kEthHeader + total > length ||
      (kEthHeader + total < length && length > kEthMinFrame)) {
    return NETCAP_FRAME_IPV4;
  }
  const uint8_t* tcp = ip + ipHeader;
  size_t tcpHeader = static_cast<size_t>(tcp[12] >> 4) * 4;
  if (tcpHeader < 20 || ipHeader + tcpHeader > total) return NETCAP_FRAME_IPV4;
  if (ipHeader + tcpHeader < total) return NETCAP_FRAME_TCP_PAYLOAD;
  uint8_t flags = tcp[13] & (kTcpFin | kTcpSyn | kTcpRst | kTcpPsh | kTcpAck | kTcpUrg);
  if (flags != kTcpSyn) return NETCAP_FRAME_TCP_FLAGS;
  return NETCAP_FRAME_OK;
}

// Reads a small sysfs file whole (at most size-1 bytes) and zero-terminates it.
bool ReadSmallFile(const char* dir, const char* name, const char* leaf, char* buf, size_t size) {
  char path[256];
  int n = std::snprintf(path, sizeof path, "%s/%s/%s", dir, name, leaf);
  if (n < 0 || static_cast<size_t>(n) >= sizeof path) return false;
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  ssize_t got = read(fd, buf, size - 1);
  close(fd);
  if (got < 0) return false;
  buf[got] = '\0';
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

NetcapVerdict NetcapCheckFrame(const uint8_t* frame, size_t length, const uint8_t ownMac[6]) {
  if (frame == nullptr || ownMac == nullptr || length < kEthHeader) return NETCAP_FRAME_SIZE;
  if (std::memcmp(frame + 6, ownMac, 6) != 0) return NETCAP_FRAME_SOURCE_MAC;
  switch (Be16(frame + 12)) {
    case kEtherTypeArp: return CheckArp(frame, length, ownMac);
    case kEtherTypeIpv4: return CheckSyn(frame, length);
    default: return NETCAP_FRAME_ETHERTYPE;
  }
}

NetcapInterfaceCheck NetcapCheckInterfaceName(const char* name) {
  if (name == nullptr) return NETCAP_IF_BAD_NAME;
  size_t length = strnlen(name, IFNAMSIZ);
  if (length == 0 || length > IFNAMSIZ - 1 || name[0] == '-') return NETCAP_IF_BAD_NAME;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return NETCAP_IF_BAD_NAME;
  for (size_t i = 0; i < length; ++i) {
    char c = name[i];
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '.' || c == ':' || c == '-';
    if (!ok) return NETCAP_IF_BAD_NAME;
  }
  if (std::strcmp(name, "lo") == 0) return NETCAP_IF_LOOPBACK;
  return NETCAP_IF_OK;
}

NetcapInterfaceCheck NetcapCheckInterface(const char* name, const char* sysClassNet) {
  NetcapInterfaceCheck check = NetcapCheckInterfaceName(name);
  if (check != NETCAP_IF_OK) return check;
  if (sysClassNet == nullptr) return NETCAP_IF_ABSENT;
  char text[32];
  if (!ReadSmallFile(sysClassNet, name, "type", text, sizeof text)) return NETCAP_IF_ABSENT;
  // "1\n" is ARPHRD_ETHER; anything else (772 loopback, 65534 tunnels...) is not.
  if (std::strcmp(text, "1\n") != 0 && std::strcmp(text, "1") != 0) return NETCAP_IF_NOT_ETHERNET;
  return NETCAP_IF_OK;
}

bool NetcapReadInterfaceMac(const char* name, const char* sysClassNet, uint8_t mac[6]) {
  if (mac == nullptr || sysClassNet == nullptr || NetcapCheckInterfaceName(name) != NETCAP_IF_OK) {
    return false;
  }
  char text[32];
  if (!ReadSmallFile(sysClassNet, name, "address", text, sizeof text)) return false;
  size_t length = std::strlen(text);
  if (length == 18 && text[17] == '\n') length = 17;
  if (length != 17) return false;
  uint8_t out[6];
  bool any = false;
  for (int i = 0; i < 6; ++i) {
    int hi = HexDigit(text[i * 3]);
    int lo = HexDigit(text[i * 3 + 1]);
    if (hi < 0 || lo < 0 || (i < 5 && text[i * 3 + 2] != ':')) return false;
    out[i] = static_cast<uint8_t>(hi << 4 | lo);
    any = any || out[i] != 0;
  }
  if (!any) return false;
  std::memcpy(mac, out, 6);
  return true;
}

const char* NetcapInterfaceCheckText(NetcapInterfaceCheck check) {
  switch (check) {
    case NETCAP_IF_OK: return "usable";
    case NETCAP_IF_BAD_NAME: return "not a valid interface name";
    case NETCAP_IF_LOOPBACK: return "the loopback interface";
    case NETCAP_IF_ABSENT: return "no such interface";
    case NETCAP_IF_NOT_ETHERNET: return "not an Ethernet interface";
  }
  return "unknown";
}
