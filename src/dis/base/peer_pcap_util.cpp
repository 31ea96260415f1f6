// Opening a live capture by NIC ID or device name.
#include "dis/base/peer_pcap_util.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "dis/base/peer_adapter_map.h"

namespace {
std::atomic<int> g_opens{0};

// Fails with libpcap's words for a setting the capture refused.
pcap_t* Refused(pcap_t* p, const char* what, int rc, char* errbuf) {
  std::snprintf(errbuf, PCAP_ERRBUF_SIZE, "%s: %s", what,
                rc == PCAP_ERROR ? pcap_geterr(p) : pcap_statustostr(rc));
  pcap_close(p);
  return nullptr;
}
}  // namespace

pcap_t* kexPcapOpenLive(const char* deviceName, int snaplen, char* errbuf,
                        char* devOut, int devSize) {
  if (!kexDevicePcapNamePeer(deviceName, devOut, devSize) || devOut[0] == '\0') {
    std::snprintf(errbuf, PCAP_ERRBUF_SIZE, "invalid device name");
    return nullptr;
  }
  pcap_t* p = pcap_create(devOut, errbuf);
  if (p == nullptr) return nullptr;
  int rc = 0;
  if ((rc = pcap_set_snaplen(p, snaplen)) != 0 || (rc = pcap_set_promisc(p, 1)) != 0 ||
      (rc = pcap_set_timeout(p, KEX_PCAP_TIMEOUT_MS)) != 0 ||
      (rc = pcap_set_buffer_size(p, KEX_PCAP_BUFFER_BYTES)) != 0) {
    return Refused(p, "pcap_set", rc, errbuf);
  }
  rc = pcap_activate(p);
  if (rc < 0) {
    // The message pcap_open_live gives: the device and libpcap's reason.
    const std::string status = pcap_statustostr(rc), detail = pcap_geterr(p);
    if (rc == PCAP_ERROR || detail.empty() || detail == status) {
      std::snprintf(errbuf, PCAP_ERRBUF_SIZE, "%s: %s", devOut, rc == PCAP_ERROR ? detail.c_str() : status.c_str());
    } else {
      std::snprintf(errbuf, PCAP_ERRBUF_SIZE, "%s: %s (%s)", devOut, status.c_str(), detail.c_str());
    }
    pcap_close(p);
    return nullptr;
  }
  // On Linux the capture's time-out only runs once a frame has arrived, so a
  // quiet segment would block a read forever; non-blocking mode makes a read
  // with nothing waiting return at once.
  if (pcap_setnonblock(p, 1, errbuf) != 0) {
    pcap_close(p);
    return nullptr;
  }
  // Our own frames are of no use to a reader (the channel hands what it sends to
  // the subscriptions that ask for it) and would fill the buffer during a sweep.
  if ((rc = pcap_setdirection(p, PCAP_D_IN)) != 0) return Refused(p, "pcap_setdirection", rc, errbuf);
  g_opens.fetch_add(1, std::memory_order_relaxed);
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
