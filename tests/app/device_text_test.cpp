// Device texts on their way into records: UTF-8 kept, other charsets converted,
// control characters blanked, length bounded on a character boundary; the
// SNMP Hex-STRING name decoder.
#include <gtest/gtest.h>

#include "app/device_text.h"
#include "app/hex_string_name.h"

using namespace vela;

namespace {

TEST(DeviceRecordText, Cases) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Living Room TV", "Living Room TV"},
      {"", ""},
      {"line\r\nnext\tx\x7f", "line  next x "},                       // controls and DEL become spaces
      {std::string("a\0b", 3), "a b"},                                 // a NUL inside the text too
      {"cam,\"01\"", "cam,\"01\""},                                    // separators stay; the exports quote
      {"\xe5\xae\xb6\xe5\xba\xad", "\xe5\xae\xb6\xe5\xba\xad"},        // UTF-8 passes
      // Shift_JIS "テスト機"
      {"\x83\x65\x83\x58\x83\x67\x8b\x40", "\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88\xe6\xa9\x9f"},
  };
  for (const Case& c : cases) EXPECT_EQ(DeviceRecordText(c.in), c.out) << c.in;
}

TEST(DeviceRecordText, AlwaysValidUtf8AndBounded) {
  // 100 three-byte characters: cut after 85 (255 bytes), never inside one.
  std::string wide;
  for (int i = 0; i < 100; ++i) wide += "\xe3\x81\x82";
  const std::string cut = DeviceRecordText(wide);
  EXPECT_EQ(cut.size(), 255u);
  EXPECT_TRUE(IsValidUtf8(cut));
  EXPECT_EQ(DeviceRecordText(std::string(100000, 'x')), std::string(kDeviceTextMaxBytes, 'x'));
  // Bytes that no charset explains still end as valid UTF-8 without controls.
  for (const std::string& junk : {std::string("\xff\xfe\x01\x80\xc0", 5), std::string("\xed\xa0\x80\x1b[2J"),
                                  std::string(600, '\x80') + "\xe3\x81"}) {
    const std::string out = DeviceRecordText(junk);
    EXPECT_TRUE(IsValidUtf8(out)) << out;
    EXPECT_LE(out.size(), kDeviceTextMaxBytes);
    for (unsigned char c : out) EXPECT_FALSE(c < 0x20 || c == 0x7f) << out;
  }
}

TEST(HexStringName, Cases) {
  struct Case {
    std::string value;
    bool hex;
    std::string name;
  } cases[] = {
      {"Hex-STRING: 4B 4C 32 32 30 30 ", true, "KL2200"},
      {"Hex-STRING: 50 72 69 6E 74 2C 20 76 32 ", true, "Print"},  // the name ends at the first comma
      {"Hex-STRING: 2C 41 ", true, ""},
      {"Hex-STRING: 6c 61 62", true, "lab"},                        // lower-case digits, no trailing space
      {"Hex-STRING: 41 42 zz 43 ", true, "AB"},                     // the octets end where the pairs do
      // Net-SNMP breaks a long value into lines of 16 bytes.
      {"Hex-STRING: 30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46 \n47 48 ", true, "0123456789ABCDEFGH"},
      {"STRING: \"KL2200, v2\"", false, ""},
  };
  for (const Case& c : cases) {
    std::string name = "untouched";
    EXPECT_EQ(DecodeHexStringName(c.value, &name), c.hex) << c.value;
    if (c.hex) {
      EXPECT_EQ(name, c.name) << c.value;
    }
  }
  std::string big = "Hex-STRING:";
  for (int i = 0; i < 2000; ++i) big += " 41";
  std::string name;
  ASSERT_TRUE(DecodeHexStringName(big, &name));
  EXPECT_EQ(name.size(), 512u);
}

}  // namespace
