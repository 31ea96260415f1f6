// The benchmarks' entry point: Google Benchmark's own main, with the Discovery
// library's debugger channel off so that the library log does not flood the
// terminal between the results (its file still gets every line).
#include <benchmark/benchmark.h>

#include "dis/base/kex_log.h"

int main(int argc, char** argv) {
  KexLog_SetDebuggerChannel(false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
