// The wizard driver for tests and tools.
#include "wizard_driver.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/app_messages.h"

namespace vela {

FakeWorld::FakeWorld() { adapters.push_back(ConnectedAdapter("eth0", "Lab NIC eth0")); }

WizardServices FakeWorld::Services() {
  WizardServices s;
  s.loadSettings = [this](vela::SurveySettings* out) {
    if (settingsOk) *out = settings;
    return settingsOk;
  };
  s.enumerateAdapters = [this](AdapterList& list) {
    ++enumerations;
    list = adapters;
    return !list.empty();
  };
  s.eulaPath = [this] { return eulaPath; };
  s.detectionRefusal = [this] { return detectionRefusal; };
  s.chooseSavePath = [this](QWidget*, const QString& proposed) {
    lastProposed = proposed;
    return saveAnswer;
  };
  s.messageBox = [this](QWidget*, int id, QMessageBox::Icon, bool question, const QString& detail) {
    messages.push_back(id);
    lastDetail = detail;
    return question && answerYes;
  };
  s.routeCommands.addressShow = {"echo", "address list"};
  s.routeCommands.routeShow = {"echo", "route list"};
  s.routeCommands.traceroute = "echo";
  s.completion.initialPauseMs = 0;
  // A mail that cannot go fails at once instead of retrying for minutes.
  s.completion.mail.senderOverrides.Set("retrySendCount", int32_t{1});
  s.completion.mail.senderOverrides.Set("pausePercent", int32_t{0});
  s.completion.mail.senderOverrides.Set("timeout", int32_t{2000});
  s.completion.mail.tempDirectory = std::filesystem::current_path().string();
  // An unsent report is kept in the test's folder, not the user's.
  s.keepFolder = (std::filesystem::current_path() / "kept").string();
  return s;
}

AdapterRecord ConnectedAdapter(const std::string& name, const std::string& device) {
  AdapterRecord a;
  a.connectionName = name;
  a.deviceName = device;
  a.guid = "{" + name + "}";
  a.ipAddress = "192.0.2.10";
  a.subnetMask = "255.255.255.0";
  a.defaultGateway = "192.0.2.1";
  a.status = kAdapterStatusConnected;
  return a;
}

AdapterRecord DisconnectedAdapter(const std::string& name, const std::string& device) {
  AdapterRecord a;
  a.connectionName = name;
  a.deviceName = device;
  a.guid = "{" + name + "}";
  a.status = AdapterStatusText(kAdapterMediaDisconnected);
  return a;
}

void UseLaptopScreenWhenOffscreen() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && *platform != '\0' && std::strcmp(platform, "offscreen") != 0) return;
  setenv("QT_QPA_PLATFORM", "offscreen:configfile=" VELA_TEST_DATA_DIR "/gui/laptop-screen.json", 1);
}

std::unique_ptr<WizardFrame> StartWizard(WizardServices services) {
  auto frame = std::make_unique<WizardFrame>(std::move(services));
  frame->show();
  frame->ShowPage(WizardPage::Eula);
  return frame;
}

std::unique_ptr<WizardFrame> StartWizard(FakeWorld& world) { return StartWizard(world.Services()); }

bool WaitFor(const std::function<bool()>& pred, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!pred()) {
    if (timer.elapsed() > ms) return false;
    QTest::qWait(10);
  }
  return true;
}

void DeliverPostedEvents() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

bool Click(WizardFrame& frame, int id) {
  auto* button = Control<QAbstractButton>(frame, id);
  if (button == nullptr || !button->isEnabled() || !button->isVisible()) return false;
  QTest::mouseClick(button, Qt::LeftButton);
  return true;
}

bool WaitEnabled(WizardFrame& frame, int id, int ms) {
  return WaitFor(
      [&] {
        auto* b = Control<QAbstractButton>(frame, id);
        return b != nullptr && b->isEnabled();
      },
      ms);
}

bool WaitPage(WizardFrame& frame, WizardPage page, int ms) {
  return WaitFor([&] { return frame.current_page() == page && frame.current_page_widget() != nullptr; }, ms);
}

bool Closed(WizardFrame& frame) { return !frame.isVisible(); }

bool DriveToPreparation(WizardFrame& frame, int mode) {
  static const int kModeButtons[] = {1049, 1050, 1051};
  if (mode < 0 || mode > 2) return false;
  return WaitEnabled(frame, 1004) && Click(frame, 1004) && WaitPage(frame, WizardPage::Optional) &&
         Click(frame, kModeButtons[mode]) && WaitPage(frame, WizardPage::Prepare);
}

bool DriveToVerdict(WizardFrame& frame, bool send) {
  auto* box = Control<QCheckBox>(frame, 1015);
  if (box == nullptr) return false;
  if (box->isChecked() != send) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
  if (box->isChecked() != send) return false;
  return Click(frame, 1010) && WaitPage(frame, WizardPage::Check) && WaitEnabled(frame, 1010, 60000);
}

bool DriveToCompletion(WizardFrame& frame) {
  return Click(frame, 1010) && WaitPage(frame, WizardPage::Result) && WaitEnabled(frame, 1010, 60000);
}

}  // namespace vela
