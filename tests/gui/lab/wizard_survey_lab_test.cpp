// The diagnosis-only survey through the wizard, driven with QTest offscreen
// inside the lab's pc: settings downloaded from the service host, the pc's
// real adapters, the verdict the lab's ports imply with its picture, the route
// trace through the router, and the mail with its archive at the lab's SMTP
// server. Only the dialogs are stand-ins (message boxes record, Save As
// answers a file).
#include <gtest/gtest.h>
#include <sys/capability.h>

#include <fstream>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "app/app_messages.h"
#include "app/qt/device_list_view.h"
#include "app/qt/pictures.h"
#include "app/qt/result_page.h"
#include "dis/base/peer_init.h"
#include "dis/base/peer_netcap.h"
#include "lab/app/lab_survey.h"
#include "wizard_driver.h"

using namespace vela;

using namespace lab_survey;

namespace {

struct Dialogs {
  std::vector<int> messages;
  bool answerYes = false;
  QString saveAnswer;
};

WizardServices LabServices(Dialogs& d) {
  WizardServices s = WizardServices::Real();
  s.messageBox = [&d](QWidget*, int id, QMessageBox::Icon, bool question, const QString&) {
    d.messages.push_back(id);
    return question && d.answerYes;
  };
  s.chooseSavePath = [&d](QWidget*, const QString&) { return d.saveAnswer; };
  s.completion.initialPauseMs = 0;
  return s;
}

class WizardSurveyLab : public testing::Test {
 protected:
  // The Discovery platform, as the program's start-up brings it up.
  static void SetUpTestSuite() { ASSERT_TRUE(kexInitializePeer()); }
  static void TearDownTestSuite() { kexFinalizePeer(); }

  void SetUp() override {
    if (!LabPresent()) GTEST_FAIL() << "no lab inventory: run inside the household lab";
    dirs_.SetEnv();
  }
  SurveyDirs dirs_;
  Dialogs dialogs_;
};

TEST_F(WizardSurveyLab, ReachablePortsAreUsableAndTheMailIsDelivered) {
  dirs_.WriteSettings({{"TCP", "tcp_open"}, {"UDP", "udp_answer"}});
  const auto before = Mails();
  auto frame = StartWizard(LabServices(dialogs_));
  ASSERT_TRUE(DriveToPreparation(*frame)) << "messages: " << dialogs_.messages.size();
  EXPECT_EQ(frame->state().settings.portList.size(), 2u);  // the downloaded copy

  // The pc's own adapter is listed and chosen.
  auto* list = Control<QTreeWidget>(*frame, 1021);
  ASSERT_NE(list->currentItem(), nullptr);
  EXPECT_EQ(frame->state().selectedAdapter.ipAddress, Fact("pc", "ip"));
  EXPECT_EQ(frame->state().selectedAdapter.defaultGateway, Fact("lab", "gateway"));

  Control<QLineEdit>(*frame, 1045)->setText("ラボ 花子");
  ASSERT_TRUE(DriveToVerdict(*frame, true));
  EXPECT_EQ(Control<QLabel>(*frame, 1030)->text(), QString("通信の確認が完了しました\nVelaが使用可能です。"));
  EXPECT_TRUE(Control<QLabel>(*frame, 1043)->pixmap().toImage() == VelaPicture(kPictureUsable).toImage());
  EXPECT_EQ(Control<QLabel>(*frame, 1032)->text().toStdString(), ":" + Fact("pc", "ip"));
  std::string trace = Control<QPlainTextEdit>(*frame, 1055)->toPlainText().toStdString();
  EXPECT_NE(trace.find(Fact("router", "ip")), std::string::npos) << trace;
  EXPECT_NE(trace.find(Service("ip")), std::string::npos);

  ASSERT_TRUE(DriveToCompletion(*frame));
  EXPECT_EQ(Control<QLabel>(*frame, 1030)->text(), QString("診断詳細"));
  EXPECT_EQ(frame->quit_mode(), kQuitNow) << "the mail was not delivered";
  EXPECT_TRUE(dialogs_.messages.empty()) << "message " << dialogs_.messages.front();
  // The page confirms it: the verdict, and what was sent to whom and when.
  auto* page = qobject_cast<ResultPage*>(frame->current_page_widget());
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->VerdictText().startsWith("Velaサービスをご利用いただけます\n通信確認: 2 件のポートすべてに接続できました"))
      << page->VerdictText().toStdString();
  const SurveyDelivery& delivery = frame->survey().Outcome().delivery;
  ASSERT_FALSE(delivery.recipients.empty());
  const std::string said = page->DeliveryText().toStdString();
  EXPECT_EQ(said.rfind("診断結果を送信しました\n送信日時: " + DeliveryTimeText(delivery.at) + "\n宛先: " +
                           delivery.recipients.front(),
                       0),
            0u)
      << said;

  const std::string eml = NewMail(before);
  ASSERT_FALSE(eml.empty()) << "no mail reached " << Service("smtp_maildir");
  std::string survey = SurveyTextOfMail(eml);
  ASSERT_EQ(survey.rfind("ERROR", 0), std::string::npos) << survey;
  EXPECT_EQ(survey.rfind("お客様名： ラボ 花子\r\n\r\n--- 経路確認診断結果 [成功] ---\r\n", 0), 0u) << survey;
  EXPECT_NE(survey.find("--- ポートチェック診断結果 [成功] ---"), std::string::npos);
  EXPECT_NE(survey.find("TCP," + Service("tcp_open") + ",通信可"), std::string::npos);
  EXPECT_NE(survey.find(Fact("router", "ip")), std::string::npos);

  // Delivered: finishing asks nothing.
  ASSERT_TRUE(Click(*frame, 1010));
  EXPECT_TRUE(WaitFor([&] { return Closed(*frame); }));
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(WizardSurveyLab, ARefusedPortMakesTheServiceUnusable) {
  dirs_.WriteSettings({{"TCP", "tcp_open"}, {"TCP", "tcp_refused"}});
  auto frame = StartWizard(LabServices(dialogs_));
  ASSERT_TRUE(DriveToPreparation(*frame));
  ASSERT_TRUE(DriveToVerdict(*frame, false));
  EXPECT_EQ(Control<QLabel>(*frame, 1030)->text(), QString("通信の確認が完了しました\nVelaが使用できません。"));
  EXPECT_TRUE(Control<QLabel>(*frame, 1043)->pixmap().toImage() == VelaPicture(kPictureUnusable).toImage());
  auto* ports = Control<QTreeWidget>(*frame, 1023);
  ASSERT_EQ(ports->topLevelItemCount(), 2);
  EXPECT_EQ(ports->topLevelItem(0)->text(2), QString("通信可"));
  EXPECT_EQ(ports->topLevelItem(1)->text(2), QString("通信不可"));
  EXPECT_FALSE(frame->state().serviceUsable.load());

  // Saved instead of mailed: the report file, then no question on finishing.
  ASSERT_TRUE(DriveToCompletion(*frame));
  dialogs_.saveAnswer = QString::fromStdString((dirs_.temp / "lab-report").string());
  ASSERT_TRUE(Click(*frame, 1024));
  std::string report = vela_test::ReadFileText(dirs_.temp / "lab-report.txt");
  EXPECT_NE(report.find("--- ポートチェック診断結果 [失敗] ---"), std::string::npos) << report;
  EXPECT_NE(report.find("TCP," + Service("tcp_refused") + ",通信不可"), std::string::npos);
  ASSERT_TRUE(Click(*frame, 1010));
  EXPECT_TRUE(WaitFor([&] { return Closed(*frame); }));
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(WizardSurveyLab, AutoExitSendsAndEndsTheProgramWithoutTheUser) {
  dirs_.WriteSettings({{"TCP", "tcp_open"}});
  const auto before = Mails();
  auto frame = StartWizard(LabServices(dialogs_));
  ASSERT_TRUE(DriveToPreparation(*frame));
  Control<QLineEdit>(*frame, 1044)->setText("LAB0054321");
  Control<QCheckBox>(*frame, 1016)->setChecked(true);
  ASSERT_TRUE(Click(*frame, 1010));
  ASSERT_TRUE(WaitPage(*frame, WizardPage::Check));
  EXPECT_TRUE(WaitPage(*frame, WizardPage::Result, 60000));
  EXPECT_TRUE(WaitFor([&] { return Closed(*frame); }, 60000));
  EXPECT_TRUE(dialogs_.messages.empty());
  const std::string eml = NewMail(before);
  ASSERT_FALSE(eml.empty());
  std::string survey = SurveyTextOfMail(eml);
  EXPECT_EQ(survey.rfind("ライセンスNo.： LAB0054321\r\n\r\n--- 経路確認診断結果 [成功] ---", 0), 0u) << survey;
}

// Clears this thread's effective capabilities for the life of the object (they
// stay permitted, so they come back): threads started meanwhile, the
// Discovery run's among them, start with none.
class NoEffectiveCapabilities {
 public:
  NoEffectiveCapabilities() {
    saved_ = cap_get_proc();
    cap_t none = cap_dup(saved_);
    cap_clear_flag(none, CAP_EFFECTIVE);
    Set(none);
  }
  ~NoEffectiveCapabilities() { Set(saved_); }

 private:
  static void Set(cap_t caps) {
    EXPECT_EQ(cap_set_proc(caps), 0);
    cap_free(caps);
  }
  cap_t saved_ = nullptr;
};

std::string EffectiveCapabilities() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("CapEff:", 0) == 0) return line.substr(line.find_first_not_of(" \t", 7));
  }
  return "(unknown)";
}

// Detection only, through the wizard: the list fills while detecting, the
// device server on the service host classifies, and the mail's archive holds
// the detection. The wizard holds no capability: its captures go through the
// capture helper, as when a user runs the installed program.
TEST_F(WizardSurveyLab, DetectionListsAndClassifiesTheDevicesAndMailsThem) {
  ASSERT_FALSE(Service("devserver_url").empty()) << "the lab runs no device server";
  NoEffectiveCapabilities unprivileged;
  dirs_.WriteSettings({{"TCP", "tcp_open"}},
                      "  <okapiServer><url>" + Service("devserver_url") + "</url><type>0</type></okapiServer>\n",
                      "調査結果\n%R");
  const auto before = Mails();
  WizardServices services = LabServices(dialogs_);
  services.detectionSeconds = 60;
  services.detection.ports = {80, 139, 445, 515, 631, 9100};
  auto frame = StartWizard(services);
  EXPECT_EQ(EffectiveCapabilities(), "0000000000000000");
  ASSERT_TRUE(DriveToPreparation(*frame, kModeDetectOnly));
  Control<QLineEdit>(*frame, 1045)->setText("ラボ 検出");
  ASSERT_TRUE(Click(*frame, 1010));
  ASSERT_TRUE(WaitPage(*frame, WizardPage::DeviceSearch));
  auto* list = Control<DeviceListView>(*frame, 1000);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(WaitFor([&] { return list->rowCount() > 3; }, 30000)) << "no devices while detecting";
  auto* next = Control<QPushButton>(*frame, 1010);
  ASSERT_TRUE(WaitFor([&] { return next->isVisible() && next->text() == QString("次へ(&N)"); }, 120000));
  EXPECT_EQ(Control<QLabel>(*frame, 1042)->text(), QString("機器検出を終了しました。"));
  EXPECT_GT(kexNetcapStartCountPeer(), 0) << "the captures did not go through the helper";

  // The type key the row keeps (what the exports write), and the label shown.
  auto rowOf = [&](const std::string& node) {
    for (int row = 0; row < list->rowCount(); ++row)
      if (list->CellText(row, 2).toStdString() == Fact(node, "ip")) return row;
    return -1;
  };
  auto typeOf = [&](const std::string& node) {
    const int row = rowOf(node);
    return row < 0 ? std::string("(not listed)")
                   : list->topLevelItem(row)->data(DeviceListView::kTypeColumn, DeviceListView::kTypeKeyRole)
                         .toString()
                         .toStdString();
  };
  auto labelOf = [&](const std::string& node) { return list->CellText(rowOf(node), DeviceListView::kTypeColumn).toStdString(); };
  EXPECT_EQ(typeOf("router"), "ルーター");
  EXPECT_NE(typeOf("printer").find("Printer"), std::string::npos) << typeOf("printer");
  EXPECT_EQ(labelOf("printer"), "プリンター");
  EXPECT_NE(typeOf("tv").find("TV"), std::string::npos) << typeOf("tv");
  EXPECT_EQ(labelOf("tv"), "テレビ");
  EXPECT_NE(typeOf("nas").find("NAS"), std::string::npos) << typeOf("nas");

  ASSERT_TRUE(Click(*frame, 1010));
  ASSERT_TRUE(WaitPage(*frame, WizardPage::Result));
  ASSERT_TRUE(WaitEnabled(*frame, 1010, 60000));
  EXPECT_EQ(frame->quit_mode(), kQuitNow) << "the mail was not delivered";
  auto* page = qobject_cast<ResultPage*>(frame->current_page_widget());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->VerdictText().toStdString().rfind("機器検出が完了しました\n機器検出: ", 0), 0u)
      << page->VerdictText().toStdString();
  EXPECT_NE(page->VerdictText().toStdString().find("（機器種別をサーバーで判定済み）"), std::string::npos);
  const std::string eml = NewMail(before);
  ASSERT_FALSE(eml.empty());
  const std::string survey = SurveyTextOfMail(eml);
  EXPECT_NE(survey.find("--- 機器検出結果 [成功] ---"), std::string::npos) << survey;
  // The exported text keeps the type keys, not the labels.
  EXPECT_NE(survey.find(",Printer,"), std::string::npos) << survey;
  EXPECT_NE(survey.find("," + std::string("ルーター") + ","), std::string::npos) << survey;
  EXPECT_EQ(survey.find("経路確認"), std::string::npos) << "the body asks for the detection only";
}

}  // namespace
