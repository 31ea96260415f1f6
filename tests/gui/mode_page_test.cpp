// The mode page: each mode says what it does; a mode that cannot run is
// greyed and the page says why in words, not only in a tooltip; the
// check-only mode is always offered.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "app/mode_choice.h"
#include "wizard_driver.h"

using namespace vela;

namespace {

bool DriveToModePage(WizardFrame& frame) {
  return WaitEnabled(frame, 1004) && Click(frame, 1004) && WaitPage(frame, WizardPage::Optional);
}

TEST(ModePage, DetectionModesAreGreyedWithTheReasonOnThePage) {
  struct Case {
    std::string refusal;
    bool detectionOffered;
  } cases[] = {
      {"", true},
      {kNoCaptureRightsText, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    FakeWorld world;
    world.detectionRefusal = c.refusal;
    auto frame = StartWizard(world);
    ASSERT_TRUE(DriveToModePage(*frame));
    EXPECT_EQ(Control<QPushButton>(*frame, 1049)->isEnabled(), c.detectionOffered);
    EXPECT_TRUE(Control<QPushButton>(*frame, 1050)->isEnabled());
    EXPECT_EQ(Control<QPushButton>(*frame, 1051)->isEnabled(), c.detectionOffered);

    auto* why = frame->current_page_widget()->findChild<QLabel*>("modeRefusal");
    ASSERT_NE(why, nullptr);
    EXPECT_EQ(why->isVisible(), !c.detectionOffered);
    if (!c.detectionOffered) {
      const QString text = why->text();
      EXPECT_TRUE(text.contains(QString::fromStdString(c.refusal))) << text.toStdString();
      EXPECT_TRUE(text.contains("ネットワーク診断のみ実施できます")) << text.toStdString();
      // The remedy, in the user's words: who to ask for what.
      EXPECT_TRUE(text.contains("管理者にグループ vela への追加を依頼し")) << text.toStdString();
      // Inside the page, not cut off at its bottom.
      QWidget* page = frame->current_page_widget();
      EXPECT_TRUE(page->rect().contains(QRect(why->mapTo(page, QPoint(0, 0)), why->size())));
    }
    // Under each button, what the mode does, greyed with it, inside the page.
    QWidget* page = frame->current_page_widget();
    for (int id : {1049, 1050, 1051}) {
      auto* about = page->findChild<QLabel*>(QStringLiteral("modeAbout%1").arg(id));
      ASSERT_NE(about, nullptr) << id;
      EXPECT_TRUE(about->isVisible()) << id;
      EXPECT_FALSE(about->text().isEmpty()) << id;
      EXPECT_EQ(about->isEnabled(), Control<QPushButton>(*frame, id)->isEnabled()) << id;
      EXPECT_TRUE(page->rect().contains(QRect(about->mapTo(page, QPoint(0, 0)), about->size()))) << id;
    }
    // The mode that is offered still leads on.
    ASSERT_TRUE(Click(*frame, 1050));
    EXPECT_TRUE(WaitPage(*frame, WizardPage::Prepare));
    EXPECT_EQ(frame->state().mode, kModeCheckOnly);
  }
}

}  // namespace
