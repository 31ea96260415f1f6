// Routing the wizard's diagnostics into its log file.
#include "app/qt/wizard_log.h"

#include <QString>
#include <QtGlobal>

#include "app/app_log.h"

namespace vela {

namespace {

void QtMessageToDiag(QtMsgType type, const QMessageLogContext&, const QString& message) {
  DiagLevel level = DiagLevel::kVerbose;
  switch (type) {
    case QtDebugMsg: level = DiagLevel::kVerbose; break;
    case QtInfoMsg: level = DiagLevel::kInfo; break;
    case QtWarningMsg: level = DiagLevel::kWarning; break;
    case QtCriticalMsg:
    case QtFatalMsg: level = DiagLevel::kError; break;
  }
  Diag(level, "Qt: %s", message.toUtf8().constData());
}

}  // namespace

bool StartWizardLog(std::string* path, std::string* error) {
  *path = DefaultDiagFilePath();
  // Lines a technician may need when the customer sends the file in; the
  // verbose ones (protocol dialogues) stay out.
  SetDiagThreshold(DiagLevel::kInfo);
  qInstallMessageHandler(QtMessageToDiag);
  // Both logs go into the state folder, not whatever folder the desktop
  // started the wizard in, and are written only when the settings ask. The
  // library's own choice of that folder makes it when it is missing, so that
  // the platform starts before any file is written.
  RouteLibraryLog(std::string(), LogFileChoice::kBySettings);
  if (path->empty()) {
    *error = "no state folder (neither XDG_STATE_HOME nor HOME names one)";
    return false;
  }
  return RouteDiagnostics(*path, LogFileChoice::kBySettings, error);
}

}  // namespace vela
