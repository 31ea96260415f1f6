// TDisNeighborMgr: the IPv6 neighbours of the link, keyed by MAC. It hears the
// ICMPv6 echo replies and neighbour discovery messages on the segment (through
// the packet listener), takes the kernel's neighbour table now and then, and,
// once per start when asked, sends one echo request to all nodes (ff02::1)
// from the link-local address and one from the interface's first routable
// address, so that every IPv6 host answers with its addresses of both kinds.
// It keeps per MAC the addresses heard so far, merged, and tells its owner of
// a MAC that has stayed unplaced (on no listed device) for the settle time, on
// every tick until the owner places it.
//
// A MAC the owner lists as a device of its own is watched: silent for the
// audit TTL (no frame of its own; the kernel's table only tells addresses), it
// is re-checked with an echo request to its addresses, and still silent after
// the re-check time it is told LOST; a probing manager asks a lost MAC again
// once per audit TTL, and heard again, it is offered as unplaced once more.
//
// Two core libraries hear the same segment. Only a probing manager sends
// (echoes, re-checks) and reads the kernel's table; it leaves each reading in
// the engine holder, where a recording manager takes it, so the kernel is
// asked once and both managers judge on the same evidence.
#pragma once

#include <cstdint>

#include "dis/base/generic_list.h"
#include "dis/base/kex_result.h"
#include "dis/base/timer.h"
#include "dis/base/tstring.h"
#include "dis/mgr/dis_data_ipv6.h"
#include "dis/mgr/packet_listener.h"
#include "dis/proto/dis_base.h"

enum TDisNeighborMgrEvent : int32_t {
  DIS_NEIGHBOR_MGR_EVENT_CREATED = 0,   // first addresses of a MAC
  DIS_NEIGHBOR_MGR_EVENT_UPDATED = 1,   // the MAC's addresses grew
  DIS_NEIGHBOR_MGR_EVENT_UNPLACED = 2,  // known for the settle time and still placed on no device
  DIS_NEIGHBOR_MGR_EVENT_LOST = 3,      // listed as a device of its own, and silent past the re-check
};
// "DIS_NEIGHBOR_MGR_EVENT_CREATED" ... or "DIS_NEIGHBOR_MGR_EVENT_<Unknown>".
const char* DisNeighborMgrEvent_Name(int32_t event);

enum : int32_t {
  DIS_NEIGHBOR_MGR_TICK_MS = 1000,    // echoes, table reads and unplaced MACs are looked at this often
  DIS_NEIGHBOR_MGR_TABLE_MS = 5000,   // the kernel's table is read this often
  DIS_NEIGHBOR_MGR_SETTLE_MS = 3000,  // a MAC is offered as unplaced after this long
  DIS_NEIGHBOR_MGR_MAC_LIMIT = 1024,  // MACs kept at most
  DIS_NEIGHBOR_MGR_ECHOES = 2,        // echo requests per start: link-local and routable source
  DIS_NEIGHBOR_MGR_AUDIT_TTL = 60000, // silence before a re-check, unless set (the ARP audit's TTL)
  DIS_NEIGHBOR_MGR_RECHECK_MS = 5000, // a re-check's answer is awaited this long (the kernel solicits thrice)
  DIS_NEIGHBOR_MGR_RECHECK_ECHOES = 2,  // echo requests per re-check: routable and link-local address
};

// data (all the MAC's addresses so far) is borrowed for the call; knownMs is how
// long the MAC has been known.
typedef void (*TDisNeighborMgrEventCallback)(int32_t event, const uint8_t* mac, const TDisIpv6Data* data,
                                             uint32_t knownMs, void* context);

struct TDisNeighborEntry {
  TDisIpv6Data* data;    // owned
  uint32_t firstTick;    // when the MAC was first heard
  uint32_t lastHeard;    // its last frame heard (or when it was first known)
  uint32_t recheckTick;  // when its re-check began
  bool placed;           // the owner listed it (on its IPv4 device or as a device of its own)
  bool alone;            // listed as a device of its own: watched for silence
  bool rechecking;       // silent for the audit TTL: the re-check runs
  bool lost;             // told LOST; nothing more of it until it is heard again
};

struct TDisNeighborMgr {
  TDisBase* base;
  TDisPacketListener* listener;
  ListNode* listenHandle;
  TDisNeighborMgrEventCallback callback;
  void* context;
  TString nicId;
  bool hasNicId;
  uint8_t localMac[6];  // the surveyed interface's own frames are not a neighbour's
  TGenericList entries;  // TDisNeighborEntry
  TTimerHandle tick;
  int32_t echoesDue;     // echo requests still to send this start
  uint16_t echoIdent;
  uint16_t echoSeq;
  uint32_t tableTick;    // when this manager last read the kernel's table
  bool tableRead;
  bool fullWarned;
  bool probing;              // sends and reads the kernel's table (true at creation)
  uint32_t tableGeneration;  // the holder's table reading taken last
  int32_t auditTTL;          // ms of silence before a watched MAC is re-checked
};

TDisNeighborMgr* DisNeighborMgr_New(TDisBase* base, TDisPacketListener* listener);
// Stops listening and the tick, frees the entries.
void TDisNeighborMgr_Delete(TDisNeighborMgr* self);
KEX_RESULT TDisNeighborMgr_SetEventCallback(TDisNeighborMgr* self, TDisNeighborMgrEventCallback callback,
                                            void* context);
// The surveyed interface (a NIC ID); its MAC is looked up at once (KEX_E_GENERIC
// when the adapter is unknown).
KEX_RESULT TDisNeighborMgr_SetNicID(TDisNeighborMgr* self, const TString* nicId);
// Listens to the segment's ICMPv6 and starts the tick (the first at once).
// KEX_E_ILLSTAT without the NIC ID or when already listening.
KEX_RESULT TDisNeighborMgr_StartListenPacket(TDisNeighborMgr* self);
KEX_RESULT TDisNeighborMgr_StopListenPacket(TDisNeighborMgr* self);
// Queues this start's echo requests to all nodes; they leave on the next ticks,
// each when the probe budget gives a token. KEX_E_ILLSTAT when not listening.
KEX_RESULT TDisNeighborMgr_StartSearch(TDisNeighborMgr* self);
// Drops echo requests not sent yet.
KEX_RESULT TDisNeighborMgr_CancelAllRequest(TDisNeighborMgr* self);
// With false the manager only records: it sends no echo or re-check and reads
// no table of its own, but takes the readings a probing manager leaves in the
// engine holder. Takes effect at once.
KEX_RESULT TDisNeighborMgr_SetProbing(TDisNeighborMgr* self, bool probing);
// The silence (ms, at least 1; KEX_E_INVAL keeps the value held) after which a
// watched MAC is re-checked.
KEX_RESULT TDisNeighborMgr_SetAuditTTL(TDisNeighborMgr* self, int32_t ttl);
// One tick's work at clock value `now`: the echo requests due (under the probe
// budget), the kernel's table when its time has come (a probing manager reads
// it; every manager takes a reading it has not taken yet), the watched MACs'
// re-checks and LOST events, then an UNPLACED event for each MAC known for the
// settle time and neither placed nor lost.
void TDisNeighborMgr_Progress(TDisNeighborMgr* self, uint32_t now);
// Merges a record heard on the segment into the MAC's entry: CREATED for a new
// MAC, UPDATED when its addresses grew, nothing otherwise; the MAC counts as
// heard now. The interface's own MAC is ignored.
KEX_RESULT TDisNeighborMgr_StoreData(TDisNeighborMgr* self, const TDisIpv6Data* data);
// The MAC's record, or null (valid until the manager's next change).
const TDisIpv6Data* TDisNeighborMgr_Query(const TDisNeighborMgr* self, const uint8_t mac[6]);
// The MAC that was heard with the IPv6 address: true and *mac set, or false.
bool TDisNeighborMgr_FindAddr(const TDisNeighborMgr* self, const TNetAddr* ip, uint8_t mac[6]);
// The owner listed the MAC on its IPv4 device: no more UNPLACED events for it,
// and its presence is the ARP audit's to judge.
KEX_RESULT TDisNeighborMgr_SetPlaced(TDisNeighborMgr* self, const uint8_t mac[6]);
// The owner listed the MAC as a device of its own: no more UNPLACED events for
// it, and it is watched for silence (LOST).
KEX_RESULT TDisNeighborMgr_SetAlone(TDisNeighborMgr* self, const uint8_t mac[6]);
KEX_RESULT TDisNeighborMgr_ClearAllCache(TDisNeighborMgr* self);

// The packet listener's delivery of an ICMPv6 neighbour heard on the segment.
void DisNeighborMgr_PacketEventCallback(const TDisData* data, void* context);
