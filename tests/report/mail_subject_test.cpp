// Subject templates: placeholders, cleaning of conversion codes, date formatting.
#include <gtest/gtest.h>

#include "report/mail_subject.h"

using namespace vela;

namespace {

std::tm Jan30() {
  std::tm t{};
  t.tm_year = 2019 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 30;
  t.tm_hour = 14;
  t.tm_min = 5;
  t.tm_sec = 9;
  t.tm_wday = 3;
  t.tm_yday = 29;
  return t;
}

TEST(MailSubject, SanitizeTable) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"%T", "__"},
      {"abc%", "abc_"},
      {"%%", "%%"},
      {"100%!", "100_!"},
      {"%Y/%m/%d %H:%M:%S", "%Y/%m/%d %H:%M:%S"},
      {"%C%D%e%E%f%F%G%h%i%J%k%K%l%L%n%N%o%O%P%q%Q%r%R%s%t%T%u",
       "______________________________________________________"},
      {"%A%H%I%M%S%U%W%X%Y%Z%a%b%c%d%j%m%p%w%x%y%z",
       "%A%H%I%M%S%U%W%X%Y%Z%a%b%c%d%j%m%p%w%x%y%z"},
      {"%g%B%v", "_g_B_v"},
      {"%%T", "___"},  // "%T" goes first, then the lone "%"
      {"50% off", "50_ off"},
  };
  for (const Case& c : cases) EXPECT_EQ(SanitizeSubjectFormat(c.in), c.out) << c.in;
}

TEST(MailSubject, BuildTable) {
  struct Case {
    std::string tmpl;
    std::string subject;
  } cases[] = {
      {"診断結果 %V %Y/%m/%d", "診断結果 3.1.0 2019/01/30"},
      {"%T", "__"},
      {"Report 100%", "Report 100_"},
      {"", "No Subject"},
      {"%H:%M:%S %j %y %a %b %p", "14:05:09 030 19 Wed Jan PM"},
      {"%%", "%"},
      {"ver%V%%", "ver3.1.0%"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildMailSubject(c.tmpl, Jan30()), c.subject) << c.tmpl;
}

TEST(MailSubject, LongResultsAreShortenedOrCut) {
  // 200 characters: too long to format, so the format is shortened until it fits
  // (127 characters), and the result is then cut to 100.
  const std::string many(200, 'x');
  EXPECT_EQ(BuildMailSubject(many, Jan30()), std::string(100, 'x'));
  // Characters, not bytes, are counted.
  std::string kanji;
  for (int i = 0; i < 150; ++i) kanji += "字";
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += "字";
  EXPECT_EQ(BuildMailSubject(kanji, Jan30()), hundred);
  // Shortening removes a "%" that the cut leaves at the end.
  const std::string codes = std::string(125, 'y') + "%Y";
  EXPECT_EQ(BuildMailSubject(codes, Jan30()), std::string(100, 'y'));
}

}  // namespace
