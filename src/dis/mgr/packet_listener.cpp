// TDisPacketListener: registrations, record building per packet kind and delivery.
#include "dis/mgr/packet_listener.h"

#include <cstdlib>

#include "dis/base/kex_log.h"
#include "dis/mgr/dis_data_arp.h"
#include "dis/mgr/dis_data_dhcp.h"
#include "dis/mgr/dis_data_ipv6.h"
#include "dis/mgr/dis_data_mdns.h"
#include "dis/mgr/dis_data_smb.h"
#include "dis/mgr/dis_data_ssdp.h"
#include "dis/mgr/dis_data_wsd.h"
#include "dis/mgr/mdns_facts.h"
#include "dis/proto/packet_arp.h"
#include "dis/proto/packet_browser.h"
#include "dis/proto/packet_datagram.h"
#include "dis/proto/packet_dhcp.h"
#include "dis/proto/packet_icmp6.h"
#include "dis/proto/packet_ssdp.h"
#include "dis/proto/wsd_message.h"

namespace {

uint32_t BitOfPacket(int32_t packetType) {
  switch (packetType) {
    case KEX_PACKET_TYPE_ARP: return DIS_PACKET_LISTENER_TYPE_ARP;
    case KEX_PACKET_TYPE_DHCP: return DIS_PACKET_LISTENER_TYPE_DHCP;
    case KEX_PACKET_TYPE_SSDP: return DIS_PACKET_LISTENER_TYPE_SSDP;
    case KEX_PACKET_TYPE_BROWSER: return DIS_PACKET_LISTENER_TYPE_SMB;
    case KEX_PACKET_TYPE_MDNS: return DIS_PACKET_LISTENER_TYPE_MDNS;
    case KEX_PACKET_TYPE_WSD: return DIS_PACKET_LISTENER_TYPE_WSD;
    case KEX_PACKET_TYPE_ICMP6: return DIS_PACKET_LISTENER_TYPE_ICMP6;
    default: return 0;
  }
}

// The neighbour an ICMPv6 message reveals (its MAC and one address); null when
// it reveals none.
TDisData* MakeIpv6Data(const TIcmp6Packet* packet) {
  uint8_t mac[6];
  TNetAddr addr{};
  if (!Icmp6Message_Neighbor(&packet->message, mac, &addr)) return nullptr;
  TDisIpv6Data* data = DisIpv6Data_New(mac);
  if (data == nullptr) return nullptr;
  TDisIpv6Data_AddAddr(data, &addr);
  const TIcmp6Message& m = packet->message;
  data->router = m.type == KEX_ICMP6_ROUTER_ADVERT ||
                 (m.type == KEX_ICMP6_NEIGHBOR_ADVERT && (m.flags & KEX_ICMP6_NA_ROUTER) != 0);
  return data;
}

// The facts of an mDNS response from its sender; null when it tells nothing.
TDisData* MakeMdnsData(const TDatagramPacket* packet) {
  TDisMdnsData* data = DisMdnsData_New(&packet->srcAddr);
  if (data == nullptr) return nullptr;
  TDisMdnsData_SetMacAddr(data, packet->srcMac);
  if (DisMdnsData_AddMessage(data, packet->payload, packet->length, nullptr, nullptr) != KEX_E_OK ||
      (data->hostName->length == 0 && data->serviceTypes.count == 0)) {
    TDisMdnsData_Delete(data);
    return nullptr;
  }
  return data;
}

void OnHello(const TWsdEndpoint* endpoint, void* context) {
  TDisWsdData_SetEndpoint(static_cast<TDisWsdData*>(context), endpoint->address, endpoint->types, endpoint->xaddrs);
}

// The endpoint a WS-Discovery Hello announces; null for any other message.
TDisData* MakeWsdData(const TDatagramPacket* packet) {
  TDisWsdData* data = DisWsdData_New(&packet->srcAddr);
  if (data == nullptr) return nullptr;
  TDisWsdData_SetMacAddr(data, packet->srcMac);
  int32_t kind = KEX_WSD_KIND_OTHER;
  if (WsdMessage_Read(packet->payload, packet->length, &kind, OnHello, nullptr, data) != KEX_E_OK ||
      kind != KEX_WSD_KIND_HELLO || data->endpoint->length == 0) {
    TDisWsdData_Delete(data);
    return nullptr;
  }
  return data;
}

uint32_t Pix(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Drops the registrations stopped while callbacks ran.
void SweepRemoved(TDisPacketListener* self) {
  ListNode* node = TList_First(&self->entries);
  while (node != nullptr) {
    ListNode* next = TList_Next(&self->entries, node);
    if (TGenericList_Item<TDisPacketListenerEntry>(node)->typeMask == 0) {
      TGenericList_Remove(&self->entries, node);
    }
    node = next;
  }
  self->removalsPending = false;
}

}  // namespace

TDisData* DisPacketListener_MakeData(const TPacket* packet) {
  if (packet == nullptr) return nullptr;
  switch (packet->type) {
    case KEX_PACKET_TYPE_ARP: {
      auto* arp = static_cast<const TArpPacket*>(packet);
      return DisArpData_New(arp->senderMac, &arp->senderIp);
    }
    case KEX_PACKET_TYPE_DHCP: {
      auto* dhcp = static_cast<const TDhcpPacket*>(packet);
      TDisDhcpData* data = DisDhcpData_New(dhcp->chaddr, dhcp->hostName, dhcp->vendorClassId);
      if (data != nullptr &&
          TDisDhcpData_SetFingerprint(data, dhcp->paramRequestList, dhcp->maxMessageSize) != KEX_E_OK) {
        TDisDhcpData_Delete(data);
        return nullptr;
      }
      return data;
    }
    case KEX_PACKET_TYPE_SSDP: {
      auto* ssdp = static_cast<const TSsdpPacket*>(packet);
      return DisSsdpData_New(ssdp->srcMac, &ssdp->srcAddr, TSsdpPacket_HttpBody(ssdp));
    }
    case KEX_PACKET_TYPE_BROWSER: {
      auto* smb = static_cast<const TBrowserAnnouncementPacket*>(packet);
      return DisSmbData_New(smb->srcMac, &smb->srcAddr, smb->hostName, smb->osMajorVer, smb->osMinorVer,
                            smb->serverType);
    }
    case KEX_PACKET_TYPE_MDNS: return MakeMdnsData(static_cast<const TDatagramPacket*>(packet));
    case KEX_PACKET_TYPE_WSD: return MakeWsdData(static_cast<const TDatagramPacket*>(packet));
    case KEX_PACKET_TYPE_ICMP6: return MakeIpv6Data(static_cast<const TIcmp6Packet*>(packet));
    default: return nullptr;
  }
}

TDisPacketListener* DisPacketListener_New(TDisBase* base) {
  if (base == nullptr || base->packetParser == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisPacketListener_New", "invalid argument.");
    return nullptr;
  }
  auto* self = static_cast<TDisPacketListener*>(std::calloc(1, sizeof(TDisPacketListener)));
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisPacketListener_New", "memory shortage.");
    return nullptr;
  }
  self->base = base;
  if (!TGenericList_Initialize(&self->entries, sizeof(TDisPacketListenerEntry))) {
    std::free(self);
    return nullptr;
  }
  if (TDisPacketParser_SetPacketNotifyCallback(base->packetParser, DisPacketListener_PacketNotifyCallback,
                                               self) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "DisPacketListener_New", "TDisPacketParser_SetPacketNotifyCallback");
    TGenericList_Finalize(&self->entries);
    std::free(self);
    return nullptr;
  }
  return self;
}

void TDisPacketListener_Delete(TDisPacketListener* self) {
  if (self == nullptr) return;
  if (self->base != nullptr && self->base->packetParser != nullptr) {
    TDisPacketParser_SetPacketNotifyCallback(self->base->packetParser, nullptr, nullptr);
  }
  TGenericList_Finalize(&self->entries);
  std::free(self);
}

ListNode* TDisPacketListener_StartListen(TDisPacketListener* self, uint32_t typeMask,
                                         TDisPacketListenerCallback callback, void* context) {
  if (self == nullptr || callback == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPacketListener_StartListen", "invalid argument.");
    return nullptr;
  }
  if ((typeMask & DIS_PACKET_LISTENER_TYPE_ALL) == 0) {
    KEX_LOG(KEX_LOG_WARN, "TDisPacketListener_StartListen", "invalid packet data type.");
    return nullptr;
  }
  TDisPacketListenerEntry entry{callback, context, typeMask & DIS_PACKET_LISTENER_TYPE_ALL};
  ListNode* handle = TGenericList_Append(&self->entries, &entry);
  if (handle == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisPacketListener_StartListen", "TGenericList_Append");
    return nullptr;
  }
  KEX_LOG(KEX_LOG_INFO, "TDisPacketListener_StartListen", "start listening packet; pix=[0x%08x] type=[0x%08x]",
          Pix(handle), entry.typeMask);
  return handle;
}

KEX_RESULT TDisPacketListener_StopListen(TDisPacketListener* self, ListNode* handle) {
  if (self == nullptr || handle == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPacketListener_StopListen", "invalid argument.");
    return KEX_E_INVAL;
  }
  auto* entry = TGenericList_Item<TDisPacketListenerEntry>(handle);
  KEX_LOG(KEX_LOG_INFO, "TDisPacketListener_StopListen", "stop listening packet; pix=[0x%08x] type=[0x%08x]",
          Pix(handle), entry->typeMask);
  if (self->delivering > 0) {
    entry->typeMask = 0;  // the delivery walk holds the node; removed after it
    self->removalsPending = true;
  } else {
    TGenericList_Remove(&self->entries, handle);
  }
  return KEX_E_OK;
}

void DisPacketListener_PacketNotifyCallback(const TPacket* packet, void* data) {
  auto* self = static_cast<TDisPacketListener*>(data);
  if (self == nullptr || packet == nullptr) return;
  const uint32_t bit = BitOfPacket(packet->type);
  if (bit == 0) {
    KEX_LOG(KEX_LOG_WARN, "DisPacketListener_PacketNotifyCallback", "unknown packet.");
    return;
  }
  TDisData* record = DisPacketListener_MakeData(packet);
  if (record == nullptr) {
    // A discovery datagram that tells nothing (a query, a probe, an echo
    // request) is no failure.
    if (packet->type != KEX_PACKET_TYPE_MDNS && packet->type != KEX_PACKET_TYPE_WSD &&
        packet->type != KEX_PACKET_TYPE_ICMP6) {
      KEX_LOG(KEX_LOG_ERROR, "DisPacketListener_PacketNotifyCallback", "failed to make data.");
    }
    return;
  }
  ++self->delivering;
  // Registrations added by a callback are reached too; stopped ones are skipped.
  for (ListNode* node = TList_First(&self->entries); node != nullptr; node = TList_Next(&self->entries, node)) {
    const TDisPacketListenerEntry entry = *TGenericList_Item<TDisPacketListenerEntry>(node);
    if ((entry.typeMask & bit) != 0) entry.callback(record, entry.context);
  }
  --self->delivering;
  if (self->delivering == 0 && self->removalsPending) SweepRemoved(self);
  TDisData_Delete(record);
}
