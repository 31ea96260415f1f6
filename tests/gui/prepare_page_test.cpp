// The preparation page: which adapter row is chosen and when "次へ(&N)" may be
// pressed, the customer fields' checks (129, 135, 126), and the send options.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "app/app_messages.h"
#include "wizard_driver.h"

using namespace vela;

namespace {

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(PreparePage, OnlyDisconnectedAdaptersAreListedButNoneIsChosen) {
  FakeWorld world;
  world.adapters = {DisconnectedAdapter("eth0", "NIC A"), DisconnectedAdapter("wlan0", "NIC B")};
  auto frame = StartWizard(world);
  ASSERT_TRUE(DriveToPreparation(*frame));
  auto* list = Control<QTreeWidget>(*frame, 1021);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->topLevelItemCount(), 2);
  EXPECT_TRUE(list->selectedItems().isEmpty());
  EXPECT_FALSE(Control<QPushButton>(*frame, 1010)->isEnabled());
  // Choosing a disconnected row by hand does not enable it either.
  list->setCurrentItem(list->topLevelItem(1));
  EXPECT_FALSE(Control<QPushButton>(*frame, 1010)->isEnabled());
}

TEST(PreparePage, FirstConnectedAdapterIsChosenAndADisconnectedRowDisablesNext) {
  FakeWorld world;
  world.adapters = {DisconnectedAdapter("eth0", "NIC A"), ConnectedAdapter("eth1", "NIC B"),
                    ConnectedAdapter("eth2", "NIC C")};
  auto frame = StartWizard(world);
  ASSERT_TRUE(DriveToPreparation(*frame));
  auto* list = Control<QTreeWidget>(*frame, 1021);
  auto* next = Control<QPushButton>(*frame, 1010);
  ASSERT_EQ(list->currentItem(), list->topLevelItem(1));
  EXPECT_EQ(list->currentItem()->text(2), QString("接続済み"));
  EXPECT_EQ(frame->state().selectedAdapter.connectionName, "eth1");
  EXPECT_TRUE(next->isEnabled());

  list->setCurrentItem(list->topLevelItem(0));
  EXPECT_FALSE(next->isEnabled());
  list->setCurrentItem(list->topLevelItem(2));
  EXPECT_TRUE(next->isEnabled());
  EXPECT_EQ(frame->state().selectedAdapter.connectionName, "eth2");
}

TEST(PreparePage, TheChosenAdaptersAddressIsShownWithoutScrolling) {
  FakeWorld world;
  world.adapters = {ConnectedAdapter("eth0", "NIC A"), ConnectedAdapter("eth1", "NIC B")};
  world.adapters[1].ipAddress = "198.51.100.7";
  world.adapters[1].defaultGateway.clear();
  auto frame = StartWizard(world);
  ASSERT_TRUE(DriveToPreparation(*frame));
  auto* list = Control<QTreeWidget>(*frame, 1021);
  auto* address = frame->current_page_widget()->findChild<QLabel*>("adapterAddress");
  ASSERT_NE(address, nullptr);
  EXPECT_TRUE(address->text().contains("192.0.2.10")) << address->text().toStdString();
  // The address column itself lies beyond the list's right edge: that is why
  // the label is there.
  EXPECT_GT(list->header()->sectionViewportPosition(4), list->viewport()->width());

  list->setCurrentItem(list->topLevelItem(1));
  EXPECT_TRUE(address->text().contains("198.51.100.7")) << address->text().toStdString();
  EXPECT_TRUE(address->text().contains("デフォルトゲートウェイ: -")) << address->text().toStdString();
  // Wholly inside the page as shown, not clipped by the window.
  QWidget* page = frame->current_page_widget();
  EXPECT_TRUE(address->isVisible());
  QRect on_page(address->mapTo(page, QPoint(0, 0)), address->size());
  EXPECT_TRUE(page->rect().contains(on_page)) << on_page.y() << "+" << on_page.height();
  EXPECT_LE(address->sizeHint().width(), address->width());
}

TEST(PreparePage, CustomerFieldsAreCheckedOnlyWhenSending) {
  struct Case {
    std::string name;
    std::string licence;
    int message;  // 0: accepted, the check page follows
  } cases[] = {
      {"", "", kMsgNoCustomer},
      {Repeat("山", 31), "", kMsgBadCustomerName},
      {Repeat("山", 30), "", 0},
      {Repeat("a", 31), "ABCDE12345", kMsgBadCustomerName},
      {"", "ABCDE1234", kMsgBadLicence},
      {"", "ABCDE123456", kMsgBadLicence},
      {"", "ABCD-12345", kMsgBadLicence},
      {"山田", "ABCD-12345", kMsgBadLicence},
      {"", "abcDE12345", 0},
      // Typed or pasted bytes that would end a line or a header of the mail.
      {"山田\r\nBcc: x@example.com", "", kMsgBadCustomerName},
      {"山田\t太郎", "", kMsgBadCustomerName},
      {"esc\x1b[2J", "", kMsgBadCustomerName},
      {"del\x7f", "ABCDE12345", kMsgBadCustomerName},
      {"", "ABCDE1234\n", kMsgBadLicence},
      {"", std::string("ABCDE\0" "1234", 10), kMsgBadLicence},
      // A huge paste is cut at the field's length and still refused.
      {Repeat("a", 100000), "", kMsgBadCustomerName},
      {"", Repeat("A", 100000), kMsgBadLicence},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " / " + c.licence);
    FakeWorld world;
    auto frame = StartWizard(world);
    ASSERT_TRUE(DriveToPreparation(*frame));
    ASSERT_TRUE(Control<QCheckBox>(*frame, 1015)->isChecked());
    Control<QLineEdit>(*frame, 1045)->setText(QString::fromStdString(c.name));
    Control<QLineEdit>(*frame, 1044)->setText(QString::fromStdString(c.licence));
    ASSERT_TRUE(Click(*frame, 1010));
    if (c.message != 0) {
      EXPECT_EQ(world.messages, std::vector<int>{c.message});
      EXPECT_EQ(frame->current_page(), WizardPage::Prepare);
    } else {
      EXPECT_TRUE(world.messages.empty());
      EXPECT_EQ(frame->current_page(), WizardPage::Check);
      EXPECT_EQ(frame->state().customerName, c.name);
      EXPECT_EQ(frame->state().licenceNumber, c.licence);
      WaitEnabled(*frame, 1010, 60000);  // let the check end before the frame goes
    }
  }
}

TEST(PreparePage, SendingOffClearsAndDisablesTheFieldsAndIgnoresThem) {
  FakeWorld world;
  auto frame = StartWizard(world);
  ASSERT_TRUE(DriveToPreparation(*frame));
  auto* send = Control<QCheckBox>(*frame, 1015);
  auto* auto_exit = Control<QCheckBox>(*frame, 1016);
  auto* name = Control<QLineEdit>(*frame, 1045);
  QTest::mouseClick(auto_exit, Qt::LeftButton, {}, QPoint(4, auto_exit->height() / 2));
  ASSERT_TRUE(auto_exit->isChecked());
  name->setText(QString::fromStdString(Repeat("x", 40)));  // would be refused when sending
  QTest::mouseClick(send, Qt::LeftButton, {}, QPoint(4, send->height() / 2));
  EXPECT_FALSE(send->isChecked());
  EXPECT_FALSE(auto_exit->isChecked());
  EXPECT_FALSE(auto_exit->isEnabled());
  EXPECT_FALSE(name->isEnabled());
  EXPECT_FALSE(Control<QLineEdit>(*frame, 1044)->isEnabled());

  Control<QComboBox>(*frame, 1039)->setCurrentIndex(0);  // "5"
  ASSERT_TRUE(Click(*frame, 1010));
  EXPECT_TRUE(world.messages.empty());
  EXPECT_EQ(frame->current_page(), WizardPage::Check);
  EXPECT_TRUE(frame->state().customerName.empty());
  EXPECT_FALSE(frame->state().sendOnCompletion);
  EXPECT_FALSE(frame->state().autoExit);
  EXPECT_EQ(frame->state().detectionDurationMs, 300000);
  EXPECT_EQ(frame->state().durationChoice, 0);
  WaitEnabled(*frame, 1010, 60000);
}

}  // namespace

namespace {

// Enter in a field does not press "次へ(&N)"; Enter on the focused button does.
TEST(PreparePage, EnterPressesOnlyTheFocusedButton) {
  FakeWorld world;
  auto frame = StartWizard(world);
  ASSERT_TRUE(DriveToPreparation(*frame));
  frame->activateWindow();
  auto* name = Control<QLineEdit>(*frame, 1045);
  name->setFocus();
  name->setText("山田");
  QTest::keyClick(name, Qt::Key_Return);
  QTest::keyClick(Control<QTreeWidget>(*frame, 1021), Qt::Key_Enter);
  DeliverPostedEvents();
  EXPECT_EQ(frame->current_page(), WizardPage::Prepare);

  auto* next = Control<QPushButton>(*frame, 1010);
  next->setFocus();
  QTest::keyClick(next, Qt::Key_Return);
  EXPECT_TRUE(WaitPage(*frame, WizardPage::Check));
  WaitEnabled(*frame, 1010, 60000);
}

}  // namespace
