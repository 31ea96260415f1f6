// The wizard frame's page order in mode 1, the disabled modes, the quit
// questions page by page, and the two starts that end the program at once
// (no settings, no adapter).
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <fstream>

#include "app/app_messages.h"
#include "wizard_driver.h"

using namespace vela;

namespace {

// Escape on the frame, answered No: the message asked (0 for none) and
// whether the frame is still open.
int EscapeAsked(FakeWorld& world, WizardFrame& frame) {
  world.answerYes = false;
  size_t before = world.messages.size();
  QTest::keyClick(&frame, Qt::Key_Escape);
  DeliverPostedEvents();
  if (Closed(frame)) return -1;
  return world.messages.size() == before ? 0 : world.messages.back();
}

TEST(WizardFlow, ModeOneVisitsPreparationCheckAndCompletionAskingToQuitOnTheWay) {
  FakeWorld world;
  std::ofstream("eula.txt") << "使用許諾の本文\n";
  world.eulaPath = "eula.txt";
  auto frame = StartWizard(world);

  ASSERT_TRUE(WaitEnabled(*frame, 1004));
  auto* terms = Control<QPlainTextEdit>(*frame, 1040);
  ASSERT_NE(terms, nullptr);
  EXPECT_EQ(terms->toPlainText(), QString("使用許諾の本文\n"));
  EXPECT_EQ(EscapeAsked(world, *frame), kMsgQuitQuestion);

  ASSERT_TRUE(Click(*frame, 1004));
  ASSERT_TRUE(WaitPage(*frame, WizardPage::Optional));
  EXPECT_TRUE(frame->state().sendOnCompletion);
  for (int id : {1049, 1050, 1051}) EXPECT_TRUE(Control<QPushButton>(*frame, id)->isEnabled()) << id;
  EXPECT_EQ(EscapeAsked(world, *frame), kMsgQuitQuestion);

  ASSERT_TRUE(Click(*frame, 1050));
  ASSERT_TRUE(WaitPage(*frame, WizardPage::Prepare));
  EXPECT_EQ(frame->state().mode, kModeCheckOnly);
  EXPECT_EQ(EscapeAsked(world, *frame), kMsgQuitQuestion);
  // The close box asks the same question.
  world.messages.clear();
  frame->close();
  DeliverPostedEvents();
  EXPECT_FALSE(Closed(*frame));
  EXPECT_EQ(world.messages, std::vector<int>{kMsgQuitQuestion});

  ASSERT_TRUE(DriveToVerdict(*frame, false));
  EXPECT_EQ(EscapeAsked(world, *frame), kMsgQuitQuestion);

  ASSERT_TRUE(DriveToCompletion(*frame));
  EXPECT_EQ(frame->quit_mode(), kQuitAskUnsaved);
  EXPECT_EQ(EscapeAsked(world, *frame), kMsgUnsavedQuit);

  // Yes to the question closes the wizard.
  world.answerYes = true;
  QTest::keyClick(frame.get(), Qt::Key_Escape);
  EXPECT_TRUE(WaitFor([&] { return Closed(*frame); }));
}

TEST(WizardFlow, MissingTermsFileLeavesTheTextEmptyAndAgreeStillWorks) {
  FakeWorld world;
  world.eulaPath = "no-such-eula.txt";
  auto frame = StartWizard(world);
  ASSERT_TRUE(WaitEnabled(*frame, 1004));
  EXPECT_TRUE(Control<QPlainTextEdit>(*frame, 1040)->toPlainText().isEmpty());
  ASSERT_TRUE(Click(*frame, 1004));
  EXPECT_TRUE(WaitPage(*frame, WizardPage::Optional));
}

TEST(WizardFlow, DisagreeAsksBeforeQuitting) {
  FakeWorld world;
  auto frame = StartWizard(world);
  ASSERT_TRUE(WaitEnabled(*frame, 1004));  // the settings are loaded (the loader uses `world`)
  ASSERT_TRUE(Click(*frame, 1005));
  EXPECT_EQ(world.messages, std::vector<int>{kMsgQuitQuestion});
  EXPECT_FALSE(Closed(*frame));
  world.answerYes = true;
  ASSERT_TRUE(Click(*frame, 1005));
  EXPECT_TRUE(WaitFor([&] { return Closed(*frame); }));
}

// Starts that end the program: the message, then the frame closes without a
// question.
TEST(WizardFlow, NoSettingsOrNoAdapterShowTheirMessageAndCloseWithoutAsking) {
  {
    FakeWorld world;
    world.settingsOk = false;
    auto frame = StartWizard(world);
    ASSERT_TRUE(WaitFor([&] { return Closed(*frame); }));
    EXPECT_EQ(world.messages, std::vector<int>{kMsgNoSettings});
  }
  {
    FakeWorld world;
    world.adapters.clear();
    auto frame = StartWizard(world);
    ASSERT_TRUE(WaitEnabled(*frame, 1004));
    ASSERT_TRUE(Click(*frame, 1004));
    ASSERT_TRUE(WaitPage(*frame, WizardPage::Optional));
    ASSERT_TRUE(Click(*frame, 1050));
    ASSERT_TRUE(WaitFor([&] { return Closed(*frame); }));
    EXPECT_EQ(world.messages, std::vector<int>{kMsgNoAdapter});
  }
}

}  // namespace
