// HttpClient on libcurl's easy interface. One perform carries the request, the
// response and the body; the header callback marks the final response (redirects
// are followed, their bodies dropped), which runs the response checks (407, the
// in-memory limit, the output file) before the first body byte is stored.
// Files are written to a fresh private file beside the target and renamed over
// it when the body is complete, so a planted file or link is never written through.
// Its diagnostic lines keep the tag "WinHTTP" that readers of the logs know.
#include "server/http_client.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

#include "server/deployment_settings.h"
#include "server/proxy_discovery.h"
#include "server/server_trace.h"

namespace vela {

namespace {

constexpr int64_t kReadSliceMs = 1000 * 1000;  // a ReadBody call reads at most this long

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Code of a failed local file operation.
HttpError FileError(int err, const char* what) {
  ServerTrace(DiagLevel::kVerbose, "WinHTTP", "%s: %s", what, strerror(err));
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return HttpError(kHttpLocalPathNotFound);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ENOTEMPTY:
    case EEXIST:
      return HttpError(kHttpLocalAccessDenied);
    case ETXTBSY:
    case EBUSY:
      return HttpError(kHttpSharingViolation);
    default:
      return HttpSystemError(err, strerror(err));
  }
}

bool IsTlsFailure(CURLcode rc) {
  switch (rc) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
      return true;
    default:
      return false;
  }
}

}  // namespace

HttpClientSettings HttpClientDefaultSettings() {
  HttpClientSettings s;
  s.caFile = LoadDeploymentSettings().caFile;
  return s;
}

// The C callbacks of libcurl; they never let an exception cross into libcurl.
struct HttpClient::Transfer {
  static size_t Header(char* data, size_t size, size_t n, void* self) {
    auto* h = static_cast<HttpClient*>(self);
    size_t len = size * n;
    if (len >= 5 && memcmp(data, "HTTP/", 5) == 0) {
      h->redirecting_ = false;  // a new response begins
      return len;
    }
    if (!(len <= 2 && (data[0] == '\r' || data[0] == '\n'))) return len;
    // End of one response's headers.
    long code = 0;
    curl_easy_getinfo(static_cast<CURL*>(h->curl_), CURLINFO_RESPONSE_CODE, &code);
    if (code >= 100 && code < 200) return len;
    char* next = nullptr;
    curl_easy_getinfo(static_cast<CURL*>(h->curl_), CURLINFO_REDIRECT_URL, &next);
    if (code >= 300 && code < 400 && next != nullptr) {
      h->redirecting_ = true;  // libcurl follows it; this body is not ours
      return len;
    }
    bool ok = Guard(h, [h] { h->OnResponse(); });
    return ok && !h->retryWithCredentials_ ? len : 0;
  }

  static size_t Write(char* data, size_t size, size_t n, void* self) {
    auto* h = static_cast<HttpClient*>(self);
    size_t len = size * n;
    if (h->redirecting_) return len;
    bool ok = Guard(h, [&] {
      if (!h->responseSeen_) h->OnResponse();
      if (!h->retryWithCredentials_) h->WriteBody(data, len);
    });
    if (h->retryWithCredentials_) return 0;
    return ok ? len : 0;
  }

  static int Progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* h = static_cast<HttpClient*>(self);
    int64_t now = NowMs();
    if (now - h->chunkStartMs_ < kReadSliceMs) return 0;
    // One read slice is over: the caller's flag decides whether to go on.
    if (h->cancel_ != nullptr && h->cancel_->load()) {
      h->cancelled_ = true;
      return 1;
    }
    h->chunkStartMs_ = now;
    return 0;
  }

  template <typename F>
  static bool Guard(HttpClient* h, F&& f) {
    try {
      f();
      return true;
    } catch (...) {
      h->pending_ = std::current_exception();
      return false;
    }
  }
};

const char* HttpClient::StateName(int state) {
  static const char* const kNames[] = {"CREATED", "OPENED", "RESPONSE_RECEIVED", "BODY_COMPLETE",
                                       "FAILED"};
  return state >= 0 && state <= 4 ? kNames[state] : "WINHTTP_STATE_<Unknown>";
}

HttpClient::HttpClient(const std::string& url) : url_(url), owner_(std::this_thread::get_id()) {
  GlobalInit();
  settings_ = HttpClientDefaultSettings();
  CURLU* u = curl_url();
  if (u == nullptr) throw HttpError(kHttpOutOfMemory);
  char *scheme = nullptr, *host = nullptr, *port = nullptr, *path = nullptr, *query = nullptr;
  bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_PATH, &path, 0) == CURLUE_OK;
  if (ok) {
    std::string s = scheme;
    ok = (s == "http" || s == "https") && host != nullptr && *host != '\0';
    secure_ = s == "https";
    host_ = host ? host : "";
    port_ = port ? atoi(port) : 0;
    path_ = path ? path : "/";
    if (curl_url_get(u, CURLUPART_QUERY, &query, 0) == CURLUE_OK && query) path_ += std::string("?") + query;
  }
  curl_free(scheme);
  curl_free(host);
  curl_free(port);
  curl_free(path);
  curl_free(query);
  curl_url_cleanup(u);
  if (!ok) {
    ServerTrace(DiagLevel::kVerbose, "WinHTTP", "cannot split the URL");
    throw HttpError(kHttpInvalidUrl);
  }
}

HttpClient::~HttpClient() {
  DiscardFile();
  if (headerList_ != nullptr) curl_slist_free_all(static_cast<curl_slist*>(headerList_));
  if (curl_ != nullptr) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

void HttpClient::SetPost(std::string body) {
  post_ = true;
  postBody_ = std::move(body);
}

void HttpClient::CheckCall(State required) const {
  if (std::this_thread::get_id() != owner_) throw HttpError(kHttpOtherThread);
  if (state_ != required) throw HttpError(kHttpSequentialError);
}

void HttpClient::SetState(State state) {
  if (state == state_) return;
  ServerTrace(DiagLevel::kVerbose, "WinHTTP", "%s: %s -> %s", host_.c_str(), StateName(state_), StateName(state));
  state_ = state;
}

void HttpClient::Fail(const HttpError& e) {
  errorCode_ = e.Code();
  DiscardFile();
  ServerTrace(DiagLevel::kVerbose, "WinHTTP", "%s: failed with %d \"%s\"", host_.c_str(), e.Code(), e.what());
  SetState(kFailed);
}

void HttpClient::Open() {
  CheckCall(kCreated);
  try {
    if (settings_.proxyMode == kProxyDiscover) {
      ProxyChoice choice = DiscoverProxy(url_);
      settings_.proxyMode = choice.mode;
      settings_.proxyName = choice.name;
      settings_.proxyBypass = choice.bypass;
    }
    PrepareHandle();
    SetState(kOpened);
  } catch (const HttpError& e) {
    Fail(e);
    throw;
  }
}

void HttpClient::PrepareHandle() {
  CURL* c = curl_easy_init();
  if (c == nullptr) throw HttpError(kHttpOutOfMemory);
  curl_ = c;
  curl_easy_setopt(c, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, settings_.userAgent.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  // Never follow a redirect from https down to plain http.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, secure_ ? "https" : "http,https");

  // Proxy.
  switch (settings_.proxyMode) {
    case kProxyDirect:
      curl_easy_setopt(c, CURLOPT_PROXY, "");
      break;
    case kProxyNamed: {
      curl_easy_setopt(c, CURLOPT_PROXY, settings_.proxyName.c_str());
      std::string bypass = settings_.proxyBypass;
      for (char& ch : bypass)
        if (ch == ';' || ch == ' ') ch = ',';
      if (!bypass.empty()) curl_easy_setopt(c, CURLOPT_NOPROXY, bypass.c_str());
      break;
    }
    default:  // system default: libcurl's own reading of the environment
      break;
  }
  curl_easy_setopt(c, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  if (settings_.proxyCredentialScheme != 0) {
    curl_easy_setopt(c, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, settings_.proxyUserId.c_str());
    curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, settings_.proxyPassword.c_str());
  }

  // Time-outs: name resolution and connect bound the connection; send and receive
  // are inactivity limits (less than one byte per second over the period).
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(settings_.resolveTimeoutMs) + settings_.connectTimeoutMs);
  long idle = std::max(1, std::max(settings_.sendTimeoutMs, settings_.receiveTimeoutMs) / 1000);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, idle);
  // And a deadline for the whole transfer, so that a server sending a byte now
  // and then cannot hold the caller's thread for ever.
  int64_t total = settings_.totalTimeoutMs;
  if (total <= 0)
    total = int64_t{settings_.resolveTimeoutMs} + settings_.connectTimeoutMs + settings_.sendTimeoutMs +
            settings_.receiveTimeoutMs;
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<int64_t>(1, total)));

  // TLS: the system's roots, plus the deployment's CA file when one is set.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings_.caFile.empty()) {
    curl_easy_setopt(c, CURLOPT_CAINFO, settings_.caFile.c_str());
    curl_easy_setopt(c, CURLOPT_CAPATH, "/etc/ssl/certs");
  }

  // Headers: only what the caller asked for, none of libcurl's extras.
  curl_slist* list = nullptr;
  bool hasContentType = false;
  for (const auto& [name, value] : settings_.headers) {
    list = curl_slist_append(list, (name + ": " + value).c_str());
    if (strcasecmp(name.c_str(), "Content-Type") == 0) hasContentType = true;
  }
  list = curl_slist_append(list, "Accept:");
  list = curl_slist_append(list, "Expect:");
  if (post_ && !hasContentType) list = curl_slist_append(list, "Content-Type:");
  headerList_ = list;
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);

  if (post_) {
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, postBody_.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody_.size()));
  }

  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &Transfer::Header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Transfer::Write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Transfer::Progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
}

void HttpClient::ReceiveResponse() {
  CheckCall(kOpened);
  try {
    PerformOnce();
    while (retryWithCredentials_) {
      // The provider gave credentials: send again with Basic proxy authentication.
      retryWithCredentials_ = false;
      CURL* c = static_cast<CURL*>(curl_);
      curl_easy_setopt(c, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
      curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, settings_.proxyUserId.c_str());
      curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, settings_.proxyPassword.c_str());
      PerformOnce();
    }
    SetState(kResponseReceived);
  } catch (const HttpError& e) {
    Fail(e);
    throw;
  }
}

void HttpClient::PerformOnce() {
  CURL* c = static_cast<CURL*>(curl_);
  responseSeen_ = false;
  redirecting_ = false;
  cancelled_ = false;
  pending_ = nullptr;
  status_ = 0;
  contentLength_ = 0;
  received_ = 0;
  body_.clear();
  DiscardFile();
  chunkStartMs_ = NowMs();
  CURLcode rc = curl_easy_perform(c);
  if (pending_) std::rethrow_exception(pending_);
  if (retryWithCredentials_ || cancelled_) return;
  long connectCode = 0;
  curl_easy_getinfo(c, CURLINFO_HTTP_CONNECTCODE, &connectCode);
  if (rc != CURLE_OK && connectCode == 407 && !responseSeen_) {
    // The proxy refused the tunnel; its answer is the response.
    OnResponse(407);  // may ask for credentials and send again
    return;
  }
  if (rc != CURLE_OK) ThrowForCurl(rc);
  if (!responseSeen_) OnResponse();
}

void HttpClient::ThrowForCurl(int code) {
  CURLcode rc = static_cast<CURLcode>(code);
  ServerTrace(DiagLevel::kVerbose, "WinHTTP", "%s: libcurl: %s", host_.c_str(), curl_easy_strerror(rc));
  CURL* c = static_cast<CURL*>(curl_);
  if (IsTlsFailure(rc)) throw HttpError(kHttpSecureFailure);
  switch (rc) {
    case CURLE_URL_MALFORMAT:
      throw HttpError(kHttpInvalidUrl);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      throw HttpError(kHttpNameNotResolved);
    case CURLE_COULDNT_CONNECT:
      throw HttpError(kHttpCannotConnect);
    case CURLE_OUT_OF_MEMORY:
      throw HttpError(kHttpOutOfMemory);
    case CURLE_PARTIAL_FILE:
      throw HttpError(kHttpIncompleteFileSize);
    case CURLE_OPERATION_TIMEDOUT: {
      curl_off_t pretransfer = 0;
      curl_easy_getinfo(c, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
      // Request sent, no response yet: the receive time-out. Before (connecting,
      // TLS hand-shake) or after (inside the body) it is the service's time-out.
      if (pretransfer > 0 && !responseSeen_) throw HttpError(kHttpReceiveTimeout);
      throw HttpSystemError(kSysTimeout);
    }
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
      throw HttpSystemError(kSysInvalidServerResponse);
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      throw HttpSystemError(responseSeen_ ? kSysConnectionError : kSysInvalidServerResponse);
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_UNSUPPORTED_PROTOCOL:
      throw HttpSystemError(kSysRedirectFailed);
    default:
      throw HttpSystemError(kSysInternalError);
  }
}

void HttpClient::OnResponse(long forcedStatus) {
  responseSeen_ = true;
  CURL* c = static_cast<CURL*>(curl_);
  status_ = forcedStatus;
  if (status_ == 0) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status_);
  curl_off_t length = -1;
  if (forcedStatus == 0) curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  contentLength_ = length > 0 ? static_cast<uint64_t>(length) : 0;

  if (status_ == 407 && settings_.proxyCredentialsProvider) {
    std::string user, password;
    if (!settings_.proxyCredentialsProvider(settings_.proxyName, &user, &password) || user.empty() ||
        password.empty())
      throw HttpError(kHttpProxyNoCredentials);
    settings_.proxyCredentialScheme = 1;
    settings_.proxyUserId = user;
    settings_.proxyPassword = password;
    retryWithCredentials_ = true;  // stops this perform; the caller sends again
    return;
  }
  if (settings_.outputPath.empty()) {
    if (contentLength_ > settings_.memoryLimit) throw HttpError(kHttpOutOfMemory);
    return;
  }
  if (contentLength_ > settings_.fileLimit) {
    ServerTrace("WinHTTP", "%s: announced body of %llu bytes is over the file limit", host_.c_str(),
                static_cast<unsigned long long>(contentLength_));
    throw HttpError(kHttpOutOfMemory);
  }
  // A private new file beside the target, renamed over it when complete.
  std::string target = settings_.outputPath;
  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp = dir + "." + base + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) throw FileError(errno, "cannot create the output file");
  fileFd_ = fd;
  tempPath_ = temp;
}

void HttpClient::WriteBody(const char* data, size_t size) {
  received_ += size;
  if (fileFd_ >= 0) {
    // Without an announced length the file limit still holds for what arrives.
    if (received_ > settings_.fileLimit) {
      ServerTrace("WinHTTP", "%s: body over the file limit", host_.c_str());
      throw HttpError(kHttpOutOfMemory);
    }
    size_t done = 0;
    while (done < size) {
      ssize_t n = write(fileFd_, data + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw HttpError(kHttpSystemError);  // a short write: "Unknown"
      done += static_cast<size_t>(n);
    }
    return;
  }
  // Without an announced length the limit still holds for what arrives.
  if (body_.size() + size > settings_.memoryLimit) throw HttpError(kHttpOutOfMemory);
  body_.append(data, size);
}

void HttpClient::FinishFile() {
  if (fileFd_ < 0) return;
  int rc = close(fileFd_);
  fileFd_ = -1;
  if (rc != 0) {
    int err = errno;
    unlink(tempPath_.c_str());
    tempPath_.clear();
    throw FileError(err, "cannot close the output file");
  }
  if (rename(tempPath_.c_str(), settings_.outputPath.c_str()) != 0) {
    int err = errno;
    unlink(tempPath_.c_str());
    tempPath_.clear();
    throw FileError(err, "cannot replace the output file");
  }
  tempPath_.clear();
}

void HttpClient::DiscardFile() {
  if (fileFd_ >= 0) close(fileFd_);
  fileFd_ = -1;
  if (!tempPath_.empty()) unlink(tempPath_.c_str());
  tempPath_.clear();
}

bool HttpClient::ReadBody() {
  if (std::this_thread::get_id() != owner_) throw HttpError(kHttpOtherThread);
  if (state_ == kOpened) ReceiveResponse();
  CheckCall(kResponseReceived);
  if (cancelled_) return false;
  try {
    if (contentLength_ != 0 && contentLength_ != received_) throw HttpError(kHttpIncompleteFileSize);
    FinishFile();
    SetState(kBodyComplete);
    return true;
  } catch (const HttpError& e) {
    Fail(e);
    throw;
  }
}

long HttpClient::StatusCode() const {
  if (std::this_thread::get_id() != owner_) throw HttpError(kHttpOtherThread);
  if (state_ < kResponseReceived) throw HttpError(kHttpSequentialError);
  return status_;
}

const std::string& HttpClient::Body() const {
  if (std::this_thread::get_id() != owner_) throw HttpError(kHttpOtherThread);
  if (state_ != kBodyComplete || !settings_.outputPath.empty()) throw HttpError(kHttpSequentialError);
  return body_;
}

}  // namespace vela
