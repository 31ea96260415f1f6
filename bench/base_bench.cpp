// Discovery base: string hash, the 256-bucket hash index with 100,000 entries,
// and the timer list with 10,000 entries (start, cancel, progress).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "dis/base/generic_list.h"
#include "dis/base/hash_index.h"
#include "dis/base/kex_clock.h"
#include "dis/base/timer.h"
#include "dis/base/tstring.h"

namespace {

void BM_TStringHash(benchmark::State& state) {
  std::vector<char> text(static_cast<size_t>(state.range(0)), 'a');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  TString* s = String_NewSS(text.data(), static_cast<int32_t>(text.size()));
  for (auto _ : state) benchmark::DoNotOptimize(TString_Hash(s));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  TString_Delete(s);
}
BENCHMARK(BM_TStringHash)->Arg(15)->Arg(64)->Arg(1024);

// A map keyed by dotted address text, laid out as the library's maps are.
struct BenchEntry {
  ListNode* link;
  char key[16];
};

struct BenchMap {
  TGenericList list;
  THashIndex index;
  ListNode* buckets[THASH_INDEX_BUCKETS];
};

int32_t KeyHash(void*, uint32_t, const void* key) {
  const char* k = static_cast<const char*>(key);
  return String_HashSS(k, static_cast<int32_t>(strlen(k)));
}
const void* KeyOf(void*, const void* e) { return static_cast<const BenchEntry*>(e)->key; }
int32_t ElementHash(void* c, uint32_t u, const void* e) { return KeyHash(c, u, static_cast<const BenchEntry*>(e)->key); }
bool KeyEqual(void*, uint32_t, const void* e, const void* key) {
  return strcmp(static_cast<const BenchEntry*>(e)->key, static_cast<const char*>(key)) == 0;
}
void* ElementOf(void*, const ListNode* n) { return n->item; }

std::vector<BenchEntry> MakeKeys(int count) {
  std::vector<BenchEntry> keys(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    snprintf(keys[static_cast<size_t>(i)].key, sizeof keys[0].key, "10.%d.%d.%d", i >> 16 & 255, i >> 8 & 255, i & 255);
  }
  return keys;
}

void InitMap(BenchMap* map) {
  TGenericList_Initialize(&map->list, sizeof(BenchEntry));
  THashIndex_Initialize(&map->index, map, KeyOf, ElementHash, KeyHash, KeyEqual, ElementOf, map->buckets);
}

bool Insert(BenchMap* map, const BenchEntry& e) {
  ListNode* node = TGenericList_Append(&map->list, &e);
  int32_t bucket = 0;
  if (THashIndex_Find(&map->index, e.key, &bucket) != nullptr) {
    TGenericList_Remove(&map->list, node);
    return false;
  }
  return THashIndex_Link(&map->index, bucket, node);
}

constexpr int kMapEntries = 100000;

void BM_HashIndexInsert(benchmark::State& state) {
  std::vector<BenchEntry> keys = MakeKeys(kMapEntries);
  for (auto _ : state) {
    BenchMap map;
    InitMap(&map);
    for (const BenchEntry& e : keys) Insert(&map, e);
    state.PauseTiming();
    TGenericList_Finalize(&map.list);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMapEntries);
}
BENCHMARK(BM_HashIndexInsert)->Unit(benchmark::kMillisecond);

void BM_HashIndexFind(benchmark::State& state) {
  std::vector<BenchEntry> keys = MakeKeys(kMapEntries);
  static BenchMap map;
  InitMap(&map);
  for (const BenchEntry& e : keys) Insert(&map, e);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pick(0, kMapEntries - 1);
  for (auto _ : state) benchmark::DoNotOptimize(THashIndex_Find(&map.index, keys[static_cast<size_t>(pick(rng))].key, nullptr));
  TGenericList_Finalize(&map.list);
}
BENCHMARK(BM_HashIndexFind);

// The timer benchmarks run on a stepped clock so that no entry fires early.
uint32_t g_now = 0;
uint32_t BenchClock() { return g_now; }
void Nothing(TTimerHandle, void*) {}
constexpr int kTimerEntries = 10000;

std::vector<int32_t> Periods() {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int32_t> period(0, 60000);
  std::vector<int32_t> periods(kTimerEntries);
  for (int32_t& p : periods) p = period(rng);
  return periods;
}

void BM_TimerStartCancel(benchmark::State& state) {
  kexSetTickSourcePeer(BenchClock);
  std::vector<int32_t> periods = Periods();
  std::vector<TTimerHandle> handles(kTimerEntries);
  TTimer timer;
  TTimer_Initialize(&timer);
  for (auto _ : state) {
    for (int i = 0; i < kTimerEntries; ++i) handles[static_cast<size_t>(i)] = TTimer_StartTimer(&timer, periods[static_cast<size_t>(i)], Nothing, nullptr);
    for (TTimerHandle h : handles) TTimer_CancelTimer(&timer, h);
  }
  TTimer_Finalize(&timer);
  kexSetTickSourcePeer(nullptr);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTimerEntries);
}
BENCHMARK(BM_TimerStartCancel)->Unit(benchmark::kMillisecond);

void BM_TimerProgress(benchmark::State& state) {
  kexSetTickSourcePeer(BenchClock);
  std::vector<int32_t> periods = Periods();
  TTimer timer;
  TTimer_Initialize(&timer);
  for (auto _ : state) {
    state.PauseTiming();
    g_now = 0xFFFF0000u;  // the run crosses the 32-bit wrap
    for (int32_t p : periods) TTimer_StartTimer(&timer, p, Nothing, nullptr);
    state.ResumeTiming();
    // Fire everything in 100 ms steps, as the host drives the timer engine.
    while (TTimer_Progress(&timer) >= 0) g_now += 100;
  }
  TTimer_Finalize(&timer);
  kexSetTickSourcePeer(nullptr);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTimerEntries);
}
// Setup is paused and costs more than the measured part: a fixed count keeps the run short.
BENCHMARK(BM_TimerProgress)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
