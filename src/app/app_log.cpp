// Where the front-ends' logs go, and whether their files are written.
#include "app/app_log.h"

#include <atomic>

#include "dis/base/kex_log.h"

namespace vela {

namespace {
std::atomic<bool> g_libraryBySettings{false};
std::atomic<bool> g_diagBySettings{false};
// Set before any worker starts; read when the settings are in.
std::string g_diagPath;

// Without a file only the errors are worth a line on standard error.
void DiagErrorsOnly() {
  if (DiagEnabled(DiagLevel::kWarning)) SetDiagThreshold(DiagLevel::kError);
}
}  // namespace

void RouteLibraryLog(const std::string& folder, LogFileChoice who) {
  // On a terminal its lines would bury the program's own output; a window has none.
  KexLog_SetDebuggerChannel(false);
  kexLogSetFolder(folder.empty() ? nullptr : folder.c_str());
  g_libraryBySettings = who == LogFileChoice::kBySettings;
  KexLog_SetFileChoice(who == LogFileChoice::kBySettings ? KEX_LOG_FILE_HELD : KEX_LOG_FILE_ON);
}

bool RouteDiagnostics(const std::string& path, LogFileChoice who, std::string* error) {
  g_diagPath = path;
  g_diagBySettings = who == LogFileChoice::kBySettings;
  if (who == LogFileChoice::kBySettings) {
    HoldDiagLines();
    return true;
  }
  return OpenDiagFile(path, error);
}

void FollowSettingsLogSwitch(bool on) {
  if (g_libraryBySettings) KexLog_SetFileChoice(on ? KEX_LOG_FILE_ON : KEX_LOG_FILE_OFF);
  if (!g_diagBySettings) return;
  if (!on) {
    // A file written by an earlier "on" stays; nothing more goes into it.
    CloseDiagFile();
    DiagErrorsOnly();
    return;
  }
  std::string why;
  if (!OpenDiagFile(g_diagPath, &why)) {
    DropHeldDiagLines();
    DiagErrorsOnly();
    Diag(DiagLevel::kError, "the log file cannot be written: %s", why.c_str());
  }
}

}  // namespace vela
