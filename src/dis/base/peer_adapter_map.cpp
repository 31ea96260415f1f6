// The adapter map: "{ifname}" -> hardware address and interface index, read once
// from getifaddrs (AF_PACKET entries carry both).
#include "dis/base/peer_adapter_map.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <sys/socket.h>

#include <cstring>
#include <map>
#include <new>
#include <string>

#include "dis/base/kex_log.h"
#include "dis/base/kex_result.h"

namespace {

struct AdapterEntry {
  uint8_t mac[8];  // six address bytes, then two zero bytes
  uint32_t ifIndex;
};

std::map<std::string, AdapterEntry>& AdapterMap() {
  static std::map<std::string, AdapterEntry> map;
  return map;
}

// The braced part of a device name ("{...}", inclusive), or false without one.
bool BracedName(const char* name, std::string* out) {
  const char* open = std::strchr(name, '{');
  if (open == nullptr) return false;
  const char* close = std::strchr(open, '}');
  if (close == nullptr) return false;
  out->assign(open, static_cast<size_t>(close - open + 1));
  return true;
}

const AdapterEntry* Lookup(const char* deviceName) {
  std::string key;
  if (!BracedName(deviceName, &key)) return nullptr;
  auto it = AdapterMap().find(key);
  return it == AdapterMap().end() ? nullptr : &it->second;
}

}  // namespace

bool kexDeviceMakeAdapterMapPeer() {
  struct ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return true;  // no list: the map stays empty
  bool ok = true;
  try {
    for (struct ifaddrs* ifa = list; ifa != nullptr; ifa = ifa->ifa_next) {
      if (ifa->ifa_addr == nullptr || ifa->ifa_addr->sa_family != AF_PACKET) continue;
      const auto* ll = reinterpret_cast<const struct sockaddr_ll*>(ifa->ifa_addr);
      AdapterEntry entry{};
      size_t len = ll->sll_halen < 6 ? ll->sll_halen : 6;
      std::memcpy(entry.mac, ll->sll_addr, len);
      entry.ifIndex = static_cast<uint32_t>(ll->sll_ifindex);
      std::string key = std::string("{") + ifa->ifa_name + "}";
      if (!AdapterMap().emplace(key, entry).second) {
        KEX_LOG(KEX_LOG_WARN, "kexDeviceMakeAdapterMapPeer", "Failed to add adapter info. Ignored.");
      }
    }
  } catch (const std::bad_alloc&) {
    KEX_LOG(KEX_LOG_FATAL, "kexDeviceMakeAdapterMapPeer", "memory shortage.");
    AdapterMap().clear();
    ok = false;
  }
  freeifaddrs(list);
  return ok;
}

void kexDeviceClearAdapterMapPeer() { AdapterMap().clear(); }

int kexDeviceGetMacAddrPeer(const char* deviceName, uint8_t* mac8) {
  if (deviceName == nullptr || mac8 == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "kexGetDeviceMacAddrPeer", "Invalid argument.");
    return KEX_E_INVAL;
  }
  const AdapterEntry* entry = Lookup(deviceName);
  if (entry == nullptr) return -1;
  std::memcpy(mac8, entry->mac, sizeof entry->mac);
  return 0;
}

int kexDeviceGetIfIndexPeer(const char* deviceName) {
  if (deviceName == nullptr) return -1;
  const AdapterEntry* entry = Lookup(deviceName);
  return entry == nullptr ? -1 : static_cast<int>(entry->ifIndex);
}

bool kexDevicePcapNamePeer(const char* nicId, char* out, int size) {
  if (nicId == nullptr || out == nullptr || size <= 0) return false;
  const char* begin = nicId;
  size_t len = std::strlen(nicId);
  std::string braced;
  if (BracedName(nicId, &braced)) {
    begin = std::strchr(nicId, '{') + 1;
    len = braced.size() - 2;
  }
  if (len + 1 > static_cast<size_t>(size)) return false;
  std::memcpy(out, begin, len);
  out[len] = '\0';
  return true;
}
