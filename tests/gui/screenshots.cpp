// vela_screenshots: renders every page of the wizard offscreen, at the
// window's default size on a laptop's screen, into PNG files (terms, mode,
// preparation, a failed check with its verdict, completion with a mail that
// failed, about box), driving the real pages on a made-up machine; the device
// type pictures with their indexes; and, inside the household lab, detection
// and its completion with the mail delivered. Usage: vela_screenshots DIR
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QDir>
#include <QFont>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/app_messages.h"
#include "app/mode_choice.h"
#include "app/qt/about_box.h"
#include "app/qt/message_box.h"
#include "app/qt/qt_japanese.h"
#include "app/qt/device_icons.h"
#include "app/qt/device_list_view.h"
#include "diag/adapter_enum.h"
#include "diag/capture_check.h"
#include "dis/base/peer_init.h"
#include "wizard_driver.h"

using namespace vela;

namespace {

// A listening TCP port on 127.0.0.1, so the check page has a real verdict.
int ListeningLoopbackPort(int* fd) {
  *fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(a);
  if (bind(*fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(*fd, 8) != 0 ||
      getsockname(*fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    return 0;
  return ntohs(a.sin_port);
}

bool Save(QWidget& widget, const QString& dir, const char* name) {
  QTest::qWait(50);
  QString path = dir + "/" + name + ".png";
  if (!widget.grab().save(path)) {
    std::fprintf(stderr, "vela_screenshots: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

// Every device type picture in one row, each over its index.
bool SaveDeviceIcons(const QString& dir) {
  const std::vector<int>& indexes = DeviceIconIndexes();
  const int cell = 44;
  QImage sheet(cell * static_cast<int>(indexes.size()) + 8, 64, QImage::Format_ARGB32);
  sheet.fill(Qt::white);
  QPainter p(&sheet);
  p.setPen(Qt::black);
  for (size_t i = 0; i < indexes.size(); ++i) {
    int x = 4 + cell * static_cast<int>(i);
    p.drawPixmap(x + 4, 6, DeviceIcon(indexes[i]));
    p.drawText(QRect(x, 44, cell, 16), Qt::AlignCenter, QString::number(indexes[i]));
  }
  p.end();
  QString path = dir + "/7-device-icons.png";
  if (!sheet.save(path)) {
    std::fprintf(stderr, "vela_screenshots: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

// The detection page while detecting and when finished, run for real on the
// adapter named by VELA_SHOTS_ADAPTER (scripts/screenshots.sh runs this tool
// inside the household lab's pc for it), classified by the device server at
// VELA_SHOTS_DEVICE_SERVER; a caution entry for printers gives the red row.
bool SaveDetection(const QString& dir, const std::string& eula) {
  const char* adapter = std::getenv("VELA_SHOTS_ADAPTER");
  if (adapter == nullptr || *adapter == '\0') {
    std::fprintf(stderr, "vela_screenshots: VELA_SHOTS_ADAPTER not set: the detection page is not rendered\n");
    return true;
  }
  if (!HasNetworkCapabilities() || !kexInitializePeer()) return false;
  FakeWorld world;
  world.eulaPath = eula;
  AdapterList all;
  EnumerateAdapters(all);
  world.adapters.clear();
  for (const AdapterRecord& a : all)
    if (a.connectionName == adapter) world.adapters.push_back(a);
  const char* server = std::getenv("VELA_SHOTS_DEVICE_SERVER");
  world.settings.deviceServer.url = server != nullptr ? server : "";
  world.settings.cautionTypes = {{"Printer", "複合機のファームウェアを確認してください"}};
  // The lab's mail server, when the script names it ("host port user password").
  if (const char* smtp = std::getenv("VELA_SHOTS_SMTP"); smtp != nullptr && *smtp != '\0') {
    std::istringstream fields(smtp);
    MailSettings& mail = world.settings.mail;
    fields >> mail.smtpServerAddress >> mail.smtpServerPort >> mail.userId >> mail.password2;
    mail.sendFrom = "survey@home.lan";
    mail.sendTo = {"support@vela.example"};
    mail.subject = "Vela 導入調査 %Y/%m/%d";
    mail.text = "%R";
  }
  WizardServices services = world.Services();
  services.detectionSeconds = 45;
  services.detection.ports = {22, 23, 80, 139, 445, 515, 631, 9100};
  services.detection.programDir = QDir::tempPath().toStdString();
  services.completion.mail.tempDirectory = QDir::tempPath().toStdString();
  services.keepFolder = (dir + "/kept").toStdString();
  auto frame = StartWizard(services);
  bool ok = DriveToPreparation(*frame, kModeDetectOnly);
  if (ok) Control<QLineEdit>(*frame, 1045)->setText("山田 太郎");
  auto* send = ok ? Control<QCheckBox>(*frame, 1015) : nullptr;
  if (send != nullptr && send->isChecked() == world.settings.mail.sendTo.empty())
    QTest::mouseClick(send, Qt::LeftButton, {}, QPoint(4, send->height() / 2));
  ok = ok && Click(*frame, 1010) && WaitPage(*frame, WizardPage::DeviceSearch);
  if (!ok) std::fprintf(stderr, "vela_screenshots: the detection page did not open\n");
  auto* list = ok ? Control<DeviceListView>(*frame, 1000) : nullptr;
  ok = ok && list != nullptr && WaitFor([&] { return list->rowCount() > 6; }, 30000) &&
       Save(*frame, dir, "4b-detection");
  if (!ok) std::fprintf(stderr, "vela_screenshots: no devices found on %s\n", adapter);
  ok = ok && WaitFor([&] { return Control<QPushButton>(*frame, 1010)->isVisible(); }, 120000) &&
       Save(*frame, dir, "4c-detection-finished");
  ok = ok && Click(*frame, 1010) && WaitPage(*frame, WizardPage::Result) && WaitEnabled(*frame, 1010, 60000) &&
       Save(*frame, dir, "5b-completion-detection");
  frame->set_quit_mode(kQuitNow);
  frame->CloseNow();
  frame.reset();
  kexFinalizePeer();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  UseLaptopScreenWhenOffscreen();
  QApplication app(argc, argv);
  QApplication::setFont(QFont("Noto Sans CJK JP", 9));
  std::string missing;
  if (!InstallQtJapanese(&app, &missing)) std::fprintf(stderr, "vela_screenshots: %s not loaded\n", missing.c_str());
  QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("screenshots");
  if (!QDir().mkpath(dir)) {
    std::fprintf(stderr, "vela_screenshots: cannot create %s\n", qPrintable(dir));
    return 1;
  }

  std::string eula = (dir + "/eula.txt").toStdString();
  std::ofstream(eula) << "Vela導入サポートツール 使用許諾契約書\n\n"
                         "本ソフトウェアをご利用になる前に、以下の条件をよくお読みください。\n"
                         "1. 本ソフトウェアは、Velaサービス導入前のネットワーク調査にのみ使用できます。\n"
                         "2. 調査結果は、お客様の同意のもとで送信されます。\n";
  int fd = -1;
  int port = ListeningLoopbackPort(&fd);

  // A port where nothing listens: the check fails on it, and so does the mail.
  int closed_fd = -1;
  const int closed = ListeningLoopbackPort(&closed_fd);
  if (closed_fd >= 0) close(closed_fd);

  FakeWorld world;
  world.eulaPath = eula;
  world.adapters = {ConnectedAdapter("eth0", "Intel(R) Ethernet Connection I219-V"),
                    DisconnectedAdapter("wlan0", "Wireless LAN Adapter")};
  world.settings.tracertTarget = "service.example";
  world.settings.portList = {{"TCP", port, "127.0.0.1"}, {"TCP", port, "localhost"}, {"TCP", closed, "127.0.0.1"}};
  world.settings.mail.smtpServerAddress = "127.0.0.1";
  world.settings.mail.smtpServerPort = closed;
  world.settings.mail.sendTo = {"support@vela.example"};
  WizardServices services = world.Services();
  services.completion.mail.tempDirectory = QDir::tempPath().toStdString();
  services.keepFolder = (dir + "/kept").toStdString();
  auto frame = StartWizard(services);

  bool ok = WaitEnabled(*frame, 1004) && Save(*frame, dir, "1-terms");
  ok = ok && Click(*frame, 1004) && WaitPage(*frame, WizardPage::Optional) && Save(*frame, dir, "2-mode");
  ok = ok && Click(*frame, 1050) && WaitPage(*frame, WizardPage::Prepare);
  if (ok) {
    Control<QLineEdit>(*frame, 1045)->setText("山田 太郎");
    Control<QLineEdit>(*frame, 1044)->setText("AB12345678");
  }
  ok = ok && Save(*frame, dir, "3-preparation");
  ok = ok && Click(*frame, 1010) && WaitPage(*frame, WizardPage::Check) && WaitEnabled(*frame, 1010, 60000) &&
       Save(*frame, dir, "4-check");
  ok = ok && Click(*frame, 1010) && WaitPage(*frame, WizardPage::Result) && WaitEnabled(*frame, 1010, 60000) &&
       Save(*frame, dir, "5-completion");
  if (ok) {
    AboutBox about(frame.get());
    about.show();
    ok = Save(about, dir, "6-about");
    auto question = MakeMessageBox(frame.get(), kMsgQuitQuestion, QMessageBox::Question, true);
    question->show();
    ok = Save(*question, dir, "6b-question") && ok;
  }
  {
    // The mode page on a machine without capture rights (the tool itself may
    // well have them).
    FakeWorld refused;
    refused.eulaPath = eula;
    refused.detectionRefusal = kNoCaptureRightsText;
    auto second = StartWizard(refused);
    ok = ok && WaitEnabled(*second, 1004) && Click(*second, 1004) && WaitPage(*second, WizardPage::Optional) &&
         Save(*second, dir, "2b-mode-without-detection");
    second->set_quit_mode(kQuitNow);
    second->CloseNow();
  }
  ok = SaveDeviceIcons(dir) && ok;
  ok = SaveDetection(dir, eula) && ok;
  frame->set_quit_mode(kQuitNow);
  frame->CloseNow();
  if (fd >= 0) close(fd);
  std::remove(eula.c_str());
  if (!ok) std::fprintf(stderr, "vela_screenshots: the wizard did not reach every page\n");
  return ok ? 0 : 1;
}
