// HttpClient: the client object for one synchronous HTTP(S) request on libcurl's easy
// interface. It splits the URL, sets up the proxy, sends the request and moves the
// body into memory or into a file, failing with HttpError codes.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "server/http_error.h"

namespace vela {

// Client settings; every object copies the process-wide defaults at construction.
struct HttpClientSettings {
  std::string userAgent = "kxnet";
  int proxyMode = 0;  // HttpProxyMode
  std::string proxyName;
  std::string proxyBypass;
  int proxyCredentialScheme = 0;  // 0 none, 1 Basic
  std::string proxyUserId;
  std::string proxyPassword;
  // Asked for proxy credentials on a 407 answer; answers false to decline. Unset:
  // no provider, the 407 is an ordinary status.
  std::function<bool(const std::string& proxyName, std::string* userId, std::string* password)>
      proxyCredentialsProvider;
  int resolveTimeoutMs = 10000;
  int connectTimeoutMs = 10000;
  int sendTimeoutMs = 10000;
  int receiveTimeoutMs = 10000;
  // The whole transfer, from connecting to the last body byte; 0: the sum of
  // the four time-outs above. The others alone let a server trickle for ever.
  int totalTimeoutMs = 0;
  uint64_t memoryLimit = 134217728;
  std::string outputPath;  // non-empty: the body goes to this file
  uint64_t fileLimit = 134217728;  // the most a body written to the file may hold
  std::map<std::string, std::string> headers;
  std::string caFile;  // extra trusted CAs (PEM) besides the system's roots
};

// The read-only process-wide defaults (the CA file comes from the deployment settings).
HttpClientSettings HttpClientDefaultSettings();

class HttpClient {
 public:
  enum State : int { kCreated = 0, kOpened = 1, kResponseReceived = 2, kBodyComplete = 3, kFailed = 4 };
  static const char* StateName(int state);

  // Splits an absolute http or https URL; anything else throws code 1.
  explicit HttpClient(const std::string& url);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Settings may be changed until Open.
  HttpClientSettings& settings() { return settings_; }
  // Makes the request a POST with this body.
  void SetPost(std::string body);
  // Consulted every 1000 seconds of body reading: when set, the read stops and
  // ReadBody answers false.
  void SetCancelFlag(const std::atomic<bool>* cancel) { cancel_ = cancel; }

  // State 0 -> 1: proxy set-up and the request prepared (time-outs, headers, body).
  void Open();
  // State 1 -> 2: the request is sent and the response received. The transfer runs
  // to the end of the body here (one libcurl perform), into memory or the file.
  void ReceiveResponse();
  // Receives the response first when in state 1. True when the body is complete
  // (state 3); false when the cancel flag stopped the transfer.
  bool ReadBody();
  // State 2 or later, else code 12.
  long StatusCode() const;
  // The in-memory body in state 3; code 12 when saved to a file or not complete.
  const std::string& Body() const;

  State state() const { return state_; }
  int errorCode() const { return errorCode_; }
  const std::string& url() const { return url_; }
  const std::string& host() const { return host_; }
  int port() const { return port_; }
  const std::string& path() const { return path_; }
  bool secure() const { return secure_; }
  uint64_t contentLength() const { return contentLength_; }
  uint64_t received() const { return received_; }

 private:
  struct Transfer;
  friend struct Transfer;

  void CheckCall(State required) const;
  void SetState(State state);
  void Fail(const HttpError& e);
  void PrepareHandle();
  void PerformOnce();
  // Status, content length, 407, memory limit, output file; forcedStatus != 0
  // stands for a response libcurl does not report (a proxy's tunnel refusal).
  void OnResponse(long forcedStatus = 0);
  void WriteBody(const char* data, size_t size);
  void FinishFile();
  void DiscardFile();
  [[noreturn]] void ThrowForCurl(int curlCode);

  std::string url_, host_, path_;
  int port_ = 0;
  bool secure_ = false;
  std::thread::id owner_;
  HttpClientSettings settings_;
  const std::atomic<bool>* cancel_ = nullptr;
  State state_ = kCreated;
  int errorCode_ = 0;
  bool post_ = false;
  std::string postBody_;
  long status_ = 0;
  uint64_t contentLength_ = 0;
  uint64_t received_ = 0;
  std::string body_;
  void* curl_ = nullptr;        // CURL*
  void* headerList_ = nullptr;  // curl_slist*
  int fileFd_ = -1;
  std::string tempPath_;
  // Per perform:
  bool responseSeen_ = false;
  bool redirecting_ = false;
  bool cancelled_ = false;
  bool retryWithCredentials_ = false;
  std::exception_ptr pending_;
  int64_t chunkStartMs_ = 0;
};

}  // namespace vela
