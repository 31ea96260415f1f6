// DeviceServer: libmicrohttpd daemons and their request callbacks. A request's
// state (body so far, start time) lives from the first callback to the
// completion notice; wrong path, method, type or announced size are answered
// before the body is read. Connections are counted and timed by the
// ConnectionWatch; libmicrohttpd's own connection limit is set out of reach, so
// that it never stops taking connections that the watch should refuse.
#include "devserver/device_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "diag/diag_log.h"

namespace vela {

namespace {

using Clock = std::chrono::steady_clock;

// GnuTLS's usual choice of ciphers, with TLS 1.2 and 1.3 only.
constexpr const char* kTlsPriorities = "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2";

struct RequestState {
  Clock::time_point start = Clock::now();
  std::string body;
  size_t held = 0;      // bytes of body counted against the server's memory for bodies
  size_t received = 0;  // bytes of body, also those dropped beyond the cap
  bool tooLarge = false;
  bool answered = false;
};

std::string PeerText(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  return AddressText(info != nullptr ? info->client_addr : nullptr);
}

// A client's text in a log line: control characters (a decoded "%0a" in the
// path) become "?", so that one request stays one line.
std::string Printable(const std::string& text, size_t max) {
  std::string out = text.substr(0, max);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return out;
}

std::string Header(MHD_Connection* connection, const char* name) {
  const char* v = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
  return v != nullptr ? std::string(v) : std::string();
}

// The request's line: peer, method, path, body bytes, devices, status, time.
void LogRequest(DeviceServer* server, MHD_Connection* connection, const RequestState* state,
                const std::string& method, const std::string& path, size_t devices, int status,
                const char* note = "") {
  const long long ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - state->start).count();
  char line[512];
  std::snprintf(line, sizeof line, "%s %s %s size %zu devices %zu status %d%s time %lld ms",
                PeerText(connection).c_str(), Printable(method, 32).c_str(), Printable(path, 200).c_str(),
                state->received, devices, status, note, ms);
  server->Log(line);
}

MHD_Result Send(DeviceServer* server, MHD_Connection* connection, RequestState* state, const std::string& method,
                const std::string& path, const GuessReply& reply) {
  state->answered = true;
  MHD_Response* response =
      MHD_create_response_from_buffer(reply.body.size(), const_cast<char*>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
  if (response == nullptr) return MHD_NO;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
  if (reply.status == 405) MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "POST");
  const MHD_Result result = MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
  MHD_destroy_response(response);
  LogRequest(server, connection, state, method, path, reply.devices, reply.status,
             reply.logNote.empty() ? "" : (" (" + Printable(reply.logNote, 100) + ")").c_str());
  return result;
}

MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                     const char* /*version*/, const char* uploadData, size_t* uploadSize, void** context) {
  auto* server = static_cast<DeviceServer*>(cls);
  const GuessService& service = server->config().service;
  auto* state = static_cast<RequestState*>(*context);
  const std::string path = url != nullptr ? url : "";
  const std::string verb = method != nullptr ? method : "";
  if (state == nullptr) {
    state = new RequestState;
    *context = state;
    server->watch().HeadersDone(connection);
    // Answer at once what the body cannot change.
    const std::string type = Header(connection, MHD_HTTP_HEADER_CONTENT_TYPE);
    const GuessReply early = PreCheckGuessRequest(service, verb, path, type);
    if (early.status != 0) return Send(server, connection, state, verb, path, early);
    const std::string length = Header(connection, MHD_HTTP_HEADER_CONTENT_LENGTH);
    if (!length.empty()) {
      char* end = nullptr;
      const unsigned long long announced = std::strtoull(length.c_str(), &end, 10);
      if (announced > service.maxBodyBytes) {
        state->received = announced > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(announced);
        return Send(server, connection, state, verb, path,
                    HandleGuessRequest(service, verb, path, type, std::string(), true));
      }
    }
    return MHD_YES;
  }
  if (*uploadSize != 0) {
    if (!state->answered) {
      state->received += *uploadSize;
      if (state->tooLarge || state->body.size() + *uploadSize > service.maxBodyBytes) {
        state->tooLarge = true;
        state->body.clear();
        state->body.shrink_to_fit();
        // A body without announced length is read to its end for the 413, but
        // not forever: past twice the cap the connection is closed unanswered.
        if (state->received / 2 > service.maxBodyBytes) {
          state->answered = true;
          LogRequest(server, connection, state, verb, path, 0, 413, " (closed unanswered)");
          return MHD_NO;
        }
      } else {
        // Bodies in memory are bounded in all, not only one by one.
        if (!server->HoldBodyBytes(*uploadSize)) {
          state->answered = true;
          LogRequest(server, connection, state, verb, path, 0, 503, " (closed: bodies in memory at their limit)");
          return MHD_NO;
        }
        state->held += *uploadSize;
        state->body.append(uploadData, *uploadSize);
      }
    }
    *uploadSize = 0;
    return MHD_YES;
  }
  if (state->answered) return MHD_YES;
  const GuessReply reply = HandleGuessRequest(service, verb, path, Header(connection, MHD_HTTP_HEADER_CONTENT_TYPE),
                                              state->body, state->tooLarge);
  return Send(server, connection, state, verb, path, reply);
}

void OnCompleted(void* cls, MHD_Connection* connection, void** context, MHD_RequestTerminationCode /*code*/) {
  auto* state = static_cast<RequestState*>(*context);
  if (state != nullptr) static_cast<DeviceServer*>(cls)->ReleaseBodyBytes(state->held);
  delete state;
  *context = nullptr;
  static_cast<DeviceServer*>(cls)->watch().RequestDone(connection);
}

void OnConnection(void* cls, MHD_Connection* connection, void** /*socketContext*/,
                  MHD_ConnectionNotificationCode code) {
  ConnectionWatch& watch = static_cast<DeviceServer*>(cls)->watch();
  if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
    watch.Closed(connection);
    return;
  }
  const MHD_ConnectionInfo* fd = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
  if (fd == nullptr) return;
  watch.Opened(connection, fd->connect_fd, PeerText(connection));
}

void OnMhdError(void* cls, const char* format, va_list ap) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, ap);
  std::string line = text;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  static_cast<DeviceServer*>(cls)->Log("libmicrohttpd: " + line);
}

}  // namespace

DeviceServer::~DeviceServer() { Stop(); }

bool DeviceServer::HoldBodyBytes(size_t n) {
  size_t now = bodyBytes_.load();
  do {
    if (n > config_.maxBodyBytesInAll || now > config_.maxBodyBytesInAll - n) return false;
  } while (!bodyBytes_.compare_exchange_weak(now, now + n));
  return true;
}

void DeviceServer::ReleaseBodyBytes(size_t n) { bodyBytes_ -= n; }

void DeviceServer::Log(const std::string& line) const {
  if (config_.log) {
    config_.log(line);
    return;
  }
  // Through the program's one diagnostic channel, each line as it always read.
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
  Diag(DiagLevel::kInfo, "%s vela-device-server: %s", stamp, line.c_str());
}

MHD_Daemon* DeviceServer::StartListener(int port, bool tls, int* boundPort, std::string* error) {
  sockaddr_storage addr{};
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_AUTO | MHD_USE_ERROR_LOG;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&addr);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&addr);
  if (inet_pton(AF_INET, config_.listen.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(port));
  } else if (inet_pton(AF_INET6, config_.listen.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
    flags |= MHD_USE_IPv6;
  } else {
    *error = "not an IP address: " + config_.listen;
    return nullptr;
  }
  if (tls) {
    if (MHD_is_feature_supported(MHD_FEATURE_TLS) != MHD_YES) {
      *error = "libmicrohttpd was built without TLS";
      return nullptr;
    }
    if (config_.certPem.empty() || config_.keyPem.empty()) {
      *error = "HTTPS needs a certificate and a key";
      return nullptr;
    }
    flags |= MHD_USE_TLS;
  }
  MHD_OptionItem tlsOptions[] = {
      {tls ? MHD_OPTION_HTTPS_MEM_CERT : MHD_OPTION_END, 0, const_cast<char*>(config_.certPem.c_str())},
      {tls ? MHD_OPTION_HTTPS_MEM_KEY : MHD_OPTION_END, 0, const_cast<char*>(config_.keyPem.c_str())},
      {tls ? MHD_OPTION_HTTPS_PRIORITIES : MHD_OPTION_END, 0, const_cast<char*>(kTlsPriorities)},
      {MHD_OPTION_END, 0, nullptr},
  };
  // The library's limit is split among the pool's threads: each may hold all
  // the connections the watch admits, and the few it refuses until they close.
  const unsigned threads = config_.threads < 1 ? 1 : config_.threads;
  const unsigned libraryLimit = (static_cast<unsigned>(config_.limits.maxConnections) + 64) * threads;
  MHD_Daemon* daemon = MHD_start_daemon(
      flags, static_cast<uint16_t>(port), nullptr, nullptr, &OnRequest, this,
      MHD_OPTION_EXTERNAL_LOGGER, &OnMhdError, this,
      MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&addr),
      MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(config_.timeoutSeconds),
      MHD_OPTION_CONNECTION_LIMIT, libraryLimit,
      MHD_OPTION_THREAD_POOL_SIZE, threads,
      MHD_OPTION_NOTIFY_COMPLETED, &OnCompleted, this,
      MHD_OPTION_NOTIFY_CONNECTION, &OnConnection, this,
      MHD_OPTION_ARRAY, tlsOptions,
      MHD_OPTION_END);
  if (daemon == nullptr) {
    *error = std::string("cannot listen on ") + config_.listen + " port " + std::to_string(port) +
             (tls ? " (HTTPS: check the certificate and key)" : "");
    return nullptr;
  }
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_BIND_PORT);
  *boundPort = info != nullptr ? info->port : port;
  return daemon;
}

bool DeviceServer::Start(const DeviceServerConfig& config, std::string* error) {
  Stop();
  config_ = config;
  config_.service.prefix = NormalizePrefix(config_.service.prefix);
  if (config_.httpPort < 0 && config_.httpsPort < 0) {
    *error = "neither HTTP nor HTTPS is enabled";
    return false;
  }
  watch_ = std::make_unique<ConnectionWatch>(config_.limits, [this](const std::string& line) { Log(line); });
  if (config_.httpPort >= 0 && (http_ = StartListener(config_.httpPort, false, &httpPort_, error)) == nullptr) {
    Stop();
    return false;
  }
  if (config_.httpsPort >= 0 && (https_ = StartListener(config_.httpsPort, true, &httpsPort_, error)) == nullptr) {
    Stop();
    return false;
  }
  return true;
}

void DeviceServer::Stop() {
  if (http_ != nullptr) MHD_stop_daemon(http_);
  if (https_ != nullptr) MHD_stop_daemon(https_);
  http_ = https_ = nullptr;
  httpPort_ = httpsPort_ = -1;
  watch_.reset();
}

}  // namespace vela
