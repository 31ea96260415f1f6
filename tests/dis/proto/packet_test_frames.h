// Test frames for the packet parser, built field by field the way the devices of
// a household send them: ARP, DHCP requests, SSDP, SMB browser announcements.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dis/base/byte_writer.h"

namespace packet_frames {

using Frame = std::vector<uint8_t>;

inline const uint8_t kBroadcast[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
inline const uint8_t kPhoneMac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x31};
inline const uint8_t kNasMac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x11};

class Builder {
 public:
  Builder() : buf_(2048), w_(buf_.data(), buf_.size()) {}
  KexByteWriter& W() { return w_; }
  Frame Done() { return Frame(buf_.begin(), buf_.begin() + static_cast<long>(w_.Size())); }

  void Ethernet(const uint8_t dst[6], const uint8_t src[6], uint16_t type) {
    w_.Bytes(dst, 6);
    w_.Bytes(src, 6);
    w_.U16Be(type);
  }
  // IPv4 header (20 bytes) and UDP header; lengths patched by Finish().
  void IpUdp(const uint8_t src[4], const uint8_t dst[4], uint16_t sport, uint16_t dport) {
    ipStart_ = w_.Size();
    w_.U8(0x45);
    w_.U8(0);
    w_.U16Be(0);  // total length
    w_.U16Be(0x1234);
    w_.U16Be(0);
    w_.U8(64);
    w_.U8(17);
    w_.U16Be(0);
    w_.Bytes(src, 4);
    w_.Bytes(dst, 4);
    udpStart_ = w_.Size();
    w_.U16Be(sport);
    w_.U16Be(dport);
    w_.U16Be(0);
    w_.U16Be(0);
  }
  void Text(const std::string& s) { w_.Bytes(s.data(), s.size()); }
  Frame Finish() {
    w_.U16BeAt(ipStart_ + 2, static_cast<uint16_t>(w_.Size() - ipStart_));
    w_.U16BeAt(udpStart_ + 4, static_cast<uint16_t>(w_.Size() - udpStart_));
    return Done();
  }

 private:
  std::vector<uint8_t> buf_;
  KexByteWriter w_;
  size_t ipStart_ = 0, udpStart_ = 0;
};

inline Frame Arp(uint16_t op, const uint8_t sha[6], const uint8_t spa[4], const uint8_t tpa[4],
                 uint8_t plen = 4) {
  Builder b;
  b.Ethernet(kBroadcast, sha, 0x0806);
  KexByteWriter& w = b.W();
  w.U16Be(1);
  w.U16Be(0x0800);
  w.U8(6);
  w.U8(plen);
  w.U16Be(op);
  w.Bytes(sha, 6);
  w.Bytes(spa, 4);
  w.Zeros(6);
  w.Bytes(tpa, 4);
  w.Zeros(18);  // Ethernet padding to 60 bytes
  return b.Done();
}

struct DhcpOptions {
  bool cookie = true;
  bool leadingPad = false;
  std::string hostName;       // option 12 when not empty
  std::string vendorClass;    // option 60 when not empty
  uint16_t sport = 68, dport = 67;
  uint8_t hlen = 6;
  std::vector<uint8_t> maxMessageSize;  // option 57's bytes when not empty
};

inline Frame Dhcp(const uint8_t mac[6], const DhcpOptions& o) {
  static const uint8_t zero[4] = {0, 0, 0, 0};
  static const uint8_t bcast[4] = {255, 255, 255, 255};
  Builder b;
  b.Ethernet(kBroadcast, mac, 0x0800);
  b.IpUdp(zero, bcast, o.sport, o.dport);
  KexByteWriter& w = b.W();
  w.U8(1);        // BOOTREQUEST
  w.U8(1);        // Ethernet
  w.U8(o.hlen);
  w.U8(0);
  w.U32Be(0xA1B2C3D4);
  w.U16Be(3);
  w.U16Be(0x8000);
  w.Zeros(16);    // ciaddr yiaddr siaddr giaddr
  w.Bytes(mac, 6);
  w.Zeros(10);
  w.Bytes("srv", 3);
  w.Zeros(61);
  w.Bytes("boot.img", 8);
  w.Zeros(120);
  if (o.cookie) {
    const uint8_t cookie[4] = {99, 130, 83, 99};
    w.Bytes(cookie, 4);
  } else {
    w.Zeros(4);
  }
  if (o.leadingPad) w.U8(0);
  w.U8(53); w.U8(1); w.U8(3);  // message type: request
  if (!o.hostName.empty()) {
    w.U8(12);
    w.U8(static_cast<uint8_t>(o.hostName.size()));
    b.Text(o.hostName);
  }
  w.U8(55); w.U8(3); w.U8(1); w.U8(3); w.U8(6);  // parameter request list
  if (!o.maxMessageSize.empty()) {
    w.U8(57);
    w.U8(static_cast<uint8_t>(o.maxMessageSize.size()));
    w.Bytes(o.maxMessageSize.data(), o.maxMessageSize.size());
  }
  if (!o.vendorClass.empty()) {
    w.U8(60);
    w.U8(static_cast<uint8_t>(o.vendorClass.size()));
    b.Text(o.vendorClass);
  }
  w.U8(255);
  return b.Finish();
}

inline const char kSsdpNotify[] =
    "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nCACHE-CONTROL: max-age=1800\r\n"
    "LOCATION: http://192.168.77.30:8200/rootDesc.xml\r\nNT: upnp:rootdevice\r\n"
    "NTS: ssdp:alive\r\nSERVER: Debian/12 DLNADOC/1.50 UPnP/1.0 MiniDLNA/1.3.2\r\n\r\n";

inline Frame Ssdp(const uint8_t mac[6], const uint8_t ip[4], const std::string& text = kSsdpNotify) {
  static const uint8_t group[4] = {239, 255, 255, 250};
  static const uint8_t groupMac[6] = {0x01, 0x00, 0x5e, 0x7f, 0xff, 0xfa};
  Builder b;
  b.Ethernet(groupMac, mac, 0x0800);
  b.IpUdp(ip, group, 1900, 1900);
  b.Text(text);
  return b.Finish();
}

// A UDP datagram over IPv4 carrying `payload` (an mDNS or WS-Discovery message).
inline Frame Datagram(const uint8_t mac[6], const uint8_t src[4], const uint8_t dst[4], uint16_t sport,
                      uint16_t dport, const std::vector<uint8_t>& payload) {
  static const uint8_t groupMac[6] = {0x01, 0x00, 0x5e, 0x00, 0x00, 0xfb};
  Builder b;
  b.Ethernet(groupMac, mac, 0x0800);
  b.IpUdp(src, dst, sport, dport);
  b.W().Bytes(payload.data(), payload.size());
  return b.Finish();
}

// The same over IPv6 (no extension headers), from fe80::1 to ff02::fb.
inline Frame Datagram6(const uint8_t mac[6], uint16_t sport, uint16_t dport, const std::vector<uint8_t>& payload) {
  static const uint8_t groupMac[6] = {0x33, 0x33, 0x00, 0x00, 0x00, 0xfb};
  static const uint8_t src[16] = {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  static const uint8_t dst[16] = {0xff, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xfb};
  Builder b;
  b.Ethernet(groupMac, mac, 0x86DD);
  KexByteWriter& w = b.W();
  w.U32Be(0x60000000);
  w.U16Be(static_cast<uint16_t>(8 + payload.size()));
  w.U8(17);
  w.U8(255);
  w.Bytes(src, 16);
  w.Bytes(dst, 16);
  w.U16Be(sport);
  w.U16Be(dport);
  w.U16Be(static_cast<uint16_t>(8 + payload.size()));
  w.U16Be(0);
  w.Bytes(payload.data(), payload.size());
  return b.Done();
}

// A NetBIOS datagram to \MAILSLOT\BROWSE carrying a browser message with `opcode`.
// `name` is written into the 16-byte server name field (cut or zero-padded).
inline Frame Browser(const uint8_t mac[6], const uint8_t ip[4], uint8_t opcode, const std::string& name,
                     uint32_t serverType = 0x00051003, uint8_t setupCount = 3) {
  static const uint8_t bcast[4] = {192, 168, 77, 255};
  Builder b;
  b.Ethernet(kBroadcast, mac, 0x0800);
  b.IpUdp(ip, bcast, 138, 138);
  KexByteWriter& w = b.W();
  // NetBIOS datagram header (14 bytes) and two encoded names (34 bytes each).
  w.U8(0x11); w.U8(0x02); w.U16Be(0x8001);
  w.Bytes(ip, 4);
  w.U16Be(138);
  w.U16Be(0);  // datagram length (not consulted)
  w.U16Be(0);
  for (int n = 0; n < 2; ++n) {
    w.U8(32);
    for (int i = 0; i < 32; ++i) w.U8('A' + (i % 2 ? 0 : 4));
    w.U8(0);
  }
  // SMB header: magic, command 0x25 (transaction), the rest zero.
  const uint8_t magic[4] = {0xFF, 'S', 'M', 'B'};
  w.Bytes(magic, 4);
  w.U8(0x25);
  w.Zeros(27);
  // Transaction parameter words up to the setup count (SMB offsets 32..60).
  w.U8(static_cast<uint8_t>(14 + setupCount));  // word count
  w.Zeros(26);
  w.U8(setupCount);
  w.U8(0);
  for (int i = 0; i < setupCount; ++i) w.U16Le(static_cast<uint16_t>(i + 1));
  w.U16Le(0);  // byte count (not consulted)
  w.Bytes("\\MAILSLOT\\BROWSE", 17);
  // Browser message.
  w.U8(opcode);
  w.U8(7);              // update count
  w.U32Le(720000);      // periodicity, ms
  char field[16] = {0};
  std::memcpy(field, name.data(), name.size() < 16 ? name.size() : 16);
  w.Bytes(field, 16);
  w.U8(6);  // OS major
  w.U8(1);  // OS minor
  w.U32Le(serverType);
  w.U8(15); w.U8(1);        // browser version
  w.U16Le(0xAA55);          // signature
  b.Text("Samba 4.17");
  w.U8(0);
  return b.Finish();
}

inline Frame Vlan(const uint8_t mac[6]) {
  Builder b;
  b.Ethernet(kBroadcast, mac, 0x8100);
  b.W().U16Be(0x0064);
  b.W().U16Be(0x0806);
  b.W().Zeros(42);
  return b.Done();
}

inline Frame Ipv6(const uint8_t mac[6]) {
  Builder b;
  const uint8_t dst[6] = {0x33, 0x33, 0, 0, 0, 1};
  b.Ethernet(dst, mac, 0x86DD);
  b.W().U32Be(0x60000000);
  b.W().Zeros(36);
  return b.Done();
}

}  // namespace packet_frames
