// The completion page's words: the verdict from what ran and how it ended,
// and the delivery (not sent, sent to whom and when, or why not and where the
// report is).
#include <gtest/gtest.h>

#include "app/completion_summary.h"

using namespace vela;

namespace {

std::string AllLines(const SummaryText& t) {
  std::string out;
  for (const std::string& line : t.lines) out += line + "\n";
  return out;
}

TEST(CompletionSummary, VerdictFollowsWhatRanAndHowItEnded) {
  const struct {
    const char* name;
    unsigned executed, succeeded;
    bool usable;
    std::vector<int> reachable;  // per configured port
    size_t devices;
    bool classified;
    SummaryTone tone;
    const char* headline;
    const char* lines;
  } cases[] = {
      {"usable", kStepRouteCheck | kStepPortCheck, kStepRouteCheck | kStepPortCheck, true, {1, 1}, 0, false,
       SummaryTone::kGood, "Velaサービスをご利用いただけます", "通信確認: 2 件のポートすべてに接続できました\n"},
      {"one port refused", kStepRouteCheck | kStepPortCheck, kStepRouteCheck, false, {1, 0, 1}, 0, false,
       SummaryTone::kBad, "Velaサービスをご利用いただけません", "通信確認: 3 件のポートのうち 1 件に接続できませんでした\n"},
      {"no ports configured", kStepRouteCheck | kStepPortCheck, kStepRouteCheck | kStepPortCheck, true, {}, 0, false,
       SummaryTone::kGood, "Velaサービスをご利用いただけます", "通信確認: 確認するポートの設定はありません\n"},
      {"check and detection", 7, 5, false, {0}, 12, true, SummaryTone::kBad, "Velaサービスをご利用いただけません",
       "通信確認: 1 件のポートのうち 1 件に接続できませんでした\n機器検出: 12 台の機器を検出しました（機器種別をサーバーで判定済み）\n"},
      {"detection, server unreachable", kStepDetection, kStepDetection, true, {}, 4, false, SummaryTone::kGood,
       "機器検出が完了しました", "機器検出: 4 台の機器を検出しました（機器判定サーバーに接続できず、機器種別は未判定）\n"},
      {"detection interrupted", kStepDetection, 0, true, {}, 2, false, SummaryTone::kBad, "機器検出は中断されました",
       "機器検出: 2 台の機器を検出しました（中断）\n"},
      {"nothing ran", 0, 0, true, {}, 0, false, SummaryTone::kNeutral, "実行された診断はありません", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SurveyState state;
    state.executed = c.executed;
    state.succeeded = c.succeeded;
    state.serviceUsable = c.usable;
    for (int r : c.reachable) state.portList.push_back({"TCP", 443, r, "", 0, "service.example"});
    SurveyOutcome outcome;
    outcome.deviceRows = c.devices;
    outcome.classified = c.classified;
    const SummaryText t = SurveyVerdictText(state, outcome);
    EXPECT_EQ(t.tone, c.tone);
    EXPECT_EQ(t.headline, c.headline);
    EXPECT_EQ(AllLines(t), c.lines);
  }
}

TEST(CompletionSummary, DeliverySaysWhatWasSentToWhomAndWhenOrWhyNot) {
  SurveyDelivery none;
  SummaryText t = DeliveryText(none, false, true);
  EXPECT_EQ(t.headline, "診断結果は送信しない設定です");
  EXPECT_EQ(t.tone, SummaryTone::kNeutral);
  EXPECT_EQ(DeliveryText(none, true, false).headline, "診断結果を送信しています...");

  SurveyDelivery sent;
  sent.sending = sent.finished = sent.delivered = true;
  sent.from = "survey@example.jp";
  sent.recipients = {"desk@example.jp", "field@example.jp"};
  sent.server = "smtp.example.jp:587";
  sent.at = 1700000000;
  t = DeliveryText(sent, true, true);
  EXPECT_EQ(t.tone, SummaryTone::kGood);
  EXPECT_EQ(t.headline, "診断結果を送信しました");
  EXPECT_EQ(AllLines(t), "送信日時: " + DeliveryTimeText(sent.at) +
                             "\n宛先: desk@example.jp, field@example.jp\n送信元: survey@example.jp\n"
                             "メールサーバー: smtp.example.jp:587\n");

  SurveyDelivery failed = sent;
  failed.delivered = false;
  failed.reasonText = "メールサーバー smtp.example.jp:587 に接続できませんでした";
  failed.kept.report = "/home/t/.local/state/vela/survey-20231114-221320.txt";
  failed.kept.archive = "/home/t/.local/state/vela/survey-20231114-221320.zip";
  t = DeliveryText(failed, true, true);
  EXPECT_EQ(t.tone, SummaryTone::kBad);
  EXPECT_EQ(t.headline, "診断結果を送信できませんでした");
  const std::string lines = AllLines(t);
  for (const std::string& part : {"理由: " + failed.reasonText, std::string("宛先: desk@example.jp, field@example.jp"),
                                  "報告書の保管場所: " + failed.kept.report, "送信用アーカイブ: " + failed.kept.archive})
    EXPECT_NE(lines.find(part), std::string::npos) << part << "\n" << lines;

  // Not even kept: says why.
  failed.kept = {};
  failed.kept.error = "no folder to keep it in";
  failed.recipients.clear();
  const std::string unkept = AllLines(DeliveryText(failed, true, true));
  EXPECT_NE(unkept.find("報告書を保管できませんでした: no folder to keep it in"), std::string::npos) << unkept;
  EXPECT_NE(unkept.find("宛先: （なし）"), std::string::npos) << unkept;
}

}  // namespace
