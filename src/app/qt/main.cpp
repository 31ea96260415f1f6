// vela-survey: the wizard. Start-up refuses what cannot run, starts the
// Discovery platform, runs the wizard frame, and shuts the platform down.
#include <QApplication>
#include <QFont>
#include <QMessageBox>
#include <QTimer>

#include "app/app_messages.h"
#include "app/qt/splash.h"
#include "app/qt/wizard_frame.h"
#include "app/startup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setFont(QFont("Noto Sans CJK JP", 9));
  bool splash = true;
  for (const QString& arg : QApplication::arguments().mid(1)) {
    if (arg == "-nologo" || arg == "--nologo" || arg == "/nologo") splash = false;
  }

  vela::InstanceLock lock;
  vela::StartupResult started = vela::RunStartup(lock);
  if (started.message != 0) {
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
