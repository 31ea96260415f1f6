// The ICMPv6 reader: Ethernet, the fixed IPv6 header, the ICMPv6 header and the
// bodies and options of echo and neighbour discovery messages.
#include "dis/proto/icmp6_message.h"

#include <cstring>

#include "dis/base/byte_reader.h"

namespace {

enum : size_t {
  kEtherHeader = 14,
  kIpv6Header = 40,
  kIcmp6Header = 4,
};
enum : uint16_t { kEtherIpv6 = 0x86DD };
enum : uint8_t {
  kNextHeaderIcmp6 = 58,
  kOptionSourceLink = 1,
  kOptionTargetLink = 2,
  kNdHopLimit = 255,
};

TNetAddr Ipv6At(const uint8_t* bytes) {
  TNetAddr addr{};
  addr.type = KEX_NETADDR_IPV6;
  std::memcpy(addr.address, bytes, 16);
  return addr;
}

// Bytes of the body before the options, and the option that carries the
// link-layer address, per message type; 0 bytes for a type not read.
struct BodyLayout {
  size_t fixed;
  uint8_t linkOption;
};

BodyLayout LayoutOf(uint8_t type) {
  switch (type) {
    case KEX_ICMP6_ECHO_REQUEST:
    case KEX_ICMP6_ECHO_REPLY: return {4, 0};
    case KEX_ICMP6_ROUTER_SOLICIT: return {4, kOptionSourceLink};
    case KEX_ICMP6_ROUTER_ADVERT: return {12, kOptionSourceLink};
    case KEX_ICMP6_NEIGHBOR_SOLICIT: return {20, kOptionSourceLink};
    case KEX_ICMP6_NEIGHBOR_ADVERT: return {20, kOptionTargetLink};
    default: return {0, 0};
  }
}

// Walks the options after the fixed body: each is (type, length in units of 8
// bytes, value) and must fit the message; the first link-layer address of the
// wanted kind is kept.
KEX_RESULT ReadOptions(KexByteReader options, uint8_t wanted, TIcmp6Message* out) {
  for (int32_t read = 0; options.Remaining() > 0; ++read) {
    if (read >= KEX_ICMP6_ND_OPTION_LIMIT) return KEX_E_OK;  // the rest is not looked at
    uint8_t type = 0, units = 0;
    if (!options.U8(&type) || !options.U8(&units) || units == 0) return KEX_E_INVAL;
    const size_t valueLength = static_cast<size_t>(units) * 8 - 2;
    KexByteReader value = options.Sub(valueLength);
    if (!value.Ok()) return KEX_E_INVAL;
    // An Ethernet address fills the smallest option (6 bytes of 6).
    if (type == wanted && !out->hasLinkAddr && valueLength >= 6 && value.Bytes(out->linkAddr, 6)) {
      out->hasLinkAddr = true;
    }
  }
  return KEX_E_OK;
}

bool IsGroupOrZeroMac(const uint8_t* mac) {
  static const uint8_t kZero[6] = {};
  return (mac[0] & 0x01) != 0 || std::memcmp(mac, kZero, 6) == 0;
}

}  // namespace

bool KexIpv6_IsLinkLocal(const TNetAddr* addr) {
  return addr != nullptr && addr->type == KEX_NETADDR_IPV6 && addr->address[0] == 0xFE &&
         (addr->address[1] & 0xC0) == 0x80;
}

bool KexIpv6_IsNeighborUnicast(const TNetAddr* addr) {
  if (addr == nullptr || addr->type != KEX_NETADDR_IPV6 || addr->address[0] == 0xFF) return false;
  static const uint8_t kZero[16] = {};
  if (std::memcmp(addr->address, kZero, 15) == 0 && (addr->address[15] == 0 || addr->address[15] == 1)) {
    return false;  // :: and ::1
  }
  static const uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  return std::memcmp(addr->address, kMapped, 12) != 0;
}

bool KexIpv6_IsRoutable(const TNetAddr* addr) {
  if (!KexIpv6_IsNeighborUnicast(addr) || KexIpv6_IsLinkLocal(addr)) return false;
  const uint8_t top = addr->address[0];
  return (top & 0xE0) == 0x20 || (top & 0xFE) == 0xFC;  // 2000::/3 and fc00::/7
}

KEX_RESULT Icmp6Message_ReadFrame(const uint8_t* frame, int32_t length, TIcmp6Message* out) {
  if (frame == nullptr || length < 0 || out == nullptr) return KEX_E_INVAL;
  const KexByteReader bytes(frame, static_cast<size_t>(length));
  uint16_t etherType = 0;
  uint8_t version = 0, nextHeader = 0;
  if (!bytes.U16BeAt(12, &etherType) || etherType != kEtherIpv6) return KEX_E_IGNORED;
  if (!bytes.U8At(kEtherHeader, &version) || (version >> 4) != 6 || !bytes.U8At(kEtherHeader + 6, &nextHeader)) {
    return KEX_E_INVAL;
  }
  if (nextHeader != kNextHeaderIcmp6) return KEX_E_IGNORED;
  const uint8_t* header = nullptr;
  uint16_t payloadLength = 0;
  if (!bytes.ViewAt(kEtherHeader, kIpv6Header, &header) || !bytes.U16BeAt(kEtherHeader + 4, &payloadLength)) {
    return KEX_E_INVAL;
  }
  // The message is what the IPv6 header says it is, and must be there whole
  // (bytes beyond it are link padding).
  const KexByteReader message = bytes.SubAt(kEtherHeader + kIpv6Header, payloadLength);
  if (!message.Ok() || payloadLength < kIcmp6Header) return KEX_E_INVAL;
  TIcmp6Message m{};
  message.U8At(0, &m.type);
  message.U8At(1, &m.code);
  const BodyLayout layout = LayoutOf(m.type);
  if (layout.fixed == 0) return KEX_E_IGNORED;
  const bool discovery = m.type >= KEX_ICMP6_ROUTER_SOLICIT;
  if (discovery && (header[7] != kNdHopLimit || m.code != 0)) return KEX_E_INVAL;
  KexByteReader body = message.From(kIcmp6Header);
  if (body.Size() < layout.fixed) return KEX_E_INVAL;
  bytes.BytesAt(6, m.etherSrc, 6);
  m.srcAddr = Ipv6At(header + 8);
  m.dstAddr = Ipv6At(header + 24);
  switch (m.type) {
    case KEX_ICMP6_ECHO_REQUEST:
    case KEX_ICMP6_ECHO_REPLY:
      body.U16BeAt(0, &m.echoId);
      body.U16BeAt(2, &m.echoSeq);
      *out = m;
      return KEX_E_OK;  // the echo data is not looked at
    case KEX_ICMP6_ROUTER_ADVERT: body.U8At(1, &m.flags); break;
    case KEX_ICMP6_NEIGHBOR_ADVERT: body.U8At(0, &m.flags); [[fallthrough]];
    case KEX_ICMP6_NEIGHBOR_SOLICIT: {
      const uint8_t* target = nullptr;
      body.ViewAt(4, 16, &target);
      m.target = Ipv6At(target);
      m.hasTarget = true;
      break;
    }
    default: break;
  }
  const KEX_RESULT options = ReadOptions(body.From(layout.fixed), layout.linkOption, &m);
  if (options != KEX_E_OK) return options;
  *out = m;
  return KEX_E_OK;
}

bool Icmp6Message_Neighbor(const TIcmp6Message* message, uint8_t mac[6], TNetAddr* addr) {
  if (message == nullptr || mac == nullptr || addr == nullptr) return false;
  const TIcmp6Message& m = *message;
  TNetAddr who{};
  switch (m.type) {
    case KEX_ICMP6_ECHO_REPLY:
    case KEX_ICMP6_ROUTER_SOLICIT:
    case KEX_ICMP6_ROUTER_ADVERT: who = m.srcAddr; break;
    case KEX_ICMP6_NEIGHBOR_SOLICIT:
      // From :: it is a duplicate address check: the sender claims the target.
      who = KexIpv6_IsNeighborUnicast(&m.srcAddr) ? m.srcAddr : m.target;
      break;
    case KEX_ICMP6_NEIGHBOR_ADVERT:
      if ((m.flags & KEX_ICMP6_NA_OVERRIDE) == 0) return false;
      who = m.target;
      break;
    default: return false;
  }
  // The link-layer option names the address's owner; the frame's source is the sender.
  const uint8_t* owner = m.hasLinkAddr ? m.linkAddr : m.etherSrc;
  if (!KexIpv6_IsNeighborUnicast(&who) || IsGroupOrZeroMac(owner)) return false;
  std::memcpy(mac, owner, 6);
  *addr = who;
  return true;
}
