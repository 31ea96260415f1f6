// The request façade: parameters with their defaults, one HttpClient object driven
// through Open, ReceiveResponse and ReadBody, and every outcome as a result map.
#include "server/http_request.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <unistd.h>

#include "server/app_constants.h"
#include "server/proxy_discovery.h"
#include "server/server_trace.h"
#include "server/http_client.h"

namespace vela {

namespace {

void SetResult(PropertyMap* result, int64_t number, PropertyValue msg, PropertyValue value) {
  result->Set("ErrorNumber", number);
  if (auto p = std::get_if<int32_t>(&msg)) result->Set("Msg", *p);
  else result->Set("Msg", std::get<std::string>(msg));
  if (auto p = std::get_if<int32_t>(&value)) result->Set("value", *p);
  else result->Set("value", std::get<std::string>(value));
}

std::string TimeoutText(const std::string& url) { return "DownLoad Timeout. \"" + url + "\""; }

}  // namespace

void HttpRequest::Perform(const std::atomic<bool>* cancel, const PropertyMap& params, PropertyMap* result) {
  if (result == nullptr) return;
  const std::string url = params.GetText("url");
  const std::string postString = params.GetText("postString");
  const std::string fileName = params.GetText("fileName", kDefaultDownloadFileName);
  const bool noSave = params.GetBool("noSave", true);
  const int64_t timeout = params.GetInt64("timeout", 600);
  const bool proxy = params.GetBool("proxy", true);
  const std::string headerName = params.GetText("requestHeaderF");
  const std::string headerValue = params.GetText("requestHeaderS");
  const int64_t maxSize = params.GetInt64("maxSize", 0);  // 0: the client's own limits
  try {
    HttpClient http(url);
    HttpClientSettings& s = http.settings();
    if (proxy) {
      ProxyChoice choice = DiscoverProxy(url);
      s.proxyMode = choice.mode;
      s.proxyName = choice.name;
      s.proxyBypass = choice.bypass;
      // Nobody can be asked for proxy credentials (no request has an owner window),
      // so the provider always declines and a 407 ends the request with code 6.
      s.proxyCredentialsProvider = [](const std::string&, std::string*, std::string*) { return false; };
    } else {
      s.proxyMode = kProxyDirect;
      s.proxyCredentialsProvider = nullptr;
    }
    if (!noSave) {
      s.outputPath = TempDirectory() + fileName;
      struct stat st {};
      if (lstat(s.outputPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) rmdir(s.outputPath.c_str());
    }
    const int64_t clamped = std::max<int64_t>(0, std::min<int64_t>(timeout, INT32_MAX / 1000));
    const int ms = static_cast<int>(clamped * 1000);
    s.resolveTimeoutMs = s.connectTimeoutMs = s.sendTimeoutMs = s.receiveTimeoutMs = ms;
    if (maxSize > 0) s.memoryLimit = s.fileLimit = static_cast<uint64_t>(maxSize);
    if (!headerName.empty()) s.headers[headerName] = headerValue;
    if (!postString.empty()) http.SetPost(postString);
    http.SetCancelFlag(cancel);

    http.Open();
    http.ReceiveResponse();
    while (!http.ReadBody()) {
      if (cancel != nullptr && cancel->load()) {
        SetResult(result, -1, TimeoutText(url), 0);
        return;
      }
    }
    if (http.StatusCode() == 200) {
      SetResult(result, 0, 0, noSave ? http.Body() : s.outputPath);
    } else {
      const long status = http.StatusCode();
      const std::string& body = http.Body();  // code 12 when the body went to a file
      SetResult(result, status, TimeoutText(url), body);
    }
  } catch (const HttpError& e) {
    SetResult(result, e.Code(), std::string(e.what()), 0);
  } catch (const std::bad_alloc&) {
    SetResult(result, kHttpOutOfMemory, std::string(HttpErrorText(kHttpOutOfMemory)), 0);
  } catch (const std::exception& e) {
    ServerTrace(DiagLevel::kError, "WinHTTPEx", "unexpected failure: %s", e.what());
    SetResult(result, kHttpSystemError, std::string(HttpErrorText(kHttpSystemError)), 0);
  }
}

PropertyMap HttpRequest::Perform(const PropertyMap& params) {
  static const std::atomic<bool> kNeverSet{false};
  PropertyMap result;
  Perform(&kNeverSet, params, &result);
  return result;
}

}  // namespace vela
