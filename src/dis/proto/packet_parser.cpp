// TPacketParser: the frame queue and the decoder of ARP, DHCP, SSDP, SMB
// browser, mDNS and WS-Discovery frames. Every field is taken through
// KexByteReader, bounded by the frame.
#include "dis/proto/packet_parser.h"

#include <cstdlib>
#include <cstring>

#include "dis/base/kex_clock.h"
#include "dis/base/kex_log.h"
#include "dis/proto/packet_arp.h"
#include "dis/proto/packet_browser.h"
#include "dis/proto/packet_datagram.h"
#include "dis/proto/packet_dhcp.h"
#include "dis/proto/packet_icmp6.h"
#include "dis/proto/packet_ssdp.h"

namespace {

enum : uint16_t {
  kEtherIpv4 = 0x0800,
  kEtherArp = 0x0806,
  kEtherIpv6 = 0x86DD,
};
enum : size_t {
  kEtherHeader = 14,
  kIpv6Header = 40,
  kArpSize = 28,
  kUdpHeader = 8,
  kSmbOffset = 82,      // 14-byte datagram header + two 34-byte encoded names
  kSmbHeader = 32,
  kSmbMinTrailer = 30,  // bytes that must follow the SMB header
  kSmbSetupCount = 59,
  kBrowserMinMessage = 28,
};
const char kBrowseMailslot[] = "\\MAILSLOT\\BROWSE";  // 16 bytes, then a zero

struct QueuedFrame {
  TBuffer* frame;
};

void DoNotify(TPacketParser* self, const TPacket* packet) {
  if (self->notify == nullptr) {
    KEX_LOG(KEX_LOG_INFO, "TPacketParser_DoNotify", "Notify callback function is not set.");
    return;
  }
  self->notify(packet, self->notifyData);
}

KEX_RESULT ParseArpHeader(TPacketParser* self, const KexByteReader& frame) {
  uint8_t plen = 0;
  if (!frame.HasAt(kEtherHeader, kArpSize) || !frame.U8At(kEtherHeader + 5, &plen)) return KEX_E_IGNORED;
  if (plen != 4) {
    KEX_LOG(KEX_LOG_WARN, "TPacketParser_ParseArpHeader", "Un-Supported ARP packet.");
    return KEX_E_IGNORED;
  }
  TArpPacket packet{};
  if (!TArpPacket_Initialize(&packet, frame, kEtherHeader)) {
    KEX_LOG(KEX_LOG_ERROR, "TPacketParser_ParseArpHeader", "Failed to initialize ARP packet.");
    return KEX_E_GENERIC;
  }
  DoNotify(self, &packet);
  TArpPacket_Finalize(&packet);
  return KEX_E_OK;
}

KEX_RESULT ParseDhcpHeader(TPacketParser* self, const KexByteReader& frame, size_t ipOffset,
                           size_t udpOffset, const KexByteReader& payload) {
  uint8_t hlen = 0;
  if (!payload.U8At(2, &hlen)) return KEX_E_IGNORED;
  if (hlen != 6) {
    KEX_LOG(KEX_LOG_WARN, "TPacketParser_ParseDhcpHeader", "Unsupported DHCP packet.");
    return KEX_E_IGNORED;
  }
  if (payload.Size() < KEX_DHCP_FIXED_HEADER_SIZE) return KEX_E_IGNORED;
  TDhcpPacket packet{};
  if (!TDhcpPacket_Initialize(&packet, frame, ipOffset, udpOffset, payload)) {
    KEX_LOG(KEX_LOG_ERROR, "TPacketParser_ParseDhcpHeader", "Failed to initialize DHCP packet.");
    return KEX_E_GENERIC;
  }
  DoNotify(self, &packet);
  TDhcpPacket_Finalize(&packet);
  return KEX_E_OK;
}

KEX_RESULT ParseSsdpHeader(TPacketParser* self, const KexByteReader& frame, size_t ipOffset,
                           size_t udpOffset, const KexByteReader& payload) {
  TSsdpPacket packet{};
  if (!TSsdpPacket_Initialize(&packet, frame, ipOffset, udpOffset, payload)) {
    KEX_LOG(KEX_LOG_ERROR, "TPacketParser_ParseSsdpHeader", "Failed to initialize SSDP packet.");
    return KEX_E_GENERIC;
  }
  DoNotify(self, &packet);
  TSsdpPacket_Finalize(&packet);
  return KEX_E_OK;
}

KEX_RESULT ParseBrowserHeader(TPacketParser* self, const KexByteReader& frame, size_t ipOffset,
                              size_t udpOffset, const KexByteReader& payload) {
  static const uint8_t kSmbMagic[4] = {0xFF, 'S', 'M', 'B'};
  const uint8_t* magic = nullptr;
  if (payload.Size() <= kSmbOffset || !payload.ViewAt(kSmbOffset, 4, &magic) ||
      std::memcmp(magic, kSmbMagic, 4) != 0) {
    return KEX_E_IGNORED;
  }
  KexByteReader smb = payload.From(kSmbOffset);
  uint8_t command = 0, setupCount = 0;
  if (!smb.U8At(4, &command) || command != 0x25) return KEX_E_IGNORED;
  if (smb.Size() < kSmbHeader + kSmbMinTrailer || !smb.U8At(kSmbSetupCount, &setupCount)) {
    return KEX_E_IGNORED;
  }
  size_t nameOffset = 63 + 2 * static_cast<size_t>(setupCount);
  const uint8_t* name = nullptr;
  if (!smb.ViewAt(nameOffset, sizeof kBrowseMailslot, &name) ||
      std::memcmp(name, kBrowseMailslot, sizeof kBrowseMailslot) != 0) {
    return KEX_E_IGNORED;
  }
  KexByteReader message = smb.From(nameOffset + sizeof kBrowseMailslot);
  uint8_t opcode = 0;
  if (message.Size() < kBrowserMinMessage || !message.U8At(0, &opcode)) return KEX_E_IGNORED;
  if (opcode != 1 && opcode != 15) return KEX_E_IGNORED;  // host / local master announcement

  TBrowserAnnouncementPacket packet{};
  if (!TBrowserAnnouncementPacket_Initialize(&packet, frame, ipOffset, udpOffset, message)) {
    KEX_LOG(KEX_LOG_ERROR, "TPacketParser_ParseBrowserHeader", "TBrowserAnnouncementPacket_Initialize");
    return KEX_E_GENERIC;
  }
  DoNotify(self, &packet);
  TBrowserAnnouncementPacket_Finalize(&packet);
  return KEX_E_OK;
}

// The packet type of a datagram to a discovery port, or -1.
int32_t DiscoveryType(uint16_t dstPort) {
  if (dstPort == KEX_MDNS_PORT) return KEX_PACKET_TYPE_MDNS;
  if (dstPort == KEX_WSD_PORT) return KEX_PACKET_TYPE_WSD;
  return -1;
}

KEX_RESULT NotifyDatagram(TPacketParser* self, TDatagramPacket* packet, bool ok) {
  if (!ok) {
    KEX_LOG(KEX_LOG_ERROR, "TPacketParser_ParseDatagram", "Failed to initialize datagram packet.");
    return KEX_E_GENERIC;
  }
  DoNotify(self, packet);
  return KEX_E_OK;
}

// ICMPv6 echo and neighbour discovery messages (the neighbours they reveal).
KEX_RESULT ParseIcmp6(TPacketParser* self, const KexByteReader& frame) {
  TIcmp6Packet packet{};
  if (Icmp6Message_ReadFrame(frame.Data(), static_cast<int32_t>(frame.Size()), &packet.message) != KEX_E_OK ||
      !TPacket_Initialize(&packet, KEX_PACKET_TYPE_ICMP6, frame)) {
    return KEX_E_IGNORED;
  }
  DoNotify(self, &packet);
  return KEX_E_OK;
}

// UDP over IPv6 without extension headers, to a discovery port (mDNS to
// ff02::fb, WS-Discovery to ff02::c), and ICMPv6; other IPv6 frames are not decoded.
KEX_RESULT ParseIpv6(TPacketParser* self, const KexByteReader& frame) {
  const size_t ipOffset = kEtherHeader;
  const size_t udpOffset = ipOffset + kIpv6Header;
  uint8_t version = 0, nextHeader = 0;
  uint16_t dstPort = 0;
  if (!frame.U8At(ipOffset, &version) || (version >> 4) != 6 || !frame.U8At(ipOffset + 6, &nextHeader)) {
    return KEX_E_OK;
  }
  if (nextHeader == 58) return ParseIcmp6(self, frame);
  if (nextHeader != 17 || !frame.HasAt(udpOffset, kUdpHeader) || !frame.U16BeAt(udpOffset + 2, &dstPort)) {
    return KEX_E_OK;
  }
  const int32_t type = DiscoveryType(dstPort);
  if (type < 0) return KEX_E_OK;
  TDatagramPacket packet{};
  const bool ok = TDatagramPacket_InitializeIpv6(&packet, type, frame, ipOffset, udpOffset,
                                                 frame.From(udpOffset + kUdpHeader));
  return NotifyDatagram(self, &packet, ok);
}

KEX_RESULT ParseIpv4(TPacketParser* self, const KexByteReader& frame) {
  const size_t ipOffset = kEtherHeader;
  uint8_t versionIhl = 0, protocol = 0;
  if (!frame.U8At(ipOffset, &versionIhl) || !frame.U8At(ipOffset + 9, &protocol)) return KEX_E_IGNORED;
  if (protocol != 17) return KEX_E_IGNORED;
  size_t ipHeader = (versionIhl >> 4) == 4 ? static_cast<size_t>(versionIhl & 0x0F) * 4 : 40;
  // A header shorter than the 20 fixed bytes would overlap the addresses and ports.
  if (ipHeader < 20 || !frame.HasAt(ipOffset, ipHeader)) return KEX_E_IGNORED;
  const size_t udpOffset = ipOffset + ipHeader;
  uint16_t srcPort = 0, dstPort = 0;
  if (!frame.HasAt(udpOffset, kUdpHeader) || !frame.U16BeAt(udpOffset, &srcPort) ||
      !frame.U16BeAt(udpOffset + 2, &dstPort)) {
    return KEX_E_IGNORED;
  }
  KexByteReader payload = frame.From(udpOffset + kUdpHeader);
  if (srcPort == 68 || (srcPort == 67 && dstPort == 67)) {
    return ParseDhcpHeader(self, frame, ipOffset, udpOffset, payload);
  }
  if (dstPort == 1900) return ParseSsdpHeader(self, frame, ipOffset, udpOffset, payload);
  if (srcPort == 138 && dstPort == 138) return ParseBrowserHeader(self, frame, ipOffset, udpOffset, payload);
  const int32_t type = DiscoveryType(dstPort);
  if (type >= 0) {
    TDatagramPacket packet{};
    const bool ok = TDatagramPacket_Initialize(&packet, type, frame, ipOffset, udpOffset, payload);
    return NotifyDatagram(self, &packet, ok);
  }
  return KEX_E_IGNORED;
}

KEX_RESULT DoParse(TPacketParser* self, const uint8_t* data, int32_t length) {
  KEX_RESULT rc = TPacketParser_ParsePacket(self, data, length);
  if (rc != KEX_E_OK && rc != KEX_E_IGNORED) {
    KEX_LOG(KEX_LOG_ERROR, "TPacketParser_DoParse", "Failed to parse ethernet frame.");
  }
  return rc;
}

TDisTaskStep ParseStep(void* engine, ListNode* handle) {
  auto* self = static_cast<TPacketParser*>(engine);
  auto* queued = static_cast<QueuedFrame*>(handle->item);
  TBuffer* frame = queued->frame;
  queued->frame = nullptr;
  // Take the frame off the queue before the callback runs, so that a callback
  // that feeds the parser never sees this frame again.
  TDisTaskQueue_Remove(&self->queue, handle);
  DoParse(self, frame->data, frame->size);
  TBuffer_Delete(frame);
  return DIS_TASK_KEEP;
}

void ReleaseFrame(void*, void* task) {
  auto* queued = static_cast<QueuedFrame*>(task);
  if (queued->frame != nullptr) TBuffer_Delete(queued->frame);
  queued->frame = nullptr;
}

const TDisTaskOps kParserOps = {ParseStep, nullptr, ReleaseFrame};

}  // namespace

KEX_RESULT TPacketParser_ParsePacket(TPacketParser* self, const uint8_t* data, int32_t length) {
  if (self == nullptr || data == nullptr || length < 0) {
    KEX_LOG(KEX_LOG_WARN, "TPacketParser_ParsePacket", "Invalid argument.");
    return KEX_E_INVAL;
  }
  KexByteReader frame(data, static_cast<size_t>(length));
  uint16_t etherType = 0;
  if (!frame.HasAt(0, kEtherHeader) || !frame.U16BeAt(12, &etherType)) return KEX_E_IGNORED;
  switch (etherType) {
    case kEtherIpv4:
      return ParseIpv4(self, frame);
    case kEtherArp:
      return ParseArpHeader(self, frame);
    case kEtherIpv6:
      return ParseIpv6(self, frame);
    default:
      KEX_LOG(KEX_LOG_WARN, "TPacketParser_ParsePacket", "Unknown ethernet type [%d]",
              static_cast<int>(etherType));
      return KEX_E_IGNORED;
  }
}

TPacketParser* PacketParser_New() {
  auto* self = static_cast<TPacketParser*>(std::calloc(1, sizeof(TPacketParser)));
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "PacketParser_New", "memory shortage.");
    return nullptr;
  }
  if (!TDisTaskQueue_Initialize(&self->queue, sizeof(QueuedFrame), KEX_PACKET_PARSE_BATCH, &kParserOps, self)) {
    KEX_LOG(KEX_LOG_ERROR, "PacketParser_New", "TDisTaskQueue_Initialize");
    std::free(self);
    return nullptr;
  }
  return self;
}

void TPacketParser_TidyPacketQueue(TPacketParser* self) {
  if (self != nullptr) TDisTaskQueue_Clear(&self->queue);
}

void TPacketParser_Delete(TPacketParser* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TPacketParser_Delete", "Invalid argument.");
    return;
  }
  TDisTaskQueue_Finalize(&self->queue);
  std::free(self);
}

int32_t TPacketParser_QueueLength(const TPacketParser* self) {
  return self != nullptr ? TDisTaskQueue_Count(&self->queue) : 0;
}

uint64_t TPacketParser_DropCount(const TPacketParser* self) { return self != nullptr ? self->drops : 0; }

KEX_RESULT TPacketParser_StartParse(TPacketParser* self, const uint8_t* frame, int32_t length) {
  if (self == nullptr || frame == nullptr || length <= 0) {
    KEX_LOG(KEX_LOG_WARN, "TPacketParser_StartParse", "Invalid argument.");
    return KEX_E_INVAL;
  }
  QueuedFrame queued{Buffer_New(frame, length)};
  if (queued.frame == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "TPacketParser_StartParse", "Memory shortage.");
    return KEX_E_NOMEM;
  }
  bool wasEmpty = self->queue.tasks.count == 0;
  if (self->queue.tasks.count >= KEX_PACKET_QUEUE_LIMIT) {
    // Told for the first drop since the count was last logged, so a flood
    // gives a line now and then (with the count), not one per frame.
    if (self->drops == self->dropsReported) {
      KEX_LOG(KEX_LOG_WARN, "TPacketParser_StartParse", "Packet queue is full. Popped oldest.");
    }
    ++self->drops;
    TDisTaskQueue_Cancel(&self->queue, self->queue.tasks.head, "TPacketParser_StartParse", __LINE__, nullptr);
  }
  if (TDisTaskQueue_Append(&self->queue, &queued) == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TPacketParser_StartParse", "Failed to push buffer.");
    TBuffer_Delete(queued.frame);
    return KEX_E_GENERIC;
  }
  if (wasEmpty) {
    TDisTaskQueue_NotifyResume(&self->queue, "TPacketParser_DoResume", __LINE__, KEX_LOG_INFO,
                               "Resume callback function is not set.");
  }
  return KEX_E_OK;
}

KEX_RESULT TPacketParser_Progress(TPacketParser* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TPacketParser_Progress", "Invalid argument.");
    return KEX_E_INVAL;
  }
  const uint32_t now = kexGetTickCountPeer();
  if (self->drops > self->dropsReported && now - self->reportTick >= KEX_PACKET_DROP_REPORT_MS) {
    KEX_LOG(KEX_LOG_WARN, "TPacketParser_Progress", "frames dropped by the full packet queue; dropped=[%llu]",
            static_cast<unsigned long long>(self->drops));
    self->dropsReported = self->drops;
    self->reportTick = now;
  }
  KEX_RESULT rc = TDisTaskQueue_Progress(&self->queue);
  return rc == KEX_E_WOULDBLOCK || rc == KEX_E_OK ? rc
         : (TDisTaskQueue_Count(&self->queue) > 0 ? KEX_E_WOULDBLOCK : KEX_E_OK);
}

KEX_RESULT TPacketParser_SetNotifyCallback(TPacketParser* self, TPacketNotifyCallback callback, void* data) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TPacketParser_SetNotifyCallback", "Invalid argument.");
    return KEX_E_INVAL;
  }
  self->notify = callback;
  self->notifyData = data;
  return KEX_E_OK;
}

KEX_RESULT TPacketParser_SetResumeCallback(TPacketParser* self, TDisResumeCallback callback, void* data) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TPacketParser_SetResumeCallback", "Invalid argument.");
    return KEX_E_INVAL;
  }
  return TDisTaskQueue_SetResumeCallback(&self->queue, callback, data);
}

void DisPacketParser_PacketProvider(const uint8_t* frame, int32_t length, void* data) {
  auto* self = static_cast<TDisPacketParser*>(data);
  if (self == nullptr) return;
  if (TPacketParser_StartParse(self->parser, frame, length) != KEX_E_OK) {
    KEX_LOG(KEX_LOG_ERROR, "DisPacketParser_PacketProvider", "TPacketParser_StartParse");
  }
}

TDisPacketParser* DisPacketParser_New(TDisPacketReader* reader) {
  if (reader == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "DisPacketParser_New", "Invalid argument.");
    return nullptr;
  }
  auto* self = static_cast<TDisPacketParser*>(std::calloc(1, sizeof(TDisPacketParser)));
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisPacketParser_New", "memory shortage.");
    return nullptr;
  }
  self->parser = PacketParser_New();
  if (self->parser == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "DisPacketParser_New", "PacketParser_New");
    std::free(self);
    return nullptr;
  }
  self->reader = reader;
  TDisPacketReader_SetPacketCallback(reader, DisPacketParser_PacketProvider, self);
  return self;
}

void TDisPacketParser_Delete(TDisPacketParser* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPacketParser_Delete", "Invalid argument.");
    return;
  }
  TPacketParser_TidyPacketQueue(self->parser);
  if (self->reader != nullptr && self->reader->callbackData == self) {
    TDisPacketReader_SetPacketCallback(self->reader, nullptr, nullptr);
  }
  TPacketParser_Delete(self->parser);
  std::free(self);
}

KEX_RESULT TDisPacketParser_SetPacketNotifyCallback(TDisPacketParser* self,
                                                    TPacketNotifyCallback callback, void* data) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPacketParser_SetPacketNotifyCallback", "Invalid argument.");
    return KEX_E_INVAL;
  }
  return TPacketParser_SetNotifyCallback(self->parser, callback, data);
}

KEX_RESULT TDisPacketParser_SetResumeCallback(TDisPacketParser* self, TDisResumeCallback callback,
                                              void* data) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPacketParser_SetResumeCallback", "Invalid argument.");
    return KEX_E_INVAL;
  }
  return TPacketParser_SetResumeCallback(self->parser, callback, data);
}

KEX_RESULT TDisPacketParser_Progress(TDisPacketParser* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPacketParser_Progress", "Invalid argument.");
    return KEX_E_INVAL;
  }
  return TPacketParser_Progress(self->parser);
}
