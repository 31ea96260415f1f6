// Raw link layer: frame injection and the capture of its answers as
// subscriptions on the interface's capture channel, and the process-wide
// registry of raw handles.
#include "dis/base/peer_rawlink.h"

#include <pcap/pcap.h>

#include <cstdio>
#include <map>
#include <mutex>

#include "dis/base/byte_reader.h"
#include "dis/base/capture_channel.h"
#include "dis/base/kex_log.h"
#include "dis/base/kex_result.h"
#include "dis/base/peer_pcap_util.h"

namespace {

struct RawRegistry {
  std::mutex lock;
  std::map<KEX_HANDLE, TKexRawEntry> entries;
};

RawRegistry& Registry() {
  static RawRegistry* registry = new RawRegistry;  // outlives engines closing at exit
  return *registry;
}

bool FindEntry(KEX_HANDLE handle, TKexRawEntry* out) {
  RawRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.entries.find(handle);
  if (it == r.entries.end()) return false;
  *out = it->second;
  return true;
}

// Does a captured frame suit the kind of handle that captured it?
bool FrameSuitsKind(int kind, const KexByteReader& frame) {
  if (kind == KEX_RAW_KIND_ARP || kind == KEX_RAW_KIND_ARP_REPLIES) return frame.Size() > 41;
  if (kind == KEX_RAW_KIND_TCP_SYN) {
    uint16_t etherType = 0;
    uint8_t proto = 0;
    return frame.U16BeAt(12, &etherType) && etherType == 0x0800 &&
           frame.U8At(23, &proto) && proto == 6;
  }
  return false;
}

}  // namespace

KEX_HANDLE kexRawOpenPeer(const char* deviceName, int kind) {
  char errbuf[PCAP_ERRBUF_SIZE] = "";
  KEX_HANDLE handle = kexChannelSubscribePeer(deviceName, KEX_RAW_SNAPLEN, KEX_RAW_QUEUE_LIMIT, errbuf);
  if (handle == KEX_INVALID_HANDLE) {
    KEX_LOG(KEX_LOG_ERROR, "kexRawOpenPeer", "pcap_open_live : %s", errbuf);
    return KEX_INVALID_HANDLE;
  }
  uint32_t mask = 0;
  if (!kexChannelNetmaskPeer(handle, &mask, errbuf)) {
    KEX_LOG(KEX_LOG_ERROR, "kexRawOpenPeer", "pcap_lookupnet");
    kexChannelUnsubscribePeer(handle);
    return KEX_INVALID_HANDLE;
  }
  RawRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.entries[handle] = TKexRawEntry{kind, 0, mask};
  return handle;
}

KEX_HANDLE kexArpOpenPeer(const char* deviceName) {
  return kexRawOpenPeer(deviceName, KEX_RAW_KIND_ARP);
}

KEX_HANDLE kexArpRepliesOpenPeer(const char* deviceName) {
  return kexRawOpenPeer(deviceName, KEX_RAW_KIND_ARP_REPLIES);
}

bool kexSetFilterPeer(KEX_HANDLE handle, const uint8_t* frame, int length, TKexRawEntry* entry) {
  if (handle == KEX_INVALID_HANDLE || frame == nullptr || length < 0 || entry == nullptr) return false;
  KexByteReader in(frame, static_cast<size_t>(length));
  char filter[128];
  // The kernel is given one text per kind that admits every answer of that kind:
  // probes come and go by the hundred, each with its own filter, and the kernel
  // filter stays the same while they do.
  const char* kernelText = nullptr;
  if (entry->kind == KEX_RAW_KIND_ARP) {
    kernelText = "arp";
    uint8_t tpa[4], spa[4];
    if (length < 42 || !in.BytesAt(38, tpa, 4) || !in.BytesAt(28, spa, 4)) return false;
    // Only the reply of the asked host to the asking host.
    std::snprintf(filter, sizeof filter, "arp and src host %d.%d.%d.%d and dst host %d.%d.%d.%d",
                  tpa[0], tpa[1], tpa[2], tpa[3], spa[0], spa[1], spa[2], spa[3]);
  } else if (entry->kind == KEX_RAW_KIND_ARP_REPLIES) {
    uint8_t spa[4];
    if (length < 42 || !in.BytesAt(28, spa, 4)) return false;
    // Every ARP reply to the asking host, whoever sends it.
    std::snprintf(filter, sizeof filter, "arp and arp[6:2] = 2 and dst host %d.%d.%d.%d", spa[0], spa[1],
                  spa[2], spa[3]);
  } else if (entry->kind == KEX_RAW_KIND_TCP_SYN) {
    uint16_t srcPort = 0;
    uint8_t dst[4];
    if (length < 54 || !in.U16BeAt(34, &srcPort) || !in.BytesAt(30, dst, 4)) return false;
    kernelText = "tcp and tcp[tcpflags] & (tcp-syn|tcp-rst) != 0";  // SYN-ACK or RST
    std::snprintf(filter, sizeof filter, "tcp dst port %d and ip host %d.%d.%d.%d", srcPort,
                  dst[0], dst[1], dst[2], dst[3]);
  } else {
    return false;
  }
  // Raw kinds speak Ethernet; a handle that is not registered is refused below.
  int linkType = kexChannelLinkTypePeer(handle);
  if (linkType < 0) linkType = DLT_EN10MB;
  struct bpf_program prog;
  char errbuf[PCAP_ERRBUF_SIZE] = "";
  if (!kexPcapCompilePeer(linkType, KEX_RAW_SNAPLEN, filter, 0, entry->netmask, &prog, errbuf)) {
    KEX_LOG(KEX_LOG_ERROR, "kexSetFilterPeer", "pcap_compile");
    return false;
  }
  bool ok = kexChannelSetFilterPeer(handle, &prog, kernelText);
  pcap_freecode(&prog);
  if (!ok) KEX_LOG(KEX_LOG_ERROR, "kexSetFilterPeer", "error pcap_setfilter");
  return ok;
}

int kexRawSendPeer(KEX_HANDLE handle, const uint8_t* frame, int length) {
  TKexRawEntry entry;
  if (!FindEntry(handle, &entry) || frame == nullptr || length <= 0) return -1;
  if (entry.filterInstalled == 0) {
    if (!kexSetFilterPeer(handle, frame, length, &entry)) return -1;
    RawRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.entries.find(handle);
    if (it != r.entries.end()) it->second.filterInstalled = 1;
  }
  char errbuf[PCAP_ERRBUF_SIZE] = "";
  int rc = kexChannelSendPeer(handle, frame, length, errbuf);
  if (rc != 0) {
    KEX_LOG(KEX_LOG_ERROR, "kexRawSendPeer", "pcap_inject : %s", errbuf);
    return rc;
  }
  return length;
}

int kexArpSendToPeer(KEX_HANDLE handle, const uint8_t* frame, int length) {
  return kexRawSendPeer(handle, frame, length);
}

int kexRawRecvPeer(KEX_HANDLE handle, uint8_t* buf, int size) {
  TKexRawEntry entry;
  if (!FindEntry(handle, &entry) || buf == nullptr || size < 0) return -1;
  uint8_t captured[KEX_RAW_SNAPLEN];
  int n = kexChannelReadPeer(handle, captured, sizeof captured);
  if (n == KEX_E_WOULDBLOCK) return KEX_E_WOULDBLOCK;
  if (n < 0) {
    KEX_LOG(KEX_LOG_ERROR, "kexRawRecvPeer", "pcap_next_ex");
    return -1;
  }
  KexByteReader frame(captured, static_cast<size_t>(n));
  if (!FrameSuitsKind(entry.kind, frame)) return -1;
  size_t copy = frame.Size() < static_cast<size_t>(size) ? frame.Size() : static_cast<size_t>(size);
  frame.BytesAt(0, buf, copy);
  return static_cast<int>(copy);
}

void kexRawClosePeer(KEX_HANDLE handle) {
  if (handle == KEX_INVALID_HANDLE) return;
  {
    RawRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.entries.erase(handle);
  }
  kexChannelUnsubscribePeer(handle);
}

int kexRawRegistryCountPeer() {
  RawRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  return static_cast<int>(r.entries.size());
}
