// Where the Discovery library's log goes, and whether its file is written.
#include "app/app_log.h"

#include <atomic>

#include "dis/base/kex_log.h"

namespace vela {

namespace {
std::atomic<bool> g_bySettings{false};
}  // namespace

void RouteLibraryLog(const std::string& folder, LibraryLogFile who) {
  // On a terminal its lines would bury the program's own output; a window has none.
  KexLog_SetDebuggerChannel(false);
  kexLogSetFolder(folder.empty() ? nullptr : folder.c_str());
  g_bySettings = who == LibraryLogFile::kBySettings;
  KexLog_SetFileChoice(who == LibraryLogFile::kBySettings ? KEX_LOG_FILE_HELD : KEX_LOG_FILE_ON);
}

void FollowSettingsLogSwitch(bool on) {
  if (g_bySettings) KexLog_SetFileChoice(on ? KEX_LOG_FILE_ON : KEX_LOG_FILE_OFF);
}

}  // namespace vela
