// The wizard's diagnostics: it has no terminal, so they go to a log file under
// the user's XDG state folder, with Qt's own warnings and, beside it, the
// Discovery log; both only when the settings turn the log on.
#pragma once

#include <string>

namespace vela {

// Routes the diagnostic channel at info level, with Qt's messages, to
// DefaultDiagFilePath() and the Discovery log into the same folder, both
// held until the settings' "log" switch decides (FollowSettingsLogSwitch).
// False when there is no state folder, with the reason in *ERROR: the lines
// then stay on standard error. *PATH receives the file's path either way.
bool StartWizardLog(std::string* path, std::string* error);

}  // namespace vela
