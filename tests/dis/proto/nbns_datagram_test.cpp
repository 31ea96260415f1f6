// The node status request bytes and the answer parser, including answers that
// are negative, empty or cut short.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dis/proto/nbns_datagram.h"

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> out;
  for (int b : list) out.push_back(static_cast<uint8_t>(b));
  return out;
}

void Put(std::vector<uint8_t>& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

// One name-table entry: name blank-padded to 15 bytes, suffix, flags.
void PutName(std::vector<uint8_t>& out, const std::string& name, uint8_t suffix, uint8_t flags0) {
  std::string padded = name + std::string(15 - name.size(), ' ');
  Put(out, padded);
  out.push_back(suffix);
  out.push_back(flags0);
  out.push_back(0);
}

// A node status answer: header with the given flags and counts, `questions`
// question entries, the answer record header and the name table.
std::vector<uint8_t> Answer(uint16_t flags, uint16_t questions, uint16_t answers,
                            const std::vector<std::vector<uint8_t>>& names) {
  std::vector<uint8_t> out = Bytes({0x12, 0x34, flags >> 8, flags & 0xFF, 0, questions, 0, answers, 0, 0, 0, 0});
  for (int q = 0; q < questions; ++q) out.insert(out.end(), 38, 0x41);
  out.insert(out.end(), 44, 0x20);  // encoded name, type, class, TTL, length
  out.push_back(static_cast<uint8_t>(names.size()));
  for (const auto& n : names) out.insert(out.end(), n.begin(), n.end());
  return out;
}

std::vector<uint8_t> Name(const std::string& name, uint8_t suffix, uint8_t flags0) {
  std::vector<uint8_t> out;
  PutName(out, name, suffix, flags0);
  return out;
}

}  // namespace

TEST(NbnsDatagram, RequestIsTheFiftyByteWildcardNodeStatusQuery) {
  uint8_t datagram[64];
  ASSERT_EQ(NbnsMessage_MakeDataGram(datagram, sizeof datagram, 0xBEEF), 50);
  std::vector<uint8_t> expected = Bytes({0xBE, 0xEF, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 32});
  Put(expected, "CKAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
  for (int b : {0, 0, 33, 0, 1}) expected.push_back(static_cast<uint8_t>(b));
  ASSERT_EQ(expected.size(), 50u);
  EXPECT_EQ(std::vector<uint8_t>(datagram, datagram + 50), expected);
}

TEST(NbnsDatagram, RequestRefusesASmallBuffer) {
  uint8_t datagram[49];
  EXPECT_EQ(NbnsMessage_MakeDataGram(datagram, sizeof datagram, 1), -1);
  EXPECT_EQ(NbnsMessage_MakeDataGram(nullptr, 50, 1), -1);
}

TEST(NbnsDatagram, AnswerGivesHostNameAndWorkgroupWithoutPadding) {
  auto answer = Answer(0x8400, 0, 1,
                       {Name("NAS", 0x00, 0x04), Name("NAS", 0x20, 0x04), Name("WORKGROUP", 0x00, 0x84),
                        Name("WORKGROUP", 0x1E, 0x84), Name("\x01\x02__MSBROWSE__\x02", 0x01, 0x84)});
  TNbnsAnswer parsed;
  ASSERT_TRUE(NbnsMessage_ParseAnswer(answer.data(), answer.size(), &parsed));
  EXPECT_EQ(parsed.numberOfNames, 5);
  EXPECT_EQ(parsed.hostName, "NAS");
  EXPECT_EQ(parsed.workgroup, "WORKGROUP");
}

TEST(NbnsDatagram, LaterMatchingEntryReplacesEarlierAndQuestionsAreSkipped) {
  auto answer = Answer(0x8500, 2, 1, {Name("FIRST", 0x00, 0x00), Name("SECOND", 0x00, 0x60)});
  TNbnsAnswer parsed;
  ASSERT_TRUE(NbnsMessage_ParseAnswer(answer.data(), answer.size(), &parsed));
  EXPECT_EQ(parsed.hostName, "SECOND");
  EXPECT_EQ(parsed.workgroup, "");
}

TEST(NbnsDatagram, MalformedAnswersFail) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool ok;
  };
  auto good = Answer(0x8400, 0, 1, {Name("HOST", 0, 0)});
  auto truncated = good;
  truncated.resize(truncated.size() - 1);
  auto countTooBig = Answer(0x8400, 0, 1, {Name("HOST", 0, 0)});
  countTooBig[12 + 44] = 3;
  std::vector<Case> cases = {
      {"well formed", good, true},
      {"empty name table", Answer(0x8400, 0, 1, {}), true},
      {"query, not a response", Answer(0x0400, 0, 1, {Name("HOST", 0, 0)}), false},
      {"result code 3 (name error)", Answer(0x8403, 0, 1, {Name("HOST", 0, 0)}), false},
      {"no answer record", Answer(0x8400, 0, 0, {Name("HOST", 0, 0)}), false},
      {"last entry cut short", truncated, false},
      {"name count beyond the datagram", countTooBig, false},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 12), false},
      {"eleven bytes", std::vector<uint8_t>(good.begin(), good.begin() + 11), false},
      {"questions beyond the datagram", Answer(0x8400, 200, 1, {}), true},
  };
  // A question count larger than what follows must not read past the end.
  cases.back().bytes.resize(12 + 38 * 3);
  cases.back().ok = false;
  for (const auto& c : cases) {
    TNbnsAnswer parsed;
    EXPECT_EQ(NbnsMessage_ParseAnswer(c.bytes.data(), c.bytes.size(), &parsed), c.ok) << c.what;
  }
  TNbnsAnswer empty;
  ASSERT_TRUE(NbnsMessage_ParseAnswer(cases[1].bytes.data(), cases[1].bytes.size(), &empty));
  EXPECT_EQ(empty.numberOfNames, 0);
  EXPECT_TRUE(empty.hostName.empty() && empty.workgroup.empty());
}
