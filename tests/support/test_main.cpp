// Entry point of every test executable: runs the tests inside a fresh temporary
// working directory, so that log files and other outputs never land in the tree.
#include <gtest/gtest.h>

#include "support/temp_workdir.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  TempWorkingDirectory workdir("vela-test-");
  if (!workdir.ok()) return 2;
  return RUN_ALL_TESTS();
}
