// The helper's frame, address and interface checks. Every length is checked
// before the bytes it covers are read; the frame comes from a parent that is not
// trusted.
#include "netcap/netcap_policy.h"

#include <fcntl.h>
#include <net/if.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace vela {

namespace {

constexpr size_t kEthHeader = 14;
constexpr size_t kIpv4Header = 20;
constexpr size_t kTcpHeader = 20;
constexpr uint16_t kEtherTypeArp = 0x0806;
constexpr uint16_t kEtherTypeIpv4 = 0x0800;
constexpr uint8_t kTcpSyn = 0x02;
const uint8_t kBroadcastMac[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

bool AllZero(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

// The frame is `size` bytes of content, alone or padded with zeros up to the
// Ethernet minimum (as a driver pads it anyway): nothing else rides along.
bool SizeFits(const uint8_t* f, size_t length, size_t size) {
  if (length == size) return true;
  return length > size && length <= NETCAP_PADDED_SIZE && AllZero(f + size, length - size);
}

// The ARP engine's request: "who has TARGET? tell OWN-IP at OWN-MAC", broadcast.
NetcapVerdict CheckArp(const uint8_t* f, size_t length, const NetcapInterfaceFacts* own) {
  if (!SizeFits(f, length, NETCAP_ARP_SIZE)) return NETCAP_FRAME_SIZE;
  const uint8_t* arp = f + kEthHeader;
  if (Be16(arp) != 1 || Be16(arp + 2) != kEtherTypeIpv4 || arp[4] != 6 || arp[5] != 4 ||
      Be16(arp + 6) != 1) {
    return NETCAP_FRAME_ARP;  // replies (cache poisoning), RARP, other address kinds
  }
  if (std::memcmp(arp + 8, own->mac, 6) != 0) return NETCAP_FRAME_SOURCE_MAC;
  if (!NetcapIsOwnAddress(own, Be32(arp + 14))) return NETCAP_FRAME_SOURCE_IP;
  if (!AllZero(arp + 18, 6)) return NETCAP_FRAME_ARP;
  if (std::memcmp(f, kBroadcastMac, 6) != 0) return NETCAP_FRAME_DESTINATION;
  return NETCAP_FRAME_OK;
}

// The SYN scanner's probe: the fields its frame builder fixes are checked as it
// writes them (version and header length, no TOS, total length 40, no fragment
// bits, TCP, a 20-byte TCP header, SYN alone, no ACK number, no urgent pointer).
NetcapVerdict CheckSyn(const uint8_t* f, size_t length, const NetcapInterfaceFacts* own) {
  if (length < kEthHeader + kIpv4Header) return NETCAP_FRAME_SIZE;
  const uint8_t* ip = f + kEthHeader;
  const size_t ihl = ip[0] & 0x0F;
  if (ip[0] >> 4 != 4 || ihl < 5) return NETCAP_FRAME_IPV4;
  if (ihl > 5) return NETCAP_FRAME_OPTIONS;
  if (ip[9] != 6) return NETCAP_FRAME_PROTOCOL;
  // A fragment would let the rest of a segment follow unchecked.
  if (ip[1] != 0 || Be16(ip + 6) != 0) return NETCAP_FRAME_IPV4;
  if (length < kEthHeader + kIpv4Header + kTcpHeader) return NETCAP_FRAME_SIZE;
  const uint8_t* tcp = ip + kIpv4Header;
  const size_t dataOffset = tcp[12] >> 4;
  if (dataOffset < 5) return NETCAP_FRAME_IPV4;
  if (dataOffset > 5) return NETCAP_FRAME_OPTIONS;
  const size_t total = Be16(ip + 2);
  if (total < kIpv4Header + kTcpHeader || kEthHeader + total > length) return NETCAP_FRAME_IPV4;
  if (total > kIpv4Header + kTcpHeader) return NETCAP_FRAME_TCP_PAYLOAD;
  if (!SizeFits(f, length, NETCAP_SYN_SIZE)) return NETCAP_FRAME_SIZE;
  // The low nibble of byte 12 holds NS and reserved bits; byte 13 every other flag.
  if ((tcp[12] & 0x0F) != 0 || tcp[13] != kTcpSyn || Be32(tcp + 8) != 0 || Be16(tcp + 18) != 0) {
    return NETCAP_FRAME_TCP_FLAGS;
  }
  if ((f[0] & 0x01) != 0 || AllZero(f, 6)) return NETCAP_FRAME_DESTINATION;  // group bit, or none
  if (!NetcapIsOwnAddress(own, Be32(ip + 12))) return NETCAP_FRAME_SOURCE_IP;
  if (!NetcapIsSubnetHost(own, Be32(ip + 16))) return NETCAP_FRAME_DESTINATION;
  return NETCAP_FRAME_OK;
}

// 0.0.0.0/8, 127.0.0.0/8 and 224.0.0.0 upwards (multicast, reserved, broadcast).
bool NeverAHost(uint32_t address) {
  const uint32_t top = address >> 24;
  return top == 0 || top == 127 || top >= 224;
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

NetcapVerdict NetcapCheckFrame(const uint8_t* frame, size_t length, const NetcapInterfaceFacts* own) {
  if (frame == nullptr || own == nullptr || length < kEthHeader) return NETCAP_FRAME_SIZE;
  if (std::memcmp(frame + 6, own->mac, 6) != 0) return NETCAP_FRAME_SOURCE_MAC;
  switch (Be16(frame + 12)) {
    case kEtherTypeArp: return CheckArp(frame, length, own);
    case kEtherTypeIpv4: return CheckSyn(frame, length, own);
    default: return NETCAP_FRAME_ETHERTYPE;
  }
}

bool NetcapIsOwnAddress(const NetcapInterfaceFacts* own, uint32_t address) {
  if (own == nullptr || NeverAHost(address)) return false;
  for (size_t i = 0; i < own->ipv4Count && i < NETCAP_MAX_ADDRESSES; ++i) {
    if (own->ipv4[i].address == address) return true;
  }
  return false;
}

bool NetcapIsSubnetHost(const NetcapInterfaceFacts* own, uint32_t address) {
  if (own == nullptr || NeverAHost(address)) return false;
  for (size_t i = 0; i < own->ipv4Count && i < NETCAP_MAX_ADDRESSES; ++i) {
    const uint32_t prefix = own->ipv4[i].prefix;
    if (prefix == 0 || prefix > 32) continue;  // a /0 is no subnet
    const uint32_t mask = prefix == 32 ? ~0u : ~0u << (32 - prefix);
    if ((address & mask) != (own->ipv4[i].address & mask)) continue;
    const uint32_t host = address & ~mask;
    // /31 and /32 have no network or broadcast address of their own.
    if (prefix <= 30 && (host == 0 || host == ~mask)) continue;
    return true;
  }
  return false;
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

}  // namespace vela
