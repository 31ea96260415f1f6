// The completion page's verdict and delivery texts.
#include "app/completion_summary.h"

#include "report/survey_report.h"

namespace vela {

namespace {

std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

}  // namespace

SummaryText SurveyVerdictText(const SurveyState& state, const SurveyOutcome& outcome) {
  SummaryText text;
  const unsigned executed = state.executed.load();
  const unsigned succeeded = state.succeeded.load();
  const bool checked = (executed & kStepPortCheck) != 0;
  const bool detected = (executed & kStepDetection) != 0;

  if (checked) {
    const bool usable = state.serviceUsable.load();
    text.tone = usable ? SummaryTone::kGood : SummaryTone::kBad;
    text.headline = usable ? "Velaサービスをご利用いただけます" : "Velaサービスをご利用いただけません";
    size_t failed = 0;
    for (const PortCheckEntry& e : state.portList) failed += e.reachable == 1 ? 0 : 1;
    const size_t ports = state.portList.size();
    if (usable)
      text.lines.push_back(ports == 0 ? "通信確認: 確認するポートの設定はありません"
                                      : "通信確認: " + std::to_string(ports) + " 件のポートすべてに接続できました");
    else
      text.lines.push_back("通信確認: " + std::to_string(ports) + " 件のポートのうち " + std::to_string(failed) +
                           " 件に接続できませんでした");
  }
  if (detected) {
    const bool finished = (succeeded & kStepDetection) != 0;
    if (!checked) {
      text.tone = finished ? SummaryTone::kGood : SummaryTone::kBad;
      text.headline = finished ? "機器検出が完了しました" : "機器検出は中断されました";
    }
    std::string line = "機器検出: " + std::to_string(outcome.deviceRows) + " 台の機器を検出しました";
    if (finished)
      line += outcome.classified ? "（機器種別をサーバーで判定済み）"
                                 : "（機器判定サーバーに接続できず、機器種別は未判定）";
    else
      line += "（中断）";
    text.lines.push_back(line);
  } else if (!checked) {
    text.headline = "実行された診断はありません";
  }
  return text;
}

SummaryText DeliveryText(const SurveyDelivery& delivery, bool sendOnCompletion, bool completed) {
  SummaryText text;
  if (!sendOnCompletion) {
    text.headline = "診断結果は送信しない設定です";
    text.lines.push_back("「ファイルに出力」で報告書を保存できます。");
    return text;
  }
  if (!delivery.finished) {
    text.headline = completed ? "診断結果は送信されませんでした" : "診断結果を送信しています...";
    return text;
  }
  const std::string when = DeliveryTimeText(delivery.at);
  const std::string to = delivery.recipients.empty() ? "（なし）" : Joined(delivery.recipients);
  if (delivery.delivered) {
    text.tone = SummaryTone::kGood;
    text.headline = "診断結果を送信しました";
    text.lines.push_back("送信日時: " + when);
    text.lines.push_back("宛先: " + to);
    if (!delivery.from.empty()) text.lines.push_back("送信元: " + delivery.from);
    text.lines.push_back("メールサーバー: " + delivery.server);
    return text;
  }
  text.tone = SummaryTone::kBad;
  text.headline = "診断結果を送信できませんでした";
  text.lines.push_back("理由: " + delivery.reasonText);
  text.lines.push_back("試行日時: " + when + "　宛先: " + to);
  if (!delivery.kept.report.empty()) {
    text.lines.push_back("報告書の保管場所: " + delivery.kept.report);
    if (!delivery.kept.archive.empty()) text.lines.push_back("送信用アーカイブ: " + delivery.kept.archive);
  } else {
    text.lines.push_back("報告書を保管できませんでした: " + delivery.kept.error);
  }
  text.lines.push_back("「もう一度送信」で再送するか、「ファイルに出力」で保存してください。");
  return text;
}

}  // namespace vela
