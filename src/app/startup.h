// Start-up and shutdown of the program, shared by the wizard and the CLI: the
// system check (113), the capture check (119) when the chosen work needs
// capture, the single-instance lock (114) and the Discovery platform (102).
// The communication check needs no capture: without it the program still
// starts, and only the detection modes are refused.
#pragma once

#include <string>

#include "app/instance_lock.h"

namespace vela {

struct StartupResult {
  int message = 0;          // 0 when the program may run, else the message to show
  bool platformStarted = false;
  std::string detail;       // what the refused check found (capture helper, lock file), for the log
};

// What the work chosen so far needs of the machine. The wizard starts before a
// mode is chosen and asks for nothing; its mode page greys the detection modes.
enum class StartupNeed { kCheckOnly, kCapture };

// Runs the checks in order and starts the Discovery platform. `lock` keeps the
// instance lock for the life of the program. On a refusal nothing is left
// started; the caller shows the message and ends.
StartupResult RunStartup(InstanceLock& lock, StartupNeed need);

// Makes every file and folder this process creates from now on private to its
// user (umask 077): reports, logs and archives name the customer and the
// household. Called first by each front-end.
void MakeCreatedFilesPrivate();

// Shuts the Discovery platform down when RunStartup started it.
void RunShutdown(StartupResult& started);

}  // namespace vela
