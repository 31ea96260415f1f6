// An SSDP search from pc: the tv's answers arrive within the window, each with
// the LOCATION of its description.
#include <set>

#include "dis/proto/ssdp_engine.h"
#include "dis_lab_util.h"

namespace {

struct Collected {
  int done = 0;
  int32_t failure = -1;
  std::set<std::string> locations;
  std::set<std::string> senders;
  int responses = 0;
};

}  // namespace

TEST(SsdpLab, SearchReceivesTvAnswersWithLocation) {
  REQUIRE_LAB();
  TNetAddr group{}, pc = dislab::Addr("pc");
  ASSERT_TRUE(kex_net_parse_ipaddr("239.255.255.250", 15, &group));
  TSsdpTxn* txn = SsdpTxn_New(&group, &pc);
  ASSERT_NE(txn, nullptr);
  TDisSsdp* engine = DisSsdp_New();
  Collected c;
  TDisSsdp_SendRequest(
      engine, txn,
      [](int32_t failure, ListNode*, TSsdpTxn*, void* data) {
        static_cast<Collected*>(data)->done++;
        static_cast<Collected*>(data)->failure = failure;
      },
      [](ListNode*, TSsdpTxn*, TSsdpResponse* response, void* data) {
        auto* c = static_cast<Collected*>(data);
        c->responses++;
        if (response->statusCode != 200) return;
        if (const std::string* location = THttpHeaderList_FindNoCase(&response->headers, "LOCATION"))
          c->locations.insert(*location);
        TString* sender = TNetAddr_MakeString(&response->senderAddr);
        c->senders.insert(sender->data);
        TString_Delete(sender);
      },
      &c);
  uint32_t spent = dislab::DriveUntilIdle([&] { return TDisSsdp_Progress(engine); }, 20000);
  EXPECT_EQ(c.done, 1);
  EXPECT_EQ(c.failure, 0);
  EXPECT_GE(spent, 15000u);
  EXPECT_EQ(c.locations.count(dislab::Fact("tv", "upnp_location")), 1u) << c.responses << " datagrams";
  EXPECT_EQ(c.senders.count(dislab::Fact("tv", "ip")), 1u);
  TSsdpTxn_Delete(txn);
  TDisSsdp_Delete(engine);
}
