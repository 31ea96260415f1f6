// URL combination: appended below a base ending in "/", replacing the last
// segment otherwise, failing for a base that is not a URL.
#include <gtest/gtest.h>

#include "server/url_combine.h"

using namespace vela;

TEST(CombineUrl, RelativeReferenceResolution) {
  struct {
    const char* base;
    const char* expected;  // null: fails
  } cases[] = {
      {"https://okapi.example/api/", "https://okapi.example/api/device-data-list/guess"},
      {"https://okapi.example/api", "https://okapi.example/device-data-list/guess"},
      {"http://okapi.example:8080", "http://okapi.example:8080/device-data-list/guess"},
      {"http://okapi.example/a/b/?q=1", "http://okapi.example/a/b/device-data-list/guess"},
      {"", nullptr},
      {"not a url", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    std::string out = "untouched";
    EXPECT_EQ(CombineUrl(c.base, "device-data-list/guess", &out), c.expected != nullptr);
    EXPECT_EQ(out, c.expected ? c.expected : "untouched");
  }
}
