// The ARP manager behind the packet listener, on one core: ARP frames of a
// household's known pairs parsed and stored per second, and a flood of 100,000
// random MACs with the bytes the manager holds afterwards and the cost per frame.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstring>
#include <random>
#include <vector>

#include "dis/base/peer_adapter_map.h"
#include "dis/mgr/arp_mgr.h"
#include "dis/mgr/packet_listener.h"
#include "dis/proto/dis_base.h"

namespace {

using Frame = std::vector<uint8_t>;

// A 60-byte ARP reply from (mac, ip) to 192.168.77.10.
Frame ArpReply(const uint8_t mac[6], const uint8_t ip[4]) {
  Frame f(60, 0);
  static const uint8_t local[4] = {192, 168, 77, 10};
  std::memset(f.data(), 0xff, 6);
  std::memcpy(f.data() + 6, mac, 6);
  f[12] = 0x08, f[13] = 0x06;          // ARP
  f[14] = 0, f[15] = 1;                // Ethernet
  f[16] = 0x08, f[17] = 0x00;          // IPv4
  f[18] = 6, f[19] = 4, f[20] = 0, f[21] = 2;
  std::memcpy(f.data() + 22, mac, 6);
  std::memcpy(f.data() + 28, ip, 4);
  std::memcpy(f.data() + 38, local, 4);
  return f;
}

size_t BytesInUse() { return mallinfo2().uordblks; }

int64_t g_events = 0;
void CountEvent(int32_t, const TNetAddr*, const uint8_t*, void*) { ++g_events; }

// A holder, its listener and a listening ARP manager; the log stays closed (and
// the benchmarks' main keeps it off the debugger channel) so that only the
// manager's own work is measured.
struct Rig {
  Rig() {
    base = DisBase_New();
    listener = DisPacketListener_New(base);
    mgr = DisArpMgr_New(base, listener);
    static const uint8_t zero[6] = {0};
    TDisArpMgr_SetMacAddr(mgr, zero);
    TString* nic = String_NewCS("\\Device\\NPF_{bench}");
    mgr->nicId = nic;  // never sent on: the listener is fed directly
    TNetAddr local{}, mask{};
    kex_net_parse_ipaddr("192.168.77.10", 13, &local);
    kex_net_parse_ipaddr("255.255.0.0", 11, &mask);  // room for the flood's addresses
    TDisArpMgr_SetNetAddrInfo(mgr, &local, &mask);
    TDisArpMgr_SetEventCallback(mgr, CountEvent, nullptr);
    TDisArpMgr_StartListenPacket(mgr);
  }
  ~Rig() {
    TDisArpMgr_Delete(mgr);
    TDisPacketListener_Delete(listener);
    TDisBase_Delete(base);
  }
  void Feed(const Frame& f) {
    TPacketParser_ParsePacket(base->packetParser->parser, f.data(), static_cast<int32_t>(f.size()));
  }
  TDisBase* base;
  TDisPacketListener* listener;
  TDisArpMgr* mgr;
};

// Known pairs: parse, record, look-up and refresh; no allocation on this path.
void BM_ArpMgr_KnownPairs(benchmark::State& state) {
  Rig rig;
  std::vector<Frame> frames;
  for (uint8_t i = 1; i <= 20; ++i) {
    const uint8_t mac[6] = {0x02, 0x77, 0, 0, 0, i};
    const uint8_t ip[4] = {192, 168, 77, i};
    frames.push_back(ArpReply(mac, ip));
  }
  for (const Frame& f : frames) rig.Feed(f);
  size_t i = 0;
  for (auto _ : state) {
    rig.Feed(frames[i]);
    if (++i == frames.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["entries"] = TDisArpTable_Count(&rig.mgr->table);
}
BENCHMARK(BM_ArpMgr_KnownPairs);

// A flood of 100,000 frames from random MACs and addresses: the table stops at
// its bound, so the bytes held stay flat however long the flood goes on.
void BM_ArpMgr_RandomMacFlood(benchmark::State& state) {
  constexpr int kFrames = 100000;
  std::mt19937 rng(7);
  std::vector<Frame> frames;
  frames.reserve(kFrames);
  for (int n = 0; n < kFrames; ++n) {
    const uint32_t r = rng();
    const uint8_t mac[6] = {0x02, static_cast<uint8_t>(r), static_cast<uint8_t>(r >> 8), static_cast<uint8_t>(r >> 16),
                            static_cast<uint8_t>(r >> 24), static_cast<uint8_t>(n)};
    const uint8_t ip[4] = {192, 168, static_cast<uint8_t>(rng()), static_cast<uint8_t>(1 + rng() % 254)};
    frames.push_back(ArpReply(mac, ip));
  }
  size_t held = 0, heldAtHalf = 0;
  for (auto _ : state) {
    state.PauseTiming();
    g_events = 0;
    const size_t before = BytesInUse();
    auto* rig = new Rig;
    const size_t afterSetup = BytesInUse();
    state.ResumeTiming();
    for (int n = 0; n < kFrames; ++n) {
      rig->Feed(frames[static_cast<size_t>(n)]);
      if (n == kFrames / 2) {
        state.PauseTiming();
        heldAtHalf = BytesInUse() - afterSetup;
        state.ResumeTiming();
      }
    }
    state.PauseTiming();
    held = BytesInUse() - afterSetup;
    benchmark::DoNotOptimize(before);
    state.counters["entries"] = TDisArpTable_Count(&rig->mgr->table);
    state.counters["created"] = static_cast<double>(g_events);
    delete rig;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.counters["bytes_in_use"] = static_cast<double>(held);
  state.counters["bytes_at_half"] = static_cast<double>(heldAtHalf);
}
BENCHMARK(BM_ArpMgr_RandomMacFlood)->Unit(benchmark::kMillisecond);

}  // namespace
