// Entry point of the widget tests: one QApplication (offscreen unless a
// platform is given) for all tests, run inside a fresh temporary working
// directory like every other test executable.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QApplication::setFont(QFont("Noto Sans CJK JP", 9));

  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vela-gui-test-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr || chdir(dir.c_str()) != 0) {
    perror("test working directory");
    return 2;
  }
  int rc = RUN_ALL_TESTS();
  if (chdir("/") == 0) {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  return rc;
}
