// Device server: requests per second and latency of the guess service for a
// 250-device document, posted enciphered over HTTP on 127.0.0.1 by 1 and 8
// libcurl clients with kept-alive connections; a normal request's latency
// while 200 slow clients hold connections; and the classification alone.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "devserver/classifier.h"
#include "devserver/device_data_list_reader.h"
#include "devserver/device_server.h"
#include "server/deployment_settings.h"
#include "server/text_cipher.h"

namespace {

constexpr int kDevices = 250;

// A device of one of five kinds (printer, TV, NAS, Windows PC, camera), each
// with the data the survey sends for it.
std::string Entry(int n) {
  char mac[18], ip[16];
  static const char* const kOuis[] = {"00:80:77", "d0:d0:03", "00:11:32", "40:8d:5c", "44:47:cc"};
  std::snprintf(mac, sizeof mac, "%s:%02x:%02x:%02x", kOuis[n % 5], (n >> 16) & 255, (n >> 8) & 255, n & 255);
  std::snprintf(ip, sizeof ip, "10.0.%d.%d", (n >> 8) & 255, n & 255);
  const std::string id = std::to_string(n);
  std::string e = std::string("<entry ip=\"") + ip + "\" mac=\"" + mac + "\">";
  e += "<dhcp><options type=\"array\"><option number=\"12\">host-" + id +
       "</option><option number=\"60\">udhcp 1.36.1</option></options></dhcp>";
  e += "<nbns><hostname>HOST-" + id + "</hostname><workgroup>WORKGROUP</workgroup></nbns>";
  e += "<portscan><unbinded_ports type=\"array\"><port>80</port><port>139</port><port>445</port>";
  e += n % 5 == 0 ? "<port>9100</port><port>631</port>" : n % 5 == 4 ? "<port>554</port>" : "";
  e += "</unbinded_ports></portscan>";
  e += "<smb><hostname>HOST-" + id + "</hostname><platform><majorver>" + (n % 5 == 3 ? "10" : "6") +
       "</majorver><minorver>" + (n % 5 == 3 ? "0" : "1") + "</minorver><servertype>8690179</servertype>"
       "</platform></smb>";
  e += "<snmp><objects type=\"array\">"
       "<object oid=\".1.3.6.1.2.1.1.1.0\">STRING: \"Kestrel LaserWriter KL-2200, firmware 3.1.4\"</object>"
       "<object oid=\".1.3.6.1.2.1.1.5.0\">Hex-STRING: 4B 4C 32 32 30 30 2D 31 41 32 42 33 43 </object>"
       "<object oid=\".1.3.6.1.2.1.25.3.2.1.3.1\">STRING: \"Kestrel LaserWriter KL-2200\"</object>"
       "<object oid=\".1.3.6.1.2.1.43.5.1.1.16.1\">STRING: \"Office Printer\"</object></objects></snmp>";
  e += "<upnp><elements type=\"array\">"
       "<element name=\"deviceType\">urn:schemas-upnp-org:device:MediaRenderer:1</element>"
       "<element name=\"friendlyName\">Living Room TV " + id + "</element>"
       "<element name=\"manufacturer\">Example &amp; Sons</element>"
       "<element name=\"modelName\">Aurora Vision 55</element>"
       "<element name=\"modelNumber\">AV-55X1</element></elements></upnp>";
  e += "<telnet><banners><banner>Welcome to HomeCam HC-200 network camera</banner>"
       "<banner>HC-200 login:</banner></banners></telnet>";
  e += "<ssh><banners><banner>SSH-2.0-dropbear_2022.83</banner></banners></ssh>";
  e += "<ftp><banner>220 (vsFTPd 3.0.3)</banner></ftp>";
  e += "<http><headers type=\"array\"><header name=\"WWW-Authenticate\">Basic realm=\"Home Router\"</header>"
       "</headers><bodies type=\"array\"><body name=\"title\">Status - Device " + id + "</body></bodies></http>";
  return e + "</entry>";
}

std::string Document() {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<device-data-list>"
                     "<nwinfo nwaddr=\"10.0.0.0\" prefix=\"16\"/><entries>";
  for (int n = 0; n < kDevices; ++n) xml += Entry(n);
  return xml + "</entries></device-data-list>\n";
}

const vela::Classifier& ShippedClassifier() {
  static const vela::Classifier* classifier = [] {
    vela::ClassifyRules rules;
    std::vector<std::string> errors;
    vela::OuiRegistry oui;
    std::string error;
    if (!rules.Load(VELA_DEVSERVER_RULES, &errors) || !oui.Load(vela::kDefaultOuiFile, &error)) std::abort();
    return new vela::Classifier(std::move(rules), std::move(oui));
  }();
  return *classifier;
}

size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }

vela::DeviceServerConfig BenchConfig() {
  vela::DeviceServerConfig config;
  config.httpPort = 0;
  config.service.classifier = &ShippedClassifier();
  config.service.keys = vela::CbcKeysForServerType(vela::BuiltInDeploymentSettings(), 0);
  config.log = [](const std::string&) {};
  return config;
}

// One client: a libcurl handle that posts BODY to URL on a kept-alive connection.
class GuessClient {
 public:
  GuessClient(const std::string& url, const std::string& body) : body_(body) {
    curl_ = curl_easy_init();
    headers_ = curl_slist_append(nullptr, "Content-Type: application/x-kexis-okapi");
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body_.data());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(curl_, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 10L);
  }
  ~GuessClient() {
    curl_slist_free_all(headers_);
    curl_easy_cleanup(curl_);
  }
  GuessClient(const GuessClient&) = delete;
  GuessClient& operator=(const GuessClient&) = delete;

  bool Post() {
    long status = 0;
    return curl_easy_perform(curl_) == CURLE_OK &&
           (curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status), status == 200);
  }

 private:
  std::string body_;
  CURL* curl_ = nullptr;
  curl_slist* headers_ = nullptr;
};

// The server the throughput cases share across their client threads; started
// once and left running until the process ends.
struct SharedServer {
  vela::DeviceServer server;
  std::string url, body, error;
  bool up = false;
  SharedServer() {
    vela::DeviceServerConfig config = BenchConfig();
    up = server.Start(config, &error);
    url = "http://127.0.0.1:" + std::to_string(server.httpPort()) + "/device-data-list/guess";
    vela::TextCipher cipher(config.service.keys.key, config.service.keys.iv);
    body = cipher.Encrypt(Document());
  }
};

SharedServer& Shared() {
  static SharedServer* shared = new SharedServer;
  return *shared;
}

// Requests per second of 250-device documents, one kept-alive connection per
// client thread; items/s over all threads is the server's throughput.
void BM_DeviceServerGuess250(benchmark::State& state) {
  SharedServer& shared = Shared();
  if (!shared.up) {
    state.SkipWithError(shared.error.c_str());
    return;
  }
  GuessClient client(shared.url, shared.body);
  for (auto _ : state) {
    if (!client.Post()) {
      state.SkipWithError("request failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());  // items = requests
  state.counters["devices/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kDevices,
                                                   benchmark::Counter::kIsRate);
  state.counters["body_bytes"] = static_cast<double>(shared.body.size());
}
BENCHMARK(BM_DeviceServerGuess250)->Unit(benchmark::kMillisecond)->UseRealTime()->Threads(1)->Threads(8);

// A connection from 127.0.0.FROM that has sent the start of a request's
// headers and nothing more; -1 when it cannot connect.
int SlowConnection(int port, int from) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK + static_cast<uint32_t>(from));
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(static_cast<uint16_t>(port));
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  static const char kStart[] = "POST /device-data-list/guess HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0 ||
      send(fd, kStart, sizeof kStart - 1, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof kStart - 1)) {
    close(fd);
    return -1;
  }
  return fd;
}

// A normal request's latency while 200 slow clients (from 20 other loopback
// addresses, 10 each) hold connections with unfinished headers, each sending
// one more header byte between the measured requests.
void BM_DeviceServerGuessDuringSlowClients(benchmark::State& state) {
  constexpr int kSlowClients = 200;
  vela::DeviceServerConfig config = BenchConfig();
  vela::DeviceServer server;
  std::string error;
  if (!server.Start(config, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<int> slow;
  for (int i = 0; i < kSlowClients; ++i) {
    const int fd = SlowConnection(server.httpPort(), 2 + i / 10);
    if (fd >= 0) slow.push_back(fd);
  }
  vela::TextCipher cipher(config.service.keys.key, config.service.keys.iv);
  GuessClient client("http://127.0.0.1:" + std::to_string(server.httpPort()) + "/device-data-list/guess",
                     cipher.Encrypt(Document()));
  std::vector<double> ms;
  for (auto _ : state) {
    for (int fd : slow) (void)!send(fd, "X", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    const auto start = std::chrono::steady_clock::now();
    const bool ok = client.Post();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (!ok) {
      state.SkipWithError("the normal request failed while slow clients held connections");
      break;
    }
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
  }
  state.counters["slow_clients"] = static_cast<double>(slow.size());
  for (int fd : slow) close(fd);
  server.Stop();
}
BENCHMARK(BM_DeviceServerGuessDuringSlowClients)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

// The same document without the network: decipherment, reading, classification
// and the answer, to tell the server's own share of the latency.
void BM_DeviceServerHandle250(benchmark::State& state) {
  vela::GuessService service;
  service.classifier = &ShippedClassifier();
  service.keys = vela::CbcKeysForServerType(vela::BuiltInDeploymentSettings(), 0);
  vela::TextCipher cipher(service.keys.key, service.keys.iv);
  const std::string body = cipher.Encrypt(Document());
  for (auto _ : state) {
    vela::GuessReply reply = vela::HandleGuessRequest(service, "POST", "/device-data-list/guess",
                                                      vela::kOkapiContentType, body, false);
    if (reply.status != 200 || reply.devices != kDevices) {
      state.SkipWithError("request refused");
      break;
    }
    benchmark::DoNotOptimize(reply.body.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeviceServerHandle250)->Unit(benchmark::kMillisecond);

}  // namespace
