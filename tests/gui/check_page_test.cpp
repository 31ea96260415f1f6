// The communication check page against loopback ports: the verdict text, its
// picture, the per-port results and the run flags; the route text shown; a
// failed check opened on the ports with the failing one selected.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <memory>

#include "app/app_messages.h"
#include "app/qt/pictures.h"
#include "report/survey_report.h"
#include "support/loopback_server.h"
#include "wizard_driver.h"

using namespace vela;

namespace {

// A TCP port on 127.0.0.1: one that takes connections (and closes them), or
// one where nothing listens any more (the port refuses).
class LoopbackPort {
 public:
  explicit LoopbackPort(bool listening) {
    server_ = std::make_unique<vela_test::LoopbackServer>([](int) {});
    port_ = server_->Port();
    if (!listening) server_.reset();
  }
  int port() const { return port_; }

 private:
  std::unique_ptr<vela_test::LoopbackServer> server_;
  int port_ = 0;
};

bool SamePicture(const QLabel* label, int picture) {
  return label->pixmap().toImage() == VelaPicture(picture).toImage();
}

TEST(CheckPage, VerdictFollowsThePortsAndShowsItsPicture) {
  LoopbackPort open1(true), open2(true), refused(false);
  struct Case {
    std::vector<int> ports;
    bool usable;
    int firstFailed;  // row of the first refused port, -1 for none
  } cases[] = {
      {{open1.port(), open2.port()}, true, -1},
      {{open1.port(), refused.port()}, false, 1},
      {{open1.port(), refused.port(), open2.port(), refused.port()}, false, 1},
      {{}, true, -1},  // nothing configured: usable
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ports.size());
    FakeWorld world;
    world.settings.tracertTarget = "service.example";
    for (int port : c.ports) world.settings.portList.push_back({"TCP", port, "127.0.0.1"});
    auto frame = StartWizard(world);
    ASSERT_TRUE(DriveToPreparation(*frame));
    ASSERT_TRUE(DriveToVerdict(*frame, false));

    auto* status = Control<QLabel>(*frame, 1030);
    EXPECT_EQ(status->text().toStdString(),
              AppMessageText(c.usable ? kMsgCheckUsable : kMsgCheckUnusable));
    EXPECT_TRUE(SamePicture(Control<QLabel>(*frame, 1043), c.usable ? kPictureUsable : kPictureUnusable));
    EXPECT_EQ(Control<QLabel>(*frame, 1032)->text(), QString(":192.0.2.10"));

    auto* ports = Control<QTreeWidget>(*frame, 1023);
    ASSERT_EQ(ports->topLevelItemCount(), static_cast<int>(c.ports.size()));
    for (int i = 0; i < ports->topLevelItemCount(); ++i) {
      bool reachable = c.ports[i] != refused.port();
      EXPECT_EQ(ports->topLevelItem(i)->text(1), QString::number(c.ports[i]));
      EXPECT_EQ(ports->topLevelItem(i)->text(2), QString(reachable ? "通信可" : "通信不可"));
    }
    // The tab that shows why: the route text when usable, the ports when not.
    auto* tabs = Control<QTabWidget>(*frame, 1052);
    EXPECT_EQ(tabs->currentWidget(), c.usable ? static_cast<QWidget*>(Control<QPlainTextEdit>(*frame, 1055))
                                              : static_cast<QWidget*>(ports));
    if (c.firstFailed >= 0) {
      EXPECT_EQ(ports->currentItem(), ports->topLevelItem(c.firstFailed));
    }
    const SurveyState& s = frame->state();
    unsigned both = vela::kStepRouteCheck | vela::kStepPortCheck;
    EXPECT_EQ(s.executed.load(), both);
    EXPECT_EQ(s.succeeded.load(), c.usable ? both : unsigned{vela::kStepRouteCheck});
    EXPECT_EQ(s.serviceUsable.load(), c.usable);

    // The route text: the harmless stand-in commands, the target after "--".
    auto* trace = Control<QPlainTextEdit>(*frame, 1055);
    ASSERT_TRUE(WaitFor([&] { return trace->toPlainText().contains("確認完了..."); }));
    EXPECT_TRUE(trace->toPlainText().contains("address list"));
    EXPECT_TRUE(trace->toPlainText().contains("service.example"));
    EXPECT_NE(s.routeCheckText.find("service.example"), std::string::npos);
  }
}

TEST(CheckPage, AutoExitMovesOnToCompletionWithoutTheUser) {
  LoopbackPort refused(false);
  FakeWorld world;
  world.settings.mail.smtpServerAddress = "127.0.0.1";
  world.settings.mail.smtpServerPort = refused.port();
  world.settings.mail.sendTo = {"desk@example.invalid"};
  auto frame = StartWizard(world);
  ASSERT_TRUE(DriveToPreparation(*frame));
  // Sending with auto exit to a mail port that refuses: the mail fails
  // without a message and the completion page closes the wizard by itself.
  Control<QLineEdit>(*frame, 1045)->setText("山田");
  auto* auto_exit = Control<QCheckBox>(*frame, 1016);
  auto_exit->setChecked(true);
  ASSERT_TRUE(Click(*frame, 1010));
  ASSERT_TRUE(WaitPage(*frame, WizardPage::Check));
  EXPECT_TRUE(WaitPage(*frame, WizardPage::Result, 30000));
  EXPECT_FALSE(Control<QPushButton>(*frame, 1010)->isEnabled());
  EXPECT_TRUE(WaitFor([&] { return Closed(*frame); }, 30000));
  EXPECT_TRUE(world.messages.empty());
}

}  // namespace

namespace {

// While both checks run the close command is grey: Escape and the close box
// ask nothing and do nothing; after the verdict they ask "終了しますか？".
TEST(CheckPage, ClosingIsRefusedWhileTheChecksRun) {
  FakeWorld world;
  world.settings.tracertTarget = "2";  // the stand-in trace below sleeps that long
  WizardServices services = world.Services();
  services.routeCommands.traceroute = "sleep";
  auto frame = StartWizard(std::move(services));
  ASSERT_TRUE(DriveToPreparation(*frame));
  Control<QLineEdit>(*frame, 1045)->setText("山田");
  ASSERT_TRUE(Click(*frame, 1010));
  ASSERT_TRUE(WaitPage(*frame, WizardPage::Check));
  QTest::keyClick(frame.get(), Qt::Key_Escape);
  frame->close();
  DeliverPostedEvents();
  EXPECT_FALSE(Closed(*frame));
  EXPECT_TRUE(world.messages.empty());
  EXPECT_FALSE(Control<QPushButton>(*frame, 1010)->isEnabled());

  ASSERT_TRUE(WaitEnabled(*frame, 1010, 30000));
  QTest::keyClick(frame.get(), Qt::Key_Escape);
  EXPECT_EQ(world.messages, std::vector<int>{kMsgQuitQuestion});
}

}  // namespace
