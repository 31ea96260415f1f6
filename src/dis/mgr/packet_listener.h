// TDisPacketListener: turns every packet the parser recognises (ARP, DHCP, SSDP,
// SMB browser announcement, mDNS response, WS-Discovery announcement, ICMPv6
// neighbour) into a data record and hands it to the managers registered for its
// kind, in registration order.
#pragma once

#include <cstdint>

#include "dis/base/generic_list.h"
#include "dis/mgr/dis_data.h"
#include "dis/proto/dis_base.h"

// Registration bits, one per packet kind.
enum : uint32_t {
  DIS_PACKET_LISTENER_TYPE_ARP = 0x1,
  DIS_PACKET_LISTENER_TYPE_DHCP = 0x2,
  DIS_PACKET_LISTENER_TYPE_SSDP = 0x4,
  DIS_PACKET_LISTENER_TYPE_SMB = 0x8,
  DIS_PACKET_LISTENER_TYPE_MDNS = 0x10,
  DIS_PACKET_LISTENER_TYPE_WSD = 0x20,
  DIS_PACKET_LISTENER_TYPE_ICMP6 = 0x40,  // ICMPv6 echo replies and neighbour discovery
  DIS_PACKET_LISTENER_TYPE_ALL = 0x7f,
};

// Receives a record built for one packet; the record is the listener's and is
// deleted after the call: keep a copy, never the pointer.
typedef void (*TDisPacketListenerCallback)(const TDisData* data, void* context);

struct TDisPacketListenerEntry {
  TDisPacketListenerCallback callback;
  void* context;
  uint32_t typeMask;  // 0 once stopped during a delivery (removed after it)
};

struct TDisPacketListener {
  TDisBase* base;         // not owned
  TGenericList entries;   // TDisPacketListenerEntry, registration order
  int32_t delivering;     // > 0 while callbacks run
  bool removalsPending;   // entries stopped during a delivery
};

// Installs the listener as the parser's notification callback. Null (logged) for
// a null holder or on allocation failure.
TDisPacketListener* DisPacketListener_New(TDisBase* base);
// Removes the notification callback and frees the registrations.
void TDisPacketListener_Delete(TDisPacketListener* self);

// A registration handle, or null: the mask must hold at least one of the
// bits (else WARN "invalid packet data type."), the callback is required.
ListNode* TDisPacketListener_StartListen(TDisPacketListener* self, uint32_t typeMask,
                                         TDisPacketListenerCallback callback, void* context);
// Removes a registration (also allowed from inside a callback).
KEX_RESULT TDisPacketListener_StopListen(TDisPacketListener* self, ListNode* handle);

// The parser's notification: builds, delivers and deletes the record of one packet.
void DisPacketListener_PacketNotifyCallback(const TPacket* packet, void* data);
// Builds the record of a packet, or null. For mDNS and WS-Discovery datagrams
// null is also the ordinary answer for a message that tells nothing (a query,
// a probe, a goodbye).
TDisData* DisPacketListener_MakeData(const TPacket* packet);
