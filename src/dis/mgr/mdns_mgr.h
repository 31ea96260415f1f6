// TDisMdnsMgr: learns what devices announce over multicast DNS and DNS-SD. It
// listens to the responses on the segment (224.0.0.251 and ff02::fb, through
// the packet listener) and asks with one-shot queries from an ephemeral port:
// once per start the service list of the whole link, then each service type's
// instances and each instance's SRV and TXT where an answer left them out; a
// device that appears later is asked for its service list directly. It keeps,
// per IP, the facts heard so far, merged: an IPv6 sender's under the IPv4
// address the ARP table knows for its MAC, else under the IPv6 address itself.
#pragma once

#include <cstdint>

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/mgr/datagram_asker.h"
#include "dis/mgr/dis_data_mdns.h"
#include "dis/mgr/net_addr_map.h"
#include "dis/mgr/packet_listener.h"
#include "dis/proto/dns_message.h"

struct TDisArpMgr;

enum TDisMdnsMgrEvent : int32_t {
  DIS_MDNS_MGR_EVENT_CREATED = 0,  // first facts for the IP
  DIS_MDNS_MGR_EVENT_UPDATED = 1,  // the IP's facts grew
};
// "DIS_MDNS_MGR_EVENT_CREATED" ... or "DIS_MDNS_MGR_EVENT_<Unknown>".
const char* DisMdnsMgrEvent_Name(int32_t event);

enum : int32_t {
  DIS_MDNS_MGR_LISTEN_MS = 3000,  // answers are read this long after the last query
  DIS_MDNS_MGR_QUERY_LIMIT = 256, // queries sent per start at most
  DIS_MDNS_MGR_ASKED_LIMIT = 512, // questions remembered as asked (each is asked once)
};

// The record (all the IP's facts so far) is borrowed for the call.
typedef void (*TDisMdnsMgrEventCallback)(int32_t event, const TNetAddr* ip, const TDisMdnsData* data,
                                         void* context);

// A question already asked: to whom, for what.
struct TDisMdnsMgrAsked {
  TNetAddr to;
  TDnsName name;
  uint16_t type;
};

struct TDisMdnsMgr {
  TDisBase* base;
  TDisPacketListener* listener;
  TDisArpMgr* arpMgr;  // finds the IPv4 address of an IPv6 sender by its MAC
  TNetAddr localAddr;
  TNetAddr subnetMask;
  bool hasNetAddrInfo;
  ListNode* listenHandle;
  TDisMdnsMgrEventCallback callback;
  void* context;
  TDisDatagramAsker asker;
  uint16_t port;       // the responders' port: 5353
  TGenericList asked;  // TDisMdnsMgrAsked
  uint16_t nextId;
  TDisNetAddrMap cache;  // of TDisMdnsData
};

TDisMdnsMgr* DisMdnsMgr_New(TDisBase* base, TDisPacketListener* listener, TDisArpMgr* arpMgr);
// Stops listening, closes the queries and frees the cache.
void TDisMdnsMgr_Delete(TDisMdnsMgr* self);
KEX_RESULT TDisMdnsMgr_SetEventCallback(TDisMdnsMgr* self, TDisMdnsMgrEventCallback callback, void* context);
// The IPv4 local address and mask: queries go out from there, and only
// responses from that subnet are kept.
KEX_RESULT TDisMdnsMgr_SetNetAddrInfo(TDisMdnsMgr* self, const TNetAddr* localAddr, const TNetAddr* subnetMask);
// Listens to the segment's mDNS responses (KEX_E_ILLSTAT without the address
// information or when already listening).
KEX_RESULT TDisMdnsMgr_StartListenPacket(TDisMdnsMgr* self);
KEX_RESULT TDisMdnsMgr_StopListenPacket(TDisMdnsMgr* self);
// Asks the link for its service list, and follows the answers.
// KEX_E_ILLSTAT without the address information; KEX_E_GENERIC when the socket
// cannot be opened.
KEX_RESULT TDisMdnsMgr_StartSearch(TDisMdnsMgr* self);
// Asks one device for its service list unless it has told its facts or was
// asked already. KEX_E_OK, KEX_E_IGNORED, or the failures of StartSearch.
KEX_RESULT TDisMdnsMgr_StartRequest(TDisMdnsMgr* self, const TNetAddr* ip);
// The port queries go to and answers come from (KEX_MDNS_PORT; tests point it
// at a responder of their own).
KEX_RESULT TDisMdnsMgr_SetPort(TDisMdnsMgr* self, uint16_t port);
// Drops waiting queries, stops reading answers and forgets what was asked.
KEX_RESULT TDisMdnsMgr_CancelAllRequest(TDisMdnsMgr* self);
KEX_RESULT TDisMdnsMgr_ClearCache(TDisMdnsMgr* self, const TNetAddr* ip);
KEX_RESULT TDisMdnsMgr_ClearAllCache(TDisMdnsMgr* self);
// Merges the record's facts into the IP's entry: CREATED for a new IP,
// UPDATED when the facts grew, nothing otherwise.
KEX_RESULT TDisMdnsMgr_StoreData(TDisMdnsMgr* self, const TDisMdnsData* data);

// The packet listener's delivery of a response heard on the segment.
void DisMdnsMgr_PacketEventCallback(const TDisData* data, void* context);
