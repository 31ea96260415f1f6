// TDisWsdMgr: learns what devices say over WS-Discovery. It listens to the
// Hellos on the segment (through the packet listener) and sends one Probe per
// start from an ephemeral port; a match without transport addresses is
// resolved, and the metadata of each endpoint (friendly name, maker, model) is
// fetched once with a WS-Transfer Get through the library's HTTP engine, only
// from an address of the device itself. It keeps, per IP, the facts merged
// (a Hello of an IPv6 sender under that IPv6 address, without follow-ups).
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/tstring.h"
#include "dis/mgr/datagram_asker.h"
#include "dis/mgr/dis_data_wsd.h"
#include "dis/mgr/net_addr_map.h"
#include "dis/mgr/packet_listener.h"
#include "dis/proto/http_request.h"
#include "dis/proto/wsd_message.h"

enum TDisWsdMgrEvent : int32_t {
  DIS_WSD_MGR_EVENT_CREATED = 0,  // first facts for the IP
  DIS_WSD_MGR_EVENT_UPDATED = 1,  // the IP's facts grew
};
// "DIS_WSD_MGR_EVENT_CREATED" ... or "DIS_WSD_MGR_EVENT_<Unknown>".
const char* DisWsdMgrEvent_Name(int32_t event);

enum : int32_t {
  DIS_WSD_MGR_LISTEN_MS = 4000,        // matches come within a few hundred ms of a Probe
  DIS_WSD_MGR_MESSAGE_LIMIT = 64,      // Probes and Resolves sent per start at most
  DIS_WSD_MGR_ENDPOINT_LIMIT = 64,     // endpoints resolved or fetched per start at most
  DIS_WSD_MGR_METADATA_TIME_MS = 5000, // a metadata fetch ends after this long
};

typedef void (*TDisWsdMgrEventCallback)(int32_t event, const TNetAddr* ip, const TDisWsdData* data, void* context);

// An endpoint already resolved or fetched, and the fetch while it runs.
struct TDisWsdMgrEndpoint {
  struct TDisWsdMgr* mgr;
  TNetAddr ip;
  char address[KEX_WSD_TEXT_MAX];
  bool resolved;
  bool fetched;
  THttpRequest* request;  // while the fetch runs
  ListNode* handle;       // the HTTP engine's task, while the fetch runs
};

struct TDisWsdMgr {
  TDisBase* base;
  TDisPacketListener* listener;
  TNetAddr localAddr;
  TNetAddr subnetMask;
  bool hasNetAddrInfo;
  ListNode* listenHandle;
  TDisWsdMgrEventCallback callback;
  void* context;
  TDisDatagramAsker asker;
  uint16_t port;      // the devices' port: 3702
  TList endpoints;    // TDisWsdMgrEndpoint*, owned
  TDisNetAddrMap cache;  // of TDisWsdData
};

TDisWsdMgr* DisWsdMgr_New(TDisBase* base, TDisPacketListener* listener);
// Stops listening, cancels the fetches and frees the cache.
void TDisWsdMgr_Delete(TDisWsdMgr* self);
KEX_RESULT TDisWsdMgr_SetEventCallback(TDisWsdMgr* self, TDisWsdMgrEventCallback callback, void* context);
// The IPv4 local address and mask: Probes go out from there, and only
// messages from that subnet are kept.
KEX_RESULT TDisWsdMgr_SetNetAddrInfo(TDisWsdMgr* self, const TNetAddr* localAddr, const TNetAddr* subnetMask);
// The port Probes go to and matches come from (KEX_WSD_PORT; tests change it).
KEX_RESULT TDisWsdMgr_SetPort(TDisWsdMgr* self, uint16_t port);
KEX_RESULT TDisWsdMgr_StartListenPacket(TDisWsdMgr* self);
KEX_RESULT TDisWsdMgr_StopListenPacket(TDisWsdMgr* self);
// Sends the Probe; from now on Hellos heard also have their metadata fetched.
// KEX_E_ILLSTAT without the address information; KEX_E_GENERIC when the socket
// cannot be opened.
KEX_RESULT TDisWsdMgr_StartSearch(TDisWsdMgr* self);
// Closes the socket, cancels the fetches and forgets the endpoints.
KEX_RESULT TDisWsdMgr_CancelAllRequest(TDisWsdMgr* self);
KEX_RESULT TDisWsdMgr_ClearCache(TDisWsdMgr* self, const TNetAddr* ip);
KEX_RESULT TDisWsdMgr_ClearAllCache(TDisWsdMgr* self);
// Merges the record into the IP's entry: CREATED for a new IP, UPDATED when
// the facts grew.
KEX_RESULT TDisWsdMgr_StoreData(TDisWsdMgr* self, const TDisWsdData* data);
// The device's answer to a Probe or Resolve, or a Hello (from the listener):
// stores the endpoint and, while searching, resolves or fetches it.
void TDisWsdMgr_HandleEndpoint(TDisWsdMgr* self, const TNetAddr* from, const TDisWsdData* data);

// True when url is http(s) to the device's own IPv4 address (no user part):
// metadata is fetched from nowhere else.
bool DisWsdMgr_IsSameHostUrl(const char* url, const TNetAddr* ip);

void DisWsdMgr_PacketEventCallback(const TDisData* data, void* context);
