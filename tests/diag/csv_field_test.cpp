// Fields of the comma-separated texts: quoted only when they hold a separator;
// the port-check text quotes a protocol text that needs it.
#include <gtest/gtest.h>

#include "diag/csv_field.h"
#include "diag/port_check.h"

using namespace vela;

namespace {

TEST(CsvField, QuotedOnlyWhenNeeded) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"plain text 機器", "plain text 機器"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"cr\rlf\n", "\"cr\rlf\n\""},
      {"'single' ; tab\t", "'single' ; tab\t"},
  };
  for (const Case& c : cases) EXPECT_EQ(CsvField(c.in), c.out) << c.in;
}

TEST(CsvField, PortCheckText) {
  PortCheckList list(2);
  list[0].protocol = "TCP";
  list[0].port = 443;
  list[0].reachable = 1;
  list[1].protocol = "U,DP";
  list[1].port = 53;
  EXPECT_EQ(PortCheckText(list), "プロトコル,ポート番号,結果\r\nTCP,443,通信可\r\n\"U,DP\",53,通信不可\r\n");
}

}  // namespace
