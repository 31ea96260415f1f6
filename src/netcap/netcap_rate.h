// The helper's send budget: a token bucket. It holds NETCAP_SEND_BURST frames
// and fills at NETCAP_SEND_RATE a second, well above the survey's own pace (its
// engines share a budget of about 300 probes a second in bursts of 16), so only
// a parent that floods is refused. A frame beyond the budget is refused at once,
// never queued.
#pragma once

#include <cstdint>

namespace vela {

enum : int64_t {
  NETCAP_SEND_RATE = 500,  // frames a second, sustained
  NETCAP_SEND_BURST = 64,  // frames at once, after a pause
};

struct NetcapTokenBucket {
  int64_t rate = NETCAP_SEND_RATE;
  int64_t burst = NETCAP_SEND_BURST;
  // Tokens in millionths, so that a rate of any size refills by the microsecond.
  int64_t micros = NETCAP_SEND_BURST * 1000000;
  int64_t stampUs = -1;  // when micros was last brought up to date; -1: not yet
};

// A full bucket of `burst` tokens filling at `rate` a second (both at least 1).
NetcapTokenBucket NetcapBucketMake(int64_t rate, int64_t burst);

// Takes one token at nowUs (a monotonic clock in microseconds): true when there
// was one. A clock that goes back adds nothing.
bool NetcapBucketTake(NetcapTokenBucket* bucket, int64_t nowUs);

}  // namespace vela
