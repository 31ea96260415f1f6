// Raw link layer: frame injection over libpcap with a per-handle capture of the
// answers, and the process-wide registry of raw handles.
#include "dis/base/peer_rawlink.h"

#include <pcap/pcap.h>

#include <cstdio>
#include <map>

#include "dis/base/byte_reader.h"
#include "dis/base/kex_log.h"
#include "dis/base/kex_result.h"
#include "dis/base/peer_pcap_util.h"

namespace {

std::map<KEX_HANDLE, TKexRawEntry>& Registry() {
  static std::map<KEX_HANDLE, TKexRawEntry> registry;
  return registry;
}

pcap_t* Pcap(KEX_HANDLE handle) { return reinterpret_cast<pcap_t*>(handle); }

TKexRawEntry* Find(KEX_HANDLE handle) {
  auto it = Registry().find(handle);
  return it == Registry().end() ? nullptr : &it->second;
}

// Does a captured frame suit the kind of handle that captured it?
bool FrameSuitsKind(int kind, const KexByteReader& frame) {
  if (kind == KEX_RAW_KIND_ARP) return frame.Size() > 41;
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
  char dev[256];
  pcap_t* p = kexPcapOpenLive(deviceName, 512, errbuf, dev, sizeof dev);
  if (p == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "kexRawOpenPeer", "pcap_open_live : %s", errbuf);
    return KEX_INVALID_HANDLE;
  }
  bpf_u_int32 net = 0, mask = 0;
  if (pcap_lookupnet(dev, &net, &mask, errbuf) != 0) {
    KEX_LOG(KEX_LOG_ERROR, "kexRawOpenPeer", "pcap_lookupnet");
    pcap_close(p);
    return KEX_INVALID_HANDLE;
  }
  KEX_HANDLE handle = reinterpret_cast<KEX_HANDLE>(p);
  Registry()[handle] = TKexRawEntry{kind, 0, mask};
  return handle;
}

KEX_HANDLE kexArpOpenPeer(const char* deviceName) {
  return kexRawOpenPeer(deviceName, KEX_RAW_KIND_ARP);
}

bool kexSetFilterPeer(KEX_HANDLE handle, const uint8_t* frame, int length, TKexRawEntry* entry) {
  if (handle == KEX_INVALID_HANDLE || frame == nullptr || length < 0 || entry == nullptr) return false;
  KexByteReader in(frame, static_cast<size_t>(length));
  char filter[128];
  if (entry->kind == KEX_RAW_KIND_ARP) {
    uint8_t tpa[4], spa[4];
    if (length < 42 || !in.BytesAt(38, tpa, 4) || !in.BytesAt(28, spa, 4)) return false;
    // Only the reply of the asked host to the asking host.
    std::snprintf(filter, sizeof filter, "arp and src host %d.%d.%d.%d and dst host %d.%d.%d.%d",
                  tpa[0], tpa[1], tpa[2], tpa[3], spa[0], spa[1], spa[2], spa[3]);
  } else if (entry->kind == KEX_RAW_KIND_TCP_SYN) {
    uint16_t srcPort = 0;
    uint8_t dst[4];
    if (length < 54 || !in.U16BeAt(34, &srcPort) || !in.BytesAt(30, dst, 4)) return false;
    std::snprintf(filter, sizeof filter, "tcp dst port %d and ip host %d.%d.%d.%d", srcPort,
                  dst[0], dst[1], dst[2], dst[3]);
  } else {
    return false;
  }
  struct bpf_program prog;
  if (pcap_compile(Pcap(handle), &prog, filter, 0, entry->netmask) != 0) {
    KEX_LOG(KEX_LOG_ERROR, "kexSetFilterPeer", "pcap_compile");
    return false;
  }
  bool ok = pcap_setfilter(Pcap(handle), &prog) == 0;
  pcap_freecode(&prog);
  if (!ok) KEX_LOG(KEX_LOG_ERROR, "kexSetFilterPeer", "error pcap_setfilter");
  return ok;
}

int kexRawSendPeer(KEX_HANDLE handle, const uint8_t* frame, int length) {
  TKexRawEntry* entry = Find(handle);
  if (entry == nullptr || frame == nullptr || length <= 0) return -1;
  if (entry->filterInstalled == 0) {
    if (!kexSetFilterPeer(handle, frame, length, entry)) return -1;
    entry->filterInstalled = 1;
  }
  int rc = pcap_sendpacket(Pcap(handle), frame, length);
  if (rc != 0) {
    KEX_LOG(KEX_LOG_ERROR, "kexRawSendPeer", "pcap_sendpacket : %s", pcap_geterr(Pcap(handle)));
    return rc;
  }
  return length;
}

int kexArpSendToPeer(KEX_HANDLE handle, const uint8_t* frame, int length) {
  return kexRawSendPeer(handle, frame, length);
}

int kexRawRecvPeer(KEX_HANDLE handle, uint8_t* buf, int size) {
  TKexRawEntry* entry = Find(handle);
  if (entry == nullptr || buf == nullptr || size < 0) return -1;
  struct pcap_pkthdr* header = nullptr;
  const u_char* data = nullptr;
  int rc = pcap_next_ex(Pcap(handle), &header, &data);
  if (rc == 0) return KEX_E_WOULDBLOCK;
  if (rc != 1) {
    KEX_LOG(KEX_LOG_ERROR, "kexRawRecvPeer", "pcap_next_ex");
    return -1;
  }
  KexByteReader frame(data, header->caplen);
  if (!FrameSuitsKind(entry->kind, frame)) return -1;
  size_t n = frame.Size() < static_cast<size_t>(size) ? frame.Size() : static_cast<size_t>(size);
  frame.BytesAt(0, buf, n);
  return static_cast<int>(n);
}

void kexRawClosePeer(KEX_HANDLE handle) {
  if (handle == KEX_INVALID_HANDLE) return;
  Registry().erase(handle);
  pcap_close(Pcap(handle));
}

int kexRawRegistryCountPeer() { return static_cast<int>(Registry().size()); }
