// The detection page on loopback ("lo", 127.0.0.1/30: nothing leaves the
// machine) with a detection of two seconds: its texts while detecting and when
// finished, the button that stays hidden until the results are out, the bar's
// phases, and the automatic advance one second after finishing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <filesystem>

#include "app/qt/detection_bar.h"
#include "app/qt/detection_page.h"
#include "app/qt/device_list_view.h"
#include "diag/capture_check.h"
#include "dis/base/peer_init.h"
#include "wizard_driver.h"

using namespace vela;

namespace {

class DetectionPageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { kexInitializePeer(); }
  static void TearDownTestSuite() { kexFinalizePeer(); }

  void SetUp() override {
    if (!HasNetworkCapabilities()) GTEST_SKIP() << "capturing on lo needs CAP_NET_RAW and CAP_NET_ADMIN";
    AdapterRecord lo = ConnectedAdapter("lo", "Loopback");
    lo.ipAddress = "127.0.0.1";
    lo.subnetMask = "255.255.255.252";
    lo.defaultGateway = "127.0.0.2";
    world.adapters = {lo};
    world.settings.deviceServer.url = "http://127.0.0.1:9/";
  }

  WizardServices Services() {
    WizardServices s = world.Services();
    s.detectionSeconds = 2;
    s.detection.pingSweep = false;
    s.detection.stopPause = std::chrono::milliseconds(0);
    s.detection.programDir = std::filesystem::current_path().string();
    return s;
  }

  FakeWorld world;
};

QString Text(WizardFrame& frame, int id) { return Control<QLabel>(frame, id)->text(); }

TEST_F(DetectionPageTest, ShowsTheRemainingTimeThenTheResultAndOnlyThenNext) {
  auto frame = StartWizard(Services());
  ASSERT_TRUE(DriveToPreparation(*frame, kModeDetectOnly));
  auto* send = Control<QCheckBox>(*frame, 1015);
  QTest::mouseClick(send, Qt::LeftButton, {}, QPoint(4, send->height() / 2));
  ASSERT_FALSE(send->isChecked());
  ASSERT_TRUE(Click(*frame, 1010));
  ASSERT_TRUE(WaitPage(*frame, WizardPage::DeviceSearch));

  auto* next = Control<QPushButton>(*frame, 1010);
  auto* bar = Control<DetectionBar>(*frame, 1038);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(Text(*frame, 1042), QString("機器を検出中・・・"));
  EXPECT_TRUE(Text(*frame, 1057).startsWith("残り時間 00:0")) << Text(*frame, 1057).toStdString();
  EXPECT_FALSE(next->isVisible());
  EXPECT_EQ(bar->phase(), DetectionBar::Phase::kDetecting);
  EXPECT_EQ(bar->EndColour(), QColor(0x22, 0xFF, 0x22));
  EXPECT_TRUE(WaitFor([&] { return bar->position() > 5; }, 2000)) << "the bar does not move";
  for (int id : {1024, 1025}) EXPECT_FALSE(Control<QPushButton>(*frame, id)->isVisible());
  // The survey's own PC is listed from the start, marked; the count over the
  // list follows the rows.
  auto* list = Control<DeviceListView>(*frame, 1000);
  ASSERT_NE(list, nullptr);
  ASSERT_GE(list->rowCount(), 1);
  EXPECT_EQ(list->CellText(0, 2), "127.0.0.1");
  EXPECT_EQ(list->CellText(0, 5).toStdString(), "このPC");
  // Its type is plain before the device server is asked: shown as provisional.
  EXPECT_EQ(list->CellText(0, DeviceListView::kTypeColumn).toStdString(), "パソコン(Linux)");
  EXPECT_TRUE(list->topLevelItem(0)->font(DeviceListView::kTypeColumn).italic());
  auto* count = frame->findChild<QLabel*>("deviceCount");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->text(), QString("検出された機器 (%1 台)").arg(list->rowCount()));

  ASSERT_TRUE(WaitFor([&] { return next->isVisible(); }, 20000));
  EXPECT_EQ(Text(*frame, 1042), QString("機器検出を終了しました。"));
  EXPECT_EQ(Text(*frame, 1057), QString("残り時間 00:00"));
  EXPECT_EQ(next->text(), QString("次へ(&N)"));
  EXPECT_TRUE(next->isEnabled());
  EXPECT_EQ(bar->phase(), DetectionBar::Phase::kFinished);
  EXPECT_EQ(bar->EndColour(), QColor(0x00, 0x77, 0xFF));
  EXPECT_EQ(bar->FilledWidth(), bar->width() - 2);
  EXPECT_TRUE(frame->close_enabled());
  EXPECT_EQ(frame->state().detectionText.rfind("IPアドレス,MACアドレス,", 0), 0u);
  // No device server answered: the types stay as they were found, and the
  // records keep no type for the PC.
  EXPECT_EQ(list->CellText(0, DeviceListView::kTypeColumn).toStdString(), "パソコン(Linux)");
  EXPECT_NE(frame->state().detectionText.find(",Unknown,"), std::string::npos) << frame->state().detectionText;

  ASSERT_TRUE(Click(*frame, 1010));
  EXPECT_TRUE(WaitPage(*frame, WizardPage::Result));
}

TEST_F(DetectionPageTest, AutoExitMovesOnOneSecondAfterFinishing) {
  auto frame = StartWizard(Services());
  ASSERT_TRUE(DriveToPreparation(*frame, kModeDetectOnly));
  Control<QLineEdit>(*frame, 1044)->setText("LAB0000001");
  auto* auto_exit = Control<QCheckBox>(*frame, 1016);
  QTest::mouseClick(auto_exit, Qt::LeftButton, {}, QPoint(4, auto_exit->height() / 2));
  ASSERT_TRUE(auto_exit->isChecked());
  ASSERT_TRUE(Click(*frame, 1010));
  ASSERT_TRUE(WaitPage(*frame, WizardPage::DeviceSearch));

  ASSERT_TRUE(WaitFor([&] { return Text(*frame, 1042) == QString("機器検出を終了しました。"); }, 20000));
  EXPECT_FALSE(Control<QPushButton>(*frame, 1010)->isVisible());
  // Not at once: what finishing posted is delivered and the page stays; the
  // run's own timer (its second is checked on a stepped clock in the run's
  // tests) moves it on.
  DeliverPostedEvents();
  EXPECT_EQ(frame->current_page(), WizardPage::DeviceSearch);
  ASSERT_TRUE(WaitPage(*frame, WizardPage::Result, 5000));
  EXPECT_TRUE(world.messages.empty());
}

}  // namespace

namespace {

// At the window's default size the detection page's list shows every column
// without horizontal scrolling, with rows as long as households make them.
// (A page whose detection did not start: no adapter. Its list is fed here.)
TEST(DetectionPageLayout, EveryColumnIsReadableAtTheDefaultSize) {
  FakeWorld world;
  auto frame = StartWizard(world);
  frame->resize(WizardFrame::kDefaultSize);
  frame->ShowPage(WizardPage::DeviceSearch);
  DeliverPostedEvents();
  EXPECT_EQ(frame->size(), WizardFrame::kDefaultSize);
  auto* list = Control<DeviceListView>(*frame, 1000);
  ASSERT_NE(list, nullptr);
  vela::DeviceRow row;
  row.mac = "F0:9F:C2:AB:CD:EF";
  row.ip = "192.168.100.200";
  row.vendor = "Hon Hai Precision Ind. Co.,Ltd.";
  row.name = "DESKTOP-7QK2M4F";
  row.type = "PC(Windows 10)";
  row.caution = true;
  row.remarks = "要注意";
  for (size_t i = 0; i < 30; ++i) list->SetRow(i, row);  // enough for the vertical scroll bar
  DeliverPostedEvents();
  EXPECT_GE(list->viewport()->width(), list->MinimumListWidth());
  EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
  const QFontMetrics fm(list->font());
  // The texts of a usual device fit whole; only longer ones elide.
  for (int c : {DeviceListView::kMacColumn, DeviceListView::kIpColumn, DeviceListView::kNameColumn,
                DeviceListView::kTypeColumn, DeviceListView::kNotesColumn})
    EXPECT_GE(list->columnWidth(c), fm.horizontalAdvance(list->CellText(0, c))) << c;
  // More rows than the old fixed window showed.
  EXPECT_GE(list->viewport()->height() / list->visualItemRect(list->topLevelItem(0)).height(), 9);
  frame->set_quit_mode(kQuitNow);
  frame->CloseNow();
}

}  // namespace
