// Small helpers of the engine lab tests: lab facts as addresses, and driving
// one engine's progress operation until it is idle.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "dis/base/kex_clock.h"
#include "dis/base/net_addr.h"
#include "support/lab_inventory.h"

namespace dislab {

inline std::string Fact(const std::string& node, const std::string& key) {
  return LabInventory::Get().Value(node, key);
}

// The node's address; the test fails when the fact is missing.
inline TNetAddr Addr(const std::string& node) {
  TNetAddr addr{};
  std::string ip = Fact(node, "ip");
  EXPECT_FALSE(ip.empty()) << "no ip for " << node;
  EXPECT_TRUE(kex_net_parse_ipaddr(ip.c_str(), static_cast<int32_t>(ip.size()), &addr)) << ip;
  return addr;
}

inline bool Mac(const std::string& node, uint8_t out[6]) {
  unsigned b[6];
  if (sscanf(Fact(node, "mac").c_str(), "%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) != 6)
    return false;
  for (int i = 0; i < 6; ++i) out[i] = static_cast<uint8_t>(b[i]);
  return true;
}

inline std::vector<int> Ports(const std::string& node, const std::string& key) {
  std::vector<int> ports;
  std::istringstream in(Fact(node, key));
  for (int p; in >> p;) ports.push_back(p);
  return ports;
}

// Calls progress every 10 ms until it no longer answers KEX_E_WOULDBLOCK or
// `limitMs` pass; returns the milliseconds spent.
inline uint32_t DriveUntilIdle(const std::function<int32_t()>& progress, uint32_t limitMs) {
  const uint32_t start = kexGetTickCountPeer();
  while (progress() == -2 /* KEX_E_WOULDBLOCK */ && kexGetTickCountPeer() - start < limitMs) usleep(10000);
  return kexGetTickCountPeer() - start;
}

// A lab test outside the lab fails: a missing inventory must not pass as green.
#define REQUIRE_LAB()                                                                        \
  do {                                                                                       \
    if (!LabInventory::Get().Loaded()) GTEST_FAIL() << "no lab inventory: run inside the lab"; \
  } while (0)

}  // namespace dislab
