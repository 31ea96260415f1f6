// Composing the survey mail: a 1 MB attachment (Base64 on one line) and the
// ISO-2022-JP conversion of a report-sized body.
#include <benchmark/benchmark.h>

#include <string>

#include "report/iso2022jp.h"
#include "report/mail_message.h"

namespace {

vela::MailMessageInputs Inputs(size_t attachmentBytes) {
  vela::MailMessageInputs in;
  in.from = "survey@example.test";
  in.to = "desk@example.test";
  in.recipients = {in.to};
  in.subject = "Vela診断 3.1.0 2019/01/30";
  in.body = "お客様名： 山田太郎\r\nライセンスNo.： LN-0042\r\n";
  in.messageId = "<0001000200030004.0005000600070008@smtp.example.test>";
  in.boundary = "velasurveytool0009000a000b";
  in.attachment.resize(attachmentBytes);
  for (size_t i = 0; i < attachmentBytes; ++i) in.attachment[i] = static_cast<char>(i * 131 + 7);
  return in;
}

void BM_ComposeMailWithAttachment(benchmark::State& state) {
  const vela::MailMessageInputs in = Inputs(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    std::string message = vela::ComposeMailMessage(in);
    benchmark::DoNotOptimize(message.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ComposeMailWithAttachment)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_Iso2022jpReportText(benchmark::State& state) {
  std::string text;
  while (text.size() < 64 * 1024)
    text += "192.168.77.21,02:77:00:00:00:15,プリンタ,PC_Printer,○,要注意機器,2019/01/30 09:08:07,3.1.0,1.0.0\r\n";
  for (auto _ : state) {
    std::string jis = vela::Utf8ToIso2022jp(text);
    benchmark::DoNotOptimize(jis.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Iso2022jpReportText)->Unit(benchmark::kMillisecond);

}  // namespace
