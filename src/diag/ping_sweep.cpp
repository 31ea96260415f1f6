// Sweep ranges from address and mask, and the paced start of the pings with
// the children reaped as they end (no zombies are left behind).
#include "diag/ping_sweep.h"

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "diag/diag_log.h"
#include "diag/process_spawn.h"

namespace vela {

namespace {

constexpr auto kCancelSlice = std::chrono::milliseconds(50);

bool ParseOctets(const std::string& text, std::array<int, 4>& octets) {
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    size_t end = text.find('.', start);
    if ((i < 3) != (end != std::string::npos)) return false;
    std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part.size() > 3 ||
        !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return false;
    }
    octets[i] = atoi(part.c_str());
    if (octets[i] > 255) return false;
    start = end + 1;
  }
  return true;
}

bool Cancelled(const std::atomic<bool>* cancel) {
  return cancel != nullptr && cancel->load();
}

void ReapEnded(std::vector<pid_t>& running) {
  running.erase(std::remove_if(running.begin(), running.end(), ChildHasEnded), running.end());
}

// Sleeps for DURATION in short slices; false when cancelled meanwhile.
bool PausePolitely(std::chrono::milliseconds duration, const std::atomic<bool>* cancel) {
  auto until = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < until) {
    if (Cancelled(cancel)) return false;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        kCancelSlice, until - std::chrono::steady_clock::now()));
  }
  return !Cancelled(cancel);
}

}  // namespace

bool SweepRanges(const std::string& address, const std::string& mask,
                 std::array<OctetRange, 4>& ranges) {
  std::array<int, 4> host{}, net{};
  if (!ParseOctets(address, host) || !ParseOctets(mask, net)) return false;
  for (int i = 0; i < 4; ++i) {
    if (net[i] == 255) {
      ranges[i] = {host[i], host[i]};
      continue;
    }
    int size = 256 - net[i];
    int first = host[i] / size * size;
    ranges[i] = {first, std::min(255, first + size - 1)};
  }
  return true;
}

void ForEachSweepAddress(const std::array<OctetRange, 4>& ranges,
                         const std::function<bool(const std::string& address)>& visit) {
  int last_first = std::max(1, ranges[3].first);
  int last_last = std::min(254, ranges[3].last);
  for (int a = ranges[0].first; a <= ranges[0].last; ++a) {
    for (int b = ranges[1].first; b <= ranges[1].last; ++b) {
      for (int c = ranges[2].first; c <= ranges[2].last; ++c) {
        for (int d = last_first; d <= last_last; ++d) {
          std::ostringstream text;
          text << a << '.' << b << '.' << c << '.' << d;
          if (!visit(text.str())) return;
        }
      }
    }
  }
}

std::vector<std::string> SweepAddresses(const std::string& address, const std::string& mask) {
  std::vector<std::string> addresses;
  std::array<OctetRange, 4> ranges;
  if (!SweepRanges(address, mask, ranges)) return addresses;
  ForEachSweepAddress(ranges, [&](const std::string& each) {
    addresses.push_back(each);
    return true;
  });
  return addresses;
}

void SubnetPingSweep(const std::string& address, const std::string& mask,
                     const std::atomic<bool>* cancel, const PingSweepOptions& options) {
  std::array<OctetRange, 4> ranges;
  if (!SweepRanges(address, mask, ranges)) {
    Diag(DiagLevel::kWarning, "SubnetPingSweep: unusable address [%s] or mask [%s]", address.c_str(), mask.c_str());
    return;
  }
  std::vector<pid_t> running;
  ForEachSweepAddress(ranges, [&](const std::string& target) {
    if (Cancelled(cancel)) return false;
    std::vector<std::string> argv = options.ping;
    argv.push_back(target);
    pid_t pid = SpawnCommand(argv, -1);
    if (pid > 0) running.push_back(pid);
    ReapEnded(running);
    return PausePolitely(options.pacing, cancel);
  });
  // The last pings: wait for them to end, or end them when cancelled.
  while (!running.empty()) {
    if (Cancelled(cancel)) {
      for (pid_t pid : running) EndChild(pid);
      running.clear();
      break;
    }
    ReapEnded(running);
    if (!running.empty()) std::this_thread::sleep_for(kCancelSlice);
  }
}

}  // namespace vela
