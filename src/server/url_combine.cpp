// URL combination on libcurl's URL API: set the base, then set the reference
// with redirect semantics, which resolves it relative to the base.
#include "server/url_combine.h"

#include <curl/curl.h>

namespace vela {

bool CombineUrl(const std::string& base, const std::string& relative, std::string* out) {
  if (out == nullptr) return false;
  CURLU* u = curl_url();
  if (u == nullptr) return false;
  char* joined = nullptr;
  bool ok = curl_url_set(u, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
            curl_url_set(u, CURLUPART_URL, relative.c_str(), 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_URL, &joined, 0) == CURLUE_OK;
  if (ok) *out = joined;
  curl_free(joined);
  curl_url_cleanup(u);
  return ok;
}

}  // namespace vela
