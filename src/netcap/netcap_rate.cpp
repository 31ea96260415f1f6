// The send budget's token bucket, in integer millionths of a token.
#include "netcap/netcap_rate.h"

#include <algorithm>

namespace vela {

namespace {
constexpr int64_t kOne = 1000000;
}  // namespace

NetcapTokenBucket NetcapBucketMake(int64_t rate, int64_t burst) {
  NetcapTokenBucket b;
  b.rate = std::max<int64_t>(rate, 1);
  b.burst = std::max<int64_t>(burst, 1);
  b.micros = b.burst * kOne;
  return b;
}

bool NetcapBucketTake(NetcapTokenBucket* b, int64_t nowUs) {
  if (b == nullptr) return false;
  const int64_t capacity = b->burst * kOne;
  if (b->stampUs >= 0 && nowUs > b->stampUs) {
    // Capped before multiplying: a long pause cannot overflow, and fills no more than the burst.
    const int64_t elapsed = std::min(nowUs - b->stampUs, capacity / b->rate + 1);
    b->micros = std::min(capacity, b->micros + elapsed * b->rate);
  }
  if (b->stampUs < 0 || nowUs > b->stampUs) b->stampUs = nowUs;
  if (b->micros < kOne) return false;
  b->micros -= kOne;
  return true;
}

}  // namespace vela
