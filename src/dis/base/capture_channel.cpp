// TKexCaptureChannel: the registry of per-interface live captures and their
// subscriptions, the pump that hands captured frames to every subscription whose
// filter admits them, the kernel filter that is the union of theirs, the drop
// counts, and sending through the shared capture. A process that holds the
// capture privileges opens the capture itself; any other runs the capture
// helper, vela-netcap, and the channel's frames come and go through it.
#include "dis/base/capture_channel.h"

#include <net/if.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dis/base/capture_channel_union.h"
#include "dis/base/kex_clock.h"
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
  std::string kernelText;               // its term of the kernel filter, once it has a filter
  std::deque<std::vector<uint8_t>> queue;
  bool warnedFull = false;
  uint32_t flags = 0;                   // KEX_CHANNEL_FLAG_...
  std::string label;                    // its name in the log
  TKexChannelCounters counters{};  // its captured count is kept by the channel
  uint64_t capturedAtStart = 0;     // the channel's captured count when it subscribed
  uint64_t reportedQueueDrops = 0;
  uint64_t reportedKernelDrops = 0;
  // Created when a reader asks for a descriptor to wait on: an eventfd that is
  // readable while the queue holds frames, and an epoll set of it and the capture.
  int queueEvent = -1;
  int waitFd = -1;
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
  TKexChannelUnion kernelUnion;            // the kernel filter's terms (direct captures)
  bool kernelFilterWarned = false;
  uint32_t kernelDropsSeen = 0;            // libpcap's running drop count at the last reading
  uint32_t helperKernelDropsSeen = 0;      // the helper's running counts at its last report
  uint32_t helperRelayDropsSeen = 0;
  uint64_t kernelDrops = 0;
  uint64_t kernelDropsReported = 0;
  uint32_t statsTick = 0;                  // when the statistics were last read
  uint64_t captured = 0;                   // frames the capture handed out
};

namespace {

struct Registry {
  std::mutex lock;
  std::map<std::string, std::unique_ptr<TKexCaptureChannel>> channels;
  std::map<KEX_HANDLE, std::unique_ptr<Subscription>> subscriptions;
  // Handles are never reused, so a stale one cannot reach a newer subscription.
  KEX_HANDLE nextHandle = 0x10000;
  TKexChannelCounters totals{};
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

// The descriptor that polls readable while the capture has frames to hand out.
int CaptureFd(const TKexCaptureChannel* channel) {
  return channel->pcap != nullptr ? pcap_get_selectable_fd(channel->pcap) : channel->helper.socket;
}

// Compiles and installs the kernel filter of a direct capture: the union of the
// subscriptions' terms (our own sends are kept out by the capture's direction).
// Should the union not compile or install, the kernel admits every frame (each
// subscription still filters its own), with one ERROR per channel.
void InstallKernelFilter(TKexCaptureChannel* channel) {
  if (channel->pcap == nullptr) return;  // the helper installs its own
  if (TKexChannelUnion_AdmitsNothing(&channel->kernelUnion)) {
    struct bpf_insn rejectAll = BPF_STMT(BPF_RET | BPF_K, 0);
    struct bpf_program none = {1, &rejectAll};
    if (pcap_setfilter(channel->pcap, &none) != 0 && !channel->kernelFilterWarned) {
      KEX_LOG(KEX_LOG_ERROR, "TKexCaptureChannel_InstallKernelFilter", "pcap_setfilter : %s; device=[%s]",
              pcap_geterr(channel->pcap), channel->device.c_str());
      channel->kernelFilterWarned = true;
    }
    return;
  }
  const std::string text = TKexChannelUnion_Text(&channel->kernelUnion);
  const bpf_u_int32 mask = channel->netmaskKnown ? channel->netmask : PCAP_NETMASK_UNKNOWN;
  struct bpf_program program;
  bool installed = false;
  if (pcap_compile(channel->pcap, &program, text.c_str(), 1, mask) == 0) {
    installed = pcap_setfilter(channel->pcap, &program) == 0;
    pcap_freecode(&program);
  }
  if (installed) return;
  if (!channel->kernelFilterWarned) {
    KEX_LOG(KEX_LOG_ERROR, "TKexCaptureChannel_InstallKernelFilter",
            "kernel filter refused; every frame is captured; device=[%s] reason=[%s] terms=[%d]",
            channel->device.c_str(), pcap_geterr(channel->pcap),
            static_cast<int>(channel->kernelUnion.terms.size()));
    channel->kernelFilterWarned = true;
  }
  if (pcap_compile(channel->pcap, &program, "", 1, mask) == 0) {
    pcap_setfilter(channel->pcap, &program);
    pcap_freecode(&program);
  }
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
    channel->kernelDropsSeen = 0;
    InstallKernelFilter(channel);
  } else {
    if (!kexNetcapStartPeer(dev, &channel->helper, errbuf)) return false;
    channel->inbox.resize(vela::NETCAP_MAX_MESSAGE);
    channel->linkType = static_cast<int>(channel->helper.linkType);
    channel->kernelEchoesSends = false;  // the helper captures Ethernet interfaces only
    channel->helperKernelDropsSeen = 0;
    channel->helperRelayDropsSeen = 0;
  }
  channel->state = kLive;
  channel->statsTick = kexGetTickCountPeer();
  // Readers already waiting on the channel now wait on the new capture.
  for (Subscription* sub : channel->subscribers) {
    if (sub->waitFd < 0) continue;
    struct epoll_event ev = {};
    ev.events = EPOLLIN;
    epoll_ctl(sub->waitFd, EPOLL_CTL_ADD, CaptureFd(channel), &ev);
  }
  return true;
}

// The queue's eventfd is readable exactly while the queue holds frames.
void SignalQueue(Subscription* sub) {
  if (sub->queueEvent < 0) return;
  uint64_t one = 1;
  ssize_t ignored = write(sub->queueEvent, &one, sizeof one);
  (void)ignored;
}

void ResetQueueSignal(Subscription* sub) {
  if (sub->queueEvent < 0) return;
  uint64_t count = 0;
  ssize_t ignored = read(sub->queueEvent, &count, sizeof count);
  (void)ignored;
}

void Enqueue(Subscription* sub, const struct pcap_pkthdr* header, const uint8_t* data) {
  TKexChannelCounters& totals = TheRegistry().totals;
  ++sub->counters.admitted;
  ++totals.admitted;
  if (sub->queue.size() >= sub->queueLimit) {
    ++sub->counters.queueDrops;
    ++totals.queueDrops;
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
  if (sub->queue.size() == 1) SignalQueue(sub);
}

// Hands one frame to every subscription whose filter admits it. A frame the
// channel sent itself (sender set) goes only to the others that ask for those.
void Deliver(TKexCaptureChannel* channel, const struct pcap_pkthdr* header, const uint8_t* data,
             const Subscription* sender) {
  for (Subscription* sub : channel->subscribers) {
    if (sub->filter.empty()) continue;
    if (sender != nullptr && (sub == sender || (sub->flags & KEX_CHANNEL_FLAG_OWN_FRAMES) == 0)) continue;
    struct bpf_program program;
    program.bf_len = static_cast<u_int>(sub->filter.size());
    program.bf_insns = sub->filter.data();
    if (pcap_offline_filter(&program, header, data) != 0) Enqueue(sub, header, data);
  }
}

// One line when a subscription's drops have grown since its last line: always
// for its queue, and for the kernel's drops when it has a name (unnamed ones are
// the many short-lived probe handles; the channel's own line covers them).
void ReportSubscriptionDrops(Subscription* sub) {
  const TKexChannelCounters& c = sub->counters;
  const bool queueGrew = c.queueDrops > sub->reportedQueueDrops;
  const bool kernelGrew = !sub->label.empty() && c.kernelDrops > sub->reportedKernelDrops;
  if (!queueGrew && !kernelGrew) return;
  KEX_LOG(KEX_LOG_WARN, "TKexCaptureChannel_ReportDrops",
          "frames dropped; device=[%s] subscription=[%s] queue=[%llu] kernel=[%llu] admitted=[%llu]",
          sub->channel->device.c_str(), sub->label.empty() ? "probe" : sub->label.c_str(),
          static_cast<unsigned long long>(c.queueDrops), static_cast<unsigned long long>(c.kernelDrops),
          static_cast<unsigned long long>(c.admitted));
  sub->reportedQueueDrops = c.queueDrops;
  sub->reportedKernelDrops = c.kernelDrops;
}

// Adds frames the capture lost to the channel and every subscription.
void AddKernelDrops(TKexCaptureChannel* channel, uint32_t fresh) {
  if (fresh == 0) return;
  channel->kernelDrops += fresh;
  TheRegistry().totals.kernelDrops += fresh;
  for (Subscription* sub : channel->subscribers) sub->counters.kernelDrops += fresh;
}

// Reads how many frames the kernel dropped on the capture (a full buffer) and
// adds what is new to every subscription.
void ReadKernelDrops(TKexCaptureChannel* channel) {
  channel->statsTick = kexGetTickCountPeer();
  struct pcap_stat stats = {};
  if (channel->pcap == nullptr || pcap_stats(channel->pcap, &stats) != 0) return;
  const uint32_t fresh = stats.ps_drop - channel->kernelDropsSeen;  // libpcap's count is 32-bit
  channel->kernelDropsSeen = stats.ps_drop;
  AddKernelDrops(channel, fresh);
}

// The helper's report of frames lost before they reached us: those its capture
// buffer dropped and those it could not hand over while we did not read. Both
// count as the capture's drops (running 32-bit counts, so differences wrap).
void TakeHelperDrops(TKexCaptureChannel* channel, const vela::NetcapMessage& stats) {
  const uint32_t fresh = (stats.kernelDropped - channel->helperKernelDropsSeen) +
                         (stats.helperDropped - channel->helperRelayDropsSeen);
  channel->helperKernelDropsSeen = stats.kernelDropped;
  channel->helperRelayDropsSeen = stats.helperDropped;
  AddKernelDrops(channel, fresh);
}

void ReportDrops(TKexCaptureChannel* channel) {
  if (channel->kernelDrops > channel->kernelDropsReported) {
    KEX_LOG(KEX_LOG_WARN, "TKexCaptureChannel_ReportDrops",
            "capture buffer full; frames dropped by the kernel; device=[%s] dropped=[%llu]",
            channel->device.c_str(), static_cast<unsigned long long>(channel->kernelDrops));
    channel->kernelDropsReported = channel->kernelDrops;
  }
  for (Subscription* sub : channel->subscribers) ReportSubscriptionDrops(sub);
}

// Now and then while frames are read: the kernel's drops, the lines for grown
// drops, and a smaller kernel filter once terms nobody uses have lingered.
void Maintain(TKexCaptureChannel* channel) {
  const uint32_t now = kexGetTickCountPeer();
  if (now - channel->statsTick < static_cast<uint32_t>(KEX_CHANNEL_STATS_MS)) return;
  ReadKernelDrops(channel);
  ReportDrops(channel);
  if (TKexChannelUnion_Expire(&channel->kernelUnion, now)) InstallKernelFilter(channel);
}

// Takes one frame from the helper into the subscriptions: 1 when one was taken
// (or a notice handled), 0 when nothing waits; the channel's state says the rest.
int PumpHelperOnce(TKexCaptureChannel* channel) {
  char errbuf[PCAP_ERRBUF_SIZE] = "";
  vela::NetcapMessage message;
  const int rc = kexNetcapReceivePeer(&channel->helper, channel->inbox.data(), channel->inbox.size(),
                                      &message, errbuf);
  if (rc == 0) return 0;
  if (rc < 0) {
    KEX_LOG(KEX_LOG_ERROR, "TKexCaptureChannel_Pump", "vela-netcap : %s; device=[%s]",
            rc == KEX_E_EOF ? "ended" : errbuf, channel->device.c_str());
    channel->state = kFailed;
    return 0;
  }
  if (message.type == vela::NETCAP_MSG_FRAME) {
    struct pcap_pkthdr header;
    header.ts.tv_sec = static_cast<time_t>(message.seconds);
    header.ts.tv_usec = static_cast<suseconds_t>(message.microseconds);
    header.caplen = static_cast<bpf_u_int32>(message.frameLength);
    header.len = message.wireLength;
    ++channel->captured;
    ++TheRegistry().totals.captured;
    Deliver(channel, &header, message.frame, nullptr);
  } else if (message.type == vela::NETCAP_MSG_REFUSED) {
    KEX_LOG(KEX_LOG_WARN, "TKexCaptureChannel_Pump", "vela-netcap refused a frame; verdict=[%s] length=[%u]",
            vela::NetcapVerdictName(message.verdict), static_cast<unsigned>(message.refusedLength));
  } else if (message.type == vela::NETCAP_MSG_STATS) {
    TakeHelperDrops(channel, message);
  }
  return 1;
}

// Moves what the capture holds now (a bounded batch) into the subscriptions.
void Pump(TKexCaptureChannel* channel) {
  Maintain(channel);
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
      ++channel->captured;
      ++TheRegistry().totals.captured;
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
  sub->capturedAtStart = channel->captured;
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
  // Its last count of the kernel's drops, and a line if its drops grew.
  ReadKernelDrops(channel);
  ReportSubscriptionDrops(sub);
  if (!sub->filter.empty()) TKexChannelUnion_Remove(&channel->kernelUnion, sub->kernelText, kexGetTickCountPeer());
  if (sub->waitFd >= 0) close(sub->waitFd);
  if (sub->queueEvent >= 0) close(sub->queueEvent);
  auto& subs = channel->subscribers;
  subs.erase(std::remove(subs.begin(), subs.end(), sub), subs.end());
  r.subscriptions.erase(handle);
  if (subs.empty()) {
    if (channel->kernelDrops > channel->kernelDropsReported) ReportDrops(channel);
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

bool kexChannelSetFilterPeer(KEX_HANDLE handle, const struct bpf_program* program, const char* kernelText) {
  if (program == nullptr || program->bf_len == 0 || program->bf_insns == nullptr) return false;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  Subscription* sub = Find(r, handle);
  if (sub == nullptr) return false;
  TKexCaptureChannel* channel = sub->channel;
  if (!sub->filter.empty()) TKexChannelUnion_Remove(&channel->kernelUnion, sub->kernelText, kexGetTickCountPeer());
  sub->filter.assign(program->bf_insns, program->bf_insns + program->bf_len);
  sub->kernelText = kernelText != nullptr ? kernelText : "";
  // A new term must be in the kernel before the subscription sends what it
  // awaits the answer to.
  if (TKexChannelUnion_Add(&channel->kernelUnion, sub->kernelText)) InstallKernelFilter(channel);
  return true;
}

bool kexChannelSetRolePeer(KEX_HANDLE handle, const char* label, uint32_t flags) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  Subscription* sub = Find(r, handle);
  if (sub == nullptr) return false;
  sub->label.assign(label != nullptr ? label : "");
  if (sub->label.size() > 31) sub->label.resize(31);
  sub->flags = flags;
  return true;
}

int kexChannelSelectableFdPeer(KEX_HANDLE handle, int* requiredPollMs) {
  if (requiredPollMs != nullptr) *requiredPollMs = 0;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  Subscription* sub = Find(r, handle);
  if (sub == nullptr) return -1;
  TKexCaptureChannel* channel = sub->channel;
  if (channel->pcap != nullptr && requiredPollMs != nullptr) {
    const struct timeval* tv = pcap_get_required_select_timeout(channel->pcap);
    if (tv != nullptr) *requiredPollMs = static_cast<int>(tv->tv_sec * 1000 + (tv->tv_usec + 999) / 1000);
  }
  if (sub->waitFd >= 0) return sub->waitFd;
  const int captureFd = CaptureFd(channel);
  if (captureFd < 0) return -1;
  // Readable when the capture has frames or when another subscription's read
  // has already moved frames into this one's queue.
  sub->queueEvent = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  sub->waitFd = epoll_create1(EPOLL_CLOEXEC);
  struct epoll_event ev = {};
  ev.events = EPOLLIN;
  if (sub->queueEvent < 0 || sub->waitFd < 0 || epoll_ctl(sub->waitFd, EPOLL_CTL_ADD, captureFd, &ev) != 0 ||
      epoll_ctl(sub->waitFd, EPOLL_CTL_ADD, sub->queueEvent, &ev) != 0) {
    if (sub->waitFd >= 0) close(sub->waitFd);
    if (sub->queueEvent >= 0) close(sub->queueEvent);
    sub->waitFd = sub->queueEvent = -1;
    return -1;
  }
  if (!sub->queue.empty()) SignalQueue(sub);
  return sub->waitFd;
}

bool kexChannelCountersPeer(KEX_HANDLE handle, TKexChannelCounters* counters) {
  if (counters == nullptr) return false;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  Subscription* sub = Find(r, handle);
  if (sub == nullptr) return false;
  ReadKernelDrops(sub->channel);
  *counters = sub->counters;
  counters->captured = sub->channel->captured - sub->capturedAtStart;
  return true;
}

void kexChannelTotalsPeer(TKexChannelCounters* totals) {
  if (totals == nullptr) return;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  *totals = r.totals;
}

int kexChannelReadPeer(KEX_HANDLE handle, uint8_t* buf, int size) {
  if (buf == nullptr || size < 0) return -1;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  Subscription* sub = Find(r, handle);
  if (sub == nullptr) return -1;
  // The capture's own buffer holds frames best; move them out only as needed.
  if (sub->queue.empty()) Pump(sub->channel);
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
  if (sub->queue.empty()) ResetQueueSignal(sub);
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
