// The start-up sequence: refuse what cannot run, then start the platform.
#include "app/startup.h"

#include <sys/stat.h>

#include "app/app_messages.h"
#include "app/system_check.h"
#include "dis/base/peer_init.h"
#include "diag/capture_check.h"

namespace vela {

StartupResult RunStartup(InstanceLock& lock, StartupNeed need) {
  StartupResult result;
  if (!IsSupportedSystem()) {
    result.message = kMsgUnsupportedOs;
  } else if (need == StartupNeed::kCapture && !CanCaptureFrames(&result.detail)) {
    // Without the privileges itself, the program captures through the helper.
    result.message = kMsgNoPrivilege;
  } else if (!lock.Acquire()) {
    // A lock file that cannot be opened is treated like a second copy: the
    // program cannot tell that it is alone. The detail names the file then.
    result.message = kMsgAlreadyRunning;
    if (!lock.already_running()) result.detail = lock.error();
  } else if (!kexInitializePeer()) {
    result.message = kMsgInitFailed;
    lock.Release();
  } else {
    result.platformStarted = true;
  }
  return result;
}

void MakeCreatedFilesPrivate() { umask(077); }

void RunShutdown(StartupResult& started) {
  if (started.platformStarted) kexFinalizePeer();
  started.platformStarted = false;
}

}  // namespace vela
