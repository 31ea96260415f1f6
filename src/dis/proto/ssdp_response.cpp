// SSDP response parsing: lines split at carriage returns (the text after the
// last one is not read), an HTTP/1.1 status line, then "Name: value" lines.
#include "dis/proto/ssdp_response.h"

#include <cstdlib>
#include <string_view>
#include <vector>

#include "dis/base/kex_log.h"

namespace {

constexpr std::string_view kVersion = "HTTP/1.1";

// The CR-terminated lines of the datagram; an unterminated tail is dropped.
std::vector<std::string_view> CrLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r', start)) {
    lines.push_back(text.substr(start, cr - start));
    start = cr + 1;
  }
  return lines;
}

// Next blank-separated piece of `line` from `pos`; pos moves past it.
std::string_view NextPiece(std::string_view line, size_t* pos) {
  while (*pos < line.size() && line[*pos] == ' ') ++*pos;
  size_t begin = *pos;
  while (*pos < line.size() && line[*pos] != ' ') ++*pos;
  return line.substr(begin, *pos - begin);
}

}  // namespace

KEX_RESULT TSsdpResponse_ParseStatusLine(TSsdpResponse* response, const uint8_t* datagram, size_t length) {
  if (response == nullptr || (datagram == nullptr && length != 0)) return KEX_E_INVAL;
  std::string_view text(reinterpret_cast<const char*>(datagram), length);
  std::vector<std::string_view> lines = CrLines(text);
  if (lines.empty()) {
    KEX_LOG(KEX_LOG_ERROR, "TSsdpResponse_ParseStatusLine", "TSsdpResponse_ParseStatusLine");
    return KEX_E_GENERIC;
  }
  std::string_view status = HttpText_Trim(lines[0]);
  size_t pos = 0;
  std::string_view version = NextPiece(status, &pos);
  if (version.empty() || version.size() > kVersion.size() || kVersion.substr(0, version.size()) != version) {
    KEX_LOG(KEX_LOG_ERROR, "TSsdpResponse_ParseStatusLine", "TSsdpResponse_ParseStatusLine");
    return KEX_E_GENERIC;
  }
  std::string code(HttpText_Trim(NextPiece(status, &pos)));
  response->statusCode = static_cast<int32_t>(strtol(code.c_str(), nullptr, 10));
  response->reason = std::string(HttpText_Trim(status.substr(pos)));
  for (size_t i = 1; i < lines.size(); ++i) THttpHeaderList_AddLine(&response->headers, HttpText_Trim(lines[i]));
  return KEX_E_OK;
}

KEX_RESULT TSsdpResponse_Initialize(TSsdpResponse* response, const uint8_t* datagram, size_t length,
                                    uint16_t senderPort, const TNetAddr* senderAddr) {
  if (response == nullptr) return KEX_E_INVAL;
  response->statusCode = 0;
  response->reason.clear();
  THttpHeaderList_Initialize(&response->headers);
  response->senderPort = senderPort;
  response->senderAddr = senderAddr != nullptr ? *senderAddr : TNetAddr{};
  if (TSsdpResponse_ParseStatusLine(response, datagram, length) != KEX_E_OK) {
    // Delivered as an empty response.
    response->statusCode = 0;
    response->reason.clear();
    THttpHeaderList_Initialize(&response->headers);
  }
  return KEX_E_OK;
}

void TSsdpResponse_Finalize(TSsdpResponse* response) {
  if (response == nullptr) return;
  response->reason.clear();
  THttpHeaderList_Finalize(&response->headers);
}
