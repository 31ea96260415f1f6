// Start-up and shutdown of the program, shared by the wizard and the CLI: the
// system check (113), the privilege check (119: the capture privileges, or a
// capture helper this program can run), the single-instance lock (114) and the
// Discovery platform (102).
#pragma once

#include <string>

#include "app/instance_lock.h"

namespace vela {

struct StartupResult {
  int message = 0;          // 0 when the program may run, else the message to show
  bool platformStarted = false;
  std::string detail;       // what is missing, for a refusal of the privilege check
};

// Runs the checks in order and starts the Discovery platform. `lock` keeps the
// instance lock for the life of the program. On a refusal nothing is left
// started; the caller shows the message and ends.
StartupResult RunStartup(InstanceLock& lock);

// Shuts the Discovery platform down when RunStartup started it.
void RunShutdown(StartupResult& started);

}  // namespace vela
