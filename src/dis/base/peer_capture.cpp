// The capture reader for passive listening on the selected adapter.
#include "dis/base/peer_capture.h"

#include <pcap/pcap.h>

#include "dis/base/kex_log.h"
#include "dis/base/kex_result.h"
#include "dis/base/peer_pcap_util.h"

namespace {
const char kPassiveFilter[] = "arp or port 67 or port 68 or dst port 1900 or port 138";
pcap_t* Pcap(KEX_HANDLE handle) { return reinterpret_cast<pcap_t*>(handle); }
}  // namespace

KEX_HANDLE kexPacketReaderOpenPeer(const char* deviceName) {
  if (deviceName == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "kexPacketReaderOpenPeer", "Invalid argument.");
    return KEX_INVALID_HANDLE;
  }
  char errbuf[PCAP_ERRBUF_SIZE] = "";
  char dev[256];
  pcap_t* p = kexPcapOpenLive(deviceName, KEX_PACKET_READER_BUFSIZE, errbuf, dev, sizeof dev);
  if (p == nullptr) return KEX_INVALID_HANDLE;

  const char* failed = nullptr;
  bpf_u_int32 net = 0, mask = 0;
  struct bpf_program prog;
  if (pcap_datalink(p) != DLT_EN10MB) {
    failed = "pcap_datalink";
  } else if (pcap_lookupnet(dev, &net, &mask, errbuf) != 0) {
    failed = "pcap_lookupnet";
  } else if (pcap_compile(p, &prog, kPassiveFilter, 1, mask) != 0) {
    failed = "pcap_compile";
  } else {
    if (pcap_setfilter(p, &prog) != 0) failed = "pcap_setfilter";
    pcap_freecode(&prog);
  }
  if (failed != nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "kexPacketReaderOpenPeer", "%s", failed);
    pcap_close(p);
    return KEX_INVALID_HANDLE;
  }
  return reinterpret_cast<KEX_HANDLE>(p);
}

int kexPacketReaderReadPeer(KEX_HANDLE handle, uint8_t* buf) {
  if (buf == nullptr || handle == KEX_INVALID_HANDLE) return KEX_E_INVAL;
  struct pcap_pkthdr* header = nullptr;
  const u_char* data = nullptr;
  int rc = pcap_next_ex(Pcap(handle), &header, &data);
  if (rc == 0) return KEX_E_WOULDBLOCK;
  if (rc == PCAP_ERROR_BREAK) return KEX_E_EOF;
  if (rc != 1) {
    KEX_LOG(KEX_LOG_ERROR, "kexPacketReaderReadPeer", "pcap_next_ex");
    return -1;
  }
  bpf_u_int32 len = header->caplen;
  if (len > KEX_PACKET_READER_BUFSIZE) len = KEX_PACKET_READER_BUFSIZE;
  for (bpf_u_int32 i = 0; i < len; ++i) buf[i] = data[i];
  return static_cast<int>(len);
}

void kexPacketReaderClosePeer(KEX_HANDLE handle) {
  if (handle == KEX_INVALID_HANDLE) return;
  pcap_breakloop(Pcap(handle));
  pcap_close(Pcap(handle));
}
