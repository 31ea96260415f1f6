// Opening a live capture by NIC ID or device name.
#include "dis/base/peer_pcap_util.h"

#include <atomic>
#include <cstdio>

#include "dis/base/peer_adapter_map.h"

namespace {
std::atomic<int> g_opens{0};
}  // namespace

pcap_t* kexPcapOpenLive(const char* deviceName, int snaplen, char* errbuf,
                        char* devOut, int devSize) {
  if (!kexDevicePcapNamePeer(deviceName, devOut, devSize) || devOut[0] == '\0') {
    std::snprintf(errbuf, PCAP_ERRBUF_SIZE, "invalid device name");
    return nullptr;
  }
  // Promiscuous, 1 ms read time-out. On Linux the capture's time-out only runs
  // once a frame has arrived, so a quiet segment would block a read forever;
  // non-blocking mode makes a read with nothing waiting return at once.
  pcap_t* p = pcap_open_live(devOut, snaplen, 1, 1, errbuf);
  if (p != nullptr && pcap_setnonblock(p, 1, errbuf) != 0) {
    pcap_close(p);
    return nullptr;
  }
  if (p != nullptr) g_opens.fetch_add(1, std::memory_order_relaxed);
  return p;
}

int kexPcapOpenCountPeer() { return g_opens.load(std::memory_order_relaxed); }

bool kexPcapCompilePeer(int linkType, int snaplen, const char* filter, int optimize, uint32_t netmask,
                        struct bpf_program* out, char* errbuf) {
  if (filter == nullptr || out == nullptr || errbuf == nullptr) return false;
  pcap_t* dead = pcap_open_dead(linkType, snaplen);
  if (dead == nullptr) {
    std::snprintf(errbuf, PCAP_ERRBUF_SIZE, "pcap_open_dead failed");
    return false;
  }
  const bool ok = pcap_compile(dead, out, filter, optimize, netmask) == 0;
  if (!ok) std::snprintf(errbuf, PCAP_ERRBUF_SIZE, "%s", pcap_geterr(dead));
  pcap_close(dead);
  return ok;
}
