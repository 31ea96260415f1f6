// The wizard's diagnostics: it has no terminal, so they go to a log file under
// the user's XDG state folder, with Qt's own warnings and, beside it, the
// Discovery log.
#pragma once

#include <string>

namespace vela {

// Opens DefaultDiagFilePath() for the diagnostic channel at info level, routes
// Qt's messages into it and puts the Discovery log file in the same folder.
// False when the file cannot be opened, with the reason in *ERROR: the lines
// then stay on standard error. *PATH receives the file's path either way.
bool StartWizardLog(std::string* path, std::string* error);

}  // namespace vela
