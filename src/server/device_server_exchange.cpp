// PostDeviceDataList: render, log, encipher, post, log the answer.
#include "server/device_server_exchange.h"

#include "server/app_constants.h"
#include "server/text_file_writer.h"
#include "server/deployment_settings.h"
#include "server/server_trace.h"
#include "server/text_cipher.h"
#include "server/url_combine.h"
#include "server/http_request.h"

namespace vela {
namespace {

std::string InDir(const std::string& dir, const char* name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// The device-data-list document, or "" when the list renders none.
std::string RenderXml(TDisDeviceDataList* list) {
  if (list == nullptr) return std::string();
  TString* xml = nullptr;
  if (TDisDeviceDataList_MakeXML(list, &xml) != KEX_E_OK || xml == nullptr) return std::string();
  std::string text(xml->data, static_cast<size_t>(xml->length));
  TString_Delete(xml);
  return text;
}

}  // namespace

std::string DeviceServerUrl(const std::string& baseUrl, const std::string& defaultBase) {
  if (baseUrl.empty()) return defaultBase + kDeviceServerGuessPath;
  std::string url;
  if (CombineUrl(baseUrl, kDeviceServerGuessPath, &url)) return url;
  return baseUrl + kDeviceServerGuessPath;
}

int PostDeviceDataList(const DeviceServerRequest& request, TDisDeviceDataList* list, std::string* response,
                       const std::atomic<bool>* cancel) {
  const char* const fn = request.trace != nullptr ? request.trace : "PostDeviceDataList";
  if (response != nullptr) response->clear();
  const std::string xml = RenderXml(list);
  if (xml.empty()) return 0;
  if (request.log) {
    const int rc = WriteTextFile(InDir(request.programDir, "send.dat"), xml);
    if (rc != 0) ServerTrace(fn, "send.dat not written (%d)", rc);
  }

  const DeploymentSettings deployment = LoadDeploymentSettings();
  const CbcKeyPair& keys = CbcKeysForServerType(deployment, request.serverType);
  TextCipher cipher(keys.key, keys.iv);

  PropertyMap params;
  params.Set("url", DeviceServerUrl(request.baseUrl, deployment.defaultDeviceServerUrl));
  params.Set("timeout", request.timeoutSeconds);
  params.Set("requestHeaderF", "Content-Type");
  params.Set("requestHeaderS", "application/x-kexis-okapi");
  params.Set("postString", cipher.Encrypt(xml));
  params.Set("maxSize", kMaxDeviceServerAnswerBytes);
  PropertyMap result;
  HttpRequest::Perform(cancel, params, &result);
  const int64_t error = result.GetInt64("ErrorNumber", -1);
  if (error != 0) {
    ServerTrace(fn, "request failed (%lld \"%s\")", static_cast<long long>(error), result.GetText("Msg").c_str());
    return static_cast<int>(error);
  }
  const std::string answer = result.GetText("value");
  if (request.log) {
    const int rc = WriteTextFile(InDir(request.programDir, "receive.dat"), answer);
    if (rc != 0) ServerTrace(fn, "receive.dat not written (%d)", rc);
  }
  if (response != nullptr) *response = answer;
  return 0;
}

}  // namespace vela
