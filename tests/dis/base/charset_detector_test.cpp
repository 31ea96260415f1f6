// Device texts to UTF-8: charset detection and conversion of Shift_JIS, EUC-JP,
// UTF-8 and ASCII, and the failures of each step.
#include "dis/base/charset_detector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dis/base/i18n_string.h"
#include "log_capture.h"

namespace {

const char kTitleUtf8[] = "家庭用ルーター設定画面";
const std::string kTitleSjis(
    "\x89\xc6\x92\xeb\x97\x70\x83\x8b\x81\x5b\x83\x5e\x81\x5b\x90\xdd\x92\xe8\x89\xe6\x96\xca");
const std::string kTitleEucJp(
    "\xb2\xc8\xc4\xed\xcd\xd1\xa5\xeb\xa1\xbc\xa5\xbf\xa1\xbc\xc0\xdf\xc4\xea\xb2\xe8\xcc\xcc");
const char kNameUtf8[] = "ホームネットワークの名前";
const std::string kNameSjis(
    "\x83\x7a\x81\x5b\x83\x80\x83\x6c\x83\x62\x83\x67\x83\x8f\x81\x5b\x83\x4e\x82\xcc\x96\xbc\x91\x4f");

// The text repeated `times` times with a space after each.
std::string Repeat(const std::string& unit, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += unit + " ";
  return out;
}
// 11 repetitions of the 22-byte Japanese texts give about 256 bytes.
const int kTimes = 11;

std::string ToUtf8(TCharsetDetector* det, const std::string& bytes) {
  TString* s = I18NString_ToUtf8(det, bytes.data(), static_cast<int32_t>(bytes.size()));
  if (s == nullptr) return "<null>";
  std::string out(s->data, s->length);
  TString_Delete(s);
  return out;
}

struct Case {
  const char* name;
  std::string bytes;
  const char* charset;
  std::string utf8;
};

TEST(CharsetDetector, DetectsAndConvertsDeviceTexts) {
  const std::vector<Case> cases = {
      {"shift_jis title", Repeat(kTitleSjis, kTimes), "Shift_JIS", Repeat(kTitleUtf8, kTimes)},
      {"shift_jis host name", Repeat(kNameSjis, kTimes), "Shift_JIS", Repeat(kNameUtf8, kTimes)},
      {"euc-jp title", Repeat(kTitleEucJp, kTimes), "EUC-JP", Repeat(kTitleUtf8, kTimes)},
      {"utf-8 title", Repeat(kTitleUtf8, kTimes), "UTF-8", Repeat(kTitleUtf8, kTimes)},
  };
  TCharsetDetector* det = CharsetDetector_New();
  ASSERT_NE(nullptr, det);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const char* charset = nullptr;
    const char* lang = nullptr;
    ASSERT_EQ(KEX_E_OK, TCharsetDetector_Determine(det, c.bytes.data(), static_cast<int32_t>(c.bytes.size()),
                                                   &charset, &lang));
    EXPECT_STREQ(c.charset, charset);
    EXPECT_EQ(c.utf8, ToUtf8(det, c.bytes));
  }
  TCharsetDetector_Delete(det);
}

TEST(CharsetDetector, AsciiComesOutIdentical) {
  TCharsetDetector* det = CharsetDetector_New();
  const std::string ascii = "Kestrel LaserWriter KL-2200, firmware 3.1.4";
  EXPECT_EQ(ascii, ToUtf8(det, ascii));
  TCharsetDetector_Delete(det);
}

TEST(CharsetDetector, EmptyInputIsIgnoredAndBadArgumentsRefused) {
  TCharsetDetector* det = CharsetDetector_New();
  const char* charset = "untouched";
  const char* lang = "untouched";
  EXPECT_EQ(KEX_E_IGNORED, TCharsetDetector_Determine(det, "", 0, &charset, &lang));
  EXPECT_STREQ("untouched", charset);
  EXPECT_STREQ("untouched", lang);
  {
    LogCapture log;
    EXPECT_EQ(KEX_E_INVAL, TCharsetDetector_Determine(det, "abc", -1, &charset, &lang));
    EXPECT_TRUE(log.Has("WARN", "TCharsetDetector_Determine", "invalid argument"));
  }
  EXPECT_EQ(KEX_E_INVAL, TCharsetDetector_Determine(nullptr, "abc", 3, &charset, &lang));
  EXPECT_EQ(KEX_E_INVAL, TCharsetDetector_Determine(det, nullptr, 3, &charset, &lang));
  TCharsetDetector_Delete(det);
}

TEST(I18NString, UnknownCharsetAndMissingInputFail) {
  {
    LogCapture log;
    EXPECT_EQ(nullptr, I18NString_New("abc", 3, "x-no-such-charset"));
    EXPECT_TRUE(log.Has("ERROR", "TI18NString_Initialize", "ucnv_open(x-no-such-charset):U_FILE_ACCESS_ERROR"));
  }
  {
    LogCapture log;
    EXPECT_EQ(nullptr, I18NString_New("abc", 0, "UTF-8"));
    EXPECT_TRUE(log.Has("WARN", "TI18NString_Initialize", "invalid data"));
  }
  {
    LogCapture log;
    EXPECT_EQ(nullptr, I18NString_New("abc", 3, nullptr));
    EXPECT_TRUE(log.Has("WARN", "TI18NString_Initialize", "invalid character set."));
  }
}

TEST(I18NString, ConvertsThroughUtf16) {
  TI18NString* s = I18NString_New(kTitleSjis.data(), static_cast<int32_t>(kTitleSjis.size()), "Shift_JIS");
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(11, s->length);  // eleven characters, all in the BMP
  TString* utf8 = TI18NString_MakeString(s);
  ASSERT_NE(nullptr, utf8);
  EXPECT_EQ(std::string(kTitleUtf8), std::string(utf8->data, utf8->length));
  TString_Delete(utf8);
  TI18NString_Delete(s);
}

TEST(I18NString, Utf32TextOutsideTheBasicPlaneKeepsEveryCharacter) {
  // Two emoji need four UTF-16 units from eight bytes of UTF-32.
  const std::string utf32le("\x00\xF6\x01\x00\x61\x00\x00\x00\x01\xF6\x01\x00", 12);
  TI18NString* s = I18NString_New(utf32le.data(), static_cast<int32_t>(utf32le.size()), "UTF-32LE");
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(5, s->length);
  TString* utf8 = TI18NString_MakeString(s);
  ASSERT_NE(nullptr, utf8);
  EXPECT_EQ(std::string("\xF0\x9F\x98\x80" "a" "\xF0\x9F\x98\x81"), std::string(utf8->data, utf8->length));
  TString_Delete(utf8);
  TI18NString_Delete(s);
}

}  // namespace
