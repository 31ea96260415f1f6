// The ICMP message on the wire (checksum included), the parse of a received IPv4
// packet, the descriptor pool and the engine's checks. Nothing is sent here.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>
#include <vector>

#include "dis/base/log_capture.h"
#include "dis/proto/icmp_engine.h"

namespace {

void Ignore(int32_t, const TNetAddr*, const TICMPMessage*, ListNode*, void* data) {
  ++*static_cast<int*>(data);
}

void CountResume(void* data) { ++*static_cast<int*>(data); }

}  // namespace

TEST(IcmpMessage, EchoRequestCarriesTheInternetChecksum) {
  TICMPMessage* msg = ICMPMessage_New();
  ASSERT_NE(msg, nullptr);
  msg->type = ICMP_TYPE_ECHO_REQUEST;
  msg->identifier = htons(10);
  msg->sequence = htons(1);
  ASSERT_TRUE(TBuffer_SetBytes(&msg->data, "abcd", 4));
  uint8_t buf[64];
  ASSERT_EQ(TICMPMessage_MakeDatagram(msg, buf, sizeof buf), 12);
  const std::vector<uint8_t> expected = {0x08, 0x00, 0x33, 0x2e, 0x00, 0x0a,
                                         0x00, 0x01, 'a',  'b',  'c',  'd'};
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 12), expected);
  EXPECT_EQ(ICMP_Checksum(buf, 12), 0) << "a correct checksum sums to zero";
  // Odd data length: the last byte is padded with zero for the sum.
  ASSERT_TRUE(TBuffer_SetBytes(&msg->data, "abc", 3));
  ASSERT_EQ(TICMPMessage_MakeDatagram(msg, buf, sizeof buf), 11);
  EXPECT_EQ(ICMP_Checksum(buf, 11), 0);
  EXPECT_EQ(TICMPMessage_MakeDatagram(msg, buf, 10), -1);
  TICMPMessage_Delete(msg);
}

TEST(IcmpMessage, ParsesBehindTheIpHeaderUpToItsTotalLength) {
  struct Case {
    const char* name;
    int ihl;          // IP header length in 32-bit words
    int total;        // IP total length field
    int received;     // bytes handed to the parser
    int result;
    std::string data;
  } cases[] = {
      {"plain header, padding after the packet", 5, 20 + 8 + 4, 40, KEX_E_OK, "wxyz"},
      {"header with options", 6, 24 + 8 + 2, 34, KEX_E_OK, "wx"},
      {"cut short: data up to what came", 5, 60, 30, KEX_E_OK, "wx"},
      {"no room for the ICMP header", 5, 20 + 8, 27, KEX_E_GENERIC, ""},
      {"header length below 20", 4, 40, 40, KEX_E_GENERIC, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> packet(64, 0);
    packet[0] = static_cast<uint8_t>(0x40 | c.ihl);
    packet[2] = static_cast<uint8_t>(c.total >> 8);
    packet[3] = static_cast<uint8_t>(c.total);
    const int h = c.ihl * 4;
    packet[h] = ICMP_TYPE_ECHO_REPLY;
    packet[h + 4] = 0x00;
    packet[h + 5] = 0x0c;  // identifier 12
    packet[h + 7] = 0x05;  // sequence 5
    const char payload[] = "wxyz";
    for (int i = 0; i < 4 && h + 8 + i < 64; ++i) packet[h + 8 + i] = payload[i];
    TICMPMessage* msg = ICMPMessage_New();
    ASSERT_EQ(TICMPMessage_ParseMessage(msg, packet.data(), c.received), c.result);
    if (c.result == KEX_E_OK) {
      EXPECT_EQ(msg->type, ICMP_TYPE_ECHO_REPLY);
      EXPECT_EQ(ntohs(msg->identifier), 12);
      EXPECT_EQ(ntohs(msg->sequence), 5);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(msg->data.data), msg->data.size), c.data);
    }
    TICMPMessage_Delete(msg);
  }
}

TEST(IcmpControlBlock, TenDescriptorsWithTheDefaultsAndStateNames) {
  TICMPCB* cb = ICMPCB_New();
  TNetAddr peer{};
  peer.type = KEX_NETADDR_IPV4;
  std::vector<TICMPCommDesc*> descs;
  for (int i = 0; i < ICMP_CB_DESC_COUNT; ++i) {
    TICMPCommDesc* d = TICMPCB_NewCommDesc(cb, &peer);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->id, 10 + i);
    EXPECT_EQ(d->timeLimitMs, 500u);
    EXPECT_EQ(d->ttl, 30);
    descs.push_back(d);
  }
  EXPECT_EQ(TICMPCB_NewCommDesc(cb, &peer), nullptr);
  for (TICMPCommDesc* d : descs) TICMPCB_DeleteCommDesc(cb, d);
  EXPECT_EQ(cb->descsInUse, 0);
  EXPECT_EQ(TICMPCommDesc_GetState(nullptr), ICMP_COMMDESC_STAT_NONE);
  EXPECT_STREQ(TICMPCommDescState_Name(ICMP_COMMDESC_STAT_CLOSED), "ICMP_COMMDESC_STAT_CLOSED");
  EXPECT_STREQ(TICMPCommDescState_Name(3), "ICMP_COMMDESC_STAT_<Unknown>");
  EXPECT_STREQ(DisIcmpResult_Name(0), "DIS_ICMP_RESULT_REPLY");
  EXPECT_STREQ(DisIcmpResult_Name(3), "DIS_ICMP_RESULT_<Unknown>");
  TICMPCB_Delete(cb);
}

TEST(IcmpEngine, IdleWithoutWorkAndQueuesChecked) {
  TDisIcmp* icmp = DisIcmp_New();
  ASSERT_NE(icmp, nullptr);
  EXPECT_EQ(TDisIcmp_Progress(icmp), KEX_E_OK);
  EXPECT_EQ(TDisIcmp_Progress(nullptr), KEX_E_INVAL);

  int resumes = 0;
  int completions = 0;
  TDisIcmp_SetResumeCallback(icmp, CountResume, &resumes);
  TICMPMessage* msg = ICMPMessage_New();
  TNetAddr peer{};
  EXPECT_EQ(TDisIcmp_SendMessage(icmp, msg, &peer, Ignore, &completions), nullptr);  // type 0
  peer.type = KEX_NETADDR_IPV4;
  ListNode* a = TDisIcmp_SendMessage(icmp, msg, &peer, Ignore, &completions);
  ListNode* b = TDisIcmp_SendMessage(icmp, msg, &peer, Ignore, &completions);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(resumes, 1);
  LogCapture log;
  EXPECT_EQ(TDisIcmp_CancelMessage(icmp, a), KEX_E_OK);
  EXPECT_EQ(TDisIcmp_CancelMessage(icmp, b), KEX_E_OK);
  EXPECT_TRUE(log.Has("INFO", "TDisIcmp_CancelMessage", "ICMP task remains=[0]"));
  EXPECT_EQ(TDisIcmp_Progress(icmp), KEX_E_OK);
  EXPECT_EQ(completions, 0);
  TICMPMessage_Delete(msg);
  TDisIcmp_Delete(icmp);
}
