// The ARP frame as it goes on the wire (byte for byte), its refusals, and the
// parse of a captured reply.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dis/base/log_capture.h"
#include "dis/proto/arp_message.h"
#include "support/test_net.h"

namespace {


TARPMessage Request() {
  TARPMessage msg{};
  msg.operation = ARP_OP_REQUEST;
  msg.srcIp = TestIpv4(192, 168, 77, 10);
  msg.dstIp = TestIpv4(192, 168, 77, 21);
  const uint8_t src[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  const uint8_t dst[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  TAPRMessage_SetSrcMacAddr(&msg, src);
  TARPMessage_SetDstMacAddr(&msg, dst);
  return msg;
}

}  // namespace

TEST(ArpMessage, RequestFrameIsTheFortyTwoBytesOfAnEthernetArpRequest) {
  TARPMessage msg = Request();
  uint8_t buf[64];
  std::memset(buf, 0xee, sizeof buf);
  ASSERT_EQ(TARPMessage_MakeDatagram(&msg, buf, sizeof buf), 42);
  const std::vector<uint8_t> expected = {
      0xff, 0xff, 0xff, 0xff, 0xff, 0xff,  // Ethernet destination
      0x02, 0x11, 0x22, 0x33, 0x44, 0x55,  // Ethernet source
      0x08, 0x06,                          // ARP
      0x00, 0x01, 0x08, 0x00, 0x06, 0x04,  // Ethernet / IPv4, lengths 6 and 4
      0x00, 0x01,                          // request
      0x02, 0x11, 0x22, 0x33, 0x44, 0x55,  // sender MAC
      192,  168,  77,   10,                // sender IP
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // target MAC: always zero
      192,  168,  77,   21,                // target IP
  };
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 42), expected);
  EXPECT_EQ(buf[42], 0xee) << "no padding is appended";
}

TEST(ArpMessage, MakeDatagramRefusesWhatCannotBeBuilt) {
  struct Case {
    const char* name;
    bool ipv6Sender;
    int buflen;
    const char* message;
  } cases[] = {
      {"ipv6", true, 64, "IP address type is invalid. Supported IPv4 only."},
      {"no room for ethernet", false, 13,
       "in_buflen too small. failed to write ethernet frame. in_buflen=13"},
      {"no room for arp", false, 41,
       "in_buflen too small. failed to write ARP header. in_buflen=41"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    TARPMessage msg = Request();
    if (c.ipv6Sender) {
      msg.srcIp = TNetAddr{};
      msg.srcIp.type = KEX_NETADDR_IPV6;
      msg.srcIp.address[15] = 1;
    }
    uint8_t buf[64];
    EXPECT_EQ(TARPMessage_MakeDatagram(&msg, buf, c.buflen), -1);
    EXPECT_TRUE(log.Has("ERROR", "TARPMessage_MakeDatagram", c.message));
  }
}

TEST(ArpMessage, ParsesACapturedReplyAndRefusesAShortFrame) {
  // A reply as captured: 42 bytes of ARP and the padding to the Ethernet minimum.
  uint8_t frame[60] = {
      0x02, 0x11, 0x22, 0x33, 0x44, 0x55, 0x02, 0xaa, 0xbb, 0xcc, 0xdd, 0x21, 0x08, 0x06,
      0x00, 0x01, 0x08, 0x00, 0x06, 0x04, 0x00, 0x02,
      0x02, 0xaa, 0xbb, 0xcc, 0xdd, 0x21, 192, 168, 77, 21,
      0x02, 0x11, 0x22, 0x33, 0x44, 0x55, 192, 168, 77, 10,
  };
  TARPMessage* reply = ARPMessage_New();
  ASSERT_NE(reply, nullptr);
  ASSERT_EQ(TARPMessage_ParseMessage(reply, frame, sizeof frame), KEX_E_OK);
  EXPECT_EQ(reply->operation, ARP_OP_REPLY);
  TNetAddr* ip = nullptr;
  uint8_t* mac = nullptr;
  TARPMessage_GetSrcIpAddr(reply, &ip);
  TARPMessage_GetSrcMacAddr(reply, &mac);
  TNetAddr printer = TestIpv4(192, 168, 77, 21);
  EXPECT_EQ(TNetAddr_IsEqual(ip, &printer), 1);
  EXPECT_EQ(std::memcmp(mac, frame + 22, 6), 0);
  TNetAddr pc = TestIpv4(192, 168, 77, 10);
  EXPECT_EQ(TNetAddr_IsEqual(&reply->dstIp, &pc), 1);
  EXPECT_EQ(std::memcmp(reply->dstMac, frame + 32, 6), 0);

  LogCapture log;
  EXPECT_EQ(TARPMessage_ParseMessage(reply, frame, 41), -1);
  EXPECT_TRUE(log.Has("ERROR", "TARPMessage_ParseMessage", "in_buf is too small."));
  TARPMessage_Delete(reply);
}

TEST(ArpMessage, CopyIsIndependentOfTheOriginal) {
  TARPMessage msg = Request();
  TARPMessage* copy = ARPMessage_NewCP(&msg);
  ASSERT_NE(copy, nullptr);
  msg.dstIp.address[3] = 99;
  EXPECT_EQ(copy->dstIp.address[3], 21);
  EXPECT_EQ(copy->operation, ARP_OP_REQUEST);
  TARPMessage_Delete(copy);
}
