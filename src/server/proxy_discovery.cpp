// libproxy answers a list of proxy URLs for a request URL, best first; the first
// one decides: "direct://" means no proxy, anything else is a named proxy.
#include "server/proxy_discovery.h"

#include <proxy.h>

#include "server/server_trace.h"

namespace vela {

ProxyChoice DiscoverProxy(const std::string& url) {
  ProxyChoice choice;
  pxProxyFactory* factory = px_proxy_factory_new();
  if (factory == nullptr) {
    ServerTrace(DiagLevel::kVerbose, "DiscoverProxy", "px_proxy_factory_new failed; going direct");
    return choice;
  }
  char** proxies = px_proxy_factory_get_proxies(factory, url.c_str());
  if (proxies != nullptr && proxies[0] != nullptr) {
    std::string first = proxies[0];
    if (first.rfind("direct://", 0) != 0) {
      choice.mode = kProxyNamed;
      choice.name = first;
    }
  }
  if (proxies != nullptr) px_proxy_factory_free_proxies(proxies);
  px_proxy_factory_free(factory);
  return choice;
}

}  // namespace vela
