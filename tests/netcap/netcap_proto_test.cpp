// The helper's messages: each kind survives encode and decode with its fields,
// and decoding refuses what a confused or hostile peer could send.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "netcap/netcap_proto.h"

using namespace vela;

namespace {

const uint8_t kMac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};

}  // namespace

TEST(NetcapProto, EveryMessageRoundTrips) {
  uint8_t buf[NETCAP_MAX_MESSAGE];
  NetcapMessage m;

  size_t n = NetcapEncodeHello(buf, sizeof buf, kMac, NETCAP_LINKTYPE_ETHERNET, NETCAP_SNAPLEN);
  ASSERT_EQ(n, NETCAP_HELLO_SIZE);
  ASSERT_TRUE(NetcapDecode(buf, n, &m));
  EXPECT_EQ(m.type, NETCAP_MSG_HELLO);
  EXPECT_EQ(m.linkType, NETCAP_LINKTYPE_ETHERNET);
  EXPECT_EQ(m.snapLen, NETCAP_SNAPLEN);
  EXPECT_EQ(std::memcmp(m.mac, kMac, 6), 0);

  std::vector<uint8_t> frame(NETCAP_SNAPLEN);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 7);
  n = NetcapEncodeFrame(buf, sizeof buf, 9000, 1765800000, 999999, frame.data(), frame.size());
  ASSERT_EQ(n, NETCAP_MAX_MESSAGE);
  ASSERT_TRUE(NetcapDecode(buf, n, &m));
  EXPECT_EQ(m.type, NETCAP_MSG_FRAME);
  EXPECT_EQ(m.wireLength, 9000u);
  EXPECT_EQ(m.seconds, 1765800000);
  EXPECT_EQ(m.microseconds, 999999u);
  ASSERT_EQ(m.frameLength, frame.size());
  EXPECT_EQ(std::memcmp(m.frame, frame.data(), frame.size()), 0);

  n = NetcapEncodeRefused(buf, sizeof buf, NETCAP_FRAME_SOURCE_MAC, 60);
  ASSERT_EQ(n, NETCAP_REFUSED_SIZE);
  ASSERT_TRUE(NetcapDecode(buf, n, &m));
  EXPECT_EQ(m.type, NETCAP_MSG_REFUSED);
  EXPECT_EQ(m.verdict, NETCAP_FRAME_SOURCE_MAC);
  EXPECT_EQ(m.refusedLength, 60u);

  n = NetcapEncodeStats(buf, sizeof buf, 4000000000u, 7);
  ASSERT_EQ(n, NETCAP_STATS_SIZE);
  ASSERT_TRUE(NetcapDecode(buf, n, &m));
  EXPECT_EQ(m.type, NETCAP_MSG_STATS);
  EXPECT_EQ(m.kernelDropped, 4000000000u);
  EXPECT_EQ(m.helperDropped, 7u);

  n = NetcapEncodeSend(buf, sizeof buf, frame.data(), 42);
  ASSERT_EQ(n, NETCAP_SEND_HEADER_SIZE + 42);
  ASSERT_TRUE(NetcapDecode(buf, n, &m));
  EXPECT_EQ(m.type, NETCAP_MSG_SEND);
  ASSERT_EQ(m.frameLength, 42u);
  EXPECT_EQ(std::memcmp(m.frame, frame.data(), 42), 0);
  // An empty SEND is a message; the frame check refuses it.
  n = NetcapEncodeSend(buf, sizeof buf, nullptr, 0);
  ASSERT_TRUE(NetcapDecode(buf, n, &m));
  EXPECT_EQ(m.frameLength, 0u);
}

TEST(NetcapProto, EncodersRefuseSmallBuffersAndOversizedFrames) {
  uint8_t buf[NETCAP_MAX_MESSAGE + 16];
  uint8_t frame[NETCAP_SNAPLEN + 1] = {};
  EXPECT_EQ(NetcapEncodeHello(buf, NETCAP_HELLO_SIZE - 1, kMac, 1, 1), 0u);
  EXPECT_EQ(NetcapEncodeFrame(buf, sizeof buf, 0, 0, 0, frame, NETCAP_SNAPLEN + 1), 0u);
  EXPECT_EQ(NetcapEncodeFrame(buf, NETCAP_FRAME_HEADER_SIZE + 59, 0, 0, 0, frame, 60), 0u);
  EXPECT_EQ(NetcapEncodeRefused(buf, NETCAP_REFUSED_SIZE - 1, NETCAP_FRAME_SIZE, 1), 0u);
  EXPECT_EQ(NetcapEncodeStats(buf, NETCAP_STATS_SIZE - 1, 1, 1), 0u);
  EXPECT_EQ(NetcapEncodeSend(buf, NETCAP_SEND_HEADER_SIZE + 41, frame, 42), 0u);
  EXPECT_EQ(NetcapEncodeSend(nullptr, sizeof buf, frame, 42), 0u);
}

TEST(NetcapProto, DecodeRefusesMalformedMessagesAndLeavesTheOutputAlone) {
  uint8_t hello[NETCAP_HELLO_SIZE];
  NetcapEncodeHello(hello, sizeof hello, kMac, 1, 2048);
  uint8_t refused[NETCAP_REFUSED_SIZE];
  NetcapEncodeRefused(refused, sizeof refused, NETCAP_FRAME_ARP, 42);
  uint8_t stats[NETCAP_STATS_SIZE];
  NetcapEncodeStats(stats, sizeof stats, 1, 2);
  uint8_t send[NETCAP_SEND_HEADER_SIZE + 42] = {};
  NetcapEncodeSend(send, sizeof send, send + NETCAP_SEND_HEADER_SIZE, 42);
  std::vector<uint8_t> bigFrame(NETCAP_MAX_MESSAGE + 1, 0);
  bigFrame[0] = NETCAP_MSG_FRAME;

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  auto with = [](const uint8_t* m, size_t n, size_t at, uint8_t value) {
    std::vector<uint8_t> v(m, m + n);
    v[at] = value;
    return v;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"three bytes", {NETCAP_MSG_SEND, 0, 0}},
      {"unknown type", with(send, sizeof send, 0, 0x7f)},
      {"type zero", with(send, sizeof send, 0, 0)},
      {"SEND with reserved byte 1 set", with(send, sizeof send, 1, 1)},
      {"SEND with reserved byte 3 set", with(send, sizeof send, 3, 1)},
      {"HELLO with a reserved tail byte set", with(hello, sizeof hello, 19, 1)},
      {"HELLO one byte short", std::vector<uint8_t>(hello, hello + sizeof hello - 1)},
      {"REFUSED with a reserved byte set", with(refused, sizeof refused, 2, 1)},
      {"REFUSED one byte long", [&] {
         std::vector<uint8_t> v(refused, refused + sizeof refused);
         v.push_back(0);
         return v;
       }()},
      {"STATS with a reserved tail byte set", with(stats, sizeof stats, 12, 1)},
      {"STATS one byte short", std::vector<uint8_t>(stats, stats + sizeof stats - 1)},
      {"FRAME shorter than its header", std::vector<uint8_t>{NETCAP_MSG_FRAME, 0, 0, 0, 0, 0}},
      {"FRAME beyond the snap length", bigFrame},
  };
  for (const Case& c : cases) {
    NetcapMessage m;
    m.type = 0xee;
    EXPECT_FALSE(NetcapDecode(c.bytes.data(), c.bytes.size(), &m)) << c.what;
    EXPECT_EQ(m.type, 0xee) << c.what;
  }
  NetcapMessage m;
  EXPECT_FALSE(NetcapDecode(nullptr, 20, &m));
  EXPECT_STREQ(NetcapVerdictName(static_cast<NetcapVerdict>(200)), "NETCAP_<Unknown>");
}
