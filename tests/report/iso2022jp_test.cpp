// The mail's text conversion: UTF-8 -> Windows-31J -> ISO-2022-JP bytes.
#include <gtest/gtest.h>

#include "report/iso2022jp.h"

using namespace vela;

TEST(Iso2022jp, ConversionTable) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string jis;
  } cases[] = {
      {"ascii only", "Sato 123\r\n", "Sato 123\r\n"},
      {"empty", "", ""},
      {"kanji", "漢字", "\x1b$B4A;z\x1b(B"},
      {"full-width colon and ascii name", "お客様名： Sato\r\n",
       "\x1b$B$*5RMML>!'\x1b(B Sato\r\n"},
      {"half-width katakana", "ｱｲｳ", "\x1b(I123\x1b(B"},
      {"kana then kanji then ascii", "ｶ漢a", "\x1b(I6\x1b$B4A\x1b(Ba"},
      {"unmapped character", "a\xF0\x9F\x98\x80" "b", "a?b"},
      {"unmapped inside a kanji run", "漢\xF0\x9F\x98\x80字", "\x1b$B4A\x1b(B?\x1b$B;z\x1b(B"},
      {"truncated UTF-8 at the end", "a\xE6\xBC", "a?"},
      {"NEC special character (row 13)", "①", "\x1b$B-!\x1b(B"},
      {"IBM extension kanji", "髙", "\x1b$B|b\x1b(B"},
      {"small roman numeral", "ⅰ", "\x1b$B|q\x1b(B"},
      {"user-defined area", "\xEE\x80\x80", "?"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToIso2022jp(c.utf8), c.jis) << c.name;
}

TEST(Iso2022jp, BrokenShiftJisBytes) {
  struct Case {
    const char* name;
    std::string sjis;
    std::string jis;
  } cases[] = {
      {"lead byte at the end", std::string("a\x8A"), "a?"},
      {"lead byte before an ASCII control", std::string("\x8A\x0D\x0A"), "?\r\n"},
      {"stray single bytes", std::string("\x80\xA0\xFD"), "???"},
      {"user-defined pair", std::string("\xF0\x40"), "?"},
      {"standard pair", std::string("\x8A\xBF"), "\x1b$B4A\x1b(B"},
      {"NEC-selected IBM extension", std::string("\xED\x40"), "\x1b$By!\x1b(B"},
      {"IBM extension kanji to rows 89-92", std::string("\xFB\xFC"), "\x1b$B|b\x1b(B"},
      {"IBM small roman numeral", std::string("\xFA\x40"), "\x1b$B|q\x1b(B"},
      {"IBM roman numeral to row 13", std::string("\xFA\x4A"), "\x1b$B-5\x1b(B"},
      {"IBM not-sign to the standard code", std::string("\xFA\x54"), "\x1b$B\"L\x1b(B"},
  };
  for (const Case& c : cases) EXPECT_EQ(Windows31jToIso2022jp(c.sjis), c.jis) << c.name;
}
