// The M-SEARCH message and its text.
#include "dis/proto/ssdp_search.h"

#include <cstdlib>
#include <string>

#include "dis/base/kex_log.h"

namespace {

// Search targets by index; only index 0 is used.
const char* const kSearchTargets[5] = {"all", "", "", "", ""};

void SsdpSearch_Release(TSsdpMessage* msg) { free(msg); }

}  // namespace

bool TSsdpMessage_Initialize(TSsdpMessage* msg, TSsdpMessageStringizer stringize, TSsdpMessageRelease release) {
  if (msg == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TSsdpMessage_Initialize", "Invalid argument.");
    return false;
  }
  msg->type = SSDP_MESSAGE_TYPE_SEARCH;
  msg->stringize = stringize;
  msg->release = release;
  return true;
}

TString* TSsdpMessage_MakeString(const TSsdpMessage* msg) {
  if (msg == nullptr || msg->stringize == nullptr) return nullptr;
  return msg->stringize(msg);
}

void TSsdpMessage_Release(TSsdpMessage* msg) {
  if (msg != nullptr && msg->release != nullptr) msg->release(msg);
}

bool TSsdpSearch_Initialize(TSsdpSearch* search, const TNetAddr* destination) {
  if (search == nullptr || destination == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TSsdpSearch_Initialize", "Invalid argument.");
    return false;
  }
  if (!TSsdpMessage_Initialize(&search->base, TSsdpSearch_Stringizer, SsdpSearch_Release)) {
    KEX_LOG(KEX_LOG_ERROR, "TSsdpSearch_Initialize", "TSsdpMessage_Initialize");
    return false;
  }
  if (!TNetAddr_Initialize(&search->destination, destination)) {
    KEX_LOG(KEX_LOG_ERROR, "TSsdpSearch_Initialize", "NetAddr_New");
    return false;
  }
  search->target = 0;
  search->mx = SSDP_DEFAULT_MX;
  return true;
}

TSsdpSearch* SsdpSearch_New(const TNetAddr* destination) {
  auto* search = static_cast<TSsdpSearch*>(calloc(1, sizeof(TSsdpSearch)));
  if (search == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "SsdpSearch_New", "memory shortage.");
    return nullptr;
  }
  if (!TSsdpSearch_Initialize(search, destination)) {
    free(search);
    return nullptr;
  }
  return search;
}

TString* TSsdpSearch_Stringizer(const TSsdpMessage* msg) {
  if (msg == nullptr) return nullptr;
  const auto* search = reinterpret_cast<const TSsdpSearch*>(msg);
  TString* host = TNetAddr_MakeString(&search->destination);
  if (host == nullptr) return nullptr;
  const char* target = (search->target >= 0 && search->target < 5) ? kSearchTargets[search->target] : "";
  std::string text;
  text.append("M-SEARCH").append(" * HTTP/1.1\r\n");
  text.append("Host: ").append(host->data, static_cast<size_t>(host->length)).append(":").append("1900").append("\r\n");
  text.append("ST: ssdp:").append(target).append("\r\n");
  text.append("MX: ").append(std::to_string(search->mx)).append("\r\n");
  text.append("MAN: \"ssdp:discover\"\r\n");
  text.append("\r\n");
  TString_Delete(host);
  return String_NewSS(text.data(), static_cast<int32_t>(text.size()));
}
