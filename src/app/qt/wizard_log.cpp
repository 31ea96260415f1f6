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
  if (!OpenDiagFile(*path, error)) return false;
  const std::string folder = path->substr(0, path->rfind('/'));
  // Not in whatever folder the desktop started the wizard in; its lines are
  // in that file, no terminal needs them.
  RouteLibraryLog(folder);
  qInstallMessageHandler(QtMessageToDiag);
  return true;
}

}  // namespace vela
