// TSsdpResponse: one datagram received during an SSDP search, read as an HTTP
// response (status code, reason phrase, headers) together with its sender.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/proto/http_header_list.h"

struct TSsdpResponse {
  int32_t statusCode;  // 0 when the status line did not parse
  std::string reason;
  THttpHeaderList headers;
  uint16_t senderPort;
  TNetAddr senderAddr;
};

// Reads the datagram into the response and stores the sender. A first line that
// is not an HTTP/1.1 status line (a NOTIFY, garbage) gives status 0 and no
// headers; the sender is stored in every case. KEX_E_OK, or KEX_E_INVAL for
// null arguments.
KEX_RESULT TSsdpResponse_Initialize(TSsdpResponse* response, const uint8_t* datagram, size_t length,
                                    uint16_t senderPort, const TNetAddr* senderAddr);
// Parses the status line and headers only (sender untouched). KEX_E_OK, or
// KEX_E_GENERIC when the status line is not HTTP/1.1 (headers then not read).
KEX_RESULT TSsdpResponse_ParseStatusLine(TSsdpResponse* response, const uint8_t* datagram, size_t length);
void TSsdpResponse_Finalize(TSsdpResponse* response);
