// The capture reader for passive listening on the selected adapter: one
// subscription on the adapter's capture channel.
#include "dis/base/peer_capture.h"

#include <pcap/pcap.h>

#include "dis/base/capture_channel.h"
#include "dis/base/kex_log.h"
#include "dis/base/kex_result.h"
#include "dis/base/peer_pcap_util.h"

namespace {
const char kPassiveFilter[] =
    "arp or port 67 or port 68 or dst port 1900 or port 138 or udp dst port 5353 or udp dst port 3702"
    " or (icmp6 and (ip6[40] == 129 or (ip6[40] >= 133 and ip6[40] <= 136)))";
}  // namespace

KEX_HANDLE kexPacketReaderOpenPeer(const char* deviceName) {
  if (deviceName == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "kexPacketReaderOpenPeer", "Invalid argument.");
    return KEX_INVALID_HANDLE;
  }
  char errbuf[PCAP_ERRBUF_SIZE] = "";
  KEX_HANDLE h = kexChannelSubscribePeer(deviceName, KEX_PACKET_READER_BUFSIZE,
                                         KEX_PACKET_READER_QUEUE_LIMIT, errbuf);
  if (h == KEX_INVALID_HANDLE) return KEX_INVALID_HANDLE;

  const char* failed = nullptr;
  uint32_t mask = 0;
  struct bpf_program prog;
  const int linkType = kexChannelLinkTypePeer(h);
  if (linkType != DLT_EN10MB) {
    failed = "pcap_datalink";
  } else if (!kexChannelNetmaskPeer(h, &mask, errbuf)) {
    failed = "pcap_lookupnet";
  } else if (!kexPcapCompilePeer(linkType, KEX_PACKET_READER_BUFSIZE, kPassiveFilter, 1, mask, &prog,
                                 errbuf)) {
    failed = "pcap_compile";
  } else {
    // The kernel takes the same text; the survey's own frames are not wanted.
    if (!kexChannelSetRolePeer(h, "passive", 0) || !kexChannelSetFilterPeer(h, &prog, kPassiveFilter)) {
      failed = "pcap_setfilter";
    }
    pcap_freecode(&prog);
  }
  if (failed != nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "kexPacketReaderOpenPeer", "%s", failed);
    kexChannelUnsubscribePeer(h);
    return KEX_INVALID_HANDLE;
  }
  return h;
}

int kexPacketReaderReadPeer(KEX_HANDLE handle, uint8_t* buf) {
  if (buf == nullptr || handle == KEX_INVALID_HANDLE) return KEX_E_INVAL;
  int n = kexChannelReadPeer(handle, buf, KEX_PACKET_READER_BUFSIZE);
  if (n == KEX_E_WOULDBLOCK || n == KEX_E_EOF) return n;
  if (n < 0) {
    KEX_LOG(KEX_LOG_ERROR, "kexPacketReaderReadPeer", "pcap_next_ex");
    return -1;
  }
  return n;
}

int kexPacketReaderSelectableFdPeer(KEX_HANDLE handle, int* requiredPollMs) {
  if (handle == KEX_INVALID_HANDLE) return -1;
  return kexChannelSelectableFdPeer(handle, requiredPollMs);
}

bool kexPacketReaderCountersPeer(KEX_HANDLE handle, TKexChannelCounters* counters) {
  return handle != KEX_INVALID_HANDLE && kexChannelCountersPeer(handle, counters);
}

void kexPacketReaderClosePeer(KEX_HANDLE handle) {
  if (handle == KEX_INVALID_HANDLE) return;
  kexChannelUnsubscribePeer(handle);
}
