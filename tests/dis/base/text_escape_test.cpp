// What a device may send that must not reach a terminal or a log as it is.
#include "dis/base/text_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Escaped(const std::string& text, bool keepTab = false) {
  std::string out;
  kexAppendEscapedText(&out, text.data(), text.size(), keepTab);
  return out;
}

TEST(TextEscapeTest, UnsafeCodePointsAndMalformedBytes) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"Printer 日本語 é", "Printer 日本語 é"},
      {"a\x1b[31mred", "a\\x1b[31mred"},
      {"line\r\nforged", "line\\x0d\\x0aforged"},
      {"del\x7f", "del\\x7f"},
      {"csi\xc2\x9b" "31m", "csi\\x9b31m"},                      // U+009B, the one-byte CSI
      {"raw\x9b", "raw\\x9b"},                                  // a bare C1 byte
      {"evil\xe2\x80\xaegnp.exe", "evil\\u{202e}gnp.exe"},      // right-to-left override
      {"iso\xe2\x81\xa6x\xe2\x81\xa9", "iso\\u{2066}x\\u{2069}"},  // isolates
      {"cut\xe6\x97", "cut\\xe6\\x97"},
      {"overlong\xc0\xaf", "overlong\\xc0\\xaf"},
      {"tab\there", "tab\\x09here"},
      {std::string("nul\0x", 5), "nul\\x00x"},
  };
  for (const auto& c : cases) EXPECT_EQ(Escaped(c.in), c.out) << c.out;
  EXPECT_EQ(Escaped("tab\there", true), "tab\there");
}

}  // namespace
