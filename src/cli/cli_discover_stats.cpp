// The capture line of vela-discover --stats.
#include "cli/cli_discover_stats.h"

#include <cstdio>

namespace vela {

std::string DiscoverCaptureStatsLine(const DiscoverCaptureCounts& counts) {
  const uint64_t probeQueues =
      counts.all.queueDrops > counts.reader.queueDrops ? counts.all.queueDrops - counts.reader.queueDrops : 0;
  const uint64_t dropped = counts.all.kernelDrops + counts.all.queueDrops + counts.parserDrops;
  char line[256];
  std::snprintf(line, sizeof line,
                "frames dropped: %llu (kernel %llu, reader queue %llu, probe queues %llu, parser queue %llu); "
                "frames read for the passive listener: %llu\n",
                static_cast<unsigned long long>(dropped), static_cast<unsigned long long>(counts.all.kernelDrops),
                static_cast<unsigned long long>(counts.reader.queueDrops),
                static_cast<unsigned long long>(probeQueues), static_cast<unsigned long long>(counts.parserDrops),
                static_cast<unsigned long long>(counts.reader.admitted));
  return line;
}

}  // namespace vela
