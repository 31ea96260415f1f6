// vela-netcap: the capture helper, the one program installed with a capability
// (CAP_NET_RAW). It opens a capture on one Ethernet interface, narrows it with a
// fixed kernel filter to what the survey listens to (netcap_listen_filter), gives
// up every capability, asks for no new privileges, dies with its parent and
// confines itself to a handful of system calls; then it relays captured frames to
// its parent and sends only those frames of the parent's that netcap_policy
// allows, within a send budget (netcap_rate).
//
//   vela-netcap --interface NAME --fd N
//
// N is the parent's end of a socketpair(AF_UNIX, SOCK_SEQPACKET); the messages
// are those of netcap_proto.h. Exit status: 0 when the parent closed its end,
// 1 on an I/O error (the interface went away), 2 usage, 3 interface refused (or
// its addresses unreadable), 4 capture or its filter not set up, 5 the
// confinement could not be set up.
#include <errno.h>
#include <pcap/pcap.h>
#include <linux/if_packet.h>
#include <poll.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/capability.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "netcap/netcap_addresses.h"
#include "netcap/netcap_listen_filter.h"
#include "netcap/netcap_policy.h"
#include "netcap/netcap_proto.h"
#include "netcap/netcap_rate.h"

namespace vela {
namespace {

enum ExitCode {
  kExitParentClosed = 0,
  kExitIo = 1,
  kExitUsage = 2,
  kExitInterface = 3,
  kExitCapture = 4,
  kExitConfine = 5,
};

constexpr const char* kSysClassNet = "/sys/class/net";
// Messages read from the parent, and frames read from the capture, per wake-up:
// neither side can starve the other, and nothing is queued beyond one message.
constexpr int kBatch = 64;
// Refusals logged: a burst of this many, then one a second.
constexpr int64_t kLogBurst = 10;
constexpr int64_t kLogRefillMs = 1000;

// One line on stderr in a single write(2): no stdio buffers, nothing allocated.
void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...) {
  char line[512];
  int used = std::snprintf(line, sizeof line, "vela-netcap: ");
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line + used, sizeof line - used - 1, format, args);
  va_end(args);
  size_t length = n < 0 ? used : std::min(sizeof line - 2, static_cast<size_t>(used + n));
  line[length++] = '\n';
  ssize_t ignored = write(STDERR_FILENO, line, length);
  (void)ignored;
}

int64_t NowUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

struct Options {
  const char* interface = nullptr;
  int fd = -1;
};

bool ParseFd(const char* text, int* fd) {
  if (text == nullptr || *text == '\0' || std::strlen(text) > 5) return false;
  int value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + (*p - '0');
  }
  // 0, 1 and 2 are the standard streams, never the parent's socket.
  if (value < 3) return false;
  *fd = value;
  return true;
}

int Usage(const char* why) {
  if (why != nullptr) Say("%s", why);
  std::fprintf(stderr, "usage: vela-netcap --interface NAME --fd N\n");
  return kExitUsage;
}

// The parent's end must be what the protocol runs on: an AF_UNIX SOCK_SEQPACKET socket.
bool IsSeqpacketSocket(int fd) {
  int domain = 0, type = 0;
  socklen_t length = sizeof domain;
  if (getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &length) != 0) return false;
  length = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0) return false;
  return domain == AF_UNIX && type == SOCK_SEQPACKET;
}

// The capture's kernel buffer and its delivery timeout (as the library's own captures).
constexpr int NETCAP_BUFFER_BYTES = 4 * 1024 * 1024;
constexpr int NETCAP_TIMEOUT_MS = 5;

pcap_t* OpenCapture(const char* interface) {
  char error[PCAP_ERRBUF_SIZE] = "";
  pcap_t* p = pcap_create(interface, error);
  if (p == nullptr) {
    Say("cannot open %s: %s", interface, error);
    return nullptr;
  }
  // A buffer sized for bursts (immediate mode would give each frame a fixed
  // slot: about a thousand frames of a burst would fit) and a short timeout:
  // the parent drains the capture as soon as it is readable, and a frame waits
  // a few milliseconds at most, so the engines' time limits hold.
  if (pcap_set_snaplen(p, NETCAP_SNAPLEN) != 0 || pcap_set_promisc(p, 1) != 0 ||
      pcap_set_timeout(p, NETCAP_TIMEOUT_MS) != 0 || pcap_set_buffer_size(p, NETCAP_BUFFER_BYTES) != 0) {
    Say("cannot set up the capture on %s", interface);
    pcap_close(p);
    return nullptr;
  }
  int rc = pcap_activate(p);
  if (rc < 0) {
    Say("cannot open %s: %s (%s)", interface, pcap_statustostr(rc), pcap_geterr(p));
    pcap_close(p);
    return nullptr;
  }
  if (pcap_datalink(p) != DLT_EN10MB) {
    Say("%s does not capture Ethernet frames", interface);
    pcap_close(p);
    return nullptr;
  }
  if (pcap_setnonblock(p, 1, error) != 0 || pcap_get_selectable_fd(p) < 0) {
    Say("cannot poll the capture on %s: %s", interface, error);
    pcap_close(p);
    return nullptr;
  }
  return p;
}

// The kernel filter, set while the helper may still set it and never changed:
// the parent has no message to change it, and the syscall filter forbids it.
bool InstallListenFilter(pcap_t* p, const NetcapInterfaceFacts& facts) {
  char text[1024];
  if (NetcapListenFilter(&facts, text, sizeof text) == 0) {
    Say("the listen filter does not fit for %zu addresses", facts.ipv4Count);
    return false;
  }
  bpf_program program{};
  if (pcap_compile(p, &program, text, 1, PCAP_NETMASK_UNKNOWN) != 0) {
    Say("cannot compile the listen filter: %s", pcap_geterr(p));
    return false;
  }
  const bool set = pcap_setfilter(p, &program) == 0;
  if (!set) Say("cannot set the listen filter: %s", pcap_geterr(p));
  pcap_freecode(&program);
  return set;
}

// Gives up every capability (the open packet socket needs none to send or to
// read), asks for no new privileges through exec, and dies with the parent.
bool DropPrivileges(pid_t parent) {
  cap_t none = cap_init();
  if (none == nullptr || cap_set_proc(none) != 0) {
    Say("cannot drop capabilities: %s", std::strerror(errno));
    if (none != nullptr) cap_free(none);
    return false;
  }
  cap_t now = cap_get_proc();
  bool empty = now != nullptr && cap_compare(now, none) == 0;
  cap_free(now);
  cap_free(none);
  if (!empty) {
    Say("capabilities are still held after dropping them");
    return false;
  }
  // Ambient capabilities are already gone with the permitted set; clear them for clarity.
  prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) {
    Say("cannot set no-new-privileges or the parent-death signal: %s", std::strerror(errno));
    return false;
  }
  // The parent may have gone before the death signal was asked for.
  if (getppid() != parent) {
    Say("the parent has gone");
    return false;
  }
  return true;
}

// Allows `name` whatever its arguments.
bool Allow(scmp_filter_ctx ctx, const char* name) {
  int nr = seccomp_syscall_resolve_name(name);
  // A call this architecture does not have (poll on arm64) is simply not needed.
  return nr == __NR_SCMP_ERROR || seccomp_rule_add(ctx, SCMP_ACT_ALLOW, nr, 0) == 0;
}

// Allows `name` on one descriptor only (its first argument).
bool AllowOnFd(scmp_filter_ctx ctx, const char* name, int fd) {
  int nr = seccomp_syscall_resolve_name(name);
  return nr != __NR_SCMP_ERROR &&
         seccomp_rule_add(ctx, SCMP_ACT_ALLOW, nr, 1,
                          SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(fd))) == 0;
}

// Every other system call kills the process. The list was found by running the
// helper under this filter through start, relay, send, refusal and both ends.
bool ConfineSyscalls(int parentFd, int captureFd) {
  scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_KILL_PROCESS);
  if (ctx == nullptr) return false;
  bool ok =
      // Log lines, on stderr only.
      AllowOnFd(ctx, "write", STDERR_FILENO) &&
      // Messages to the parent; pcap_inject sends on the capture's packet socket.
      AllowOnFd(ctx, "sendto", parentFd) && AllowOnFd(ctx, "sendto", captureFd) &&
      // Messages from the parent.
      AllowOnFd(ctx, "recvfrom", parentFd) &&
      // The main loop waits on both; libpcap polls its socket before reading the ring.
      Allow(ctx, "poll") && Allow(ctx, "ppoll") &&
      // When the interface goes down or away, libpcap reads the socket's error, its
      // bound address and the interface's flags to tell which, and reports it.
      AllowOnFd(ctx, "getsockopt", captureFd) && AllowOnFd(ctx, "getsockname", captureFd) &&
      seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(ioctl), 2,
                       SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(captureFd)),
                       SCMP_A1(SCMP_CMP_EQ, static_cast<scmp_datum_t>(SIOCGIFFLAGS))) == 0 &&
      // The send budget and the refusal log's rate limit (normally the vDSO,
      // without a system call).
      Allow(ctx, "clock_gettime") &&
      // A stop and continue (Ctrl-Z, fg) in the middle of poll resumes it through this.
      Allow(ctx, "restart_syscall") &&
      // The end.
      Allow(ctx, "exit_group") && Allow(ctx, "exit");
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A sanitizer build's runtime takes its alternate signal stack down on _exit.
  ok = ok && Allow(ctx, "sigaltstack");
#endif
  ok = ok && seccomp_load(ctx) == 0;
  seccomp_release(ctx);
  return ok;
}

// The running helper. Buffers are static: nothing is allocated after start-up.
struct Helper {
  pcap_t* pcap = nullptr;
  int parent = -1;
  NetcapInterfaceFacts facts;
  NetcapTokenBucket budget = NetcapBucketMake(NETCAP_SEND_RATE, NETCAP_SEND_BURST);
  bool ended = false;
  int exitCode = kExitParentClosed;
  uint64_t relayed = 0, dropped = 0, sent = 0, refused = 0;
  int64_t logTokens = kLogBurst, logStamp = 0;
  uint64_t unlogged = 0;
  // The drop counts the parent was last told, and when they were last read.
  int64_t statsStampMs = 0;
  uint32_t kernelDropped = 0;  // summed from the socket's counts, which reset on reading
  uint32_t toldKernel = 0, toldHelper = 0;
};

uint8_t g_out[NETCAP_MAX_MESSAGE];
uint8_t g_in[NETCAP_MAX_MESSAGE];

void End(Helper* h, int code) {
  if (!h->ended) h->exitCode = code;
  h->ended = true;
}

// Sends one message to the parent without waiting. False only when the parent
// is gone or the socket failed (the helper then ends); a full queue is not that.
bool ToParent(Helper* h, const uint8_t* message, size_t length, bool* queued) {
  *queued = false;
  if (send(h->parent, message, length, MSG_DONTWAIT | MSG_NOSIGNAL) == static_cast<ssize_t>(length)) {
    *queued = true;
    return true;
  }
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS || errno == EINTR) return true;
  if (errno != EPIPE && errno != ECONNRESET && errno != ENOTCONN) Say("send to parent: %s", std::strerror(errno));
  End(h, errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN ? kExitParentClosed : kExitIo);
  return false;
}

void Refuse(Helper* h, NetcapVerdict verdict, size_t length) {
  ++h->refused;
  int64_t now = NowUs() / 1000;
  if (h->logStamp == 0) h->logStamp = now;
  int64_t refill = (now - h->logStamp) / kLogRefillMs;
  if (refill > 0) {
    h->logTokens = std::min(kLogBurst, h->logTokens + refill);
    h->logStamp += refill * kLogRefillMs;
  }
  if (h->logTokens > 0) {
    --h->logTokens;
    Say("refused a frame of %zu bytes: %s (%llu refused so far, %llu not logged)", length,
        NetcapVerdictName(verdict), static_cast<unsigned long long>(h->refused),
        static_cast<unsigned long long>(h->unlogged));
  } else {
    ++h->unlogged;
  }
  uint8_t notice[NETCAP_REFUSED_SIZE];
  size_t n = NetcapEncodeRefused(notice, sizeof notice, verdict, static_cast<uint32_t>(length));
  bool queued = false;
  ToParent(h, notice, n, &queued);
}

void OnParentMessage(Helper* h, const uint8_t* message, size_t length) {
  NetcapMessage m;
  if (length > sizeof g_in || !NetcapDecode(message, length, &m) || m.type != NETCAP_MSG_SEND) {
    Refuse(h, NETCAP_MESSAGE_INVALID, length);
    return;
  }
  NetcapVerdict verdict = NetcapCheckFrame(m.frame, m.frameLength, &h->facts);
  if (verdict == NETCAP_FRAME_OK && !NetcapBucketTake(&h->budget, NowUs())) verdict = NETCAP_FRAME_RATE;
  if (verdict == NETCAP_FRAME_OK &&
      pcap_inject(h->pcap, m.frame, m.frameLength) != static_cast<int>(m.frameLength)) {
    verdict = NETCAP_SEND_FAILED;
  }
  if (verdict != NETCAP_FRAME_OK) {
    Refuse(h, verdict, m.frameLength);
    return;
  }
  ++h->sent;
}

void ReadParent(Helper* h) {
  for (int i = 0; i < kBatch && !h->ended; ++i) {
    // MSG_TRUNC: the record's real length, so an oversized one is seen as such.
    ssize_t n = recv(h->parent, g_in, sizeof g_in, MSG_DONTWAIT | MSG_TRUNC);
    if (n == 0) {
      End(h, kExitParentClosed);  // the parent closed its end (or sent an empty record)
      return;
    }
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
      if (errno == ECONNRESET) {
        End(h, kExitParentClosed);
      } else {
        Say("receive from parent: %s", std::strerror(errno));
        End(h, kExitIo);
      }
      return;
    }
    OnParentMessage(h, g_in, static_cast<size_t>(n));
  }
}

void OnCapturedFrame(u_char* user, const pcap_pkthdr* header, const u_char* bytes) {
  auto* h = reinterpret_cast<Helper*>(user);
  if (h->ended) return;
  size_t length = std::min<size_t>(header->caplen, NETCAP_SNAPLEN);
  size_t n = NetcapEncodeFrame(g_out, sizeof g_out, header->len, header->ts.tv_sec,
                               static_cast<uint32_t>(header->ts.tv_usec), bytes, length);
  bool queued = false;
  if (n > 0 && ToParent(h, g_out, n, &queued)) {
    // A parent that does not read loses frames, as a full capture buffer would.
    queued ? ++h->relayed : ++h->dropped;
  }
}

void ReadCapture(Helper* h) {
  if (pcap_dispatch(h->pcap, kBatch, OnCapturedFrame, reinterpret_cast<u_char*>(h)) == PCAP_ERROR) {
    Say("capture: %s", pcap_geterr(h->pcap));
    End(h, kExitIo);
  }
}

// Once a second: the frames lost before the parent saw them, told when a count
// grew. A full queue just means telling it at the next reading. The kernel's
// count is read from the packet socket itself: pcap_stats would also read the
// interface's counters from files, which this process may no longer open.
void TellDropsWhenDue(Helper* h) {
  const int64_t now = NowUs() / 1000;
  if (now - h->statsStampMs < NETCAP_STATS_MS) return;
  h->statsStampMs = now;
  tpacket_stats_v3 stats{};
  socklen_t length = sizeof stats;
  if (getsockopt(pcap_get_selectable_fd(h->pcap), SOL_PACKET, PACKET_STATISTICS, &stats, &length) == 0) {
    h->kernelDropped += stats.tp_drops;
  }
  const auto helperDropped = static_cast<uint32_t>(h->dropped);
  if (h->kernelDropped == h->toldKernel && helperDropped == h->toldHelper) return;
  uint8_t message[NETCAP_STATS_SIZE];
  const size_t n = NetcapEncodeStats(message, sizeof message, h->kernelDropped, helperDropped);
  bool queued = false;
  if (n > 0 && ToParent(h, message, n, &queued) && queued) {
    h->toldKernel = h->kernelDropped;
    h->toldHelper = helperDropped;
  }
}

int Run(Helper* h) {
  pollfd fds[2] = {{h->parent, POLLIN, 0}, {pcap_get_selectable_fd(h->pcap), POLLIN, 0}};
  while (!h->ended) {
    TellDropsWhenDue(h);
    if (poll(fds, 2, NETCAP_STATS_MS) < 0) {
      if (errno == EINTR) continue;
      Say("poll: %s", std::strerror(errno));
      return kExitIo;
    }
    if (fds[0].revents & POLLNVAL || fds[1].revents & POLLNVAL) return kExitIo;
    // A hang-up still reads what is queued first, then the end.
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) ReadParent(h);
    if (!h->ended && fds[1].revents & (POLLIN | POLLERR | POLLHUP)) ReadCapture(h);
  }
  return h->exitCode;
}

}  // namespace
}  // namespace vela

int main(int argc, char** argv) {
  using namespace vela;
  pid_t parent = getppid();
  // Nothing of the caller's environment reaches libpcap, and a parent cannot keep
  // the helper alive by ignoring or blocking the signal it dies by.
  clearenv();
  signal(SIGTERM, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  Options options;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (std::strcmp(arg, "--help") == 0) {
      std::fprintf(stdout, "usage: vela-netcap --interface NAME --fd N\n");
      return 0;
    }
    if (std::strcmp(arg, "--interface") == 0 && value != nullptr && options.interface == nullptr) {
      options.interface = value;
    } else if (std::strcmp(arg, "--fd") == 0 && value != nullptr && options.fd < 0) {
      if (!ParseFd(value, &options.fd)) return Usage("--fd needs a descriptor number of 3 or more");
    } else {
      return Usage("unexpected or repeated argument");
    }
    ++i;
  }
  if (options.interface == nullptr || options.fd < 0) return Usage("--interface and --fd are needed");
  if (!IsSeqpacketSocket(options.fd)) {
    Say("descriptor %d is not an AF_UNIX SOCK_SEQPACKET socket", options.fd);
    return kExitUsage;
  }
  NetcapInterfaceCheck check = NetcapCheckInterface(options.interface, kSysClassNet);
  Helper h;
  if (check != NETCAP_IF_OK || !NetcapReadInterfaceMac(options.interface, kSysClassNet, h.facts.mac)) {
    // The name is printed only once it is known to be harmless characters.
    if (check == NETCAP_IF_BAD_NAME) {
      Say("interface refused: %s", NetcapInterfaceCheckText(check));
    } else {
      Say("interface %s refused: %s", options.interface,
          check == NETCAP_IF_OK ? "no usable MAC address" : NetcapInterfaceCheckText(check));
    }
    return kExitInterface;
  }
  char why[256];
  if (!NetcapReadInterfaceAddresses(options.interface, &h.facts, why, sizeof why)) {
    Say("interface %s refused: %s", options.interface, why);
    return kExitInterface;
  }
  h.pcap = OpenCapture(options.interface);
  if (h.pcap == nullptr) return kExitCapture;
  if (!InstallListenFilter(h.pcap, h.facts)) return kExitCapture;
  h.parent = options.fd;
  if (!DropPrivileges(parent) || !ConfineSyscalls(h.parent, pcap_get_selectable_fd(h.pcap))) {
    Say("cannot confine the helper; ending");
    return kExitConfine;
  }
  uint8_t hello[NETCAP_HELLO_SIZE];
  size_t n = NetcapEncodeHello(hello, sizeof hello, h.facts.mac, NETCAP_LINKTYPE_ETHERNET, NETCAP_SNAPLEN);
  bool queued = false;
  if (!ToParent(&h, hello, n, &queued) || !queued) {
    _exit(h.ended ? h.exitCode : kExitIo);
  }
  int code = Run(&h);
  Say("ended: %llu frames relayed, %llu dropped unread, %llu sent, %llu refused",
      static_cast<unsigned long long>(h.relayed), static_cast<unsigned long long>(h.dropped),
      static_cast<unsigned long long>(h.sent), static_cast<unsigned long long>(h.refused));
  // No exit handlers or stdio clean-up: they might need calls the filter forbids,
  // and the kernel closes the capture.
  _exit(code);
}
