// SSDP texts: the M-SEARCH request byte for byte, and the reading of answers
// (status line, headers, notifications and malformed datagrams).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dis/proto/ssdp_response.h"
#include "dis/proto/ssdp_search.h"
#include "support/test_net.h"

namespace {

TSsdpResponse Parse(const std::string& text) {
  TSsdpResponse response{};
  TNetAddr sender = TestIpv4(192, 168, 77, 40);
  EXPECT_EQ(TSsdpResponse_Initialize(&response, reinterpret_cast<const uint8_t*>(text.data()), text.size(), 1900,
                                     &sender),
            KEX_E_OK);
  return response;
}

std::vector<std::string> Headers(const TSsdpResponse& r) {
  std::vector<std::string> out;
  for (const auto& h : r.headers.items) out.push_back(h.name + "=" + h.value);
  return out;
}

}  // namespace

TEST(SsdpText, SearchRequestIsExactlyFiveLinesAndAnEmptyLine) {
  TNetAddr group = TestIpv4(239, 255, 255, 250);
  TSsdpSearch* search = SsdpSearch_New(&group);
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search->base.type, 3);
  TString* text = TSsdpMessage_MakeString(&search->base);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text->data, static_cast<size_t>(text->length)),
            "M-SEARCH * HTTP/1.1\r\n"
            "Host: 239.255.255.250:1900\r\n"
            "ST: ssdp:all\r\n"
            "MX: 3\r\n"
            "MAN: \"ssdp:discover\"\r\n"
            "\r\n");
  TString_Delete(text);
  TSsdpMessage_Release(&search->base);
}

TEST(SsdpText, OkResponseGivesStatusReasonAndHeadersInOrder) {
  TSsdpResponse r = Parse(
      "HTTP/1.1 200 OK\r\n"
      "CACHE-CONTROL: max-age=1800\r\n"
      "LOCATION:  http://192.168.77.40:8200/rootDesc.xml \r\n"
      "ST: upnp:rootdevice\r\n"
      "USN: uuid:4d696e69-444c-164e-9d41-001122334455::upnp:rootdevice\r\n"
      "\r\n");
  EXPECT_EQ(r.statusCode, 200);
  EXPECT_EQ(r.reason, "OK");
  EXPECT_EQ(Headers(r), (std::vector<std::string>{
                            "CACHE-CONTROL=max-age=1800", "LOCATION=http://192.168.77.40:8200/rootDesc.xml",
                            "ST=upnp:rootdevice", "USN=uuid:4d696e69-444c-164e-9d41-001122334455::upnp:rootdevice"}));
  const std::string* location = THttpHeaderList_FindNoCase(&r.headers, "location");
  ASSERT_NE(location, nullptr);
  EXPECT_EQ(*location, "http://192.168.77.40:8200/rootDesc.xml");
  EXPECT_EQ(r.senderPort, 1900);
  EXPECT_EQ(r.senderAddr.address[3], 40);
  TSsdpResponse_Finalize(&r);
}

TEST(SsdpText, OddDatagramsGiveEmptyOrPartialResponses) {
  struct Case {
    const char* what;
    std::string text;
    int status;
    std::string reason;
    std::vector<std::string> headers;
  };
  const std::vector<Case> cases = {
      {"notification", "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nNT: upnp:rootdevice\r\n\r\n", 0, "", {}},
      {"HTTP/1.0 is not accepted", "HTTP/1.0 200 OK\r\nST: x\r\n", 0, "", {}},
      {"no carriage return at all", "HTTP/1.1 200 OK\nST: x\n", 0, "", {}},
      {"empty datagram", "", 0, "", {}},
      {"version prefix only", "HTTP 404 Not Found\r\nST: y\r\n", 404, "Not Found", {"ST=y"}},
      {"status line without reason", "HTTP/1.1 200\r\nEXT:\r\n", 200, "", {"EXT="}},
      {"line without colon is skipped", "HTTP/1.1 200 OK\r\ngarbage\r\nST: z\r\n", 200, "OK", {"ST=z"}},
      {"unterminated tail is not read", "HTTP/1.1 200 OK\r\nST: a\r\nUSN: b", 200, "OK", {"ST=a"}},
      {"non-numeric code", "HTTP/1.1 abc Weird\r\n", 0, "Weird", {}},
      {"binary noise", std::string("\x00\x01\xff\r\n\x80:\x90\r\n", 9), 0, "", {}},
  };
  for (const auto& c : cases) {
    TSsdpResponse r = Parse(c.text);
    EXPECT_EQ(r.statusCode, c.status) << c.what;
    EXPECT_EQ(r.reason, c.reason) << c.what;
    EXPECT_EQ(Headers(r), c.headers) << c.what;
    EXPECT_EQ(r.senderPort, 1900) << c.what;
    TSsdpResponse_Finalize(&r);
  }
}
