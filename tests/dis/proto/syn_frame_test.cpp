// The SYN probe frame byte for byte, its checksums against an independent
// computation, the scanner's generator and the reading of answers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dis/base/kex_clock.h"
#include "dis/proto/syn_scanner.h"
#include "support/test_net.h"

namespace {

// Reference: 32-bit accumulation of 16-bit words, written independently of the
// code under test.
uint16_t ReferenceChecksum(const std::vector<uint8_t>& data) {
  uint32_t sum = 0;
  for (size_t i = 0; i < data.size(); i += 2) {
    uint16_t word = static_cast<uint16_t>(data[i] << 8);
    if (i + 1 < data.size()) word |= data[i + 1];
    sum += word;
  }
  while (sum > 0xFFFF) sum = (sum >> 16) + (sum & 0xFFFF);
  return static_cast<uint16_t>(~sum);
}

TSynFrameFields SampleFields() {
  TSynFrameFields f{};
  const uint8_t dst[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x21};
  const uint8_t src[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x10};
  memcpy(f.dstMac, dst, 6);
  memcpy(f.srcMac, src, 6);
  const uint8_t sip[4] = {192, 168, 77, 10}, dip[4] = {192, 168, 77, 21};
  memcpy(f.srcIp, sip, 4);
  memcpy(f.dstIp, dip, 4);
  f.ipId = 0x1234;
  f.srcPort = 0xC001;
  f.dstPort = 9100;
  f.seq = 0xA1B2C3D4;
  return f;
}

uint32_t g_now = 777;
uint32_t FixedClock() { return g_now; }

}  // namespace

TEST(SynFrame, FrameIsByteExactWithValidChecksums) {
  TSynFrameFields f = SampleFields();
  uint8_t frame[64];
  ASSERT_EQ(SynPortScanner_CreateIp(&f, frame, sizeof frame), 54);
  const std::vector<uint8_t> expected = {
      0x02, 0x00, 0x00, 0x00, 0x00, 0x21, 0x02, 0x00, 0x00, 0x00, 0x00, 0x10, 0x08, 0x00,  // Ethernet
      0x45, 0x00, 0x00, 0x28, 0x12, 0x34, 0x00, 0x00, 0x38, 0x06, 0x00, 0x00,              // IP (sum later)
      192,  168,  77,   10,   192,  168,  77,   21,                                        // addresses
      0xC0, 0x01, 0x23, 0x8C, 0xA1, 0xB2, 0xC3, 0xD4, 0x00, 0x00, 0x00, 0x00,              // ports, seq, ack
      0x50, 0x02, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00};                                     // TCP rest
  std::vector<uint8_t> got(frame, frame + 54);
  std::vector<uint8_t> withoutSums = got;
  withoutSums[24] = withoutSums[25] = withoutSums[50] = withoutSums[51] = 0;
  EXPECT_EQ(withoutSums, expected);

  std::vector<uint8_t> ipHeader(expected.begin() + 14, expected.begin() + 34);
  uint16_t ipSum = ReferenceChecksum(ipHeader);
  EXPECT_EQ(got[24], ipSum >> 8);
  EXPECT_EQ(got[25], ipSum & 0xFF);

  std::vector<uint8_t> pseudo = {192, 168, 77, 10, 192, 168, 77, 21, 0, 6, 0, 20};
  pseudo.insert(pseudo.end(), expected.begin() + 34, expected.end());
  uint16_t tcpSum = ReferenceChecksum(pseudo);
  EXPECT_EQ(got[50], tcpSum >> 8);
  EXPECT_EQ(got[51], tcpSum & 0xFF);

  // A receiver's check: the header including its checksum sums to zero.
  std::vector<uint8_t> check(got.begin() + 14, got.begin() + 34);
  EXPECT_EQ(ReferenceChecksum(check), 0);
}

TEST(SynFrame, ChecksumOfOddLengthPadsWithZero) {
  const uint8_t odd[3] = {0x01, 0x02, 0x03};
  EXPECT_EQ(Inet_Checksum(odd, 3, 0), ReferenceChecksum({0x01, 0x02, 0x03}));
  uint8_t small[53];
  TSynFrameFields f = SampleFields();
  EXPECT_EQ(SynPortScanner_CreateIp(&f, small, sizeof small), -1);
}

TEST(SynFrame, ScannersCreatedInTheSameMillisecondDrawTheSameValues) {
  kexSetTickSourcePeer(FixedClock);
  const uint8_t mac[6] = {2, 0, 0, 0, 0, 1};
  TNetAddr remote = TestIpv4(192, 168, 77, 21), local = TestIpv4(192, 168, 77, 10);
  TSynPortScanner* a = SynPortScanner_New(mac, &remote, 80, mac, &local, "eth0");
  TSynPortScanner* b = SynPortScanner_New(mac, &remote, 80, mac, &local, "eth0");
  ASSERT_TRUE(a && b);
  uint8_t fa[54], fb[54];
  ASSERT_EQ(TSynPortScanner_CreateSynPacket(a, fa, sizeof fa), 54);
  ASSERT_EQ(TSynPortScanner_CreateSynPacket(b, fb, sizeof fb), 54);
  EXPECT_EQ(0, memcmp(fa, fb, 54));
  kexSetTickSourcePeer(nullptr);

  TNetAddr v6{};
  v6.type = KEX_NETADDR_IPV6;
  TSynPortScanner* c = SynPortScanner_New(mac, &v6, 80, mac, &local, "eth0");
  EXPECT_EQ(TSynPortScanner_CreateSynPacket(c, fa, sizeof fa), -1);
  TPortScanner_Release(&a->base);
  TPortScanner_Release(&b->base);
  TPortScanner_Release(&c->base);
}

TEST(SynFrame, AnswersAreReadByFlagsAndSourcePort) {
  auto answer = [](uint16_t srcPort, uint8_t flags, uint8_t ihl) {
    std::vector<uint8_t> frame(14 + ihl * 4 + 20, 0);
    frame[12] = 0x08;
    frame[14] = static_cast<uint8_t>(0x40 | ihl);
    frame[23] = 6;  // TCP
    size_t tcp = 14 + ihl * 4u;
    frame[tcp] = static_cast<uint8_t>(srcPort >> 8);
    frame[tcp + 1] = static_cast<uint8_t>(srcPort);
    frame[tcp + 13] = flags;
    return frame;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> frame;
    int expected;
  };
  auto shortFrame = answer(9100, 0x12, 5);
  shortFrame.resize(47);
  auto udp = answer(9100, 0x12, 5);
  udp[23] = 17;
  const std::vector<Case> cases = {
      {"SYN+ACK", answer(9100, 0x12, 5), 1},
      {"SYN+ACK with IP options", answer(9100, 0x12, 6), 1},
      {"RST+ACK", answer(9100, 0x14, 5), 0},
      {"SYN+ACK of a sibling probe", answer(80, 0x12, 5), -1},
      {"cut before the flags", shortFrame, -1},
      {"bad header length", answer(9100, 0x12, 2), -1},
      {"Ethernet header only", std::vector<uint8_t>(14, 0), -1},
      {"not TCP", udp, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SynPortScanner_ClassifyAnswer(c.frame.data(), c.frame.size(), 9100), c.expected) << c.what;
}
