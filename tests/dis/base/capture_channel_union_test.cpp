// The kernel filter's union: compiled, it admits exactly the frames one of its
// terms admits; a term shared by many subscriptions is one term; an unused term
// lingers before the union shrinks; no term admits nothing; "" admits all.
#include "dis/base/capture_channel_union.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dis/base/capture_channel.h"
#include "dis/base/peer_pcap_util.h"

namespace {

// An Ethernet frame: ARP (op 1) or IPv4/UDP to `port` (or TCP with `flags`).
std::vector<uint8_t> Frame(uint16_t etherType, uint8_t proto = 17, uint16_t dstPort = 0, uint8_t tcpFlags = 0) {
  std::vector<uint8_t> f(60, 0);
  f[12] = etherType >> 8, f[13] = etherType & 0xFF;
  if (etherType == 0x0806) {
    f[14] = 0, f[15] = 1, f[16] = 8, f[17] = 0, f[18] = 6, f[19] = 4, f[21] = 1;
    return f;
  }
  f[14] = 0x45;
  f[16] = 0, f[17] = 46;
  f[22] = 64, f[23] = proto;
  f[26] = 192, f[27] = 168, f[28] = 77, f[29] = 20;  // source
  f[30] = 239, f[31] = 255, f[32] = 255, f[33] = 250;
  f[34] = 0x30, f[35] = 0x39;  // source port 12345
  f[36] = dstPort >> 8, f[37] = dstPort & 0xFF;
  if (proto == 6) f[47] = tcpFlags;
  return f;
}

bool Admits(const std::string& text, const std::vector<uint8_t>& frame) {
  struct bpf_program prog;
  char errbuf[PCAP_ERRBUF_SIZE];
  if (!kexPcapCompilePeer(DLT_EN10MB, KEX_CHANNEL_SNAPLEN, text.c_str(), 1, PCAP_NETMASK_UNKNOWN, &prog, errbuf)) {
    ADD_FAILURE() << text << ": " << errbuf;
    return false;
  }
  struct pcap_pkthdr header = {};
  header.caplen = header.len = static_cast<bpf_u_int32>(frame.size());
  const bool admitted = pcap_offline_filter(&prog, &header, frame.data()) != 0;
  pcap_freecode(&prog);
  return admitted;
}

TEST(CaptureChannelUnion, AdmitsExactlyWhatOneOfItsTermsAdmits) {
  const std::vector<std::string> terms = {"arp or port 67 or port 68 or dst port 1900 or port 138", "arp",
                                          "tcp and tcp[tcpflags] & (tcp-syn|tcp-rst) != 0"};
  TKexChannelUnion u;
  for (const std::string& t : terms) TKexChannelUnion_Add(&u, t);
  const std::string text = TKexChannelUnion_Text(&u);
  struct Case {
    const char* what;
    std::vector<uint8_t> frame;
  } cases[] = {
      {"arp", Frame(0x0806)},
      {"ssdp", Frame(0x0800, 17, 1900)},
      {"dhcp", Frame(0x0800, 17, 67)},
      {"browser", Frame(0x0800, 17, 138)},
      {"chatter to an unwatched port", Frame(0x0800, 17, 5004)},
      {"mdns", Frame(0x0800, 17, 5353)},
      {"syn-ack", Frame(0x0800, 6, 40000, 0x12)},
      {"rst", Frame(0x0800, 6, 40000, 0x04)},
      {"tcp data", Frame(0x0800, 6, 40000, 0x18)},
      {"ipv6", Frame(0x86DD)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool anyTerm = false;
    for (const std::string& t : terms) anyTerm = anyTerm || Admits(t, c.frame);
    EXPECT_EQ(Admits(text, c.frame), anyTerm);
  }
  EXPECT_FALSE(Admits(text, Frame(0x0800, 17, 5004))) << "chatter nobody asked for stays out";
}

TEST(CaptureChannelUnion, SharedTermsLingerBeforeTheUnionShrinks) {
  TKexChannelUnion u;
  EXPECT_TRUE(TKexChannelUnion_AdmitsNothing(&u)) << "no subscription with a filter: nothing";
  EXPECT_TRUE(TKexChannelUnion_Add(&u, "arp")) << "a new term: rebuild the kernel filter";
  EXPECT_FALSE(TKexChannelUnion_Add(&u, "arp")) << "a second probe of the kind shares it";
  EXPECT_EQ(TKexChannelUnion_Text(&u), "(arp)");

  const uint32_t t0 = 0xFFFFFF00u;  // across the clock's wrap
  TKexChannelUnion_Remove(&u, "arp", t0);
  TKexChannelUnion_Remove(&u, "arp", t0);
  TKexChannelUnion_Remove(&u, "arp", t0);  // one too many: ignored
  TKexChannelUnion_Remove(&u, "udp", t0);  // never held: ignored
  EXPECT_FALSE(TKexChannelUnion_Expire(&u, t0 + KEX_CHANNEL_UNION_LINGER_MS - 1));
  EXPECT_FALSE(TKexChannelUnion_Add(&u, "arp")) << "back within the linger: no rebuild";
  TKexChannelUnion_Remove(&u, "arp", t0 + 10);
  EXPECT_FALSE(TKexChannelUnion_AdmitsNothing(&u));
  EXPECT_TRUE(TKexChannelUnion_Expire(&u, t0 + 10 + KEX_CHANNEL_UNION_LINGER_MS));
  EXPECT_TRUE(TKexChannelUnion_AdmitsNothing(&u));

  // A subscription that needs every frame opens the kernel to all.
  TKexChannelUnion_Add(&u, "arp");
  TKexChannelUnion_Add(&u, "");
  EXPECT_EQ(TKexChannelUnion_Text(&u), "");
  EXPECT_TRUE(Admits(TKexChannelUnion_Text(&u), Frame(0x0800, 17, 5004)));
}

}  // namespace
