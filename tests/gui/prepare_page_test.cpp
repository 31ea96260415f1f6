// The preparation page: which adapter row is chosen and when "次へ(&N)" may be
// pressed, the customer fields' checks (129, 135, 126), and the send options.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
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

// Every column can be read without scrolling sideways at the window's
// default size: the short ones (names, status, addresses) whole with their
// titles, a long device name elided with the whole name in its tooltip. Made
// narrower, the columns still share the list's width.
TEST(PreparePage, EveryColumnFitsTheListsWidth) {
  const std::string long_name = "Intel Corporation Ethernet Connection (7) I219-LM with vPro and a driver that says more";
  FakeWorld world;
  world.adapters = {ConnectedAdapter("enp0s31f6", long_name), ConnectedAdapter("wlp0s20f3", "NIC B")};
  world.adapters[1].ipAddress = "198.51.100.254";
  world.adapters[1].subnetMask = "255.255.255.128";
  world.adapters[1].defaultGateway = "198.51.100.129";
  auto frame = StartWizard(world);
  ASSERT_TRUE(DriveToPreparation(*frame));
  auto* list = Control<QTreeWidget>(*frame, 1021);
  ASSERT_NE(list, nullptr);
  const QAbstractItemView* view = list;
  const QSize sizes[] = {frame->size(), QSize(frame->minimumWidth(), frame->height())};
  for (const QSize size : sizes) {
    SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
    frame->resize(size);
    ASSERT_TRUE(WaitFor([&] { return frame->size() == size; }));
    DeliverPostedEvents();
    int sum = 0;
    for (int c = 0; c < list->columnCount(); ++c) sum += list->columnWidth(c);
    EXPECT_LE(sum, list->viewport()->width());
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    // Narrower than the default, texts may be elided; they never run off the list.
    if (size != sizes[0]) continue;
    for (int c : {0, 2, 3, 4, 5, 6}) {
      EXPECT_GE(list->columnWidth(c), view->sizeHintForColumn(c)) << "column " << c << " is cut";
      EXPECT_GE(list->columnWidth(c), list->header()->sectionSizeHint(c)) << "the title of column " << c << " is cut";
    }
  }
  EXPECT_EQ(list->topLevelItem(0)->toolTip(1).toStdString(), long_name);
  EXPECT_EQ(list->topLevelItem(1)->toolTip(6), QString("198.51.100.129"));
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
