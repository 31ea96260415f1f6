// Opening a live capture by NIC ID or device name.
#include "dis/base/peer_pcap_util.h"

#include <cstdio>

#include "dis/base/peer_adapter_map.h"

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
  return p;
}
