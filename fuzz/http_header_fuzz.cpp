// HTTP status and header lines as libcurl hands them to the engine, then body
// bytes: the header list, its bound and the page title source.
#include <cstddef>
#include <cstdint>

#include "dis/proto/http_request.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  THttpRequest* request = HttpRequest_New();
  if (request == nullptr) return 0;
  fuzz::Input in(data, size);
  // Lines up to the first empty one are headers; the rest is the body.
  while (in.left() > 0) {
    std::string_view line = in.Line();
    if (!THttpRequest_ParseHeader(request, line)) break;
    if (line == "\r\n" || line == "\n") break;
  }
  std::string_view body = in.Rest();
  THttpRequest_HandleReceiveResponse(request, body.data(), static_cast<int32_t>(body.size()));
  THttpRequest_Delete(request);
  return 0;
}
