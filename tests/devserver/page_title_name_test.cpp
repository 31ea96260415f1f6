// Which web page titles name a device: a product's or owner's title (a login
// word cut off) does; default, status, login and placeholder pages and the
// maker's name alone do not.
#include "devserver/page_title_name.h"

#include <gtest/gtest.h>

namespace {

TEST(PageTitleName, NamesTheDeviceOnlyWhenTheTitleDoes) {
  const struct {
    const char* title;
    const char* vendor;
    const char* name;
  } cases[] = {
      {"Nest Learning Thermostat", "Google, Inc.", "Nest Learning Thermostat"},
      {"  家庭用ルーター設定画面 ", "BUFFALO.INC", "家庭用ルーター設定画面"},
      {"HomeCam HC-200 Login", "", "HomeCam HC-200"},
      {"RT-AX58U - Sign In", "ASUSTek COMPUTER INC.", "RT-AX58U"},
      {"Login", "", ""},
      {"Apache2 Debian Default Page: It works", "Intel Corporate", ""},
      {"Welcome to nginx!", "", ""},
      {"Index of /", "", ""},
      {"404 Not Found", "", ""},
      {"401", "", ""},
      {"Document", "", ""},
      {"AXIS", "Axis Communications AB", ""},  // the maker alone
      {"axis communications ab", "Axis Communications AB", ""},
      {"AXIS M3106-L Mk II", "Axis Communications AB", "AXIS M3106-L Mk II"},
      {"", "", ""},
      {"Model 3000", "*", "Model 3000"},  // a vendor is no pattern
      {"Cam\r\nSet-Cookie: x", "", ""},
      {"Cam\x1b[31m", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(vela::PageTitleName(c.title, c.vendor), c.name);
  }
  EXPECT_EQ(vela::PageTitleName(std::string(200, 'x'), ""), "");  // a sentence, not a name
}

}  // namespace
