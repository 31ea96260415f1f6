// TString: construction, replacement and append, prefix tests, the hash,
// trimming and number conversion.
#include "dis/base/tstring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "log_capture.h"

namespace {

struct StringDeleter {
  void operator()(TString* s) const { TString_Delete(s); }
};
using StringPtr = std::unique_ptr<TString, StringDeleter>;

std::string Text(const TString* s) { return std::string(s->data, static_cast<size_t>(s->length)); }

TEST(TString, ConstructorsCopyAndTerminate) {
  StringPtr zeros(String_NewSS(nullptr, 5));
  ASSERT_TRUE(zeros);
  EXPECT_EQ(zeros->length, 5);
  EXPECT_EQ(Text(zeros.get()), std::string(5, '\0'));
  EXPECT_EQ(zeros->data[5], 0);

  StringPtr empty(String_NewCS(nullptr));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->length, 0);
  EXPECT_EQ(empty->data[0], 0);

  StringPtr embedded(String_NewSS("ab\0cd", 5));
  StringPtr copy(String_NewTS(embedded.get()));
  EXPECT_EQ(Text(copy.get()), "ab");  // cut at the embedded zero
  StringPtr fromNull(String_NewTS(nullptr));
  EXPECT_EQ(fromNull->length, 0);
}

TEST(TString, SetAndAppendReplaceOrGrowTheContent) {
  StringPtr s(String_NewCS("abc"));
  ASSERT_TRUE(TString_SetCS(s.get(), "hello"));
  EXPECT_EQ(Text(s.get()), "hello");
  ASSERT_TRUE(TString_AppendCS(s.get(), ", world "));
  ASSERT_TRUE(TString_AppendInt(s.get(), -42));
  ASSERT_TRUE(TString_AppendSS(s.get(), "!?", 1));
  EXPECT_EQ(Text(s.get()), "hello, world -42!");
  EXPECT_EQ(s->data[s->length], 0);
  ASSERT_TRUE(String_SetSS(s.get(), "xy", 2));
  EXPECT_EQ(Text(s.get()), "xy");
}

TEST(TString, PrefixTests) {
  StringPtr s(String_NewCS("abc"));
  EXPECT_TRUE(TString_HasPrefixSS(s.get(), "ab", 2));
  EXPECT_FALSE(TString_HasPrefixSS(s.get(), "abcd", 4));  // terminator vs 'd'
  EXPECT_TRUE(TString_HasPrefixSS(s.get(), "abc", 4));     // terminator vs terminator
  EXPECT_FALSE(TString_HasPrefixSS(s.get(), "abcdefgh", 8));
  EXPECT_FALSE(TString_HasPrefixSS(s.get(), "ab", -1));
  EXPECT_FALSE(TString_HasPrefixSS(nullptr, "ab", 2));
  StringPtr p(String_NewCS("ab"));
  EXPECT_TRUE(TString_HasPrefixTS(s.get(), p.get()));
  StringPtr http(String_NewCS("HTTP/1.1 200 OK"));
  EXPECT_EQ(TString_HasPrefixNoCaseCS(http.get(), "http/"), 0);
  EXPECT_NE(TString_HasPrefixNoCaseCS(http.get(), "ftp"), 0);
}

TEST(TString, HashMatchesTheReferenceValues) {
  // Values computed independently from the hash definition.
  struct Case {
    std::string bytes;
    int32_t hash;
  };
  const Case cases[] = {
      {"", 0},
      {"A", 20420335},
      {"abc", 225099633},
      {"192.168.1.10", 368947649},
      {"\xff\xfe\x80", 201601771},
      {"The quick brown fox jumps over the lazy dog", 391800278},
      {std::string("ab\0cd", 5), 81741685},  // stops at the zero byte
  };
  for (const Case& c : cases) {
    StringPtr s(String_NewSS(c.bytes.data(), static_cast<int32_t>(c.bytes.size())));
    EXPECT_EQ(TString_Hash(s.get()), c.hash) << c.bytes;
  }
  EXPECT_EQ(TString_Hash(nullptr), 0);
}

TEST(TString, TrimAndConvert) {
  const char* p = " \t42 \r\n";
  int32_t n = 7;
  String_TrimSS(&p, &n);
  EXPECT_EQ(std::string(p, static_cast<size_t>(n)), "42");
  struct Case {
    const char* text;
    int32_t dec;
    int32_t hex;
  };
  const Case cases[] = {
      {"300", 300, 0x300}, {" 12 ", 12, 0x12}, {"", 0, 0},           {"-7", -7, -7},
      {"4.5", 4, 4},       {"ff", 0, 255},     {"99999999999", INT32_MAX, INT32_MAX},
  };
  for (const Case& c : cases) {
    int32_t len = static_cast<int32_t>(strlen(c.text));
    EXPECT_EQ(String_ToIntSS(c.text, len), c.dec) << c.text;
    EXPECT_EQ(String_ToHexIntSS(c.text, len), c.hex) << c.text;
  }
  // The length bounds the conversion even without a terminator.
  EXPECT_EQ(String_ToIntSS("1234", 2), 12);
}

TEST(TString, DeletingNullIsLogged) {
  LogCapture log;
  TString_Delete(nullptr);
  EXPECT_TRUE(log.Has("WARN", "TString_Delete", "invalid argument."));
}

}  // namespace
