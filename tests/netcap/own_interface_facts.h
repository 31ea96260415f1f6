// Test fixture: the interface the helper's frames leave from, with its MAC,
// 192.168.77.10/24 and a second address of another subnet, 10.1.2.3/16.
#pragma once

#include <cstdint>
#include <cstring>

#include "netcap/netcap_policy.h"

inline constexpr uint8_t kOwnMac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};

inline vela::NetcapInterfaceFacts OwnFacts() {
  vela::NetcapInterfaceFacts facts;
  std::memcpy(facts.mac, kOwnMac, 6);
  facts.ipv4[0] = {0xC0A84D0A, 24};  // 192.168.77.10/24
  facts.ipv4[1] = {0x0A010203, 16};  // 10.1.2.3/16
  facts.ipv4Count = 2;
  return facts;
}
