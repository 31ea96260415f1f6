// The wizard frame.
#include "app/qt/wizard_frame.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QMetaObject>
#include <QScreen>
#include <QVBoxLayout>

#include "app/app_messages.h"
#include "app/qt/about_box.h"
#include "app/qt/check_page.h"
#include "app/qt/detection_page.h"
#include "app/qt/eula_page.h"
#include "app/qt/mode_page.h"
#include "app/qt/pictures.h"
#include "app/qt/prepare_page.h"
#include "app/qt/result_page.h"
#include "app/window_size_store.h"

namespace vela {

namespace {

SurveyRunOptions RunOptions(const WizardServices& services) {
  SurveyRunOptions options;
  options.loadSettings = services.loadSettings;
  options.routeCommands = services.routeCommands;
  options.detection = services.detection;
  options.completion = services.completion;
  options.keepFolder = services.keepFolder;
  return options;
}

}  // namespace

WizardFrame::WizardFrame(WizardServices services, QWidget* parent)
    : QDialog(parent), services_(std::move(services)), survey_(state_, surveyHost_, RunOptions(services_)) {
  setObjectName("c129");
  setWindowTitle(WizardTitle());
  setWindowIcon(VelaIcon());
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* menu_bar = new QMenuBar(this);
  QMenu* help = menu_bar->addMenu("ヘルプ(&H)");
  QString about_text = QString::fromUtf8(AppMessageText(kMsgAbout));
  if (!about_text.isEmpty()) {
    QAction* about = help->addAction(about_text);
    about->setObjectName("c16");
    connect(about, &QAction::triggered, this, &WizardFrame::ShowAbout);
  }
  outer->setMenuBar(menu_bar);

  auto* body = new QHBoxLayout();
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  auto* step_column = new QWidget(this);
  step_column->setFixedWidth(112);
  auto* steps = new QVBoxLayout(step_column);
  steps->setContentsMargins(16, 70, 8, 16);
  const char* names[4] = {"1. 準備", "2. 通信確認", "3. 機器の検出", "4. 完了"};
  for (int i = 0; i < 4; ++i) {
    steps_[i] = Named(new QLabel(QString::fromUtf8(names[i]), step_column), 1034 + i);
    steps->addWidget(steps_[i]);
    steps->addSpacing(14);
  }
  steps->addStretch();
  body->addWidget(step_column);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  body->addWidget(line);
  pageArea_ = new QWidget(this);
  auto* page_layout = new QVBoxLayout(pageArea_);
  page_layout->setContentsMargins(0, 0, 0, 0);
  body->addWidget(pageArea_, 1);
  outer->addLayout(body);

  setMinimumSize(kMinimumSize);
  const WindowSize saved = LoadWindowSize(services_.windowSizePath);
  QSize size = saved.valid() ? QSize(saved.width, saved.height).expandedTo(kMinimumSize) : kDefaultSize;
  // Never larger than the screen it opens on (a size kept from a larger one).
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size()).expandedTo(kMinimumSize);
  resize(size);
}

// The pages end their stages of the survey when they go: they go first,
// while the run and the state still exist (a page left earlier may still wait
// for its deletion).
WizardFrame::~WizardFrame() {
  RememberSize();
  for (WizardPageWidget* page : pageArea_->findChildren<WizardPageWidget*>(Qt::FindDirectChildrenOnly)) delete page;
}

WizardPageWidget* WizardFrame::CreatePage(WizardPage page) {
  switch (page) {
    case WizardPage::Eula: return new EulaPage(this);
    case WizardPage::Optional: return new ModePage(this);
    case WizardPage::Prepare: return new PreparePage(this);
    case WizardPage::Check: return new CheckPage(this);
    case WizardPage::Result: return new ResultPage(this);
    case WizardPage::DeviceSearch: return new DetectionPage(this);
    case WizardPage::Closed: return nullptr;
  }
  return nullptr;
}

void WizardFrame::ShowPage(WizardPage kind) {
  if (page_) {
    page_->hide();
    page_->deleteLater();  // its handlers may still be on the stack
    page_ = nullptr;
  }
  currentKind_ = kind;
  WizardPageWidget* page = CreatePage(kind);
  if (page == nullptr) {
    CloseNow();
    return;
  }
  page_ = page;
  page->setParent(pageArea_);
  pageArea_->layout()->addWidget(page);
  HighlightStep(page->step());
  page->show();
  page->Start();
}

void WizardFrame::HighlightStep(int step) {
  for (int i = 0; i < 4; ++i) steps_[i]->setEnabled(i + 1 == step);
}

void WizardFrame::Quit() {
  if (!closeEnabled_ || closing_) return;
  int question = QuitQuestion(quitMode_);
  if (question != 0 && !Message(question, QMessageBox::Question, true)) return;
  CloseNow();
}

// The size the user gave the window, not that of a maximised one.
void WizardFrame::RememberSize() {
  if (services_.windowSizePath.empty()) return;
  const QSize size = isMaximized() || isMinimized() ? normalGeometry().size() : this->size();
  SaveWindowSize(services_.windowSizePath, {size.width(), size.height()});
}

void WizardFrame::CloseNow() {
  closing_ = true;
  done(QDialog::Accepted);
}

void WizardFrame::SetCloseEnabled(bool enabled) { closeEnabled_ = enabled; }

bool WizardFrame::Message(int id, QMessageBox::Icon icon, bool question, const QString& detail) {
  if (!services_.messageBox) return question;
  return services_.messageBox(this, id, icon, question, detail);
}

void WizardFrame::PostToGui(std::function<void()> fn) {
  QPointer<WizardFrame> self(this);
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [self, fn = std::move(fn)] {
        if (self && fn) fn();
      },
      Qt::QueuedConnection);
}

void WizardFrame::ShowAbout() {
  AboutBox about(this);
  about.exec();
}

void WizardFrame::reject() { Quit(); }

void WizardFrame::closeEvent(QCloseEvent* event) {
  if (closing_) {
    event->accept();
    return;
  }
  event->ignore();
  Quit();
}

}  // namespace vela
