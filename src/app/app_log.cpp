// Where the Discovery library's log goes.
#include "app/app_log.h"

#include "dis/base/kex_log.h"

namespace vela {

void RouteLibraryLog(const std::string& folder) {
  // On a terminal its lines would bury the program's own output; a window has none.
  KexLog_SetDebuggerChannel(false);
  if (!folder.empty()) kexLogSetFolder(folder.c_str());
}

}  // namespace vela
