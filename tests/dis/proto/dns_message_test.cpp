// The DNS message reader on answers captured from avahi-daemon (an announcement,
// legacy unicast answers, a goodbye and a probe), damaged copies of them, the
// name helpers and the query writer.
#include "dis/proto/dns_message.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Fixture(const char* name) {
  std::ifstream in(std::string(VELA_TEST_DATA_DIR) + "/dis/proto/fixtures/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string Text(const TDnsName& name, int32_t from = 0) {
  char text[KEX_DNS_NAME_MAX + 1];
  return TDnsName_Text(&name, from, text, sizeof text) ? text : "<no text>";
}

// Each record as one line: "PTR _ipp._tcp.local -> Kestrel KL-2200._ipp._tcp.local".
struct Seen {
  std::vector<std::string> lines;
  int32_t stopAfter = -1;
};

int32_t Collect(const TDnsRecord* r, void* context) {
  auto* seen = static_cast<Seen*>(context);
  std::string line;
  switch (r->type) {
    case KEX_DNS_TYPE_PTR: line = "PTR " + Text(r->owner) + " -> " + Text(r->target); break;
    case KEX_DNS_TYPE_SRV: line = "SRV " + Text(r->owner) + " -> " + Text(r->target) + ":" + std::to_string(r->port); break;
    case KEX_DNS_TYPE_TXT: {
      line = "TXT " + Text(r->owner);
      DnsTxt_Iterate(r->rdata, r->rdlength, [](const uint8_t* t, int32_t n, void* c) {
        *static_cast<std::string*>(c) += " [" + std::string(reinterpret_cast<const char*>(t), n) + "]";
      }, &line);
      break;
    }
    case KEX_DNS_TYPE_A: line = "A " + Text(r->owner) + " " + std::to_string(r->addr.address[3]); break;
    case KEX_DNS_TYPE_AAAA: line = "AAAA " + Text(r->owner); break;
    default: line = "?"; break;
  }
  if (r->ttl == 0) line += " (gone)";
  seen->lines.push_back(line);
  return seen->stopAfter >= 0 && static_cast<int32_t>(seen->lines.size()) >= seen->stopAfter ? 1 : 0;
}

bool Has(const Seen& seen, const std::string& line) {
  for (const auto& l : seen.lines) {
    if (l == line) return true;
  }
  return false;
}

TEST(DnsMessage, ReadsCapturedAnswersOfAPrinter) {
  struct Case {
    const char* fixture;
    bool response;
    std::vector<std::string> expected;  // lines that must be among the records
  } cases[] = {
      {"mdns_services_answer.bin", true,
       {"PTR _services._dns-sd._udp.local -> _ipp._tcp.local",
        "PTR _services._dns-sd._udp.local -> _pdl-datastream._tcp.local"}},
      {"mdns_ipp_answer.bin", true,
       {"PTR _ipp._tcp.local -> Kestrel KL-2200._ipp._tcp.local",
        "SRV Kestrel KL-2200._ipp._tcp.local -> KL2200-1A2B3C.local:631", "A KL2200-1A2B3C.local 21", "AAAA KL2200-1A2B3C.local"}},
      {"mdns_announcement.bin", true, {"A KL2200-1A2B3C.local 21", "SRV Kestrel KL-2200._pdl-datastream._tcp.local -> KL2200-1A2B3C.local:9100"}},
      {"mdns_goodbye.bin", true, {"A KL2200-1A2B3C.local 21 (gone)"}},
      {"mdns_probe.bin", false, {"A KL2200-1A2B3C.local 21"}},  // the probe's proposed records
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::vector<uint8_t> msg = Fixture(c.fixture);
    ASSERT_FALSE(msg.empty());
    Seen seen;
    bool response = !c.response;
    EXPECT_EQ(KEX_E_OK, DnsMessage_Read(msg.data(), static_cast<int32_t>(msg.size()), &response, Collect, &seen));
    EXPECT_EQ(c.response, response);
    for (const auto& line : c.expected) EXPECT_TRUE(Has(seen, line)) << line;
  }
}

TEST(DnsMessage, InstanceLabelKeepsItsBytesAndTxtItsStrings) {
  const std::vector<uint8_t> msg = Fixture("mdns_ipp_answer.bin");
  struct Found {
    std::string instance, type, txt;
  } found;
  auto onRecord = [](const TDnsRecord* r, void* c) -> int32_t {
    auto* f = static_cast<Found*>(c);
    if (r->type == KEX_DNS_TYPE_PTR) {
      int32_t len = 0;
      const uint8_t* label = TDnsName_Label(&r->target, 0, &len);
      f->instance.assign(reinterpret_cast<const char*>(label), len);
      f->type = Text(r->target, 1);
    } else if (r->type == KEX_DNS_TYPE_TXT) {
      DnsTxt_Iterate(r->rdata, r->rdlength, [](const uint8_t* t, int32_t n, void* s) {
        *static_cast<std::string*>(s) += std::string(reinterpret_cast<const char*>(t), n) + ";";
      }, &f->txt);
    }
    return 0;
  };
  ASSERT_EQ(KEX_E_OK, DnsMessage_Read(msg.data(), static_cast<int32_t>(msg.size()), nullptr, onRecord, &found));
  EXPECT_EQ("Kestrel KL-2200", found.instance);
  EXPECT_EQ("_ipp._tcp.local", found.type);
  EXPECT_EQ("ty=Kestrel LaserWriter KL-2200;rp=ipp/print;", found.txt);
}

TEST(DnsMessage, DamagedMessagesAreRefusedWithoutReadingOutside) {
  const std::vector<uint8_t> good = Fixture("mdns_announcement.bin");
  ASSERT_GT(good.size(), 40u);
  struct Case {
    const char* name;
    std::vector<uint8_t> msg;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"header only, counts claiming records", std::vector<uint8_t>(good.begin(), good.begin() + 12)});
  cases.push_back({"cut in the middle", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)});
  std::vector<uint8_t> loop = Fixture("mdns_services_answer.bin");
  // The first answer's owner becomes a pointer to itself.
  loop[0x2e] = 0xc0;
  loop[0x2f] = 0x2e;
  cases.push_back({"compression pointer loop", loop});
  std::vector<uint8_t> forward = Fixture("mdns_services_answer.bin");
  forward[0x2f] = 0xff;  // a pointer past the end
  cases.push_back({"compression pointer past the end", forward});
  cases.push_back({"too large", std::vector<uint8_t>(KEX_DNS_MESSAGE_MAX + 1, 0)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> copy = c.msg;  // exactly its size, so ASan sees any overread
    Seen seen;
    EXPECT_EQ(KEX_E_INVAL, DnsMessage_Read(copy.data(), static_cast<int32_t>(copy.size()), nullptr, Collect, &seen));
  }
}

TEST(DnsMessage, CallbackStopsTheWalk) {
  const std::vector<uint8_t> msg = Fixture("mdns_announcement.bin");
  Seen seen;
  seen.stopAfter = 2;
  EXPECT_EQ(KEX_E_ABORT, DnsMessage_Read(msg.data(), static_cast<int32_t>(msg.size()), nullptr, Collect, &seen));
  EXPECT_EQ(2u, seen.lines.size());
}

TEST(DnsMessage, RecordsPerMessageAreBounded) {
  // A response of 300 A records for one compressed name.
  std::vector<uint8_t> msg = {0, 0, 0x84, 0, 0, 0, 0x01, 0x2c, 0, 0, 0, 0};
  for (int i = 0; i < 300; ++i) {
    if (i == 0) {
      msg.insert(msg.end(), {1, 'h', 5, 'l', 'o', 'c', 'a', 'l', 0});
    } else {
      msg.push_back(0xc0);
      msg.push_back(12);
    }
    msg.insert(msg.end(), {0, 1, 0, 1, 0, 0, 0, 120, 0, 4, 192, 168, 77, static_cast<uint8_t>(i)});
  }
  Seen seen;
  EXPECT_EQ(KEX_E_OK, DnsMessage_Read(msg.data(), static_cast<int32_t>(msg.size()), nullptr, Collect, &seen));
  EXPECT_EQ(static_cast<size_t>(KEX_DNS_RECORD_LIMIT), seen.lines.size());
}

TEST(DnsMessage, TxtStringsRunningPastTheRdataAreNotTaken) {
  const uint8_t rdata[] = {5, 'm', 'd', '=', 'X', '1', 9, 'c', 'u', 't'};
  std::vector<std::string> strings;
  EXPECT_EQ(1, DnsTxt_Iterate(rdata, sizeof rdata, [](const uint8_t* t, int32_t n, void* c) {
    static_cast<std::vector<std::string>*>(c)->emplace_back(reinterpret_cast<const char*>(t), n);
  }, &strings));
  EXPECT_EQ(std::vector<std::string>{"md=X1"}, strings);
}

TEST(DnsName, TextLabelsAndComparison) {
  TDnsName name{}, suffix{}, other{};
  ASSERT_TRUE(TDnsName_FromText(&name, "_ipp._tcp.local"));
  EXPECT_EQ(3, TDnsName_LabelCount(&name));
  EXPECT_EQ("_tcp.local", Text(name, 1));
  EXPECT_EQ("", Text(name, 3));
  ASSERT_TRUE(TDnsName_FromText(&suffix, "_TCP.Local"));
  EXPECT_TRUE(TDnsName_EndsWith(&name, &suffix));
  ASSERT_TRUE(TDnsName_FromText(&other, "cp.local"));
  EXPECT_FALSE(TDnsName_EndsWith(&name, &other));  // whole labels only
  ASSERT_TRUE(TDnsName_FromText(&other, "_IPP._tcp.LOCAL"));
  EXPECT_TRUE(TDnsName_Equal(&name, &other));
  const std::string longLabel(64, 'x');
  for (const char* bad : {"", "a..b", ".local", longLabel.c_str()}) {
    EXPECT_FALSE(TDnsName_FromText(&other, bad)) << bad;
  }
  std::string tooLong;
  for (int i = 0; i < 30; ++i) tooLong += "abcdefghi.";
  tooLong += "local";
  EXPECT_FALSE(TDnsName_FromText(&other, tooLong.c_str()));
  // A label without its root terminator is malformed, not read past.
  TDnsName unterminated;
  std::fill(std::begin(unterminated.bytes), std::end(unterminated.bytes), 10);
  EXPECT_EQ(-1, TDnsName_LabelCount(&unterminated));
  EXPECT_EQ(nullptr, TDnsName_Label(&unterminated, 0, nullptr));
}

TEST(DnsMessage, QueryWrittenIsReadBackByTheLibrary) {
  TDnsQuestion questions[2]{};
  ASSERT_TRUE(TDnsName_FromText(&questions[0].name, "_services._dns-sd._udp.local"));
  questions[0].type = KEX_DNS_TYPE_PTR;
  ASSERT_TRUE(TDnsName_FromText(&questions[1].name, "KL2200-1A2B3C.local"));
  questions[1].type = KEX_DNS_TYPE_A;
  uint8_t buf[512];
  const int32_t len = DnsMessage_WriteQuery(buf, sizeof buf, 0x4242, questions, 2);
  ASSERT_GT(len, 12);
  const uint8_t header[] = {0x42, 0x42, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, memcmp(buf, header, sizeof header));
  Seen seen;
  bool response = true;
  EXPECT_EQ(KEX_E_OK, DnsMessage_Read(buf, len, &response, Collect, &seen));
  EXPECT_FALSE(response);
  EXPECT_EQ(-1, DnsMessage_WriteQuery(buf, 20, 1, questions, 2));  // does not fit
  EXPECT_EQ(-1, DnsMessage_WriteQuery(buf, sizeof buf, 1, questions, 0));
}

}  // namespace
