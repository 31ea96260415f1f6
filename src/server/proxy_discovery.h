// Proxy discovery for one request URL through libproxy (environment, desktop
// settings, PAC and WPAD), in the terms of the HTTP client's proxy modes.
#pragma once

#include <string>

namespace vela {

enum HttpProxyMode : int {
  kProxyDiscover = 0,
  kProxyDirect = 1,
  kProxyNamed = 2,
  kProxySystemDefault = 3,
  kProxyOther = 4,
};

struct ProxyChoice {
  int mode = kProxyDirect;
  std::string name;    // proxy URL ("http://host:port", "socks5://...") for kProxyNamed
  std::string bypass;  // hosts that go direct; empty: libproxy already decided for this URL
};

// Never fails: when discovery finds nothing or cannot run, the answer is direct.
ProxyChoice DiscoverProxy(const std::string& url);

}  // namespace vela
