// The WS-Discovery reader on messages captured from wsdd (Hello, Bye,
// ProbeMatches, ResolveMatches, the GetResponse of its metadata), on hostile
// documents (entities, a DTD, no envelope, too long), and the requests written.
#include "dis/proto/wsd_message.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string Fixture(const char* name) {
  std::ifstream in(std::string(VELA_TEST_DATA_DIR) + "/dis/proto/fixtures/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Seen {
  std::vector<std::string> lines;
};

void OnEndpoint(const TWsdEndpoint* e, void* context) {
  static_cast<Seen*>(context)->lines.push_back(std::string("endpoint ") + e->address + " [" + e->types + "] [" +
                                               e->xaddrs + "]");
}

void OnField(const char* name, const char* value, void* context) {
  static_cast<Seen*>(context)->lines.push_back(std::string(name) + "=" + value);
}

KEX_RESULT Read(const std::string& text, int32_t* kind, Seen* seen) {
  return WsdMessage_Read(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()), kind,
                         OnEndpoint, OnField, seen);
}

const char kUuid[] = "urn:uuid:8f3c1e52-77a0-4d2b-9c11-d8cb8a770022";
const char kXAddr[] = "http://192.168.77.34:5357/8f3c1e52-77a0-4d2b-9c11-d8cb8a770022";

TEST(WsdMessage, ReadsCapturedMessagesOfAWindowsHost) {
  struct Case {
    const char* fixture;
    int32_t kind;
    std::vector<std::string> lines;
  } cases[] = {
      {"wsd_hello.xml", KEX_WSD_KIND_HELLO, {std::string("endpoint ") + kUuid + " [] [" + kXAddr + "]"}},
      {"wsd_bye.xml", KEX_WSD_KIND_OTHER, {}},
      {"wsd_probe_matches.xml", KEX_WSD_KIND_PROBE_MATCHES,
       {std::string("endpoint ") + kUuid + " [wsdp:Device pub:Computer] []"}},
      {"wsd_resolve_matches.xml", KEX_WSD_KIND_RESOLVE_MATCHES,
       {std::string("endpoint ") + kUuid + " [wsdp:Device pub:Computer] [" + kXAddr + "]"}},
      {"wsd_get_response.xml", KEX_WSD_KIND_METADATA,
       {"FriendlyName=WSD Device FAMILY-PC", "FirmwareVersion=1.0", "SerialNumber=1", "Manufacturer=wsdd",
        "ModelName=wsdd", "DeviceCategory=Computers", "Computer=FAMILY-PC/Workgroup:WORKGROUP"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string text = Fixture(c.fixture);
    ASSERT_FALSE(text.empty());
    Seen seen;
    int32_t kind = -1;
    EXPECT_EQ(KEX_E_OK, Read(text, &kind, &seen));
    EXPECT_EQ(c.kind, kind);
    EXPECT_EQ(c.lines, seen.lines);
  }
}

TEST(WsdMessage, TypesGetTheUsualPrefixOfTheirNamespace) {
  // A printer that names its namespaces its own way, and a type of a namespace nobody knows.
  const std::string text =
      "<e:Envelope xmlns:e='http://www.w3.org/2003/05/soap-envelope' xmlns:d='http://schemas.xmlsoap.org/ws/2005/04/discovery' "
      "xmlns:a='http://schemas.xmlsoap.org/ws/2004/08/addressing' xmlns:n1='http://schemas.xmlsoap.org/ws/2006/02/devprof' "
      "xmlns:n2='http://schemas.microsoft.com/windows/2006/08/wdp/print' xmlns:x='urn:example'><e:Body><d:ProbeMatches>"
      "<d:ProbeMatch><a:EndpointReference><a:Address> urn:uuid:1 </a:Address></a:EndpointReference>"
      "<d:Types>n1:Device\n n2:PrintDeviceType x:Thing Bare</d:Types></d:ProbeMatch>"
      "<d:ProbeMatch><d:Types>n1:Device</d:Types></d:ProbeMatch>"  // no address: not an endpoint
      "</d:ProbeMatches></e:Body></e:Envelope>";
  Seen seen;
  EXPECT_EQ(KEX_E_OK, Read(text, nullptr, &seen));
  EXPECT_EQ(std::vector<std::string>{"endpoint urn:uuid:1 [wsdp:Device wprt:PrintDeviceType x:Thing Bare] []"},
            seen.lines);
}

TEST(WsdMessage, HostileDocumentsAreRefusedOrReadAsTheyStand) {
  const std::string envelope = "<s:Envelope xmlns:s='http://www.w3.org/2003/05/soap-envelope'><s:Body>";
  std::string many = envelope + "<ProbeMatches>";
  for (int i = 0; i < 40; ++i) {
    many += "<ProbeMatch><EndpointReference><Address>urn:uuid:" + std::to_string(i) +
            "</Address></EndpointReference></ProbeMatch>";
  }
  many += "</ProbeMatches></s:Body></s:Envelope>";
  const std::string longName(3000, 'N');
  struct Case {
    const char* name;
    std::string text;
    KEX_RESULT result;
    size_t lines;
  } cases[] = {
      {"internal entities (a DTD)",
       "<!DOCTYPE s [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;'>]>" + envelope +
           "<Metadata><FriendlyName>&b;</FriendlyName></Metadata></s:Body></s:Envelope>",
       KEX_E_INVAL, 0},
      {"an external entity", "<!DOCTYPE s [<!ENTITY x SYSTEM 'file:///etc/passwd'>]>" + envelope +
                                 "<Metadata><FriendlyName>&x;</FriendlyName></Metadata></s:Body></s:Envelope>",
       KEX_E_INVAL, 0},
      {"not XML", "NOTIFY * HTTP/1.1\r\n\r\n", KEX_E_INVAL, 0},
      {"no envelope", "<Hello><EndpointReference><Address>x</Address></EndpointReference></Hello>", KEX_E_INVAL, 0},
      {"cut short", Fixture("wsd_resolve_matches.xml").substr(0, 700), KEX_E_INVAL, 0},
      {"too long", envelope + std::string(KEX_WSD_MESSAGE_MAX, ' ') + "</s:Body></s:Envelope>", KEX_E_INVAL, 0},
      {"matches beyond the bound", many, KEX_E_OK, static_cast<size_t>(KEX_WSD_MATCH_LIMIT)},
      {"a long name is cut", envelope + "<Metadata><FriendlyName>" + longName + "</FriendlyName></Metadata></s:Body></s:Envelope>",
       KEX_E_OK, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Seen seen;
    EXPECT_EQ(c.result, Read(c.text, nullptr, &seen));
    EXPECT_EQ(c.lines, seen.lines.size());
    for (const std::string& line : seen.lines) EXPECT_LT(line.size(), static_cast<size_t>(KEX_WSD_TEXT_MAX) + 16);
  }
}

TEST(WsdMessage, RequestsAreReadBackAndRefuseMarkup) {
  char id[64], buf[2048];
  ASSERT_TRUE(WsdMessage_NewId(id, sizeof id));
  EXPECT_EQ(0, std::string(id).rfind("urn:uuid:", 0));
  EXPECT_EQ(45u, strlen(id));
  const int32_t probe = WsdMessage_WriteProbe(buf, sizeof buf, id);
  ASSERT_GT(probe, 0);
  EXPECT_NE(std::string(buf).find("<wsd:Types>wsdp:Device</wsd:Types>"), std::string::npos);
  Seen seen;
  int32_t kind = -1;
  EXPECT_EQ(KEX_E_OK, Read(std::string(buf, probe), &kind, &seen));
  EXPECT_EQ(KEX_WSD_KIND_OTHER, kind);  // a Probe is nothing this reader learns from
  EXPECT_GT(WsdMessage_WriteResolve(buf, sizeof buf, id, kUuid), 0);
  EXPECT_GT(WsdMessage_WriteGet(buf, sizeof buf, id, kUuid), 0);
  EXPECT_NE(std::string(buf).find(std::string("<wsa:To>") + kUuid + "</wsa:To>"), std::string::npos);
  EXPECT_EQ(-1, WsdMessage_WriteGet(buf, sizeof buf, id, "urn:x</wsa:To><evil/>"));
  EXPECT_EQ(-1, WsdMessage_WriteResolve(buf, sizeof buf, id, ""));
  EXPECT_EQ(-1, WsdMessage_WriteProbe(buf, 100, id));  // does not fit
}

}  // namespace
