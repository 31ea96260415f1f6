// What vela-discover --stats prints at the end of a run: how long the engines'
// steps took, and how many frames the capture took and dropped (its kernel
// buffer, the subscriptions' queues, the packet parser's queue).
#pragma once

#include <cstdint>
#include <string>

#include "dis/base/capture_channel.h"

namespace vela {

struct DiscoverCaptureCounts {
  TKexChannelCounters reader{};  // the passive reader's subscription
  TKexChannelCounters all{};     // every subscription of the process (kernel drops once)
  uint64_t parserDrops = 0;     // frames the full packet queue dropped
};

// "frames dropped: N (kernel K, reader queue Q, probe queues R, parser queue P);
// frames read for the passive listener: A", one line with its newline.
std::string DiscoverCaptureStatsLine(const DiscoverCaptureCounts& counts);

}  // namespace vela
