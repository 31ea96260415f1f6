// Driving the real wizard from tests and tools: a fake outside world (settings,
// adapters, Save As, message boxes that record their numbers and answer as
// told), waiting on the event loop, and finding controls by their numbers.
#pragma once

#include <QAbstractButton>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/qt/wizard_frame.h"
#include "app/qt/wizard_services.h"

namespace vela {

// What the wizard sees of the machine. Must outlive the frames built on it.
struct FakeWorld {
  bool settingsOk = true;
  vela::SurveySettings settings;
  AdapterList adapters;
  std::string eulaPath;          // empty: a missing terms file
  QString saveAnswer;            // what the Save As dialog answers ("" = cancel)
  bool answerYes = false;        // the answer to every question
  std::vector<int> messages;      // numbers of the messages shown, in order
  QString lastDetail;            // the text under the last message
  std::string detectionRefusal;  // why detection cannot run ("" = it can)
  int enumerations = 0;           // adapter enumerations asked for
  QString lastProposed;          // the name the Save As dialog was offered

  FakeWorld();
  // The wizard's services on this world: harmless route commands, no pause
  // before the completion worker starts, unsent reports kept in "kept" under
  // the working folder.
  WizardServices Services();
};

// Makes the offscreen platform (the default here) show one screen of a common
// laptop, 1366 x 768, instead of its own 800 x 600, so that windows open at
// the size they would on a technician's machine. Call before the QApplication.
void UseLaptopScreenWhenOffscreen();

// A connected adapter with a full IPv4 configuration, and a disconnected one.
AdapterRecord ConnectedAdapter(const std::string& name, const std::string& device);
AdapterRecord DisconnectedAdapter(const std::string& name, const std::string& device);

// A frame on the world, shown, starting at the terms page.
std::unique_ptr<WizardFrame> StartWizard(FakeWorld& world);
std::unique_ptr<WizardFrame> StartWizard(WizardServices services);

// Runs the event loop until PRED holds or MS pass; answers PRED's last value.
bool WaitFor(const std::function<bool()>& pred, int ms = 10000);
// Delivers every event already posted (and timers already due) without
// waiting for time to pass: what a key or a close set going has happened.
void DeliverPostedEvents();

// The control numbered ID on the frame's current page (null when absent).
template <typename T>
T* Control(WizardFrame& frame, int id) {
  QWidget* page = frame.current_page_widget();
  return page ? page->findChild<T*>(QStringLiteral("c%1").arg(id)) : nullptr;
}

// Clicks button ID of the current page with the mouse; false when it is
// missing or disabled.
bool Click(WizardFrame& frame, int id);
// Waits until button ID of the current page is enabled.
bool WaitEnabled(WizardFrame& frame, int id, int ms = 10000);
// Waits until the frame shows PAGE.
bool WaitPage(WizardFrame& frame, WizardPage page, int ms = 10000);
// True once the frame has ended its run (closed).
bool Closed(WizardFrame& frame);

// Terms → agree → the mode (1 unless given) → the preparation page.
bool DriveToPreparation(WizardFrame& frame, int mode = kModeCheckOnly);
// Preparation (send box as given) → check → verdict shown.
bool DriveToVerdict(WizardFrame& frame, bool send);
// Verdict → completion page with its buttons enabled.
bool DriveToCompletion(WizardFrame& frame);

}  // namespace vela
