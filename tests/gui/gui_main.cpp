// Entry point of the widget tests: one QApplication (offscreen, on a laptop's
// screen, unless a platform is given) for all tests, run inside a fresh temporary working
// directory like every other test executable.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>

#include <cstdlib>

#include "support/temp_workdir.h"
#include "wizard_driver.h"

int main(int argc, char** argv) {
  vela::UseLaptopScreenWhenOffscreen();
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QApplication::setFont(QFont("Noto Sans CJK JP", 9));
  TempWorkingDirectory workdir("vela-gui-test-");
  if (!workdir.ok()) return 2;
  return RUN_ALL_TESTS();
}
