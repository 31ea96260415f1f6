// The packet parser on a table of frames (ARP, DHCP, SSDP, SMB browser and
// frames it must ignore), every frame cut at every length, and the frame queue.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dis/base/log_capture.h"
#include "dis/proto/packet_arp.h"
#include "dis/proto/packet_browser.h"
#include "dis/proto/packet_datagram.h"
#include "dis/proto/packet_dhcp.h"
#include "dis/proto/packet_parser.h"
#include "dis/proto/packet_ssdp.h"
#include "dis/proto/packet_test_frames.h"

using namespace packet_frames;

namespace {

const uint8_t kPhoneIp[4] = {192, 168, 77, 23};
const uint8_t kNasIp[4] = {192, 168, 77, 20};
const uint8_t kRouterIp[4] = {192, 168, 77, 1};

std::string Str(const TString* s) { return s == nullptr ? "<null>" : std::string(s->data, s->length); }
std::string Ip(const TNetAddr* a) {
  if (a->type == KEX_NETADDR_IPV6) {
    char text[KEX_NETADDR_TEXT_SIZE];
    return TNetAddr_WriteText(a, text) < 0 ? "?" : text;
  }
  return std::to_string(a->address[0]) + "." + std::to_string(a->address[1]) + "." +
         std::to_string(a->address[2]) + "." + std::to_string(a->address[3]);
}
std::string Mac(const uint8_t* m) {
  char buf[18];
  snprintf(buf, sizeof buf, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
  return buf;
}

// What the notify callback saw, flattened to text so that a table can compare it.
struct Seen {
  int calls = 0;
  int32_t type = -1;
  std::string summary;
};

void Record(const TPacket* p, void* data) {
  auto* seen = static_cast<Seen*>(data);
  ++seen->calls;
  seen->type = TPacket_Type(p);
  switch (seen->type) {
    case KEX_PACKET_TYPE_ARP: {
      auto* a = static_cast<const TArpPacket*>(p);
      seen->summary = "arp op=" + std::to_string(a->operation) + " " + Mac(TArpPacket_SrcMacAddr(a)) + " " +
                      Ip(TArpPacket_SrcIpAddr(a)) + " -> " + Ip(&a->targetIp);
      break;
    }
    case KEX_PACKET_TYPE_DHCP: {
      auto* d = static_cast<const TDhcpPacket*>(p);
      seen->summary = "dhcp " + Mac(TDhcpPacket_ClientMacAddr(d)) + " host=" + Str(TDhcpPacket_HostName(d)) +
                      " vendor=" + Str(TDhcpPacket_VendorClassId(d)) + " sname=" + Str(d->serverName) +
                      " file=" + Str(d->bootFileName) + " xid=" + std::to_string(d->xid) +
                      " prl=" + Str(TDhcpPacket_ParamRequestList(d)) + " mms=" + std::to_string(d->maxMessageSize);
      break;
    }
    case KEX_PACKET_TYPE_SSDP: {
      auto* s = static_cast<const TSsdpPacket*>(p);
      seen->summary = "ssdp " + Mac(TSsdpPacket_SrcMacAddr(s)) + " " + Ip(TSsdpPacket_SrcIpAddr(s)) + " " +
                      Str(TSsdpPacket_HttpBody(s)).substr(0, 17);
      break;
    }
    case KEX_PACKET_TYPE_BROWSER: {
      auto* b = static_cast<const TBrowserAnnouncementPacket*>(p);
      char type[16];
      snprintf(type, sizeof type, "%08x", TBrowserAnnouncementPacket_ServerType(b));
      seen->summary = "browser " + Mac(TBrowserAnnouncementPacket_SrcMacAddr(b)) + " " +
                      Ip(TBrowserAnnouncementPacket_SrcIpAddr(b)) + " name=" +
                      Str(TBrowserAnnouncementPacket_HostName(b)) + " os=" +
                      std::to_string(TBrowserAnnouncementPacket_OsMajorVer(b)) + "." +
                      std::to_string(TBrowserAnnouncementPacket_OsMinorVer(b)) + " type=" + type +
                      " period=" + std::to_string(b->periodicity) + " upd=" + std::to_string(b->updateCount);
      break;
    }
    case KEX_PACKET_TYPE_MDNS:
    case KEX_PACKET_TYPE_WSD: {
      auto* d = static_cast<const TDatagramPacket*>(p);
      seen->summary = std::string(seen->type == KEX_PACKET_TYPE_MDNS ? "mdns " : "wsd ") + Mac(d->srcMac) + " " +
                      Ip(&d->srcAddr) + " -> " + Ip(&d->dstAddr) + ":" + std::to_string(d->dstPort) + " " +
                      std::string(reinterpret_cast<const char*>(d->payload), static_cast<size_t>(d->length));
      break;
    }
  }
}

struct ParserDeleter {
  void operator()(TPacketParser* p) const { TPacketParser_Delete(p); }
};
using ParserPtr = std::unique_ptr<TPacketParser, ParserDeleter>;

ParserPtr NewParser(Seen* seen) {
  ParserPtr parser(PacketParser_New());
  TPacketParser_SetNotifyCallback(parser.get(), Record, seen);
  return parser;
}

// Parses a heap copy of exactly `length` bytes, so that the sanitizer build sees
// any read past the frame.
KEX_RESULT ParseExact(TPacketParser* parser, const Frame& frame, size_t length) {
  std::unique_ptr<uint8_t[]> copy(new uint8_t[length == 0 ? 1 : length]);
  if (length > 0) std::memcpy(copy.get(), frame.data(), length);
  return TPacketParser_ParsePacket(parser, copy.get(), static_cast<int32_t>(length));
}

struct FrameCase {
  const char* name;
  Frame frame;
  KEX_RESULT result;
  int32_t type;          // -1: no record
  std::string summary;   // of the record
};

const uint8_t kMdnsGroup[4] = {224, 0, 0, 251};
const uint8_t kSsdpGroup[4] = {239, 255, 255, 250};
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
Frame Cut(Frame f, size_t n) {
  f.resize(n);
  return f;
}

std::vector<FrameCase> FrameTable() {
  DhcpOptions full;
  full.hostName = "lab-phone";
  full.vendorClass = "android-dhcp-13";
  DhcpOptions padded = full;
  padded.leadingPad = true;
  DhcpOptions noCookie = full;
  noCookie.cookie = false;
  DhcpOptions bare;
  DhcpOptions reply = full;
  reply.sport = 67;
  reply.dport = 68;
  DhcpOptions relay = full;
  relay.sport = 67;
  relay.dport = 67;
  DhcpOptions longHw = full;
  longHw.hlen = 16;
  DhcpOptions maxSize = full;
  maxSize.maxMessageSize = {0x05, 0xdc};
  DhcpOptions shortMaxSize = full;
  shortMaxSize.maxMessageSize = {0x05};
  DhcpOptions tinyMaxSize = full;
  tinyMaxSize.maxMessageSize = {0x00, 0x10};
  const std::string phone = "02:00:00:00:00:31";
  const std::string dhcpTail = " sname=srv file=boot.img xid=2712847316 prl=1,3,6 mms=0";
  const std::string dhcpNoOptions = " sname=srv file=boot.img xid=2712847316 prl=<null> mms=0";
  return {
      {"arp request", Arp(1, kPhoneMac, kPhoneIp, kRouterIp), KEX_E_OK, KEX_PACKET_TYPE_ARP,
       "arp op=1 " + phone + " 192.168.77.23 -> 192.168.77.1"},
      {"arp reply", Arp(2, kNasMac, kNasIp, kPhoneIp), KEX_E_OK, KEX_PACKET_TYPE_ARP,
       "arp op=2 02:00:00:00:00:11 192.168.77.20 -> 192.168.77.23"},
      {"arp with 16-byte protocol addresses", Arp(1, kPhoneMac, kPhoneIp, kRouterIp, 16), KEX_E_IGNORED, -1, ""},
      {"dhcp with options 12 and 60", Dhcp(kPhoneMac, full), KEX_E_OK, KEX_PACKET_TYPE_DHCP,
       "dhcp " + phone + " host=lab-phone vendor=android-dhcp-13" + dhcpTail},
      {"dhcp options after a pad byte", Dhcp(kPhoneMac, padded), KEX_E_OK, KEX_PACKET_TYPE_DHCP,
       "dhcp " + phone + " host=lab-phone vendor=android-dhcp-13" + dhcpTail},
      {"dhcp without magic cookie", Dhcp(kPhoneMac, noCookie), KEX_E_OK, KEX_PACKET_TYPE_DHCP,
       "dhcp " + phone + " host=<null> vendor=<null>" + dhcpNoOptions},
      {"dhcp without 12 and 60", Dhcp(kPhoneMac, bare), KEX_E_OK, KEX_PACKET_TYPE_DHCP,
       "dhcp " + phone + " host=<null> vendor=<null>" + dhcpTail},
      {"dhcp relay 67 to 67", Dhcp(kPhoneMac, relay), KEX_E_OK, KEX_PACKET_TYPE_DHCP,
       "dhcp " + phone + " host=lab-phone vendor=android-dhcp-13" + dhcpTail},
      {"dhcp with a maximum message size", Dhcp(kPhoneMac, maxSize), KEX_E_OK, KEX_PACKET_TYPE_DHCP,
       "dhcp " + phone + " host=lab-phone vendor=android-dhcp-13 sname=srv file=boot.img xid=2712847316 prl=1,3,6 "
       "mms=1500"},
      {"dhcp with a one-byte maximum message size", Dhcp(kPhoneMac, shortMaxSize), KEX_E_OK, KEX_PACKET_TYPE_DHCP,
       "dhcp " + phone + " host=lab-phone vendor=android-dhcp-13" + dhcpTail},
      {"dhcp with a maximum message size below 576", Dhcp(kPhoneMac, tinyMaxSize), KEX_E_OK, KEX_PACKET_TYPE_DHCP,
       "dhcp " + phone + " host=lab-phone vendor=android-dhcp-13" + dhcpTail},
      {"dhcp server reply 67 to 68", Dhcp(kPhoneMac, reply), KEX_E_IGNORED, -1, ""},
      {"dhcp with 16-byte hardware address", Dhcp(kPhoneMac, longHw), KEX_E_IGNORED, -1, ""},
      {"ssdp notify", Ssdp(kNasMac, kNasIp), KEX_E_OK, KEX_PACKET_TYPE_SSDP,
       "ssdp 02:00:00:00:00:11 192.168.77.20 NOTIFY * HTTP/1.1"},
      {"ssdp empty payload", Ssdp(kNasMac, kNasIp, ""), KEX_E_OK, KEX_PACKET_TYPE_SSDP,
       "ssdp 02:00:00:00:00:11 192.168.77.20 "},
      {"host announcement", Browser(kNasMac, kNasIp, 1, "HOMENAS"), KEX_E_OK, KEX_PACKET_TYPE_BROWSER,
       "browser 02:00:00:00:00:11 192.168.77.20 name=HOMENAS os=6.1 type=00051003 period=720000 upd=7"},
      {"local master announcement", Browser(kNasMac, kNasIp, 15, "HOMENAS"), KEX_E_OK, KEX_PACKET_TYPE_BROWSER,
       "browser 02:00:00:00:00:11 192.168.77.20 name=HOMENAS os=6.1 type=00051003 period=720000 upd=7"},
      {"announcement with a full 16-byte name", Browser(kNasMac, kNasIp, 1, "ABCDEFGHIJKLMNOP"), KEX_E_OK,
       KEX_PACKET_TYPE_BROWSER,
       "browser 02:00:00:00:00:11 192.168.77.20 name=ABCDEFGHIJKLMNOP os=6.1 type=00051003 period=720000 upd=7"},
      {"announcement with no setup words", Browser(kNasMac, kNasIp, 1, "NAS2", 3, 0), KEX_E_OK,
       KEX_PACKET_TYPE_BROWSER,
       "browser 02:00:00:00:00:11 192.168.77.20 name=NAS2 os=6.1 type=00000003 period=720000 upd=7"},
      {"election message", Browser(kNasMac, kNasIp, 8, "HOMENAS"), KEX_E_IGNORED, -1, ""},
      {"mdns response over ipv4", Datagram(kNasMac, kNasIp, kMdnsGroup, 5353, 5353, Bytes("dns")), KEX_E_OK,
       KEX_PACKET_TYPE_MDNS, "mdns 02:00:00:00:00:11 192.168.77.20 -> 224.0.0.251:5353 dns"},
      {"mdns response over ipv6", Datagram6(kNasMac, 5353, 5353, Bytes("dns6")), KEX_E_OK, KEX_PACKET_TYPE_MDNS,
       "mdns 02:00:00:00:00:11 fe80:0000:0000:0000:0000:0000:0000:0001 -> "
       "ff02:0000:0000:0000:0000:0000:0000:00fb:5353 dns6"},
      {"ws-discovery hello", Datagram(kNasMac, kNasIp, kSsdpGroup, 3702, 3702, Bytes("<Hello/>")), KEX_E_OK,
       KEX_PACKET_TYPE_WSD, "wsd 02:00:00:00:00:11 192.168.77.20 -> 239.255.255.250:3702 <Hello/>"},
      {"mdns answer to an ephemeral port", Datagram(kNasMac, kNasIp, kNasIp, 5353, 40000, Bytes("dns")),
       KEX_E_IGNORED, -1, ""},
      {"other udp over ipv6", Datagram6(kNasMac, 5000, 5000, Bytes("x")), KEX_E_OK, -1, ""},
      {"ipv6 mdns cut in its udp header", Cut(Datagram6(kNasMac, 5353, 5353, Bytes("")), 14 + 40 + 3), KEX_E_OK, -1,
       ""},
      {"vlan tagged frame", Vlan(kPhoneMac), KEX_E_IGNORED, -1, ""},
      {"ipv6 frame", Ipv6(kPhoneMac), KEX_E_OK, -1, ""},
  };
}

TEST(PacketParser, DecodesTheTableOfFrames) {
  for (const FrameCase& c : FrameTable()) {
    SCOPED_TRACE(c.name);
    Seen seen;
    ParserPtr parser = NewParser(&seen);
    EXPECT_EQ(c.result, ParseExact(parser.get(), c.frame, c.frame.size()));
    EXPECT_EQ(c.type == -1 ? 0 : 1, seen.calls);
    EXPECT_EQ(c.type, seen.type);
    EXPECT_EQ(c.summary, seen.summary);
  }
}

TEST(PacketParser, SurvivesEveryTruncation) {
  for (const FrameCase& c : FrameTable()) {
    SCOPED_TRACE(c.name);
    Seen seen;
    ParserPtr parser = NewParser(&seen);
    for (size_t len = 0; len < c.frame.size(); ++len) {
      KEX_RESULT rc = ParseExact(parser.get(), c.frame, len);
      ASSERT_TRUE(rc == KEX_E_OK || rc == KEX_E_IGNORED) << "length " << len << " gave " << rc;
    }
  }
}

TEST(PacketParser, SurvivesHostileBytes) {
  // Random bytes behind each real frame's first 24..300 bytes: every layer sees
  // lengths and offsets it cannot trust.
  std::mt19937 rng(20261215);
  Seen seen;
  ParserPtr parser = NewParser(&seen);
  std::vector<FrameCase> table = FrameTable();
  for (int i = 0; i < 20000; ++i) {
    const Frame& base = table[static_cast<size_t>(i) % table.size()].frame;
    Frame f = base;
    size_t keep = 14 + rng() % (base.size() - 14);
    for (size_t k = keep; k < f.size(); ++k) f[k] = static_cast<uint8_t>(rng());
    f.resize(keep + rng() % (f.size() - keep + 1));
    KEX_RESULT rc = ParseExact(parser.get(), f, f.size());
    ASSERT_TRUE(rc == KEX_E_OK || rc == KEX_E_IGNORED || rc == KEX_E_GENERIC);
  }
}

TEST(PacketParser, LogsWhatItIgnoresAndMissingCookie) {
  Seen seen;
  ParserPtr parser = NewParser(&seen);
  {
    LogCapture log;
    Frame vlan = Vlan(kPhoneMac);
    TPacketParser_ParsePacket(parser.get(), vlan.data(), static_cast<int32_t>(vlan.size()));
    EXPECT_TRUE(log.Has("WARN", "TPacketParser_ParsePacket", "Unknown ethernet type [33024]"));
  }
  {
    LogCapture log;
    DhcpOptions noCookie;
    noCookie.cookie = false;
    Frame f = Dhcp(kPhoneMac, noCookie);
    TPacketParser_ParsePacket(parser.get(), f.data(), static_cast<int32_t>(f.size()));
    EXPECT_TRUE(log.Has("ERROR", "TDhcpPacket_InitHeaderOption", "Magic Cookie not found."));
  }
  {
    LogCapture log;
    TPacketParser_SetNotifyCallback(parser.get(), nullptr, nullptr);
    Frame f = Arp(1, kPhoneMac, kPhoneIp, kRouterIp);
    EXPECT_EQ(KEX_E_OK, TPacketParser_ParsePacket(parser.get(), f.data(), static_cast<int32_t>(f.size())));
    EXPECT_TRUE(log.Has("INFO", "TPacketParser_DoNotify", "Notify callback function is not set."));
  }
}

TEST(PacketParser, DhcpOptionRunningPastTheFrameIsNotTaken) {
  DhcpOptions o;
  o.hostName = "lab-phone";
  Frame f = Dhcp(kPhoneMac, o);
  // Cut inside the host name's data: the record comes without a host name.
  size_t hostAt = 14 + 20 + 8 + 236 + 4 + 3 + 2;
  Seen seen;
  ParserPtr parser = NewParser(&seen);
  EXPECT_EQ(KEX_E_OK, ParseExact(parser.get(), f, hostAt + 4));
  EXPECT_EQ(1, seen.calls);
  EXPECT_NE(std::string::npos, seen.summary.find("host=<null>"));
}

int resumeCalls = 0;
void CountResume(void*) { ++resumeCalls; }

TEST(PacketParser, QueueHoldsFiveHundredDropsTheOldestAndDecodesInBatches) {
  Seen seen;
  ParserPtr parser = NewParser(&seen);
  resumeCalls = 0;
  TPacketParser_SetResumeCallback(parser.get(), CountResume, nullptr);
  EXPECT_EQ(KEX_E_OK, TPacketParser_Progress(parser.get()));  // empty on entry

  // Frame i is an ARP request from 10.0.x.y, so the order is visible.
  auto frameFor = [](int i) {
    const uint8_t ip[4] = {10, 0, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
    return Arp(1, kPhoneMac, ip, kRouterIp);
  };
  {
    LogCapture log;
    for (int i = 0; i < 503; ++i) {
      Frame f = frameFor(i);
      ASSERT_EQ(KEX_E_OK, TPacketParser_StartParse(parser.get(), f.data(), static_cast<int32_t>(f.size())));
    }
    int warnings = 0;
    for (const std::string& line : log.Lines())
      warnings += line.find("Packet queue is full. Popped oldest.") != std::string::npos;
    EXPECT_EQ(warnings, 1) << "one line for a run of drops, not one per frame";
  }
  EXPECT_EQ(500, TPacketParser_QueueLength(parser.get()));
  EXPECT_EQ(3u, TPacketParser_DropCount(parser.get()));
  EXPECT_EQ(1, resumeCalls);  // only for the first frame into the empty queue

  // A batch per progress call; frames 0 to 2 were dropped, so frame 3 comes first.
  {
    LogCapture log;
    EXPECT_EQ(KEX_E_WOULDBLOCK, TPacketParser_Progress(parser.get()));
    EXPECT_TRUE(log.Has("WARN", "TPacketParser_Progress", "frames dropped by the full packet queue; dropped=[3]"));
  }
  EXPECT_EQ(KEX_PACKET_PARSE_BATCH, seen.calls);
  EXPECT_NE(std::string::npos, seen.summary.find(" 10.0.0.66 "));  // frames 3 to 66
  EXPECT_EQ(500 - KEX_PACKET_PARSE_BATCH, TPacketParser_QueueLength(parser.get()));
  int calls = 1;
  KEX_RESULT rc;
  while ((rc = TPacketParser_Progress(parser.get())) == KEX_E_WOULDBLOCK) ++calls;
  EXPECT_EQ(KEX_E_OK, rc);
  EXPECT_EQ((500 + KEX_PACKET_PARSE_BATCH - 1) / KEX_PACKET_PARSE_BATCH, calls + 1);
  EXPECT_EQ(500, seen.calls);
  EXPECT_NE(std::string::npos, seen.summary.find(" 10.0.1.246 "));  // frame 502 last
}

TEST(PacketParser, StartParseRejectsBadArgumentsAndTidyEmptiesTheQueue) {
  Seen seen;
  ParserPtr parser = NewParser(&seen);
  const uint8_t byte = 0;
  EXPECT_EQ(KEX_E_INVAL, TPacketParser_StartParse(parser.get(), nullptr, 10));
  EXPECT_EQ(KEX_E_INVAL, TPacketParser_StartParse(parser.get(), &byte, 0));
  EXPECT_EQ(KEX_E_INVAL, TPacketParser_StartParse(nullptr, &byte, 1));
  {
    LogCapture log;
    EXPECT_EQ(KEX_E_OK, TPacketParser_StartParse(parser.get(), &byte, 1));
    EXPECT_TRUE(log.Has("INFO", "TPacketParser_DoResume", "Resume callback function is not set."));
  }
  TPacketParser_TidyPacketQueue(parser.get());
  EXPECT_EQ(0, TPacketParser_QueueLength(parser.get()));
  EXPECT_EQ(KEX_E_OK, TPacketParser_Progress(parser.get()));
  EXPECT_EQ(0, seen.calls);
}

TEST(PacketParser, EngineFeedsFromTheReaderCallback) {
  TDisPacketReader* reader = DisPacketReader_New();
  TDisPacketParser* engine = DisPacketParser_New(reader);
  ASSERT_NE(nullptr, engine);
  EXPECT_EQ(reinterpret_cast<void*>(engine), reader->callbackData);
  Seen seen;
  TDisPacketParser_SetPacketNotifyCallback(engine, Record, &seen);
  Frame f = Ssdp(kNasMac, kNasIp);
  reader->callback(f.data(), static_cast<int32_t>(f.size()), reader->callbackData);
  EXPECT_EQ(KEX_E_OK, TDisPacketParser_Progress(engine));
  EXPECT_EQ(KEX_PACKET_TYPE_SSDP, seen.type);
  TDisPacketParser_Delete(engine);
  EXPECT_EQ(nullptr, reader->callback);
  // A reader that never opened refuses to read.
  EXPECT_EQ(KEX_E_ILLSTAT, TDisPacketReader_ReadPacket(reader));
  TDisPacketReader_Delete(reader);
}

TEST(PacketParser, TypeOfNullIsTheCount) {
  EXPECT_EQ(KEX_PACKET_TYPE_COUNT, TPacket_Type(nullptr));
}

}  // namespace
