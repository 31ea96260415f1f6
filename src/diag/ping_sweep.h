// The subnet ping sweep: one system ping per address of the adapter's subnet,
// paced, so that quiet devices answer and show up in device detection.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vela {

struct OctetRange {
  int first = 0;
  int last = 0;  // included
};

// The four ranges to sweep, first octet first. A mask octet of 255 keeps the
// address's own octet; otherwise the block of 256 − mask octet values (it
// starts at a multiple of that size) that holds the address's octet.
// False when either text is not four dotted decimal octets.
bool SweepRanges(const std::string& address, const std::string& mask,
                 std::array<OctetRange, 4>& ranges);

// Calls VISIT with every address of RANGES in sweep order (first octet
// outermost), skipping last octets outside 1 to 254; stops early when VISIT
// answers false.
void ForEachSweepAddress(const std::array<OctetRange, 4>& ranges,
                         const std::function<bool(const std::string& address)>& visit);

// The addresses of a sweep in order (empty for unusable texts). For tests
// and small subnets; the sweep itself does not build the list.
std::vector<std::string> SweepAddresses(const std::string& address, const std::string& mask);

struct PingSweepOptions {
  // The command; the address is appended as the last argument.
  std::vector<std::string> ping{"ping", "-c", "2", "-W", "1"};
  // Pause after starting each ping.
  std::chrono::milliseconds pacing{500};
};

// Starts one ping per sweep address without waiting for it, pacing the
// starts; their output is discarded and a ping that cannot be started is
// skipped. Before returning, the pings still running are waited for (they
// end within a few seconds). When CANCEL (may be null) becomes true no
// further ping is started and the running ones are ended. Usable from a
// worker thread; it reads only its arguments.
void SubnetPingSweep(const std::string& address, const std::string& mask,
                     const std::atomic<bool>* cancel = nullptr,
                     const PingSweepOptions& options = PingSweepOptions());

}  // namespace vela
