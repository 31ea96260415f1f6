// The packet parser on frames captured in the household lab with tcpdump (ARP
// of pc, nas and quiet; phone's DHCP requests; tv's SSDP; nas's browser
// announcements), whole and cut at every length.
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dis/proto/packet_arp.h"
#include "dis/proto/packet_browser.h"
#include "dis/proto/packet_dhcp.h"
#include "dis/proto/packet_parser.h"
#include "dis/proto/packet_ssdp.h"

namespace {

std::vector<std::vector<uint8_t>> LoadFrames(const std::string& path) {
  std::vector<std::vector<uint8_t>> frames;
  char errbuf[PCAP_ERRBUF_SIZE];
  pcap_t* p = pcap_open_offline(path.c_str(), errbuf);
  EXPECT_NE(nullptr, p) << errbuf;
  if (p == nullptr) return frames;
  struct pcap_pkthdr* h;
  const u_char* data;
  while (pcap_next_ex(p, &h, &data) == 1) frames.emplace_back(data, data + h->caplen);
  pcap_close(p);
  return frames;
}

std::string Mac(const uint8_t* m) {
  char t[18];
  snprintf(t, sizeof t, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
  return t;
}
std::string Ip(const TNetAddr* a) {
  return std::to_string(a->address[0]) + "." + std::to_string(a->address[1]) + "." +
         std::to_string(a->address[2]) + "." + std::to_string(a->address[3]);
}
std::string Text(const TString* s) { return s == nullptr ? "<none>" : std::string(s->data, s->length); }

struct Seen {
  std::map<int32_t, int> byType;
  std::vector<std::string> lines;
};

void Record(const TPacket* p, void* data) {
  auto* seen = static_cast<Seen*>(data);
  ++seen->byType[TPacket_Type(p)];
  switch (TPacket_Type(p)) {
    case KEX_PACKET_TYPE_ARP: {
      auto* a = static_cast<const TArpPacket*>(p);
      seen->lines.push_back("arp " + Ip(TArpPacket_SrcIpAddr(a)) + " " + Mac(TArpPacket_SrcMacAddr(a)));
      break;
    }
    case KEX_PACKET_TYPE_DHCP: {
      auto* d = static_cast<const TDhcpPacket*>(p);
      seen->lines.push_back("dhcp " + Mac(TDhcpPacket_ClientMacAddr(d)) + " " + Text(TDhcpPacket_HostName(d)) +
                            " " + Text(TDhcpPacket_VendorClassId(d)));
      break;
    }
    case KEX_PACKET_TYPE_SSDP: {
      auto* s = static_cast<const TSsdpPacket*>(p);
      seen->lines.push_back("ssdp " + Ip(TSsdpPacket_SrcIpAddr(s)) + " " + Mac(TSsdpPacket_SrcMacAddr(s)));
      break;
    }
    case KEX_PACKET_TYPE_BROWSER: {
      auto* b = static_cast<const TBrowserAnnouncementPacket*>(p);
      seen->lines.push_back("browser " + Ip(TBrowserAnnouncementPacket_SrcIpAddr(b)) + " " +
                            Mac(TBrowserAnnouncementPacket_SrcMacAddr(b)) + " " +
                            Text(TBrowserAnnouncementPacket_HostName(b)));
      break;
    }
  }
}

const std::string kFixture = std::string(VELA_TEST_DATA_DIR) + "/dis/proto/fixtures/household_capture.pcap";

TEST(PacketCaptureFixture, DecodesTheLabCapture) {
  auto frames = LoadFrames(kFixture);
  ASSERT_EQ(17u, frames.size());
  TPacketParser* parser = PacketParser_New();
  Seen seen;
  TPacketParser_SetNotifyCallback(parser, Record, &seen);
  for (const auto& f : frames) {
    KEX_RESULT rc = TPacketParser_ParsePacket(parser, f.data(), static_cast<int32_t>(f.size()));
    EXPECT_TRUE(rc == KEX_E_OK || rc == KEX_E_IGNORED);
  }
  TPacketParser_Delete(parser);
  EXPECT_EQ(6, seen.byType[KEX_PACKET_TYPE_ARP]);
  EXPECT_EQ(3, seen.byType[KEX_PACKET_TYPE_DHCP]);
  EXPECT_EQ(6, seen.byType[KEX_PACKET_TYPE_SSDP]);
  EXPECT_GE(seen.byType[KEX_PACKET_TYPE_BROWSER], 1);
  auto has = [&](const std::string& line) {
    return std::find(seen.lines.begin(), seen.lines.end(), line) != seen.lines.end();
  };
  EXPECT_TRUE(has("arp 192.168.77.25 02:77:00:00:00:19"));  // quiet answers ARP only
  EXPECT_TRUE(has("arp 192.168.77.20 02:77:00:00:00:14"));
  EXPECT_TRUE(has("dhcp 02:77:00:00:00:17 lab-phone android-dhcp-13"));
  EXPECT_TRUE(has("ssdp 192.168.77.22 02:77:00:00:00:16"));
  EXPECT_TRUE(has("browser 192.168.77.20 02:77:00:00:00:14 HOMENAS"));
}

TEST(PacketCaptureFixture, SurvivesEveryTruncationOfRealFrames) {
  auto frames = LoadFrames(kFixture);
  TPacketParser* parser = PacketParser_New();
  Seen seen;
  TPacketParser_SetNotifyCallback(parser, Record, &seen);
  for (const auto& f : frames) {
    for (size_t len = 0; len < f.size(); ++len) {
      std::unique_ptr<uint8_t[]> copy(new uint8_t[len + 1]);
      memcpy(copy.get(), f.data(), len);
      KEX_RESULT rc = TPacketParser_ParsePacket(parser, copy.get(), static_cast<int32_t>(len));
      ASSERT_TRUE(rc == KEX_E_OK || rc == KEX_E_IGNORED) << len;
    }
  }
  TPacketParser_Delete(parser);
}

}  // namespace
