// Entry point of every test executable: runs the tests inside a fresh temporary
// working directory, so that log files and other outputs never land in the tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vela-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
    perror("test working directory");
    return 2;
  }
  int rc = RUN_ALL_TESTS();
  if (chdir("/") == 0) {
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
  }
  return rc;
}
