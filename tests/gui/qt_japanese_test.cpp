// Qt's own texts in the wizard are Japanese: the buttons of a question box
// and the Save As dialog, from Debian's qtbase_ja.qm.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>

#include "app/app_messages.h"
#include "app/qt/message_box.h"
#include "app/qt/qt_japanese.h"

using namespace vela;

namespace {

class QtJapanese : public testing::Test {
 protected:
  void SetUp() override {
    std::string missing;
    ASSERT_TRUE(InstallQtJapanese(qApp, &missing)) << missing << " (package qt6-translations-l10n)";
  }
};

TEST_F(QtJapanese, AQuestionBoxSaysYesAndNoInJapaneseWithNoTheDefault) {
  auto box = MakeMessageBox(nullptr, kMsgQuitQuestion, QMessageBox::Question, true);
  EXPECT_EQ(box->windowTitle(), QString("確認"));
  EXPECT_EQ(box->text(), QString("終了しますか？"));
  ASSERT_NE(box->button(QMessageBox::Yes), nullptr);
  ASSERT_NE(box->button(QMessageBox::No), nullptr);
  EXPECT_TRUE(box->button(QMessageBox::Yes)->text().startsWith("はい")) << box->button(QMessageBox::Yes)->text().toStdString();
  EXPECT_TRUE(box->button(QMessageBox::No)->text().startsWith("いいえ")) << box->button(QMessageBox::No)->text().toStdString();
  EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
  EXPECT_EQ(box->button(QMessageBox::Ok), nullptr);

  auto notice = MakeMessageBox(nullptr, kMsgSaveFailed, QMessageBox::Warning, false, "/x/y.txt\nPermission denied");
  ASSERT_NE(notice->button(QMessageBox::Ok), nullptr);
  EXPECT_EQ(notice->button(QMessageBox::Yes), nullptr);
  EXPECT_EQ(notice->informativeText(), QString("/x/y.txt\nPermission denied"));
}

TEST_F(QtJapanese, TheSaveAsDialogIsQtsOwnInJapanese) {
  QFileDialog dialog(nullptr, QString(), QString(), "情報ファイル (*.txt)");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  auto* buttons = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  QPushButton* save = buttons->button(QDialogButtonBox::Save);
  ASSERT_NE(save, nullptr);
  EXPECT_TRUE(save->text().startsWith("保存")) << save->text().toStdString();
  QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
  ASSERT_NE(cancel, nullptr);
  EXPECT_TRUE(cancel->text().startsWith("キャンセル")) << cancel->text().toStdString();
}

}  // namespace
