// Frames parsed per second by the packet parser on a household mix: the frames
// captured in the lab (ARP, DHCP, SSDP, SMB browser announcements), decoded one
// after another on one core, records delivered to a callback that only counts.
#include <benchmark/benchmark.h>
#include <pcap/pcap.h>

#include <string>
#include <vector>

#include "dis/proto/packet_parser.h"

namespace {

std::vector<std::vector<uint8_t>> HouseholdFrames() {
  std::string here = __FILE__;
  std::string path = here.substr(0, here.rfind('/')) + "/../tests/dis/proto/fixtures/household_capture.pcap";
  std::vector<std::vector<uint8_t>> frames;
  char errbuf[PCAP_ERRBUF_SIZE];
  pcap_t* p = pcap_open_offline(path.c_str(), errbuf);
  if (p == nullptr) return frames;
  struct pcap_pkthdr* h;
  const u_char* data;
  while (pcap_next_ex(p, &h, &data) == 1) frames.emplace_back(data, data + h->caplen);
  pcap_close(p);
  return frames;
}

void Count(const TPacket*, void* data) { ++*static_cast<int64_t*>(data); }
void NoResume(void*) {}

// Decoding only (TPacketParser_ParsePacket).
void BM_PacketParser_Decode(benchmark::State& state) {
  auto frames = HouseholdFrames();
  if (frames.empty()) {
    state.SkipWithError("fixture household_capture.pcap not found");
    return;
  }
  TPacketParser* parser = PacketParser_New();
  int64_t records = 0;
  TPacketParser_SetNotifyCallback(parser, Count, &records);
  size_t i = 0;
  for (auto _ : state) {
    const auto& f = frames[i];
    benchmark::DoNotOptimize(TPacketParser_ParsePacket(parser, f.data(), static_cast<int32_t>(f.size())));
    if (++i == frames.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["records"] = static_cast<double>(records);
  TPacketParser_Delete(parser);
}
BENCHMARK(BM_PacketParser_Decode);

// The engine path: queue a copy of the frame, then one progress call decodes it.
void BM_PacketParser_QueueAndProgress(benchmark::State& state) {
  auto frames = HouseholdFrames();
  if (frames.empty()) {
    state.SkipWithError("fixture household_capture.pcap not found");
    return;
  }
  TPacketParser* parser = PacketParser_New();
  int64_t records = 0;
  TPacketParser_SetNotifyCallback(parser, Count, &records);
  TPacketParser_SetResumeCallback(parser, NoResume, nullptr);  // as the host does
  size_t i = 0;
  for (auto _ : state) {
    const auto& f = frames[i];
    TPacketParser_StartParse(parser, f.data(), static_cast<int32_t>(f.size()));
    benchmark::DoNotOptimize(TPacketParser_Progress(parser));
    if (++i == frames.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  TPacketParser_Delete(parser);
}
BENCHMARK(BM_PacketParser_QueueAndProgress);

}  // namespace
