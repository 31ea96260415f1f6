// TDisWsdMgr: Hellos, the Probe and its follow-ups (Resolve, metadata Get),
// the merged per-IP facts.
#include "dis/mgr/wsd_mgr.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "dis/base/kex_log.h"
#include "dis/mgr/local_network.h"
#include "dis/mgr/mgr_cache.h"
#include "dis/proto/packet_datagram.h"
#include "dis/proto/wsd_message.h"

namespace {

const TDisMgrEventNames kEvents = {"TDisWsdMgr_SetEventCallback", "invalid argument.", "TDisWsdMgr_SendEvent",
                                   "callback function is not set.", nullptr};
const TDisMgrStoreRule kStore = {"TDisWsdMgr_StoreData", "WS-Discovery manager created a new entry.", false, nullptr,
                                 DIS_WSD_MGR_EVENT_CREATED, DIS_WSD_MGR_EVENT_UPDATED};
const char kSoapType[] = "application/soap+xml";

TNetAddr WsdGroup() {
  TNetAddr group{};
  kex_net_parse_ipaddr("239.255.255.250", 15, &group);
  return group;
}

TDisWsdMgrEndpoint* FindEndpoint(TDisWsdMgr* self, const char* address) {
  for (ListNode* n = TList_First(&self->endpoints); n != nullptr; n = TList_Next(&self->endpoints, n)) {
    auto* e = static_cast<TDisWsdMgrEndpoint*>(n->item);
    if (std::strcmp(e->address, address) == 0) return e;
  }
  return nullptr;
}

// The endpoint's entry, made when it is new (null when the list is full).
TDisWsdMgrEndpoint* EndpointOf(TDisWsdMgr* self, const TNetAddr* ip, const char* address) {
  TDisWsdMgrEndpoint* e = FindEndpoint(self, address);
  if (e != nullptr || self->endpoints.count >= DIS_WSD_MGR_ENDPOINT_LIMIT) return e;
  e = static_cast<TDisWsdMgrEndpoint*>(std::calloc(1, sizeof(TDisWsdMgrEndpoint)));
  if (e == nullptr) return nullptr;
  e->mgr = self;
  e->ip = *ip;
  snprintf(e->address, sizeof e->address, "%s", address);
  if (TList_InsertAfter(&self->endpoints, e) == nullptr) {
    std::free(e);
    return nullptr;
  }
  return e;
}

void EndFetch(TDisWsdMgrEndpoint* e, bool cancel) {
  if (e->handle != nullptr && cancel) TDisHttp_CancelRequest(e->mgr->base->http, e->handle);
  e->handle = nullptr;
  if (e->request != nullptr) TDisHttp_TidyHttpRequest(e->mgr->base->http, e->request);
  e->request = nullptr;
}

void OnField(const char* name, const char* value, void* context) {
  TDisWsdData_AddField(static_cast<TDisWsdData*>(context), name, value);
}

void OnMetadata(THttpRequest* request, ListNode*, int32_t failure, void* data) {
  auto* e = static_cast<TDisWsdMgrEndpoint*>(data);
  TDisWsdMgr* self = e->mgr;
  e->handle = nullptr;
  const bool ok = failure == 0 && request->statusCode == 200 && request->bodyTruncated == 0;
  TDisWsdData* record = ok ? DisWsdData_New(&e->ip) : nullptr;
  int32_t kind = KEX_WSD_KIND_OTHER;
  if (record != nullptr && TDisWsdData_SetEndpoint(record, e->address, nullptr, nullptr) == KEX_E_OK &&
      WsdMessage_Read(request->body.data, request->body.size, &kind, nullptr, OnField, record) == KEX_E_OK &&
      kind == KEX_WSD_KIND_METADATA) {
    TDisWsdMgr_StoreData(self, record);
  } else {
    KEX_LOG(KEX_LOG_INFO, "DisWsdMgr_OnMetadata", "no metadata; failure=[%d] status=[%d]", failure,
            request->statusCode);
  }
  if (record != nullptr) TDisWsdData_Delete(record);
  EndFetch(e, false);
}

// Fetches the endpoint's metadata from the first of its XAddrs on the device itself.
void Fetch(TDisWsdMgr* self, TDisWsdMgrEndpoint* e, const char* xaddrs) {
  if (e->fetched) return;
  std::string list(xaddrs);
  std::string url;
  for (size_t pos = 0; pos < list.size();) {
    const size_t start = list.find_first_not_of(" \t\r\n", pos);
    if (start == std::string::npos) break;
    const size_t end = std::min(list.find_first_of(" \t\r\n", start), list.size());
    const std::string candidate = list.substr(start, end - start);
    pos = end;
    if (DisWsdMgr_IsSameHostUrl(candidate.c_str(), &e->ip)) {
      url = candidate;
      break;
    }
  }
  if (url.empty()) {
    KEX_LOG(KEX_LOG_INFO, "TDisWsdMgr_Fetch", "no address of the device itself among its XAddrs. ignored.");
    return;
  }
  e->fetched = true;
  char id[64], body[2048];
  const int32_t length = WsdMessage_NewId(id, sizeof id) ? WsdMessage_WriteGet(body, sizeof body, id, e->address) : -1;
  THttpRequest* request = length > 0 ? TDisHttp_MakeHttpRequest(self->base->http) : nullptr;
  if (request == nullptr) return;
  request->timeLimit = DIS_WSD_MGR_METADATA_TIME_MS;
  request->connectLimit = DIS_WSD_MGR_METADATA_TIME_MS;
  if (THttpRequest_SetPostBody(request, kSoapType, body, length) != KEX_E_OK) {
    TDisHttp_TidyHttpRequest(self->base->http, request);
    return;
  }
  e->request = request;
  e->handle = TDisHttp_SendRequest(self->base->http, request, url.c_str(), OnMetadata, e);
  if (e->handle == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisWsdMgr_Fetch", "TDisHttp_SendRequest");
    EndFetch(e, false);
  }
}

void Resolve(TDisWsdMgr* self, TDisWsdMgrEndpoint* e) {
  if (e->resolved) return;
  e->resolved = true;
  char id[64], message[2048];
  const int32_t length =
      WsdMessage_NewId(id, sizeof id) ? WsdMessage_WriteResolve(message, sizeof message, id, e->address) : -1;
  const TNetAddr group = WsdGroup();
  if (length > 0) {
    TDisDatagramAsker_Ask(&self->asker, &group, self->port, reinterpret_cast<const uint8_t*>(message), length);
  }
}

struct AnswerContext {
  TDisWsdMgr* self;
  const TNetAddr* from;
};

void OnEndpoint(const TWsdEndpoint* endpoint, void* context) {
  auto* a = static_cast<AnswerContext*>(context);
  TDisWsdData* record = DisWsdData_New(a->from);
  if (record == nullptr) return;
  if (TDisWsdData_SetEndpoint(record, endpoint->address, endpoint->types, endpoint->xaddrs) == KEX_E_OK) {
    TDisWsdMgr_HandleEndpoint(a->self, a->from, record);
  }
  TDisWsdData_Delete(record);
}

void OnAnswer(const uint8_t* bytes, int32_t length, const TNetAddr* from, uint16_t port, void* context) {
  auto* self = static_cast<TDisWsdMgr*>(context);
  if (port != self->port || !DisMgr_IsLocalNetwork(from, &self->localAddr, &self->subnetMask)) return;
  AnswerContext a{self, from};
  WsdMessage_Read(bytes, length, nullptr, OnEndpoint, nullptr, &a);
}

bool HasNetAddrInfo(const TDisWsdMgr* self, const char* function) {
  if (!self->hasNetAddrInfo) {
    KEX_LOG(KEX_LOG_WARN, function, "Local address and Subnet Mask must be set by calling TDisWsdMgr_SetNetAddrInfo");
  }
  return self->hasNetAddrInfo;
}

void ForgetEndpoints(TDisWsdMgr* self) {
  while (ListNode* n = TList_First(&self->endpoints)) {
    auto* e = static_cast<TDisWsdMgrEndpoint*>(n->item);
    EndFetch(e, true);
    TList_Remove(&self->endpoints, n);
    std::free(e);
  }
}

}  // namespace

const char* DisWsdMgrEvent_Name(int32_t event) {
  static const char* const kNames[] = {"DIS_WSD_MGR_EVENT_CREATED", "DIS_WSD_MGR_EVENT_UPDATED"};
  return Kex_EnumName(kNames, 2, event, "DIS_WSD_MGR_EVENT_<Unknown>");
}

bool DisWsdMgr_IsSameHostUrl(const char* url, const TNetAddr* ip) {
  if (url == nullptr || ip == nullptr) return false;
  const char* rest = std::strncmp(url, "http://", 7) == 0 ? url + 7 : std::strncmp(url, "https://", 8) == 0 ? url + 8 : nullptr;
  if (rest == nullptr) return false;
  const size_t authority = std::strcspn(rest, "/?#");
  const std::string host(rest, authority);
  if (host.find('@') != std::string::npos) return false;
  const size_t colon = host.find(':');
  const std::string name = host.substr(0, colon);
  if (colon != std::string::npos) {
    const std::string port = host.substr(colon + 1);
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(port) > 65535) {
      return false;
    }
  }
  TNetAddr addr{};
  return kex_net_parse_ipaddr(name.c_str(), static_cast<int32_t>(name.size()), &addr) &&
         TNetAddr_IsEqualIP(&addr, ip) == 1;
}

TDisWsdMgr* DisWsdMgr_New(TDisBase* base, TDisPacketListener* listener) {
  if (base == nullptr || listener == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisWsdMgr_New", "invalid argument.");
    return nullptr;
  }
  auto* self = static_cast<TDisWsdMgr*>(std::calloc(1, sizeof(TDisWsdMgr)));
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisWsdMgr_New", "memory shortage.");
    return nullptr;
  }
  self->base = base;
  self->listener = listener;
  self->port = KEX_WSD_PORT;
  const bool ok = TDisNetAddrMap_Initialize(&self->cache);
  const bool askerOk = ok && TDisDatagramAsker_Initialize(&self->asker, base, "WS-Discovery", DIS_WSD_MGR_LISTEN_MS,
                                                          DIS_WSD_MGR_MESSAGE_LIMIT, OnAnswer, self);
  if (!askerOk || !TList_Initialize(&self->endpoints)) {
    KEX_LOG(KEX_LOG_ERROR, "DisWsdMgr_New", "initialization failed.");
    if (askerOk) TDisDatagramAsker_Finalize(&self->asker);
    if (ok) TDisNetAddrMap_Finalize(&self->cache);
    std::free(self);
    return nullptr;
  }
  return self;
}

void TDisWsdMgr_Delete(TDisWsdMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisWsdMgr_Delete", "invalid argument.");
    return;
  }
  if (self->listenHandle != nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisWsdMgr_Delete", "WS-Discovery manager listening packet. force to quit.");
    TDisWsdMgr_StopListenPacket(self);
  }
  ForgetEndpoints(self);
  TList_Finalize(&self->endpoints);
  TDisDatagramAsker_Finalize(&self->asker);
  TDisNetAddrMap_Finalize(&self->cache);
  std::free(self);
}

KEX_RESULT TDisWsdMgr_SetEventCallback(TDisWsdMgr* self, TDisWsdMgrEventCallback callback, void* context) {
  return DisMgrEvents_Set(self, kEvents, callback, context);
}

KEX_RESULT TDisWsdMgr_SetNetAddrInfo(TDisWsdMgr* self, const TNetAddr* localAddr, const TNetAddr* subnetMask) {
  if (self == nullptr || localAddr == nullptr || subnetMask == nullptr || localAddr->type != KEX_NETADDR_IPV4) {
    KEX_LOG(KEX_LOG_WARN, "TDisWsdMgr_SetNetAddrInfo", "invalid argument.");
    return KEX_E_INVAL;
  }
  self->localAddr = *localAddr;
  self->subnetMask = *subnetMask;
  self->hasNetAddrInfo = true;
  return KEX_E_OK;
}

KEX_RESULT TDisWsdMgr_SetPort(TDisWsdMgr* self, uint16_t port) {
  if (self == nullptr || port == 0) {
    KEX_LOG(KEX_LOG_WARN, "TDisWsdMgr_SetPort", "invalid argument.");
    return KEX_E_INVAL;
  }
  self->port = port;
  return KEX_E_OK;
}

KEX_RESULT TDisWsdMgr_StartListenPacket(TDisWsdMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisWsdMgr_StartListenPacket", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (!HasNetAddrInfo(self, "TDisWsdMgr_StartListenPacket")) return KEX_E_ILLSTAT;
  if (self->listenHandle != nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisWsdMgr_StartListenPacket", "WS-Discovery manager already listening packet.");
    return KEX_E_ILLSTAT;
  }
  self->listenHandle = TDisPacketListener_StartListen(self->listener, DIS_PACKET_LISTENER_TYPE_WSD,
                                                      DisWsdMgr_PacketEventCallback, self);
  return self->listenHandle != nullptr ? KEX_E_OK : KEX_E_GENERIC;
}

KEX_RESULT TDisWsdMgr_StopListenPacket(TDisWsdMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisWsdMgr_StopListenPacket", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (self->listenHandle == nullptr) {
    KEX_LOG(KEX_LOG_INFO, "TDisWsdMgr_StopListenPacket", "WS-Discovery manager not listening packet.");
    return KEX_E_OK;
  }
  TDisPacketListener_StopListen(self->listener, self->listenHandle);
  self->listenHandle = nullptr;
  return KEX_E_OK;
}

KEX_RESULT TDisWsdMgr_StartSearch(TDisWsdMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisWsdMgr_StartSearch", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (!HasNetAddrInfo(self, "TDisWsdMgr_StartSearch")) return KEX_E_ILLSTAT;
  if (TDisDatagramAsker_Open(&self->asker, &self->localAddr) != KEX_E_OK) return KEX_E_GENERIC;
  char id[64], probe[2048];
  const int32_t length = WsdMessage_NewId(id, sizeof id) ? WsdMessage_WriteProbe(probe, sizeof probe, id) : -1;
  if (length < 0) return KEX_E_GENERIC;
  const TNetAddr group = WsdGroup();
  const KEX_RESULT result =
      TDisDatagramAsker_Ask(&self->asker, &group, self->port, reinterpret_cast<const uint8_t*>(probe), length);
  KEX_LOG(KEX_LOG_INFO, "TDisWsdMgr_StartSearch", "probed the link; ecode=[%s]", Kex_ErrorCodeName(result));
  return result == KEX_E_GENERIC ? KEX_E_GENERIC : KEX_E_OK;
}

KEX_RESULT TDisWsdMgr_CancelAllRequest(TDisWsdMgr* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisWsdMgr_CancelAllRequest", "invalid argument.");
    return KEX_E_INVAL;
  }
  TDisDatagramAsker_Close(&self->asker);
  ForgetEndpoints(self);
  return KEX_E_OK;
}

KEX_RESULT TDisWsdMgr_ClearCache(TDisWsdMgr* self, const TNetAddr* ip) {
  return DisMgrCache_Clear(self != nullptr ? &self->cache : nullptr, ip, "TDisWsdMgr_ClearCache");
}

KEX_RESULT TDisWsdMgr_ClearAllCache(TDisWsdMgr* self) {
  return DisMgrCache_ClearAll(self != nullptr ? &self->cache : nullptr, "TDisWsdMgr_ClearAllCache");
}

KEX_RESULT TDisWsdMgr_StoreData(TDisWsdMgr* self, const TDisWsdData* data) {
  if (self == nullptr || data == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisWsdMgr_StoreData", "invalid argument.");
    return KEX_E_INVAL;
  }
  TDisNetAddrMapEntry* entry = TDisNetAddrMap_Lookup(&self->cache, &data->ip);
  auto* cached = entry != nullptr ? static_cast<const TDisWsdData*>(TDisNetAddrMapEntry_GetData(entry)) : nullptr;
  if (cached == nullptr) return DisMgrCache_StoreData(self, kStore, kEvents, &data->ip, data);
  TDisWsdData* merged = DisWsdData_NewCP(cached);
  if (merged == nullptr || TDisWsdData_Merge(merged, data, nullptr) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "TDisWsdMgr_StoreData", "TDisWsdData_Merge");
    if (merged != nullptr) TDisWsdData_Delete(merged);
    return KEX_E_GENERIC;
  }
  static const uint8_t kNoMac[6] = {0, 0, 0, 0, 0, 0};
  if (std::memcmp(data->mac, kNoMac, 6) != 0) TDisWsdData_SetMacAddr(merged, data->mac);
  const KEX_RESULT result = DisMgrCache_StoreData(self, kStore, kEvents, &data->ip, merged);
  TDisWsdData_Delete(merged);
  return result;
}

void TDisWsdMgr_HandleEndpoint(TDisWsdMgr* self, const TNetAddr* from, const TDisWsdData* data) {
  if (self == nullptr || from == nullptr || data == nullptr) return;
  TDisWsdMgr_StoreData(self, data);
  // Follow-ups only while searching (the core library that probes has opened the socket).
  if (!TDisDatagramAsker_IsOpen(&self->asker) || data->endpoint->length == 0) return;
  TDisWsdMgrEndpoint* e = EndpointOf(self, from, data->endpoint->data);
  if (e == nullptr) return;
  if (data->xaddrs->length > 0) Fetch(self, e, data->xaddrs->data);
  else Resolve(self, e);
}

void DisWsdMgr_PacketEventCallback(const TDisData* data, void* context) {
  auto* self = static_cast<TDisWsdMgr*>(context);
  if (self == nullptr || TDisData_Type(data) != DIS_DATA_TYPE_WSD) return;
  auto* wsd = static_cast<const TDisWsdData*>(data);
  if (wsd->ip.type == KEX_NETADDR_IPV6) {
    // A Hello to ff02::c came over the link: kept under the sender's address
    // for the owner to give to the device of that MAC or address; the
    // follow-ups speak IPv4 only.
    TDisWsdMgr_StoreData(self, wsd);
    return;
  }
  if (wsd->ip.type != KEX_NETADDR_IPV4 || !DisMgr_IsLocalNetwork(&wsd->ip, &self->localAddr, &self->subnetMask)) {
    KEX_LOG(KEX_LOG_INFO, "DisWsdMgr_PacketEventCallback", "WS-Discovery data is not local network data. ignored.");
    return;
  }
  TDisWsdMgr_HandleEndpoint(self, &wsd->ip, wsd);
}
