// The ICMP echo engine inside the lab's pc: the router answers an echo request;
// an address nobody uses times out after the 500 ms limit. Both with raw sockets
// and, for a process without CAP_NET_RAW, with datagram ("ping") sockets.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/capability.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include <map>
#include <string>

#include "dis/base/kex_clock.h"
#include "dis/base/peer.h"
#include "dis/proto/icmp_engine.h"
#include "support/lab_inventory.h"

namespace {

struct Result {
  int32_t kind = -1;
  int calls = 0;
  std::string data;
  uint32_t at = 0;
};

void OnIcmp(int32_t kind, const TNetAddr* peer, const TICMPMessage* reply, ListNode*, void* data) {
  Result& r = (*static_cast<std::map<int, Result>*>(data))[peer->address[3]];
  r.kind = kind;
  r.at = kexGetTickCountPeer();
  ++r.calls;
  if (reply != nullptr) r.data.assign(reinterpret_cast<char*>(reply->data.data), reply->data.size);
}

TNetAddr Parse(const std::string& text) {
  TNetAddr addr{};
  EXPECT_TRUE(kex_net_parse_ipaddr(text.data(), static_cast<int32_t>(text.size()), &addr)) << text;
  return addr;
}

// Clears CAP_NET_RAW from this thread's effective set (it stays permitted) and
// lets group 0 open ping sockets in pc's network namespace, for the life of the
// object.
class WithoutRawSockets {
 public:
  WithoutRawSockets() {
    std::ifstream("/proc/sys/net/ipv4/ping_group_range") >> low_ >> high_;
    std::ofstream("/proc/sys/net/ipv4/ping_group_range") << "0 0";
    SetRaw(CAP_CLEAR);
  }
  ~WithoutRawSockets() {
    SetRaw(CAP_SET);
    std::ofstream("/proc/sys/net/ipv4/ping_group_range") << low_ << " " << high_;
  }

 private:
  static void SetRaw(cap_flag_value_t value) {
    cap_t caps = cap_get_proc();
    const cap_value_t raw[] = {CAP_NET_RAW};
    cap_set_flag(caps, CAP_EFFECTIVE, 1, raw, value);
    EXPECT_EQ(cap_set_proc(caps), 0);
    cap_free(caps);
  }
  std::string low_ = "1", high_ = "0";
};

void PingRouterAndUnusedAddress() {
  const LabInventory& lab = LabInventory::Get();
  ASSERT_TRUE(lab.Loaded()) << "run inside the lab's pc node";
  const std::string routerIp = lab.Value("router", "ip");
  TNetAddr router = Parse(routerIp);
  // .251 of the LAN: no node has it and it lies above the DHCP range.
  const std::string unusedIp = routerIp.substr(0, routerIp.rfind('.') + 1) + "251";
  for (const std::string& node : lab.Nodes()) ASSERT_NE(lab.Value(node, "ip"), unusedIp);
  TNetAddr unused = Parse(unusedIp);

  TDisIcmp* icmp = DisIcmp_New();
  ASSERT_NE(icmp, nullptr);
  TICMPMessage* echo = ICMPMessage_New();
  echo->type = ICMP_TYPE_ECHO_REQUEST;
  echo->sequence = htons(7);
  TBuffer_SetBytes(&echo->data, "vela-echo", 9);
  std::map<int, Result> results;
  const uint32_t started = kexGetTickCountPeer();
  ASSERT_NE(TDisIcmp_SendMessage(icmp, echo, &router, OnIcmp, &results), nullptr);
  ASSERT_NE(TDisIcmp_SendMessage(icmp, echo, &unused, OnIcmp, &results), nullptr);
  KEX_RESULT rc = KEX_E_WOULDBLOCK;
  for (int i = 0; i < 50 && rc == KEX_E_WOULDBLOCK; ++i) {
    rc = TDisIcmp_Progress(icmp);
    usleep(100 * 1000);
  }
  EXPECT_EQ(rc, KEX_E_OK);
  Result& answer = results[router.address[3]];
  EXPECT_EQ(answer.kind, DIS_ICMP_RESULT_REPLY);
  EXPECT_EQ(answer.calls, 1);
  EXPECT_EQ(answer.data, "vela-echo") << "an echo reply returns the request's data";
  Result& silence = results[251];
  EXPECT_EQ(silence.kind, DIS_ICMP_RESULT_TIMEDOUT);
  EXPECT_EQ(silence.calls, 1);
  EXPECT_GE(silence.at - started, 500u);
  EXPECT_EQ(icmp->cb->descsInUse, 0);
  TICMPMessage_Delete(echo);
  TDisIcmp_Delete(icmp);
}

}  // namespace

TEST(IcmpEngineLab, RouterAnswersAndAnUnusedAddressTimesOut) { PingRouterAndUnusedAddress(); }

TEST(IcmpEngineLab, WithoutCapNetRawThePingSocketsServe) {
  WithoutRawSockets unprivileged;
  const int raw = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
  ASSERT_LT(raw, 0) << "the raw socket must be out of reach for this test";
  PingRouterAndUnusedAddress();
}
