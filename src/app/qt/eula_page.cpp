// The terms-of-use page. Loading the settings may download a file, so it runs
// on a worker and the page waits with its buttons disabled.
#include "app/qt/eula_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>
#include <thread>

#include "app/app_messages.h"
#include "app/eula_text.h"
#include "app/qt/wizard_host.h"

namespace vela {

EulaPage::EulaPage(WizardHost* host) : WizardPageWidget(host, 0, false) {
  setObjectName("c130");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("ご利用の前に、以下の使用許諾をお読みください。", this));
  text_ = Named(new QPlainTextEdit(this), 1040);
  text_->setReadOnly(true);
  text_->setStyleSheet("QPlainTextEdit { color: black; background: white; }");
  text_->setPlaceholderText("設定を読み込んでいます...");
  layout->addWidget(text_, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  agree_ = Named(new QPushButton("同意する(&A)", this), 1004);
  disagree_ = Named(new QPushButton("同意しない(&D)", this), 1005);
  agree_->setEnabled(false);
  buttons->addWidget(agree_);
  buttons->addWidget(disagree_);
  layout->addLayout(buttons);

  connect(agree_, &QPushButton::clicked, this, [this] {
    state().sendOnCompletion = true;
    state().autoExit = false;
    this->host()->ShowPage(WizardPage::Optional);
  });
  connect(disagree_, &QPushButton::clicked, this, [this] { this->host()->Quit(); });
}

void EulaPage::Start() {
  // Closing waits for the settings: the platform must not shut down under the
  // download.
  host()->SetCloseEnabled(false);
  WizardServices services = host()->services();
  QPointer<EulaPage> self(this);
  worker_ = std::jthread([services, self] {
    auto loaded = std::make_shared<Loaded>();
    loaded->settingsOk = services.loadSettings && services.loadSettings(&loaded->settings);
    if (loaded->settingsOk) {
      if (services.enumerateAdapters) services.enumerateAdapters(loaded->adapters);
      if (services.eulaPath) loaded->eula = ReadEulaText(services.eulaPath());
    }
    PostToGuiThread([self, loaded] {
      if (self) self->OnLoaded(*loaded);
    });
  });
}

void EulaPage::OnLoaded(const Loaded& loaded) {
  host()->SetCloseEnabled(true);
  if (!loaded.settingsOk) {
    host()->Message(kMsgNoSettings, QMessageBox::Warning);
    host()->set_quit_mode(kQuitNow);
    host()->Quit();
    return;
  }
  state().ApplySettings(loaded.settings);
  state().adapters = loaded.adapters;
  text_->setPlaceholderText(QString());
  text_->setPlainText(QString::fromUtf8(loaded.eula.c_str(), static_cast<int>(loaded.eula.size())));
  agree_->setEnabled(true);
  agree_->setFocus();
}

}  // namespace vela
