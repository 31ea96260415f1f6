// The completion page: the verdict and the delivery in words, the summary,
// saving through the Save As dialog (the ".txt" rule, quit mode 2
// afterwards), a failed mail with its reason, the kept report and sending
// again, running again, and finishing.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <fstream>
#include <iterator>

#include "app/app_messages.h"
#include "app/qt/result_page.h"
#include "wizard_driver.h"
#include "support/file_text.h"

using namespace vela;

namespace fs = std::filesystem;

namespace {

class ResultPageTest : public testing::Test {
 protected:
  void SetUp() override {
    world_.settings.tracertTarget = "service.example";
    frame_ = StartWizard(world_);
    ASSERT_TRUE(DriveToPreparation(*frame_));
    ASSERT_TRUE(DriveToVerdict(*frame_, false));
    ASSERT_TRUE(DriveToCompletion(*frame_));
  }
  FakeWorld world_;
  std::unique_ptr<WizardFrame> frame_;
};

TEST_F(ResultPageTest, SummaryShowsWhatRan) {
  auto* summary = Control<QTreeWidget>(*frame_, 1055);
  ASSERT_EQ(summary->topLevelItemCount(), 3);
  const char* expected[3][3] = {{"経路診断", "○", "成功"}, {"ポートチェック", "○", "成功"}, {"機器検出", "－", "－"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(summary->topLevelItem(r)->text(c), QString(expected[r][c])) << r << c;
  EXPECT_EQ(Control<QLabel>(*frame_, 1030)->text(), QString("診断詳細"));

  // The verdict and the delivery in words; the report itself under them; the
  // summary no higher than its rows.
  auto* page = qobject_cast<ResultPage*>(frame_->current_page_widget());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->VerdictText().toStdString(), "Velaサービスをご利用いただけます\n通信確認: 確認するポートの設定はありません");
  EXPECT_EQ(page->DeliveryText().toStdString(), "診断結果は送信しない設定です\n「ファイルに出力」で報告書を保存できます。");
  auto* report = frame_->findChild<QPlainTextEdit*>("reportText");
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->toPlainText(), QString::fromStdString(page->report_text()).remove('\r'));
  EXPECT_NE(page->report_text().find("経路確認診断結果 [成功]"), std::string::npos);
  const QRect lastRow = summary->visualItemRect(summary->topLevelItem(2));
  EXPECT_LE(summary->viewport()->height() - lastRow.bottom(), lastRow.height());
}

TEST_F(ResultPageTest, SavingAppliesTheTxtRuleAndThenClosingAsksNothing) {
  fs::path dir = fs::current_path() / "saved";
  world_.saveAnswer = QString::fromStdString((dir / "report.dat").string());
  ASSERT_TRUE(Click(*frame_, 1024));
  EXPECT_TRUE(world_.lastProposed.contains("survey-params-"));
  EXPECT_TRUE(world_.lastProposed.endsWith(".txt"));
  std::string saved = vela_test::ReadFileText(dir / "report.dat.txt");
  EXPECT_NE(saved.find("経路確認診断結果 [成功]"), std::string::npos);
  EXPECT_NE(saved.find("機器検出 [未実行]"), std::string::npos);
  EXPECT_NE(saved.find("service.example"), std::string::npos);
  EXPECT_EQ(frame_->quit_mode(), kQuitNow);
  auto* page = qobject_cast<ResultPage*>(frame_->current_page_widget());
  EXPECT_TRUE(page->DeliveryText().endsWith(QString::fromStdString("ファイルに出力しました: " + (dir / "report.dat.txt").string())))
      << page->DeliveryText().toStdString();

  // A name that already holds ".TXT" is kept.
  world_.saveAnswer = QString::fromStdString((dir / "report.TXT").string());
  ASSERT_TRUE(Click(*frame_, 1024));
  EXPECT_EQ(vela_test::ReadFileText(dir / "report.TXT"), saved);

  QTest::keyClick(frame_.get(), Qt::Key_Escape);
  EXPECT_TRUE(WaitFor([&] { return Closed(*frame_); }));
  EXPECT_TRUE(world_.messages.empty());
}

TEST_F(ResultPageTest, ASaveThatFailsSaysWhyAndCountsAsNotSaved) {
  // A folder of that name, a file where a folder should be, a name too long,
  // a folder without write access: the reason the system gives is shown under message 136, and
  // the results stay unsaved.
  fs::create_directories("taken.txt");
  std::ofstream("plain.txt") << "x";
  fs::create_directories("locked");
  fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec);
  struct Case {
    std::string path;
    int error;
  } cases[] = {
      {(fs::current_path() / "taken.txt").string(), EISDIR},
      {(fs::current_path() / "plain.txt" / "report.txt").string(), ENOTDIR},
      {(fs::current_path() / (std::string(300, 'a') + ".txt")).string(), ENAMETOOLONG},
      {(fs::current_path() / "locked" / "report.txt").string(), EACCES},
  };
  for (const Case& c : cases) {
    if (c.error == EACCES && geteuid() == 0) continue;  // root writes anyway
    SCOPED_TRACE(c.path);
    world_.messages.clear();
    world_.saveAnswer = QString::fromStdString(c.path);
    ASSERT_TRUE(Click(*frame_, 1024));
    EXPECT_EQ(world_.messages, std::vector<int>{kMsgSaveFailed});
    EXPECT_TRUE(world_.lastDetail.contains(QString::fromStdString(c.path))) << world_.lastDetail.toStdString();
    EXPECT_TRUE(world_.lastDetail.contains(QString::fromLocal8Bit(strerror(c.error))))
        << world_.lastDetail.toStdString();
    EXPECT_EQ(frame_->quit_mode(), kQuitAskUnsaved);
  }
  fs::permissions("locked", fs::perms::owner_all);

  // Another place then works.
  world_.messages.clear();
  world_.saveAnswer = QString::fromStdString((fs::current_path() / "report.txt").string());
  ASSERT_TRUE(Click(*frame_, 1024));
  EXPECT_TRUE(world_.messages.empty());
  EXPECT_EQ(frame_->quit_mode(), kQuitNow);
}

TEST_F(ResultPageTest, CancelledSaveAsChangesNothing) {
  world_.saveAnswer.clear();
  ASSERT_TRUE(Click(*frame_, 1024));
  EXPECT_EQ(frame_->quit_mode(), kQuitAskUnsaved);
  ASSERT_TRUE(Click(*frame_, 1010));  // finish: not delivered, asks 110
  EXPECT_EQ(world_.messages, std::vector<int>{kMsgUnsavedQuit});
  EXPECT_FALSE(Closed(*frame_));
}

TEST_F(ResultPageTest, FinishAsksWhenNothingWasDeliveredAndClosesOnYes) {
  ASSERT_TRUE(Click(*frame_, 1010));
  EXPECT_EQ(world_.messages, std::vector<int>{kMsgUnsavedQuit});
  EXPECT_FALSE(Closed(*frame_));
  world_.answerYes = true;
  ASSERT_TRUE(Click(*frame_, 1010));
  EXPECT_TRUE(WaitFor([&] { return Closed(*frame_); }));
  EXPECT_EQ(world_.messages.size(), 2u);
}

TEST_F(ResultPageTest, RunAgainAsksThenStartsOverWithTheRepeatFlag) {
  ASSERT_TRUE(Click(*frame_, 1025));  // No to 134: stays
  EXPECT_EQ(world_.messages, std::vector<int>{kMsgUnsavedRepeat});
  EXPECT_EQ(frame_->current_page(), WizardPage::Result);

  world_.answerYes = true;
  frame_->state().customerName = "山田";
  frame_->state().durationChoice = 1;
  ASSERT_TRUE(Click(*frame_, 1025));
  ASSERT_TRUE(WaitPage(*frame_, WizardPage::Optional));
  EXPECT_EQ(world_.messages, (std::vector<int>{kMsgUnsavedRepeat, kMsgUnsavedRepeat}));
  world_.messages.clear();
  EXPECT_TRUE(frame_->state().repeat);
  EXPECT_EQ(frame_->quit_mode(), kQuitAsk);
  EXPECT_EQ(frame_->state().executed.load(), 0u);
  EXPECT_TRUE(frame_->state().routeCheckText.empty());

  // The preparation page of a repeated survey lists the adapters afresh and
  // brings the customer fields and the duration back.
  int before = world_.enumerations;
  ASSERT_TRUE(Click(*frame_, 1050));
  ASSERT_TRUE(WaitPage(*frame_, WizardPage::Prepare));
  ASSERT_TRUE(WaitEnabled(*frame_, 1010));
  EXPECT_EQ(world_.enumerations, before + 1);
  EXPECT_EQ(Control<QLineEdit>(*frame_, 1045)->text(), QString("山田"));
  EXPECT_EQ(Control<QComboBox>(*frame_, 1039)->currentIndex(), 1);
  world_.answerYes = false;
  QTest::keyClick(frame_.get(), Qt::Key_Escape);
  EXPECT_EQ(world_.messages, std::vector<int>{kMsgQuitQuestion});
}

}  // namespace

namespace {

// Sending without auto exit to a mail port that refuses: message 120 with the
// reason, the buttons come back, the report is kept, sending again tries once
// more, and the results still count as not delivered.
TEST(ResultPageMail, AFailedMailSaysWhyKeepsTheReportAndCanBeSentAgain) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(a);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), len), 0);
  ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
  close(fd);  // nobody listens there now

  FakeWorld world;
  world.settings.mail.smtpServerAddress = "127.0.0.1";
  world.settings.mail.smtpServerPort = ntohs(a.sin_port);
  world.settings.mail.sendTo = {"desk@example.invalid"};
  world.settings.mail.text = "%T";
  auto frame = StartWizard(world);
  ASSERT_TRUE(DriveToPreparation(*frame));
  Control<QLineEdit>(*frame, 1044)->setText("AB12345678");
  ASSERT_TRUE(DriveToVerdict(*frame, true));
  ASSERT_TRUE(DriveToCompletion(*frame));
  ASSERT_TRUE(WaitFor([&] { return !world.messages.empty(); }));
  EXPECT_EQ(world.messages, std::vector<int>{kMsgMailFailed});
  const std::string server = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
  EXPECT_EQ(world.lastDetail.toStdString(), "メールサーバー " + server + " に接続できませんでした");
  EXPECT_EQ(Control<QLabel>(*frame, 1030)->text(), QString("診断詳細"));
  EXPECT_EQ(frame->quit_mode(), kQuitAskUnsaved);
  EXPECT_TRUE(frame->state().sendOnCompletion);

  // The page says why, where the report was kept, and offers to send again.
  auto* page = qobject_cast<ResultPage*>(frame->current_page_widget());
  ASSERT_NE(page, nullptr);
  auto* again = frame->findChild<QPushButton*>("sendAgain");
  ASSERT_TRUE(WaitFor([&] { return again->isVisible() && again->isEnabled(); }));
  const std::string said = page->DeliveryText().toStdString();
  EXPECT_EQ(said.rfind("診断結果を送信できませんでした\n理由: メールサーバー " + server + " に接続できませんでした\n", 0), 0u)
      << said;
  EXPECT_NE(said.find("宛先: desk@example.invalid"), std::string::npos) << said;
  const std::string kept = frame->survey().Outcome().delivery.kept.report;
  ASSERT_FALSE(kept.empty());
  EXPECT_NE(said.find("報告書の保管場所: " + kept), std::string::npos) << said;
  EXPECT_EQ(fs::path(kept).parent_path().parent_path(), fs::current_path() / "kept");
  EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_NE(vela_test::ReadFileText(kept).find("ライセンスNo.： AB12345678"), std::string::npos);

  // Sending again: the buttons wait for it, it fails the same way, the report
  // stays the one kept.
  auto keptFiles = [] {
    size_t n = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::current_path() / "kept"))
      n += entry.path().extension() == ".txt";
    return n;
  };
  const size_t keptBefore = keptFiles();
  world.messages.clear();
  QTest::mouseClick(again, Qt::LeftButton);
  EXPECT_FALSE(Control<QPushButton>(*frame, 1010)->isEnabled());
  ASSERT_TRUE(WaitFor([&] { return !world.messages.empty(); }));
  EXPECT_EQ(world.messages, std::vector<int>{kMsgMailFailed});
  ASSERT_TRUE(WaitFor([&] { return again->isVisible() && again->isEnabled(); }));
  EXPECT_TRUE(Control<QPushButton>(*frame, 1010)->isEnabled());
  EXPECT_EQ(frame->survey().Outcome().delivery.kept.report, kept);
  EXPECT_EQ(keptFiles(), keptBefore);
  world.messages.clear();
  QTest::keyClick(frame.get(), Qt::Key_Escape);
  EXPECT_EQ(world.messages.back(), kMsgUnsavedQuit);
}

}  // namespace
