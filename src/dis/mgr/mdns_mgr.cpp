// TDisMdnsMgr: passive responses, one-shot queries and their follow-ups, the
// merged per-IP facts.
#include "dis/mgr/mdns_mgr.h"

#include <cstdlib>
#include <cstring>

#include "dis/base/kex_clock.h"
#include "dis/base/kex_log.h"
#include "dis/mgr/arp_mgr.h"
#include "dis/mgr/arp_table.h"
#include "dis/mgr/local_network.h"
#include "dis/mgr/mdns_facts.h"
#include "dis/mgr/mgr_cache.h"
#include "dis/proto/packet_datagram.h"

namespace {

const char kServiceList[] = "_services._dns-sd._udp.local";
const uint8_t kNoMac[6] = {0, 0, 0, 0, 0, 0};

TNetAddr MdnsGroup() {
  TNetAddr group{};
  kex_net_parse_ipaddr("224.0.0.251", 11, &group);
  return group;
}

const TDisMgrEventNames kEvents = {"TDisMdnsMgr_SetEventCallback", "invalid argument.", "TDisMdnsMgr_SendEvent",
                                   "callback function is not set.", nullptr};
const TDisMgrStoreRule kStore = {"TDisMdnsMgr_StoreData", "mDNS manager created a new entry.", false, nullptr,
                                 DIS_MDNS_MGR_EVENT_CREATED, DIS_MDNS_MGR_EVENT_UPDATED};

bool WasAsked(const TDisMdnsMgr* self, const TNetAddr* to, const TDnsName* name, uint16_t type) {
  for (ListNode* n = TList_First(&self->asked); n != nullptr; n = TList_Next(&self->asked, n)) {
    const auto* a = TGenericList_Item<TDisMdnsMgrAsked>(n);
    if (a->type == type && TNetAddr_IsEqualIP(&a->to, to) == 1 && TDnsName_Equal(&a->name, name)) return true;
  }
  return false;
}

// Sends one question to `to` (the group or a device) unless it was asked before.
KEX_RESULT Ask(TDisMdnsMgr* self, const TNetAddr* to, const TDnsName* name, uint16_t type) {
  if (WasAsked(self, to, name, type)) return KEX_E_IGNORED;
  if (self->asked.count >= DIS_MDNS_MGR_ASKED_LIMIT) return KEX_E_IGNORED;
  TDnsQuestion question{*name, type};
  uint8_t query[DIS_ASKER_QUESTION_MAX];
  const int32_t length = DnsMessage_WriteQuery(query, sizeof query, self->nextId++, &question, 1);
  if (length < 0) return KEX_E_GENERIC;
  const KEX_RESULT result = TDisDatagramAsker_Ask(&self->asker, to, self->port, query, length);
  // Only a question that went out (or waits for its token) counts as asked: one
  // the full queue turned away may be asked again by a later answer.
  if (result != KEX_E_OK) return result;
  TDisMdnsMgrAsked asked{*to, *name, type};
  return TGenericList_Append(&self->asked, &asked) != nullptr ? KEX_E_OK : KEX_E_GENERIC;
}

struct AnswerContext {
  TDisMdnsMgr* self;
  const TNetAddr* from;
};

// Follow-ups of an answer: a service type's instances from the whole link, an
// instance's SRV and TXT from the device that named it.
void OnAsk(const TDnsName* name, uint16_t type, void* context) {
  auto* a = static_cast<AnswerContext*>(context);
  const TNetAddr group = MdnsGroup();
  Ask(a->self, type == KEX_DNS_TYPE_PTR ? &group : a->from, name, type);
}

void OnAnswer(const uint8_t* bytes, int32_t length, const TNetAddr* from, uint16_t port, void* context) {
  auto* self = static_cast<TDisMdnsMgr*>(context);
  if (port != self->port || !DisMgr_IsLocalNetwork(from, &self->localAddr, &self->subnetMask)) return;
  TDisMdnsData* data = DisMdnsData_New(from);
  if (data == nullptr) return;
  AnswerContext ask{self, from};
  if (DisMdnsData_AddMessage(data, bytes, length, OnAsk, &ask) == KEX_E_OK) TDisMdnsMgr_StoreData(self, data);
  TDisMdnsData_Delete(data);
}

bool HasNetAddrInfo(const TDisMdnsMgr* self, const char* function) {
  if (!self->hasNetAddrInfo) {
    KEX_LOG(KEX_LOG_WARN, function, "Local address and Subnet Mask must be set by calling TDisMdnsMgr_SetNetAddrInfo");
  }
  return self->hasNetAddrInfo;
}

}  // namespace

const char* DisMdnsMgrEvent_Name(int32_t event) {
  static const char* const kNames[] = {"DIS_MDNS_MGR_EVENT_CREATED", "DIS_MDNS_MGR_EVENT_UPDATED"};
  return Kex_EnumName(kNames, 2, event, "DIS_MDNS_MGR_EVENT_<Unknown>");
}

TDisMdnsMgr* DisMdnsMgr_New(TDisBase* base, TDisPacketListener* listener, TDisArpMgr* arpMgr) {
  if (base == nullptr || listener == nullptr || arpMgr == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisMdnsMgr_New", "invalid argument.");
    return nullptr;
  }
  auto* self = static_cast<TDisMdnsMgr*>(std::calloc(1, sizeof(TDisMdnsMgr)));
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisMdnsMgr_New", "memory shortage.");
    return nullptr;
  }
  self->base = base;
  self->listener = listener;
  self->arpMgr = arpMgr;
  self->port = KEX_MDNS_PORT;
  self->nextId = static_cast<uint16_t>(kexGetTickCountPeer());
  const bool ok = TDisNetAddrMap_Initialize(&self->cache);
  const bool askerOk = ok && TDisDatagramAsker_Initialize(&self->asker, base, "mDNS", DIS_MDNS_MGR_LISTEN_MS,
                                                          DIS_MDNS_MGR_QUERY_LIMIT, OnAnswer, self);
  if (!askerOk || !TGenericList_Initialize(&self->asked, sizeof(TDisMdnsMgrAsked))) {
    KEX_LOG(KEX_LOG_ERROR, "DisMdnsMgr_New", "initialization failed.");
    if (askerOk) TDisDatagramAsker_Finalize(&self->asker);
    if (ok) TDisNetAddrMap_Finalize(&self->cache);
    std::free(self);
    return nullptr;
  }
  return self;
}

void TDisMdnsMgr_Delete(TDisMdnsMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisMdnsMgr_Delete", "invalid argument.");
    return;
  }
  if (self->listenHandle != nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisMdnsMgr_Delete", "mDNS manager listening packet. force to quit.");
    TDisMdnsMgr_StopListenPacket(self);
  }
  TDisDatagramAsker_Finalize(&self->asker);
  TGenericList_Finalize(&self->asked);
  TDisNetAddrMap_Finalize(&self->cache);
  std::free(self);
}

KEX_RESULT TDisMdnsMgr_SetEventCallback(TDisMdnsMgr* self, TDisMdnsMgrEventCallback callback, void* context) {
  return DisMgrEvents_Set(self, kEvents, callback, context);
}

KEX_RESULT TDisMdnsMgr_SetNetAddrInfo(TDisMdnsMgr* self, const TNetAddr* localAddr, const TNetAddr* subnetMask) {
  if (self == nullptr || localAddr == nullptr || subnetMask == nullptr || localAddr->type != KEX_NETADDR_IPV4) {
    KEX_LOG(KEX_LOG_WARN, "TDisMdnsMgr_SetNetAddrInfo", "invalid argument.");
    return KEX_E_INVAL;
  }
  self->localAddr = *localAddr;
  self->subnetMask = *subnetMask;
  self->hasNetAddrInfo = true;
  return KEX_E_OK;
}

KEX_RESULT TDisMdnsMgr_StartListenPacket(TDisMdnsMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisMdnsMgr_StartListenPacket", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (!HasNetAddrInfo(self, "TDisMdnsMgr_StartListenPacket")) return KEX_E_ILLSTAT;
  if (self->listenHandle != nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisMdnsMgr_StartListenPacket", "mDNS manager already listening packet.");
    return KEX_E_ILLSTAT;
  }
  self->listenHandle = TDisPacketListener_StartListen(self->listener, DIS_PACKET_LISTENER_TYPE_MDNS,
                                                      DisMdnsMgr_PacketEventCallback, self);
  return self->listenHandle != nullptr ? KEX_E_OK : KEX_E_GENERIC;
}

KEX_RESULT TDisMdnsMgr_StopListenPacket(TDisMdnsMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisMdnsMgr_StopListenPacket", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (self->listenHandle == nullptr) {
    KEX_LOG(KEX_LOG_INFO, "TDisMdnsMgr_StopListenPacket", "mDNS manager not listening packet.");
    return KEX_E_OK;
  }
  TDisPacketListener_StopListen(self->listener, self->listenHandle);
  self->listenHandle = nullptr;
  return KEX_E_OK;
}

KEX_RESULT TDisMdnsMgr_StartSearch(TDisMdnsMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisMdnsMgr_StartSearch", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (!HasNetAddrInfo(self, "TDisMdnsMgr_StartSearch")) return KEX_E_ILLSTAT;
  if (TDisDatagramAsker_Open(&self->asker, &self->localAddr) != KEX_E_OK) return KEX_E_GENERIC;
  TDnsName services{};
  TDnsName_FromText(&services, kServiceList);
  const TNetAddr group = MdnsGroup();
  const KEX_RESULT result = Ask(self, &group, &services, KEX_DNS_TYPE_PTR);
  KEX_LOG(KEX_LOG_INFO, "TDisMdnsMgr_StartSearch", "asked the link for its services; ecode=[%s]",
          Kex_ErrorCodeName(result));
  return result == KEX_E_GENERIC ? KEX_E_GENERIC : KEX_E_OK;
}

KEX_RESULT TDisMdnsMgr_StartRequest(TDisMdnsMgr* self, const TNetAddr* ip) {
  if (self == nullptr || ip == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisMdnsMgr_StartRequest", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (!HasNetAddrInfo(self, "TDisMdnsMgr_StartRequest")) return KEX_E_ILLSTAT;
  if (ip->type != KEX_NETADDR_IPV4 || TDisNetAddrMap_Lookup(&self->cache, ip) != nullptr) return KEX_E_IGNORED;
  if (TDisDatagramAsker_Open(&self->asker, &self->localAddr) != KEX_E_OK) return KEX_E_GENERIC;
  TDnsName services{};
  TDnsName_FromText(&services, kServiceList);
  const KEX_RESULT result = Ask(self, ip, &services, KEX_DNS_TYPE_PTR);
  return result == KEX_E_GENERIC ? KEX_E_GENERIC : result == KEX_E_OK ? KEX_E_OK : KEX_E_IGNORED;
}

KEX_RESULT TDisMdnsMgr_SetPort(TDisMdnsMgr* self, uint16_t port) {
  if (self == nullptr || port == 0) {
    KEX_LOG(KEX_LOG_WARN, "TDisMdnsMgr_SetPort", "invalid argument.");
    return KEX_E_INVAL;
  }
  self->port = port;
  return KEX_E_OK;
}

KEX_RESULT TDisMdnsMgr_CancelAllRequest(TDisMdnsMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisMdnsMgr_CancelAllRequest", "invalid argument.");
    return KEX_E_INVAL;
  }
  TDisDatagramAsker_Close(&self->asker);
  TGenericList_MakeEmpty(&self->asked);
  return KEX_E_OK;
}

KEX_RESULT TDisMdnsMgr_ClearCache(TDisMdnsMgr* self, const TNetAddr* ip) {
  return DisMgrCache_Clear(self != nullptr ? &self->cache : nullptr, ip, "TDisMdnsMgr_ClearCache");
}

KEX_RESULT TDisMdnsMgr_ClearAllCache(TDisMdnsMgr* self) {
  return DisMgrCache_ClearAll(self != nullptr ? &self->cache : nullptr, "TDisMdnsMgr_ClearAllCache");
}

KEX_RESULT TDisMdnsMgr_StoreData(TDisMdnsMgr* self, const TDisMdnsData* data) {
  if (self == nullptr || data == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisMdnsMgr_StoreData", "invalid argument.");
    return KEX_E_INVAL;
  }
  TDisNetAddrMapEntry* entry = TDisNetAddrMap_Lookup(&self->cache, &data->ip);
  auto* cached = entry != nullptr ? static_cast<const TDisMdnsData*>(TDisNetAddrMapEntry_GetData(entry)) : nullptr;
  if (cached == nullptr) return DisMgrCache_StoreData(self, kStore, kEvents, &data->ip, data);
  // The facts heard before stay: the entry holds their union, and a store
  // that adds nothing is equal to it (no event).
  TDisMdnsData* merged = DisMdnsData_NewCP(cached);
  if (merged == nullptr || TDisMdnsData_Merge(merged, data, nullptr) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisMdnsMgr_StoreData", "TDisMdnsData_Merge");
    if (merged != nullptr) TDisMdnsData_Delete(merged);
    return KEX_E_GENERIC;
  }
  if (std::memcmp(data->mac, kNoMac, 6) != 0) TDisMdnsData_SetMacAddr(merged, data->mac);
  const KEX_RESULT result = DisMgrCache_StoreData(self, kStore, kEvents, &data->ip, merged);
  TDisMdnsData_Delete(merged);
  return result;
}

void DisMdnsMgr_PacketEventCallback(const TDisData* data, void* context) {
  auto* self = static_cast<TDisMdnsMgr*>(context);
  if (self == nullptr || TDisData_Type(data) != DIS_DATA_TYPE_MDNS) return;
  auto* mdns = static_cast<const TDisMdnsData*>(data);
  if (mdns->ip.type == KEX_NETADDR_IPV4) {
    if (!DisMgr_IsLocalNetwork(&mdns->ip, &self->localAddr, &self->subnetMask)) {
      KEX_LOG(KEX_LOG_INFO, "DisMdnsMgr_PacketEventCallback", "mDNS data is not local network data. ignored.");
      return;
    }
    TDisMdnsMgr_StoreData(self, mdns);
    return;
  }
  // An IPv6 sender is the device whose MAC the ARP table knows with an IPv4
  // address; without one, its facts are kept under the IPv6 address it sent
  // from (the owner finds the device of that MAC or address).
  const TGenericList* records = nullptr;
  if (TDisArpMgr_QueryAddr(self->arpMgr, mdns->mac, &records) != KEX_E_OK || records == nullptr ||
      TList_First(records) == nullptr) {
    TDisMdnsMgr_StoreData(self, mdns);
    return;
  }
  const TNetAddr ip = TGenericList_Item<TDisArpRecord>(TList_First(records))->ip;
  if (!DisMgr_IsLocalNetwork(&ip, &self->localAddr, &self->subnetMask)) return;
  TDisMdnsData* copy = DisMdnsData_New(&ip);
  bool changed = false;
  if (copy != nullptr && TDisMdnsData_SetMacAddr(copy, mdns->mac) == KEX_E_OK &&
      TDisMdnsData_Merge(copy, mdns, &changed) == KEX_E_OK) {
    TDisMdnsMgr_StoreData(self, copy);
  }
  if (copy != nullptr) TDisMdnsData_Delete(copy);
}
