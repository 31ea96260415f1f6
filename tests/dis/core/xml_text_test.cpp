// XML-safe text: well-formed UTF-8 of XML characters passes unchanged; every
// maximal ill-formed subsequence and every forbidden character becomes U+FFFD.
#include "dis/core/xml_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* kRep = "\xEF\xBF\xBD";

TEST(XmlText, SanitizeTable) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const std::string r = kRep;
  const Case cases[] = {
      {"empty", "", ""},
      {"ascii with tab, lf, cr", "a\tb\nc\rd", "a\tb\nc\rd"},
      {"two, three and four byte forms", "\xC3\xA9\xE6\x9D\xB1\xF0\x9F\x98\x80", "\xC3\xA9\xE6\x9D\xB1\xF0\x9F\x98\x80"},
      {"DEL and C1 are XML characters", "\x7F\xC2\x85", "\x7F\xC2\x85"},
      {"NUL and other C0 controls", std::string("a\0b\x01\x1b\x1f", 6), "a" + r + "b" + r + r + r},
      {"U+FFFE and U+FFFF", "\xEF\xBF\xBE\xEF\xBF\xBF", r + r},
      {"U+FFFD itself stays", kRep, r},
      {"lone continuation bytes", "\x80\xBF", r + r},
      {"Latin-1 byte before ASCII", "caf\xE9!", "caf" + r + "!"},
      {"truncated three-byte form is one subpart", "\xE6\x9D", r},
      {"truncated form followed by ASCII", "\xE6\x9D" "A", r + "A"},
      {"overlong two-byte form", "\xC0\xAF", r + r},
      {"overlong three-byte form", "\xE0\x80\xAF", r + r + r},
      {"UTF-16 surrogate", "\xED\xA0\x80", r + r + r},
      {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
      {"F5..FF never start a form", "\xF5\xFF", r + r},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TString* out = DisXmlText_NewSanitized(c.in.data(), static_cast<int32_t>(c.in.size()));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(out->data, static_cast<size_t>(out->length)), c.out);
    TString_Delete(out);
    const bool clean = c.in == c.out;
    EXPECT_EQ(clean, DisXmlText_CleanLength(c.in.data(), static_cast<int32_t>(c.in.size())) ==
                         static_cast<int32_t>(c.in.size()));
  }
}

TEST(XmlText, Utf8LengthAcceptsControlsButNotBadBytes) {
  EXPECT_EQ(3, DisXmlText_Utf8Length("a\x01z", 3));
  EXPECT_EQ(1, DisXmlText_CleanLength("a\x01z", 3));
  EXPECT_EQ(2, DisXmlText_Utf8Length("ab\xE9z", 4));
  EXPECT_EQ(0, DisXmlText_Utf8Length(nullptr, 4));
}

}  // namespace
