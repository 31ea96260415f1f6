// Entry point of every test executable: runs the tests inside a fresh temporary
// working directory, so that log files and other outputs never land in the tree.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/temp_workdir.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  TempWorkingDirectory workdir("vela-test-");
  if (!workdir.ok()) return 2;
  // Logs that go to the user's state folder by default stay inside it too.
  setenv("XDG_STATE_HOME", (workdir.path() + "/state").c_str(), 1);
  return RUN_ALL_TESTS();
}

// LeakSanitizer (the SAN=1 build): Net-SNMP keeps a MIB table from each
// initialisation for the life of the process, and tests that start and stop the
// Discovery platform more than once in one process see it as a leak that no code
// of ours can free. Defined here, in the file every test program links, so that
// the sanitizer's runtime finds it.
extern "C" const char* __lsan_default_suppressions() { return "leak:netsnmp_init_mib_internals\n"; }
