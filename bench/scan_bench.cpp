// Discovery engines: SYN frame building, NBNS and SSDP answer parsing, the HTML
// reader over a large page, 100 concurrent page fetches from a loopback server
// (wall and CPU time), and, inside the household lab only, a SYN scan of the
// 66 default ports of one host and an ARP sweep of the LAN's /24, each with the
// live captures it opened, the most descriptors it held at once, peak memory and
// the capture helper's share (scripts/lab-bench.sh and scripts/capture-bench.sh
// run that part).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/capability.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dis/base/kex_log.h"
#include "dis/base/peer_capture.h"
#include "dis/base/peer_netcap.h"
#include "dis/base/peer_pcap_util.h"
#include "dis/proto/arp_engine.h"
#include "dis/proto/http_engine.h"
#include "dis/proto/markup_reader.h"
#include "dis/proto/nbns_datagram.h"
#include "dis/proto/port_scan_engine.h"
#include "dis/proto/ssdp_response.h"
#include "dis/proto/syn_scanner.h"

namespace {

void BM_SynFrameBuild(benchmark::State& state) {
  TSynFrameFields f{};
  f.srcIp[0] = 192, f.dstIp[0] = 192, f.dstPort = 9100;
  uint8_t frame[SYN_FRAME_SIZE];
  for (auto _ : state) {
    f.srcPort++;
    benchmark::DoNotOptimize(SynPortScanner_CreateIp(&f, frame, sizeof frame));
  }
}
BENCHMARK(BM_SynFrameBuild);

void BM_NbnsAnswerParse(benchmark::State& state) {
  std::vector<uint8_t> answer = {0, 1, 0x84, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  answer.insert(answer.end(), 44, 0x20);
  answer.push_back(10);
  for (int i = 0; i < 10; ++i) {
    std::string name = "NAME" + std::to_string(i) + std::string(10, ' ');
    answer.insert(answer.end(), name.begin(), name.begin() + 15);
    answer.push_back(i % 2 ? 0x1E : 0x00);
    answer.push_back(i % 2 ? 0x84 : 0x04);
    answer.push_back(0);
  }
  for (auto _ : state) {
    TNbnsAnswer parsed;
    benchmark::DoNotOptimize(NbnsMessage_ParseAnswer(answer.data(), answer.size(), &parsed));
  }
}
BENCHMARK(BM_NbnsAnswerParse);

void BM_SsdpResponseParse(benchmark::State& state) {
  const std::string text =
      "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\nDATE: Tue, 15 Dec 2026 02:00:00 GMT\r\nEXT:\r\n"
      "LOCATION: http://192.168.77.22:8200/rootDesc.xml\r\nSERVER: Debian/12 DLNADOC/1.50 UPnP/1.0 MiniDLNA/1.3.2\r\n"
      "ST: urn:schemas-upnp-org:device:MediaServer:1\r\nUSN: uuid:4d696e69-444c-164e-9d41-0277000000016::"
      "urn:schemas-upnp-org:device:MediaServer:1\r\n\r\n";
  TNetAddr sender{};
  sender.type = KEX_NETADDR_IPV4;
  for (auto _ : state) {
    TSsdpResponse r{};
    TSsdpResponse_Initialize(&r, reinterpret_cast<const uint8_t*>(text.data()), text.size(), 1900, &sender);
    benchmark::DoNotOptimize(r.statusCode);
    TSsdpResponse_Finalize(&r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SsdpResponseParse);

void BM_HtmlReaderPage(benchmark::State& state) {
  std::string page = "<html><head><title>Printer status</title></head><body>";
  while (page.size() < static_cast<size_t>(state.range(0))) page += "<div class=\"row\"><span>Toner</span> 64%</div>\n";
  page += "</body></html>";
  TMarkupLangHandlers h{};
  for (auto _ : state) {
    TMarkupLangReader* reader = HtmlReader_New(page.data(), static_cast<int32_t>(page.size()), &h, nullptr);
    while (TMarkupLangReader_Read(reader, 5) == KEX_E_WOULDBLOCK) {
    }
    TMarkupLangReader_Delete(reader);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_HtmlReaderPage)->Arg(4 << 10)->Arg(64 << 10)->Unit(benchmark::kMicrosecond);

// A loopback page server: one thread, one short connection at a time.
class PageServer {
 public:
  PageServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    listen(fd_, 256);
    socklen_t len = sizeof sa;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
    url_ = "http://127.0.0.1:" + std::to_string(ntohs(sa.sin_port)) + "/";
    const std::string body = "<html><head><title>Device</title></head><body>" + std::string(4000, 'x') + "</body></html>";
    response_ = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\nConnection: close\r\n\r\n" + body;
    thread_ = std::thread([this] { Serve(); });
  }
  ~PageServer() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  const std::string& Url() const { return url_; }

 private:
  void Serve() {
    char buf[2048];
    while (!stop_) {
      pollfd pfd{fd_, POLLIN, 0};
      if (poll(&pfd, 1, 20) <= 0) continue;
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      std::string got;
      while (got.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
      }
      size_t off = 0;
      while (off < response_.size()) {
        ssize_t n = send(c, response_.data() + off, response_.size() - off, MSG_NOSIGNAL);
        if (n <= 0) break;
        off += static_cast<size_t>(n);
      }
      close(c);
    }
  }
  int fd_ = -1;
  std::string url_, response_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void BM_HttpConcurrentFetches(benchmark::State& state) {
  PageServer server;
  const int count = static_cast<int>(state.range(0));
  int failures = 0;
  for (auto _ : state) {
    TDisHttp* engine = DisHttp_New();
    int done = 0;
    struct Ctx {
      TDisHttp* engine;
      int* done;
      int* failures;
    } ctx{engine, &done, &failures};
    for (int i = 0; i < count; ++i)
      TDisHttp_SendRequest(
          engine, TDisHttp_MakeHttpRequest(engine), server.Url().c_str(),
          [](THttpRequest* r, ListNode*, int32_t failure, void* d) {
            auto* c = static_cast<Ctx*>(d);
            ++*c->done;
            *c->failures += failure;
            TDisHttp_TidyHttpRequest(c->engine, r);
          },
          &ctx);
    while (TDisHttp_Progress(engine) == KEX_E_WOULDBLOCK) usleep(1000);
    TDisHttp_Delete(engine);
  }
  state.counters["failures"] = failures;
}
BENCHMARK(BM_HttpConcurrentFetches)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);

// Inside the lab only: SYN scans of the 66 default ports of the printer, all
// queued at once and driven every millisecond.
std::string LabFact(const std::string& node, const std::string& key) {
  const char* dir = getenv("VELA_LAB_DIR");
  if (dir == nullptr) return "";
  std::ifstream in(std::string(dir) + "/inventory");
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string n, k, v;
    words >> n >> k;
    std::getline(words >> std::ws, v);
    if (n == node && k == key) return v;
  }
  return "";
}

bool ParseMac(const std::string& text, uint8_t out[6]) {
  unsigned b[6];
  if (sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) != 6) return false;
  for (int i = 0; i < 6; ++i) out[i] = static_cast<uint8_t>(b[i]);
  return true;
}

const int kDefaultPorts[66] = {20,    21,    22,    23,    25,    53,    80,    81,    110,   111,   139,
                               443,   445,   515,   541,   548,   631,   873,   1024,  1048,  1900,  2020,
                               3389,  5000,  5009,  5024,  5040,  5050,  5060,  5080,  5120,  5321,  6000,
                               7200,  8000,  8080,  8763,  8764,  8765,  8766,  8767,  8768,  8769,  8770,
                               8771,  8772,  8866,  9100,  9900,  10000, 15000, 20000, 22939, 30000, 30001,
                               34567, 40001, 49500, 49999, 50000, 51312, 54000, 54023, 54660, 62078, 65020};

// Descriptors this process holds open now.
int OpenDescriptorCount() {
  DIR* d = opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  int n = 0;
  while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
  closedir(d);
  return n - 1;  // the directory's own descriptor
}

// How a lab run captures (the benchmark's argument):
//   0  the capture channel, the engine alone
//   1  the channel with the passive reader held open, as a Discovery run does
//   2  as 1, but without the capture privileges: through the capture helper, as
//      the installed program runs for a user
//   3  one live capture per probe, as the engines had before the channel: each
//      probe's own capture opened with its filter and closed again beside the
//      engine alone (the open and close cost of the former design; emulated)
enum CaptureMode { kChannelAlone = 0, kChannelWithReader = 1, kThroughHelper = 2, kCapturePerProbe = 3 };

CaptureMode ModeOf(const benchmark::State& state) { return static_cast<CaptureMode>(state.range(0)); }

// Clears CAP_NET_RAW and CAP_NET_ADMIN from this thread's effective set for
// kThroughHelper (they stay permitted and come back afterwards).
struct CapturePrivileges {
  explicit CapturePrivileges(CaptureMode mode) : cleared(mode == kThroughHelper) {
    if (cleared) Set(CAP_CLEAR);
  }
  ~CapturePrivileges() {
    if (cleared) Set(CAP_SET);
  }
  static void Set(cap_flag_value_t value) {
    cap_t caps = cap_get_proc();
    const cap_value_t net[] = {CAP_NET_RAW, CAP_NET_ADMIN};
    cap_set_flag(caps, CAP_EFFECTIVE, 2, net, value);
    cap_set_proc(caps);
    cap_free(caps);
  }
  bool cleared;
};

// The passive capture reader, held open for modes 1 and 2.
struct PassiveReader {
  PassiveReader(const benchmark::State& state, const std::string& nic)
      : handle(ModeOf(state) == kChannelWithReader || ModeOf(state) == kThroughHelper
                   ? kexPacketReaderOpenPeer(nic.c_str())
                   : KEX_INVALID_HANDLE) {}
  ~PassiveReader() { kexPacketReaderClosePeer(handle); }
  KEX_HANDLE handle;
};

// The former design's per-probe capture: opened promiscuous with the probe's
// filter compiled and set, then closed. Counts the opens.
int g_perProbeOpens = 0;
void OpenAndCloseProbeCapture(const std::string& nic, const std::string& filter) {
  char errbuf[PCAP_ERRBUF_SIZE];
  pcap_t* p = pcap_open_live(nic.c_str(), 512, 1, 1, errbuf);
  if (p == nullptr) return;
  ++g_perProbeOpens;
  struct bpf_program program;
  if (pcap_compile(p, &program, filter.c_str(), 1, PCAP_NETMASK_UNKNOWN) == 0) {
    pcap_setfilter(p, &program);
    pcap_freecode(&program);
  }
  pcap_setnonblock(p, 1, errbuf);
  pcap_close(p);
}

// What the capture helpers running for this process cost so far: their count,
// their peak RSS (KB, summed) and their CPU time (ms), read from /proc.
struct HelperUse {
  int count = 0;
  double peakRssKb = 0;
  double cpuMs = 0;
};
HelperUse RunningHelpers() {
  HelperUse use;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return use;
  const long ticks = sysconf(_SC_CLK_TCK);
  while (dirent* entry = readdir(proc)) {
    const std::string dir = std::string("/proc/") + entry->d_name;
    std::ifstream stat(dir + "/stat");
    std::string pid, comm, state;
    long ppid = 0;
    if (!(stat >> pid >> comm >> state >> ppid) || comm != "(vela-netcap)" || ppid != getpid()) continue;
    std::string field;
    unsigned long utime = 0, stime = 0;
    for (int i = 5; i <= 13 && stat >> field; ++i) {}
    stat >> utime >> stime;
    ++use.count;
    use.cpuMs += 1000.0 * static_cast<double>(utime + stime) / static_cast<double>(ticks);
    std::ifstream status(dir + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmHWM:", 0) == 0) use.peakRssKb += std::atof(line.c_str() + 6);
    }
  }
  closedir(proc);
  return use;
}

// What a lab run costs in the peer layer: live captures opened (each one a
// socket and a kernel ring) and the most descriptors held above the start.
struct CaptureCost {
  int opensAtStart = kexPcapOpenCountPeer() + g_perProbeOpens;
  int fdsAtStart = OpenDescriptorCount();
  int peakFds = 0;
  void Sample() {
    const int extra = OpenDescriptorCount() - fdsAtStart;
    if (extra > peakFds) peakFds = extra;
  }
  void Report(benchmark::State& state) const {
    const double runs = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
    state.counters["pcap_opens"] = (kexPcapOpenCountPeer() + g_perProbeOpens - opensAtStart) / runs;
    state.counters["peak_fds"] = peakFds;
    // Peak memory of this process's whole life (run one benchmark per process to
    // compare them) and what its helpers, still running, have cost (their CPU
    // since they started, the reader's share included).
    struct rusage self;
    getrusage(RUSAGE_SELF, &self);
    state.counters["peak_rss_kb"] = static_cast<double>(self.ru_maxrss);
    const HelperUse helpers = RunningHelpers();
    state.counters["helpers"] = helpers.count;
    state.counters["helper_rss_kb"] = helpers.peakRssKb;
    state.counters["helper_cpu_ms"] = helpers.cpuMs / runs;
  }
};

void BM_LabSynScan66Ports(benchmark::State& state) {
  TNetAddr target{}, local{};
  uint8_t targetMac[6], localMac[6];
  const std::string ip = LabFact("printer", "ip"), pcIp = LabFact("pc", "ip");
  if (ip.empty() || !kex_net_parse_ipaddr(ip.c_str(), static_cast<int32_t>(ip.size()), &target) ||
      !kex_net_parse_ipaddr(pcIp.c_str(), static_cast<int32_t>(pcIp.size()), &local) ||
      !ParseMac(LabFact("printer", "mac"), targetMac) || !ParseMac(LabFact("pc", "mac"), localMac)) {
    state.SkipWithError("needs the household lab (scripts/lab-bench.sh)");
    return;
  }
  const std::string nic = LabFact("lab", "pc_if");
  int open = 0;
  CapturePrivileges privileges(ModeOf(state));
  PassiveReader reader(state, nic);
  CaptureCost cost;
  for (auto _ : state) {
    TDisPortScanner* engine = DisPortScanner_New();
    open = 0;
    for (int port : kDefaultPorts) {
      if (ModeOf(state) == kCapturePerProbe) {
        OpenAndCloseProbeCapture(nic, "tcp and src host " + ip + " and src port " + std::to_string(port));
      }
      TDisPortScanner_StartScan(
          engine,
          &SynPortScanner_New(targetMac, &target, static_cast<uint16_t>(port), localMac, &local, nic.c_str())->base,
          [](int32_t kind, TPortScanner* s, ListNode*, void* d) {
            if (kind == PORT_SCAN_OPEN) ++*static_cast<int*>(d);
            TPortScanner_Release(s);
          },
          &open);
    }
    while (TDisPortScanner_Progress(engine) == KEX_E_WOULDBLOCK) {
      cost.Sample();
      usleep(1000);
    }
    TDisPortScanner_Delete(engine);
  }
  state.counters["open"] = open;
  cost.Report(state);
}
BENCHMARK(BM_LabSynScan66Ports)->DenseRange(0, 3)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Inside the lab only: one ARP request to every host address of the LAN's /24,
// five at a time as the engine runs them, driven every millisecond. The silent
// addresses wait 200 ms instead of the engine's 1000 ms so that a run stays
// short; the captures opened do not depend on it.
void BM_LabArpSweep24(benchmark::State& state) {
  TNetAddr local{};
  uint8_t localMac[6];
  const std::string pcIp = LabFact("pc", "ip"), nic = LabFact("lab", "pc_if");
  if (pcIp.empty() || !kex_net_parse_ipaddr(pcIp.c_str(), static_cast<int32_t>(pcIp.size()), &local) ||
      !ParseMac(LabFact("pc", "mac"), localMac)) {
    state.SkipWithError("needs the household lab (scripts/lab-bench.sh)");
    return;
  }
  const uint8_t broadcast[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  TString* nicId = String_NewCS(nic.c_str());
  int replies = 0;
  CapturePrivileges privileges(ModeOf(state));
  PassiveReader reader(state, nic);
  CaptureCost cost;
  for (auto _ : state) {
    TDisArp* arp = DisArp_New();
    arp->cb->timeLimitMs = 200;
    replies = 0;
    for (int host = 1; host < 255; ++host) {
      TARPMessage request{};
      request.operation = ARP_OP_REQUEST;
      request.srcIp = local;
      request.dstIp = local;
      request.dstIp.address[3] = static_cast<uint8_t>(host);
      TAPRMessage_SetSrcMacAddr(&request, localMac);
      TARPMessage_SetDstMacAddr(&request, broadcast);
      if (ModeOf(state) == kCapturePerProbe) OpenAndCloseProbeCapture(nic, "arp");
      TDisArp_SendMessage(
          arp, &request, nicId,
          [](int32_t kind, const TARPMessage*, const TARPMessage*, ListNode*, void* d) {
            if (kind == DIS_ARP_RESULT_REPLY) ++*static_cast<int*>(d);
          },
          &replies);
    }
    while (TDisArp_Progress(arp) == KEX_E_WOULDBLOCK) {
      cost.Sample();
      usleep(1000);
    }
    TDisArp_Delete(arp);
  }
  TString_Delete(nicId);
  state.counters["replies"] = replies;
  cost.Report(state);
}
BENCHMARK(BM_LabArpSweep24)->DenseRange(0, 3)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
