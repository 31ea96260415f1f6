// NetBIOS node status against the lab: nas answers with its name and
// workgroup; quiet says nothing and the query, asked three times a second
// apart, times out.
#include "dis/proto/nbns_engine.h"
#include "dis_lab_util.h"

namespace {

struct Outcome {
  int calls = 0;
  int32_t failure = -1;
};

void OnDone(TNbnsMessage*, ListNode*, int32_t failure, void* data) {
  static_cast<Outcome*>(data)->calls++;
  static_cast<Outcome*>(data)->failure = failure;
}

}  // namespace

TEST(NbnsLab, NasGivesHostNameAndWorkgroupQuietTimesOut) {
  REQUIRE_LAB();
  TNetAddr nas = dislab::Addr("nas"), quiet = dislab::Addr("quiet"), pc = dislab::Addr("pc");
  TNbnsMessage* toNas = NbnsMessage_New(&nas, &pc);
  TNbnsMessage* toQuiet = NbnsMessage_New(&quiet, nullptr);
  TDisNbns* engine = DisNbns_New();
  Outcome nasOutcome, quietOutcome;
  TDisNbns_SendRequest(engine, toNas, OnDone, &nasOutcome);
  TDisNbns_SendRequest(engine, toQuiet, OnDone, &quietOutcome);
  uint32_t spent = dislab::DriveUntilIdle([&] { return TDisNbns_Progress(engine); }, 10000);

  EXPECT_EQ(nasOutcome.calls, 1);
  EXPECT_EQ(nasOutcome.failure, 0);
  EXPECT_EQ(std::string(TNbnsMessage_GetHostName(toNas)->data), dislab::Fact("nas", "netbios_name"));
  EXPECT_EQ(std::string(TNbnsMessage_GetWorkGroup(toNas)->data), dislab::Fact("nas", "workgroup"));
  EXPECT_GT(TNbnsMessage_GetNumberOfNames(toNas), 1);

  EXPECT_EQ(quietOutcome.calls, 1);
  EXPECT_EQ(quietOutcome.failure, 1);
  EXPECT_EQ(toQuiet->stat, NBNS_MESSAGE_STAT_CLOSED);
  EXPECT_EQ(toQuiet->tries, NBNS_TRIES);
  EXPECT_GE(spent, static_cast<uint32_t>(NBNS_TRIES * NBNS_RETRY_INTERVAL_MS));
  EXPECT_EQ(TNbnsMessage_GetHostName(toQuiet)->length, 0);
  TNbnsMessage_Delete(toNas);
  TNbnsMessage_Delete(toQuiet);
  TDisNbns_Delete(engine);
}
