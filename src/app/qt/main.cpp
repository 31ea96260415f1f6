// vela-survey: the wizard. Its diagnostics go to a log file (it has no
// terminal); start-up refuses what cannot run, starts the Discovery platform,
// runs the wizard frame, and shuts the platform down. Temporary files of the
// run live in a private folder that goes with it, also when a signal ends it.
#include <QApplication>
#include <QFont>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "app/app_messages.h"
#include "app/private_temp_folder.h"
#include "app/qt/qt_japanese.h"
#include "app/qt/splash.h"
#include "app/qt/wizard_frame.h"
#include "app/qt/wizard_log.h"
#include "app/startup.h"
#include "app/app_log.h"

namespace {

// Written by the end signals, read on the GUI thread.
int g_endPipe[2] = {-1, -1};

void OnEndSignal(int sig) {
  const unsigned char signal_number = static_cast<unsigned char>(sig);
  const ssize_t written = write(g_endPipe[1], &signal_number, 1);
  (void)written;  // a full pipe already holds an end
}

}  // namespace

int main(int argc, char** argv) {
  vela::MakeCreatedFilesPrivate();
  std::string diag_path, diag_error;
  if (!vela::StartWizardLog(&diag_path, &diag_error)) {
    vela::Diag(vela::DiagLevel::kWarning, "vela-survey: log file %s: %s", diag_path.c_str(), diag_error.c_str());
  }

  QApplication app(argc, argv);
  QApplication::setFont(QFont("Noto Sans CJK JP", 9));
  std::string missing;
  if (!vela::InstallQtJapanese(&app, &missing)) {
    vela::Diag(vela::DiagLevel::kWarning, "vela-survey: no Japanese texts for Qt's own dialogs: %s cannot be loaded",
               missing.c_str());
  }
  bool splash = true;
  for (const QString& arg : QApplication::arguments().mid(1)) {
    if (arg == "-nologo" || arg == "--nologo" || arg == "/nologo") splash = false;
  }

  // The settings download (it holds the mail password), the temporary report
  // and its archive go into a folder of this run's own, removed at the end.
  vela::PrivateTempFolder temp;
  std::string temp_error;
  if (!temp.Create("vela-survey", &temp_error)) {
    vela::Diag(vela::DiagLevel::kError, "vela-survey: cannot create a temporary folder: %s", temp_error.c_str());
    QMessageBox box(QMessageBox::Critical, vela::kMessageBoxCaption,
                    QString::fromUtf8("一時フォルダを作成できません。\n") + QString::fromStdString(temp_error),
                    QMessageBox::Ok);
    box.exec();
    return 1;
  }
  temp.UseAsTmpdir();
  // Ctrl-C, SIGTERM (a logout, a shutdown) or SIGHUP end the wizard at once,
  // but not before its temporary folder (the downloaded settings with the mail
  // password, the report) is gone. The lock goes with the process.
  QSocketNotifier* ender = nullptr;
  if (pipe2(g_endPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    ender = new QSocketNotifier(g_endPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(ender, &QSocketNotifier::activated, [&temp] {
      unsigned char signal_number = 0;
      if (read(g_endPipe[0], &signal_number, 1) != 1) return;
      vela::Diag(vela::DiagLevel::kWarning, "vela-survey: ended by signal %d", signal_number);
      temp.Remove();
      _exit(128 + signal_number);
    });
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
  }

  vela::InstanceLock lock;
  // No mode is chosen yet: the mode page greys what cannot run here.
  vela::StartupResult started = vela::RunStartup(lock, vela::StartupNeed::kCheckOnly);
  if (started.message != 0) {
    vela::Diag(vela::DiagLevel::kError, "vela-survey: start refused: message %d%s%s", started.message,
               started.detail.empty() ? "" : ": ", started.detail.c_str());
    QMessageBox box(QMessageBox::NoIcon, vela::kMessageBoxCaption, QString::fromUtf8(vela::AppMessageText(started.message)),
                    QMessageBox::Ok);
    box.exec();
    return 1;
  }

  {
    vela::WizardFrame frame(vela::WizardServices::Real());
    frame.ShowPage(vela::WizardPage::Eula);
    if (splash) QTimer::singleShot(0, &frame, [&frame] { vela::SplashWindow::ShowFor(&frame); });
    frame.exec();
  }
  vela::RunShutdown(started);
  return 0;
}
