// The packet reader and parser inside the lab's pc: the DHCP requests of phone,
// the SSDP announcements of tv, the browser announcements of nas and the ARP
// replies of every LAN device arrive as records with the lab's names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dis/base/byte_writer.h"
#include "dis/base/kex_clock.h"
#include "dis/base/peer.h"
#include "dis/proto/packet_arp.h"
#include "dis/proto/packet_browser.h"
#include "dis/proto/packet_dhcp.h"
#include "dis/proto/packet_parser.h"
#include "dis/proto/packet_reader.h"
#include "dis/proto/packet_ssdp.h"
#include "dis_lab_util.h"

namespace {

std::string MacText(const uint8_t* m) {
  char t[18];
  snprintf(t, sizeof t, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
  return t;
}
std::string IpText(const TNetAddr* a) {
  char t[16];
  snprintf(t, sizeof t, "%d.%d.%d.%d", a->address[0], a->address[1], a->address[2], a->address[3]);
  return t;
}
std::string Text(const TString* s) { return s == nullptr ? "" : std::string(s->data, s->length); }

struct Heard {
  std::map<std::string, std::string> arpMacByIp;                       // sender ip -> mac
  std::map<std::string, std::pair<std::string, std::string>> dhcp;     // mac -> host, vendor
  std::map<std::string, std::string> ssdpMacByIp;
  std::map<std::string, std::string> browserNameByIp;
  std::map<std::string, std::string> browserMacByIp;
};

void OnPacket(const TPacket* p, void* data) {
  auto* h = static_cast<Heard*>(data);
  switch (TPacket_Type(p)) {
    case KEX_PACKET_TYPE_ARP: {
      auto* a = static_cast<const TArpPacket*>(p);
      h->arpMacByIp[IpText(TArpPacket_SrcIpAddr(a))] = MacText(TArpPacket_SrcMacAddr(a));
      break;
    }
    case KEX_PACKET_TYPE_DHCP: {
      auto* d = static_cast<const TDhcpPacket*>(p);
      h->dhcp[MacText(TDhcpPacket_ClientMacAddr(d))] = {Text(TDhcpPacket_HostName(d)),
                                                        Text(TDhcpPacket_VendorClassId(d))};
      break;
    }
    case KEX_PACKET_TYPE_SSDP: {
      auto* s = static_cast<const TSsdpPacket*>(p);
      h->ssdpMacByIp[IpText(TSsdpPacket_SrcIpAddr(s))] = MacText(TSsdpPacket_SrcMacAddr(s));
      break;
    }
    case KEX_PACKET_TYPE_BROWSER: {
      auto* b = static_cast<const TBrowserAnnouncementPacket*>(p);
      std::string ip = IpText(TBrowserAnnouncementPacket_SrcIpAddr(b));
      h->browserNameByIp[ip] = Text(TBrowserAnnouncementPacket_HostName(b));
      h->browserMacByIp[ip] = MacText(TBrowserAnnouncementPacket_SrcMacAddr(b));
      break;
    }
  }
}

// A NetBIOS name in its encoded form: length 32, two letters per byte, zero.
void EncodedName(KexByteWriter& w, const std::string& name, uint8_t suffix) {
  uint8_t raw[16];
  memset(raw, ' ', sizeof raw);
  memcpy(raw, name.data(), name.size() < 15 ? name.size() : 15);
  raw[15] = suffix;
  w.U8(32);
  for (uint8_t b : raw) {
    w.U8(static_cast<uint8_t>('A' + (b >> 4)));
    w.U8(static_cast<uint8_t>('A' + (b & 15)));
  }
  w.U8(0);
}

// Asks the workgroup's browsers to announce themselves now (browser opcode 2 to
// WORKGROUP<1e>), so the test need not wait for their periodic announcement.
void RequestAnnouncements(const TNetAddr& pcIp, const std::string& workgroup) {
  uint8_t buf[512];
  KexByteWriter w(buf, sizeof buf);
  const uint8_t msg[] = {2, 0, 'V', 'E', 'L', 'A', 'P', 'C', 0};
  w.U8(0x11);  // direct group datagram
  w.U8(0x02);
  w.U16Be(0x4242);
  w.Bytes(pcIp.address, 4);
  w.U16Be(138);
  size_t dgmLengthAt = w.Size();
  w.U16Be(0);
  w.U16Be(0);
  size_t namesAt = w.Size();
  EncodedName(w, "VELAPC", 0x00);
  EncodedName(w, workgroup, 0x1e);
  const uint8_t magic[4] = {0xFF, 'S', 'M', 'B'};
  w.Bytes(magic, 4);
  w.U8(0x25);
  w.Zeros(27);
  w.U8(17);                    // word count: 14 parameter words + 3 setup words
  w.U16Le(0);                  // total parameter count
  w.U16Le(sizeof msg);         // total data count
  w.U16Le(0);
  w.U16Le(0);
  w.U8(0);
  w.U8(0);
  w.U16Le(0);
  w.U32Le(0);
  w.U16Le(0);
  w.U16Le(0);                  // parameter count
  w.U16Le(0);                  // parameter offset
  w.U16Le(sizeof msg);         // data count
  w.U16Le(32 + 1 + 34 + 2 + 17);  // data offset from the SMB header
  w.U8(3);
  w.U8(0);
  w.U16Le(1);                  // mailslot write
  w.U16Le(1);
  w.U16Le(2);
  w.U16Le(17 + sizeof msg);
  w.Bytes("\\MAILSLOT\\BROWSE", 17);
  w.Bytes(msg, sizeof msg);
  w.U16BeAt(dgmLengthAt, static_cast<uint16_t>(w.Size() - namesAt));
  ASSERT_TRUE(w.Ok());

  int s = kexUdpOpenPeer(4);
  ASSERT_GE(s, 0);
  const int on = 1;
  kexUdpSetOptionPeer(s, KEX_UDP_OP_BROADCAST, &on);
  kexUdpSetOptionPeer(s, KEX_UDP_OP_REUSEADDR, &on);
  kexUdpBindPeer(s, &pcIp, 138);  // answers go to port 138 anyway; best effort
  TNetAddr bcast = pcIp;
  bcast.address[3] = 255;
  EXPECT_GT(kexUdpSendToPeer(s, buf, static_cast<int>(w.Size()), &bcast, 138), 0);
  close(s);
}

TEST(PacketReaderLab, HearsTheHousehold) {
  REQUIRE_LAB();
  const std::string nic = "\\Device\\NPF_{" + dislab::Fact("pc", "if") + "}";
  TDisPacketReader* reader = DisPacketReader_New();
  ASSERT_EQ(KEX_E_OK, TDisPacketReader_Open(reader, nic.c_str()));
  TDisPacketParser* parser = DisPacketParser_New(reader);
  Heard heard;
  TDisPacketParser_SetPacketNotifyCallback(parser, OnPacket, &heard);

  // Make every LAN device answer an ARP request: forget them, then send each a
  // datagram (to the discard port; only the address resolution matters).
  const std::vector<std::string> lan = {"router", "nas", "printer", "tv", "phone", "cam", "quiet", "jp"};
  ASSERT_EQ(0, system("ip neigh flush dev eth0 >/dev/null 2>&1 || true"));
  int udp = kexUdpOpenPeer(4);
  for (const std::string& node : lan) {
    TNetAddr ip = dislab::Addr(node);
    kexUdpSendToPeer(udp, "x", 1, &ip, 9);
  }
  close(udp);
  RequestAnnouncements(dislab::Addr("pc"), dislab::Fact("nas", "workgroup"));

  const std::string phoneMac = dislab::Fact("phone", "mac");
  const std::string stbIp = dislab::Fact("stb", "ip");  // announces itself every ssdp_notify_interval
  const std::string nasIp = dislab::Fact("nas", "ip");
  auto done = [&] {
    if (!heard.dhcp.count(phoneMac) || !heard.ssdpMacByIp.count(stbIp) || !heard.browserNameByIp.count(nasIp))
      return false;
    for (const std::string& node : lan)
      if (!heard.arpMacByIp.count(dislab::Fact(node, "ip"))) return false;
    return true;
  };
  const uint32_t start = kexGetTickCountPeer();
  int frames = 0;
  while (!done() && kexGetTickCountPeer() - start < 120000) {
    int32_t n;
    while ((n = TDisPacketReader_ReadPacket(reader)) > 0) ++frames;
    ASSERT_EQ(KEX_E_WOULDBLOCK, n);
    while (TDisPacketParser_Progress(parser) == KEX_E_WOULDBLOCK) {
    }
    usleep(5000);
  }
  EXPECT_GT(frames, 0);

  ASSERT_TRUE(heard.dhcp.count(phoneMac)) << "no DHCP request from phone";
  EXPECT_EQ(dislab::Fact("phone", "dhcp_hostname"), heard.dhcp[phoneMac].first);
  EXPECT_EQ(dislab::Fact("phone", "dhcp_vendor_class"), heard.dhcp[phoneMac].second);
  ASSERT_TRUE(heard.ssdpMacByIp.count(stbIp)) << "no SSDP from stb";
  EXPECT_EQ(dislab::Fact("stb", "mac"), heard.ssdpMacByIp[stbIp]);
  ASSERT_TRUE(heard.browserNameByIp.count(nasIp)) << "no browser announcement from nas";
  EXPECT_EQ(dislab::Fact("nas", "netbios_name"), heard.browserNameByIp[nasIp]);
  EXPECT_EQ(dislab::Fact("nas", "mac"), heard.browserMacByIp[nasIp]);
  for (const std::string& node : lan) {
    SCOPED_TRACE(node);
    EXPECT_EQ(dislab::Fact(node, "mac"), heard.arpMacByIp[dislab::Fact(node, "ip")]);
  }

  TDisPacketParser_Delete(parser);
  TDisPacketReader_Delete(reader);
}

}  // namespace
