// The mDNS manager: responses heard on the segment (IPv4, and IPv6 senders
// found by their MAC in the ARP table, else kept under their own address), merged per IP with CREATED and UPDATED
// only when the facts grow; one-shot queries to a responder on loopback and
// the follow-up an incomplete answer calls for.
#include "dis/mgr/mdns_mgr.h"

#include <gtest/gtest.h>
#include <arpa/nameser.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dis/mgr/arp_mgr.h"
#include "dis/mgr/mdns_test_messages.h"
#include "dis/mgr/mgr_test_util.h"

namespace {

using mdnstest::Fixture;
using mdnstest::Response;
using packet_frames::Datagram;
using packet_frames::Datagram6;

const uint8_t kGroup[4] = {224, 0, 0, 251};
const uint8_t kPrinterIp[4] = {192, 168, 77, 21};
const uint8_t kPrinterMac[6] = {0x00, 0x80, 0x77, 0x77, 0x00, 0x15};

struct Event {
  int32_t event;
  std::string ip;
  std::string mac;
  int32_t instances;
  int32_t txt;
};

void OnEvent(int32_t event, const TNetAddr* ip, const TDisMdnsData* data, void* context) {
  static_cast<std::vector<Event>*>(context)->push_back(
      {event, mgrtest::IpText(ip), mgrtest::MacText(data->mac), data->instances.count, data->txt.count});
}

class MdnsMgrTest : public mgrtest::MgrFixture {
 protected:
  void SetUp() override {
    MgrFixture::SetUp();
    arp = DisArpMgr_New(base, listener);
    mgr = DisMdnsMgr_New(base, listener, arp);
    ASSERT_NE(mgr, nullptr);
    TDisMdnsMgr_SetEventCallback(mgr, OnEvent, &events);
  }
  void TearDown() override {
    TDisMdnsMgr_Delete(mgr);
    TDisArpMgr_Delete(arp);
    MgrFixture::TearDown();
  }
  void Listen(const char* local, const char* mask) {
    TNetAddr l = mgrtest::Ip(local), m = mgrtest::Ip(mask);
    ASSERT_EQ(KEX_E_OK, TDisMdnsMgr_SetNetAddrInfo(mgr, &l, &m));
    ASSERT_EQ(KEX_E_OK, TDisMdnsMgr_StartListenPacket(mgr));
  }
  TDisArpMgr* arp = nullptr;
  TDisMdnsMgr* mgr = nullptr;
  std::vector<Event> events;
};

TEST_F(MdnsMgrTest, HeardResponsesAreMergedAndOnlyGrowthIsTold) {
  Listen("192.168.77.10", "255.255.255.0");
  const std::vector<uint8_t> ipp = Fixture("mdns_ipp_answer.bin");
  Feed(Datagram(kPrinterMac, kPrinterIp, kGroup, 5353, 5353, ipp));
  ASSERT_EQ(1u, events.size());
  EXPECT_EQ(DIS_MDNS_MGR_EVENT_CREATED, events[0].event);
  EXPECT_EQ("192.168.77.21", events[0].ip);
  EXPECT_EQ("00:80:77:77:00:15", events[0].mac);
  Feed(Datagram(kPrinterMac, kPrinterIp, kGroup, 5353, 5353, ipp));  // heard again: nothing new
  Feed(Datagram(kPrinterMac, kPrinterIp, kGroup, 5353, 5353, Fixture("mdns_goodbye.bin")));
  Feed(Datagram(kPrinterMac, kPrinterIp, kGroup, 5353, 5353, Fixture("mdns_probe.bin")));
  EXPECT_EQ(1u, events.size());
  Feed(Datagram(kPrinterMac, kPrinterIp, kGroup, 5353, 5353, Fixture("mdns_announcement.bin")));
  ASSERT_EQ(2u, events.size());
  EXPECT_EQ(DIS_MDNS_MGR_EVENT_UPDATED, events[1].event);
  EXPECT_EQ(4, events[1].instances);
  const uint8_t outside[4] = {10, 0, 0, 5};
  Feed(Datagram(kPrinterMac, outside, kGroup, 5353, 5353, Fixture("mdns_announcement.bin")));
  EXPECT_EQ(2u, events.size());
  TNetAddr printer = mgrtest::Ip("192.168.77.21");
  TDisMdnsMgr_ClearCache(mgr, &printer);
  Feed(Datagram(kPrinterMac, kPrinterIp, kGroup, 5353, 5353, ipp));
  ASSERT_EQ(3u, events.size());
  EXPECT_EQ(DIS_MDNS_MGR_EVENT_CREATED, events[2].event);
}

// An IPv6 sender is the device its MAC names in the ARP table; until the table
// knows an IPv4 address for it, its facts are kept under the IPv6 address it
// sent from, with its MAC (the owner gives them to the device listed for it).
TEST_F(MdnsMgrTest, AnIpv6SenderIsItsMacsIpv4DeviceElseItsOwnAddress) {
  Listen("192.168.77.10", "255.255.255.0");
  TNetAddr local = mgrtest::Ip("192.168.77.10"), mask = mgrtest::Ip("255.255.255.0");
  ASSERT_EQ(KEX_E_OK, TDisArpMgr_SetNicID(arp, nicId));
  ASSERT_EQ(KEX_E_OK, TDisArpMgr_SetNetAddrInfo(arp, &local, &mask));
  ASSERT_EQ(KEX_E_OK, TDisArpMgr_StartListenPacket(arp));
  const std::vector<uint8_t> ipp = Fixture("mdns_ipp_answer.bin");
  Feed(Datagram6(kPrinterMac, 5353, 5353, ipp));
  ASSERT_EQ(1u, events.size());  // no IPv4 address known for the MAC yet
  EXPECT_EQ("fe80:0000:0000:0000:0000:0000:0000:0001", events[0].ip);
  EXPECT_EQ("00:80:77:77:00:15", events[0].mac);
  const uint8_t router[4] = {192, 168, 77, 1};
  Feed(packet_frames::Arp(1, kPrinterMac, kPrinterIp, router));
  Feed(Datagram6(kPrinterMac, 5353, 5353, ipp));
  ASSERT_EQ(2u, events.size());
  EXPECT_EQ("192.168.77.21", events[1].ip);
  EXPECT_EQ("00:80:77:77:00:15", events[1].mac);
  TDisArpMgr_StopListenPacket(arp);
}

// A responder on loopback: answers each query with the next scripted response.
class Responder {
 public:
  Responder() {
    sock_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ok_ = sock_ >= 0 && bind(sock_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
          getsockname(sock_, reinterpret_cast<sockaddr*>(&a), &len) == 0;
    port_ = ntohs(a.sin_port);
  }
  ~Responder() {
    if (sock_ >= 0) close(sock_);
  }
  bool Ok() const { return ok_; }
  uint16_t Port() const { return port_; }
  // Reads waiting queries; answers each with the next script entry (if any).
  void Serve() {
    uint8_t buf[1500];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n;
    while ((n = recvfrom(sock_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len)) > 0) {
      queries.emplace_back(buf, buf + n);
      if (next_ < script.size()) {
        const std::vector<uint8_t>& answer = script[next_++];
        sendto(sock_, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
      }
      len = sizeof from;
    }
  }
  std::vector<std::vector<uint8_t>> script;
  std::vector<std::vector<uint8_t>> queries;

 private:
  int sock_ = -1;
  bool ok_ = false;
  uint16_t port_ = 0;
  size_t next_ = 0;
};

// The question types of a query, read back with the library's reader of questions.
uint16_t QuestionType(const std::vector<uint8_t>& query) {
  ns_msg handle;
  ns_rr rr;
  if (ns_initparse(query.data(), static_cast<int>(query.size()), &handle) < 0 ||
      ns_parserr(&handle, ns_s_qd, 0, &rr) < 0) {
    return 0;
  }
  return ns_rr_type(rr);
}

TEST_F(MdnsMgrTest, OneShotQueriesAndTheFollowUpOfAnIncompleteAnswer) {
  Responder responder;
  ASSERT_TRUE(responder.Ok());
  const std::vector<std::string> instance = {"Taro's phone", "_companion-link", "_tcp", "local"};
  responder.script.push_back(Response().Ptr({"_companion-link", "_tcp", "local"}, instance).Bytes());
  responder.script.push_back(Response().Srv(instance, 49153, {"Taros-iPhone", "local"}).Bytes());
  responder.script.push_back(Response().Txt(instance, {"rpMd=iPhone14,2", "rpVr=510"}).Bytes());
  Listen("127.0.0.1", "255.0.0.0");
  ASSERT_EQ(KEX_E_OK, TDisMdnsMgr_SetPort(mgr, responder.Port()));
  TNetAddr device = mgrtest::Ip("127.0.0.1");
  ASSERT_EQ(KEX_E_OK, TDisMdnsMgr_StartRequest(mgr, &device));
  for (int i = 0; i < 200 && (events.size() < 3 || responder.queries.size() < 3); ++i) {
    responder.Serve();
    Advance(DIS_ASKER_POLL_MS);
    usleep(1000);
  }
  ASSERT_EQ(3u, responder.queries.size());
  EXPECT_EQ(KEX_DNS_TYPE_PTR, QuestionType(responder.queries[0]));
  EXPECT_EQ(KEX_DNS_TYPE_SRV, QuestionType(responder.queries[1]));
  EXPECT_EQ(KEX_DNS_TYPE_TXT, QuestionType(responder.queries[2]));
  ASSERT_EQ(3u, events.size());
  EXPECT_EQ(DIS_MDNS_MGR_EVENT_CREATED, events[0].event);
  EXPECT_EQ(DIS_MDNS_MGR_EVENT_UPDATED, events[2].event);
  EXPECT_EQ(1, events[2].txt);  // rpMd names the model; rpVr does not
  // A device that told its facts is not asked again; the socket stays quiet after cancel.
  EXPECT_EQ(KEX_E_IGNORED, TDisMdnsMgr_StartRequest(mgr, &device));
  EXPECT_EQ(KEX_E_OK, TDisMdnsMgr_CancelAllRequest(mgr));
  EXPECT_EQ(0, Timers());
}

TEST_F(MdnsMgrTest, StatesAndArguments) {
  TNetAddr device = mgrtest::Ip("192.168.77.21");
  EXPECT_EQ(KEX_E_ILLSTAT, TDisMdnsMgr_StartListenPacket(mgr));  // no address information yet
  EXPECT_EQ(KEX_E_ILLSTAT, TDisMdnsMgr_StartSearch(mgr));
  EXPECT_EQ(KEX_E_ILLSTAT, TDisMdnsMgr_StartRequest(mgr, &device));
  TNetAddr v6 = mgrtest::Ip("2001:db8::1");
  EXPECT_EQ(KEX_E_INVAL, TDisMdnsMgr_SetNetAddrInfo(mgr, &v6, &v6));
  Listen("192.168.77.10", "255.255.255.0");
  EXPECT_EQ(KEX_E_ILLSTAT, TDisMdnsMgr_StartListenPacket(mgr));  // already
  EXPECT_EQ(KEX_E_OK, TDisMdnsMgr_StopListenPacket(mgr));
  EXPECT_EQ(KEX_E_INVAL, TDisMdnsMgr_SetPort(mgr, 0));
  EXPECT_EQ(KEX_E_INVAL, TDisMdnsMgr_StoreData(mgr, nullptr));
  EXPECT_STREQ("DIS_MDNS_MGR_EVENT_UPDATED", DisMdnsMgrEvent_Name(1));
  EXPECT_STREQ("DIS_MDNS_MGR_EVENT_<Unknown>", DisMdnsMgrEvent_Name(2));
}

}  // namespace
