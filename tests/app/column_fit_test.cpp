// Columns share a list's width: all they need when it fits (the rest to the
// stretching column), else the narrow keep theirs and the wide share the rest.
#include "app/column_fit.h"

#include <gtest/gtest.h>

namespace vela {
namespace {

TEST(ColumnFit, NarrowColumnsKeepTheirWidthAndWideOnesShareTheRest) {
  struct Case {
    std::vector<int> wanted;
    int available, stretch, minimum;
    std::vector<int> widths;
  } cases[] = {
      {{10, 20, 30}, 100, 1, 0, {10, 60, 30}},         // fits: the rest to the stretching column
      {{10, 20, 30}, 100, -1, 0, {10, 20, 30}},        // ... or to none
      {{10, 200, 300}, 210, 1, 0, {10, 100, 100}},     // too wide: the two wide ones share
      {{10, 200, 60}, 210, 1, 0, {10, 140, 60}},       // the middle one still fits
      {{10, 200}, 20, 0, 15, {15, 15}},                // never below the minimum
      {{}, 100, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.wanted) + " in " + std::to_string(c.available));
    EXPECT_EQ(FitColumnWidths(c.wanted, c.available, c.stretch, c.minimum), c.widths);
  }
}

}  // namespace
}  // namespace vela
