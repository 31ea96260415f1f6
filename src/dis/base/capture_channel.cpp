// TKexCaptureChannel: the registry of per-interface live captures and their
// subscriptions, the pump that hands captured frames to every subscription whose
// filter admits them, and sending through the shared capture. A process that
// holds the capture privileges opens the capture itself; any other runs the
// capture helper, vela-netcap, and the channel's frames come and go through it.
#include "dis/base/capture_channel.h"

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dis/base/kex_log.h"
#include "dis/base/kex_result.h"
#include "dis/base/peer_adapter_map.h"
#include "dis/base/peer_netcap.h"
#include "dis/base/peer_pcap_util.h"
#include "dis/base/peer_privilege.h"

struct TKexCaptureChannel;

namespace {

enum ChannelState { kLive, kEnded, kFailed };

struct Subscription {
  KEX_HANDLE handle = KEX_INVALID_HANDLE;
  TKexCaptureChannel* channel = nullptr;
  size_t snaplen = 0;
  size_t queueLimit = 0;
  std::vector<struct bpf_insn> filter;  // empty: admits nothing yet
  std::deque<std::vector<uint8_t>> queue;
  bool warnedFull = false;
};

}  // namespace

struct TKexCaptureChannel {
  std::string device;  // libpcap's name of the interface
  pcap_t* pcap = nullptr;    // the capture, when this process opened it
  TKexNetcap helper;         // else the helper that holds it
  std::vector<uint8_t> inbox;  // the helper's message being handed out
  int linkType = -1;
  bool netmaskKnown = false;
  uint32_t netmask = 0;
  // The kernel hands frames sent on a loopback interface back to every capture of
  // it, the sender's own included; elsewhere the sender never sees its own.
  bool kernelEchoesSends = false;
  ChannelState state = kLive;
  std::vector<Subscription*> subscribers;  // in the order they subscribed
};

namespace {

struct Registry {
  std::mutex lock;
  std::map<std::string, std::unique_ptr<TKexCaptureChannel>> channels;
  std::map<KEX_HANDLE, std::unique_ptr<Subscription>> subscriptions;
  // Handles are never reused, so a stale one cannot reach a newer subscription.
  KEX_HANDLE nextHandle = 0x10000;
};

// Never destroyed: engines on other threads may still close handles at exit.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

Subscription* Find(Registry& r, KEX_HANDLE handle) {
  auto it = r.subscriptions.find(handle);
  return it == r.subscriptions.end() ? nullptr : it->second.get();
}

bool IsLoopback(pcap_t* p, const std::string& device) {
  struct ifreq ifr;
  std::memset(&ifr, 0, sizeof ifr);
  if (device.size() >= sizeof ifr.ifr_name) return false;
  std::memcpy(ifr.ifr_name, device.c_str(), device.size());
  return ioctl(pcap_fileno(p), SIOCGIFFLAGS, &ifr) == 0 && (ifr.ifr_flags & IFF_LOOPBACK) != 0;
}

void CloseCapture(TKexCaptureChannel* channel) {
  if (channel->pcap != nullptr) pcap_close(channel->pcap);
  channel->pcap = nullptr;
  kexNetcapStopPeer(&channel->helper);
}

// Opens (or reopens, after a failure) the channel's live capture: directly when
// this process may, else through the capture helper.
bool OpenCapture(TKexCaptureChannel* channel, const char* dev, char* errbuf) {
  CloseCapture(channel);
  channel->device = dev;
  if (kexHasCapturePrivilegePeer()) {
    char opened[256];
    pcap_t* p = kexPcapOpenLive(dev, KEX_CHANNEL_SNAPLEN, errbuf, opened, sizeof opened);
    if (p == nullptr) return false;
    channel->pcap = p;
    channel->linkType = pcap_datalink(p);
    channel->kernelEchoesSends = IsLoopback(p, channel->device);
  } else {
    if (!kexNetcapStartPeer(dev, &channel->helper, errbuf)) return false;
    channel->inbox.resize(NETCAP_MAX_MESSAGE);
    channel->linkType = static_cast<int>(channel->helper.linkType);
    channel->kernelEchoesSends = false;  // the helper captures Ethernet interfaces only
  }
  channel->state = kLive;
  return true;
}

void Enqueue(Subscription* sub, const struct pcap_pkthdr* header, const uint8_t* data) {
  if (sub->queue.size() >= sub->queueLimit) {
    if (!sub->warnedFull) {
      KEX_LOG(KEX_LOG_WARN, "TKexCaptureChannel_Deliver",
              "queue full; newer frames dropped; device=[%s] limit=[%d]", sub->channel->device.c_str(),
              static_cast<int>(sub->queueLimit));
      sub->warnedFull = true;
    }
    return;
  }
  const size_t n = std::min<size_t>(header->caplen, sub->snaplen);
  sub->queue.emplace_back(data, data + n);
}

// Hands one frame to every subscription (but `except`) whose filter admits it.
void Deliver(TKexCaptureChannel* channel, const struct pcap_pkthdr* header, const uint8_t* data,
             const Subscription* except) {
  for (Subscription* sub : channel->subscribers) {
    if (sub == except || sub->filter.empty()) continue;
    struct bpf_program program;
    program.bf_len = static_cast<u_int>(sub->filter.size());
    program.bf_insns = sub->filter.data();
    if (pcap_offline_filter(&program, header, data) != 0) Enqueue(sub, header, data);
  }
}

// Takes one frame from the helper into the subscriptions: 1 when one was taken
// (or a notice handled), 0 when nothing waits; the channel's state says the rest.
int PumpHelperOnce(TKexCaptureChannel* channel) {
  char errbuf[PCAP_ERRBUF_SIZE] = "";
  NetcapMessage message;
  const int rc = kexNetcapReceivePeer(&channel->helper, channel->inbox.data(), channel->inbox.size(),
                                      &message, errbuf);
  if (rc == 0) return 0;
  if (rc < 0) {
    KEX_LOG(KEX_LOG_ERROR, "TKexCaptureChannel_Pump", "vela-netcap : %s; device=[%s]",
            rc == KEX_E_EOF ? "ended" : errbuf, channel->device.c_str());
    channel->state = kFailed;
    return 0;
  }
  if (message.type == NETCAP_MSG_FRAME) {
    struct pcap_pkthdr header;
    header.ts.tv_sec = static_cast<time_t>(message.seconds);
    header.ts.tv_usec = static_cast<suseconds_t>(message.microseconds);
    header.caplen = static_cast<bpf_u_int32>(message.frameLength);
    header.len = message.wireLength;
    Deliver(channel, &header, message.frame, nullptr);
  } else if (message.type == NETCAP_MSG_REFUSED) {
    KEX_LOG(KEX_LOG_WARN, "TKexCaptureChannel_Pump", "vela-netcap refused a frame; verdict=[%s] length=[%u]",
            NetcapVerdictName(message.verdict), static_cast<unsigned>(message.refusedLength));
  }
  return 1;
}

// Moves what the capture holds now (a bounded batch) into the subscriptions.
void Pump(TKexCaptureChannel* channel) {
  for (int i = 0; i < KEX_CHANNEL_PUMP_BATCH && channel->state == kLive; ++i) {
    if (channel->pcap == nullptr) {
      if (PumpHelperOnce(channel) == 0) return;
      continue;
    }
    struct pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    const int rc = pcap_next_ex(channel->pcap, &header, &data);
    if (rc == 0) return;
    if (rc == 1) {
      Deliver(channel, header, data, nullptr);
    } else if (rc == PCAP_ERROR_BREAK) {
      channel->state = kEnded;
    } else {
      KEX_LOG(KEX_LOG_ERROR, "TKexCaptureChannel_Pump", "pcap_next_ex : %s; device=[%s]",
              pcap_geterr(channel->pcap), channel->device.c_str());
      channel->state = kFailed;
    }
  }
}

// Puts one frame on the wire through the capture or the helper: 0 when sent,
// a negative code with errbuf filled when not.
int Inject(TKexCaptureChannel* channel, const uint8_t* frame, int length, char* errbuf) {
  if (channel->pcap == nullptr) {
    if (channel->state != kLive || kexNetcapSendPeer(&channel->helper, frame, length, errbuf) != 0) {
      if (errbuf[0] == '\0') std::snprintf(errbuf, PCAP_ERRBUF_SIZE, "the capture has failed");
      return PCAP_ERROR;
    }
    return 0;
  }
  const int sent = pcap_inject(channel->pcap, frame, static_cast<size_t>(length));
  if (sent != length) {
    std::snprintf(errbuf, PCAP_ERRBUF_SIZE, "%s", sent < 0 ? pcap_geterr(channel->pcap) : "short write");
    return sent < 0 ? sent : PCAP_ERROR;
  }
  return 0;
}

}  // namespace

KEX_HANDLE kexChannelSubscribePeer(const char* deviceName, int snaplen, int queueLimit, char* errbuf) {
  if (errbuf == nullptr) return KEX_INVALID_HANDLE;
  errbuf[0] = '\0';
  if (snaplen <= 0 || snaplen > KEX_CHANNEL_SNAPLEN || queueLimit <= 0) {
    std::snprintf(errbuf, PCAP_ERRBUF_SIZE, "invalid snap length or queue limit");
    return KEX_INVALID_HANDLE;
  }
  char dev[256];
  if (!kexDevicePcapNamePeer(deviceName, dev, sizeof dev) || dev[0] == '\0') {
    std::snprintf(errbuf, PCAP_ERRBUF_SIZE, "invalid device name");
    return KEX_INVALID_HANDLE;
  }
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.channels.find(dev);
  TKexCaptureChannel* channel = it == r.channels.end() ? nullptr : it->second.get();
  if (channel == nullptr) {
    auto fresh = std::make_unique<TKexCaptureChannel>();
    if (!OpenCapture(fresh.get(), dev, errbuf)) return KEX_INVALID_HANDLE;
    channel = fresh.get();
    r.channels[dev] = std::move(fresh);
  } else if (channel->state != kLive && !OpenCapture(channel, dev, errbuf)) {
    return KEX_INVALID_HANDLE;  // still broken; its subscribers keep draining it
  }
  auto sub = std::make_unique<Subscription>();
  sub->handle = r.nextHandle++;
  sub->channel = channel;
  sub->snaplen = static_cast<size_t>(snaplen);
  sub->queueLimit = static_cast<size_t>(queueLimit);
  channel->subscribers.push_back(sub.get());
  const KEX_HANDLE handle = sub->handle;
  r.subscriptions[handle] = std::move(sub);
  return handle;
}

void kexChannelUnsubscribePeer(KEX_HANDLE handle) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  Subscription* sub = Find(r, handle);
  if (sub == nullptr) return;
  TKexCaptureChannel* channel = sub->channel;
  auto& subs = channel->subscribers;
  subs.erase(std::remove(subs.begin(), subs.end(), sub), subs.end());
  r.subscriptions.erase(handle);
  if (subs.empty()) {
    CloseCapture(channel);
    r.channels.erase(channel->device);
  }
}

int kexChannelLinkTypePeer(KEX_HANDLE handle) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  Subscription* sub = Find(r, handle);
  return sub == nullptr ? -1 : sub->channel->linkType;
}

bool kexChannelNetmaskPeer(KEX_HANDLE handle, uint32_t* netmask, char* errbuf) {
  if (netmask == nullptr || errbuf == nullptr) return false;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  Subscription* sub = Find(r, handle);
  if (sub == nullptr) {
    std::snprintf(errbuf, PCAP_ERRBUF_SIZE, "unknown capture handle");
    return false;
  }
  TKexCaptureChannel* channel = sub->channel;
  if (!channel->netmaskKnown) {
    bpf_u_int32 net = 0, mask = 0;
    if (pcap_lookupnet(channel->device.c_str(), &net, &mask, errbuf) != 0) return false;
    channel->netmask = mask;
    channel->netmaskKnown = true;
  }
  *netmask = channel->netmask;
  return true;
}

bool kexChannelSetFilterPeer(KEX_HANDLE handle, const struct bpf_program* program) {
  if (program == nullptr || program->bf_len == 0 || program->bf_insns == nullptr) return false;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  Subscription* sub = Find(r, handle);
  if (sub == nullptr) return false;
  sub->filter.assign(program->bf_insns, program->bf_insns + program->bf_len);
  return true;
}

int kexChannelReadPeer(KEX_HANDLE handle, uint8_t* buf, int size) {
  if (buf == nullptr || size < 0) return -1;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  Subscription* sub = Find(r, handle);
  if (sub == nullptr) return -1;
  Pump(sub->channel);
  if (sub->queue.empty()) {
    switch (sub->channel->state) {
      case kLive: return KEX_E_WOULDBLOCK;
      case kEnded: return KEX_E_EOF;
      default: return -1;
    }
  }
  const std::vector<uint8_t>& frame = sub->queue.front();
  const size_t n = std::min(frame.size(), static_cast<size_t>(size));
  if (n > 0) std::memcpy(buf, frame.data(), n);
  sub->queue.pop_front();
  return static_cast<int>(n);
}

int kexChannelSendPeer(KEX_HANDLE handle, const uint8_t* frame, int length, char* errbuf) {
  if (errbuf == nullptr) return -1;
  errbuf[0] = '\0';
  if (frame == nullptr || length <= 0) {
    std::snprintf(errbuf, PCAP_ERRBUF_SIZE, "invalid frame");
    return -1;
  }
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  Subscription* sub = Find(r, handle);
  if (sub == nullptr) {
    std::snprintf(errbuf, PCAP_ERRBUF_SIZE, "unknown capture handle");
    return -1;
  }
  TKexCaptureChannel* channel = sub->channel;
  // Frames that arrived before this one go first into every queue.
  Pump(channel);
  const int rc = Inject(channel, frame, length, errbuf);
  if (rc != 0) return rc;
  if (!channel->kernelEchoesSends) {
    struct pcap_pkthdr header;
    gettimeofday(&header.ts, nullptr);
    header.len = static_cast<bpf_u_int32>(length);
    header.caplen = std::min<bpf_u_int32>(header.len, KEX_CHANNEL_SNAPLEN);
    Deliver(channel, &header, frame, sub);
  }
  return 0;
}

int kexChannelCountPeer() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  return static_cast<int>(r.channels.size());
}

int kexChannelSubscriptionCountPeer() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  return static_cast<int>(r.subscriptions.size());
}
