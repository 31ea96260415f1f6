// The preparation page. A repeated survey enumerates the adapters again on a
// worker; "次へ(&N)" stays disabled until a row is selected afterwards. The
// adapter list's columns share its width, whatever the window's size.
#include "app/qt/prepare_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QEvent>
#include <QHeaderView>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <thread>

#include "app/adapter_choice.h"
#include "app/column_fit.h"
#include "app/app_messages.h"
#include "app/customer_rules.h"
#include "app/qt/wizard_host.h"

namespace vela {

PreparePage::PreparePage(WizardHost* host) : WizardPageWidget(host, 1, true) {
  setObjectName("c131");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 52, 16, 12);
  layout->addWidget(new QLabel(
      "通信確認とネットワーク機器の検出を行います。\n以下の設定を行い、「次へ」ボタンを押してください。", this));

  adapters_ = Named(new QTreeWidget(this), 1021);
  adapters_->setRootIsDecorated(false);
  adapters_->setSelectionMode(QAbstractItemView::SingleSelection);
  adapters_->setSelectionBehavior(QAbstractItemView::SelectRows);
  adapters_->setHeaderLabels({"名前", "デバイス名", "状態", "GUID", "IPアドレス", "サブネットマスク",
                              "デフォルトゲートウェイ"});
  // Every column is seen without scrolling sideways: the columns share the
  // list's width (FitAdapterColumns) and a text cut short ends in "…", whole
  // in its tooltip.
  adapters_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  adapters_->setTextElideMode(Qt::ElideRight);
  adapters_->header()->setStretchLastSection(false);
  adapters_->header()->setTextElideMode(Qt::ElideRight);
  for (int c = 0; c < adapters_->columnCount(); ++c)
    adapters_->headerItem()->setToolTip(c, adapters_->headerItem()->text(c));
  adapters_->viewport()->installEventFilter(this);
  layout->addWidget(adapters_, 1);

  send_ = Named(new QCheckBox("完了時に診断結果を送信する(&M)", this), 1015);
  autoExit_ = Named(new QCheckBox("送信後に自動でアプリケーションを終了する(&A)", this), 1016);
  layout->addWidget(send_);
  layout->addWidget(autoExit_);

  auto* fields = new QGridLayout();
  nameLabel_ = Named(new QLabel("(新規のお客様) お客様名", this), 1046);
  name_ = Named(new QLineEdit(this), 1045);
  name_->setMaxLength(511);
  licenceLabel_ = Named(new QLabel("(ご契約のお客様) ライセンスNo.", this), 1047);
  licence_ = Named(new QLineEdit(this), 1044);
  licence_->setMaxLength(511);
  fields->addWidget(nameLabel_, 0, 0);
  fields->addWidget(name_, 0, 1);
  fields->addWidget(licenceLabel_, 1, 0);
  fields->addWidget(licence_, 1, 1);
  layout->addLayout(fields);

  auto* bottom = new QHBoxLayout();
  auto* minutes_label = new QLabel("機器検出時間の長さ(&T)", this);
  bottom->addWidget(minutes_label);
  minutes_ = Named(new QComboBox(this), 1039);
  minutes_label->setBuddy(minutes_);  // Alt+T, and the "&" is not shown
  for (int m : kDetectionMinutes) minutes_->addItem(QString::number(m));
  bottom->addWidget(minutes_);
  bottom->addWidget(new QLabel("分間", this));
  bottom->addStretch();
  next_ = Named(new QPushButton("次へ(&N)", this), 1010);
  bottom->addWidget(next_);
  layout->addLayout(bottom);

  connect(adapters_, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* item) { OnAdapterChosen(item); });
  connect(send_, &QCheckBox::clicked, this, [this] { OnSendOptionsChanged(); });
  connect(autoExit_, &QCheckBox::clicked, this, [this] { OnSendOptionsChanged(); });
  connect(next_, &QPushButton::clicked, this, [this] { OnNext(); });
}

void PreparePage::Start() {
  SurveyState& s = state();
  send_->setChecked(s.sendOnCompletion);
  autoExit_->setChecked(s.autoExit);
  next_->setEnabled(false);
  if (!s.repeat) {
    if (s.adapters.empty()) {
      host()->Message(kMsgNoAdapter, QMessageBox::Warning);
      host()->set_quit_mode(kQuitNow);
      host()->Quit();
      return;
    }
    ApplySendEnabling();
    minutes_->setCurrentIndex(kDefaultDurationChoice);
    FillAdapterRows();
    SelectInitialRow();
    adapters_->setFocus();
    return;
  }
  // A repeated survey: the customer fields and the duration come back, and
  // the adapters are listed afresh.
  setCursor(Qt::WaitCursor);
  name_->setText(QString::fromStdString(s.customerName));
  licence_->setText(QString::fromStdString(s.licenceNumber));
  minutes_->setCurrentIndex(s.durationChoice);
  ApplySendEnabling();
  auto enumerate = host()->services().enumerateAdapters;
  QPointer<PreparePage> self(this);
  worker_ = std::jthread([enumerate, self] {
    auto list = std::make_shared<AdapterList>();
    if (enumerate) enumerate(*list);
    PostToGuiThread([self, list] {
      if (!self) return;
      SurveyState& st = self->state();
      st.adapters = *list;
      if (st.adapters.empty()) {
        self->host()->Message(kMsgNoAdapter, QMessageBox::Warning);
        self->host()->set_quit_mode(kQuitNow);
        self->host()->Quit();
        return;
      }
      self->FillAdapterRows();
      self->SelectInitialRow();
      self->unsetCursor();
    });
  });
}

void PreparePage::FillAdapterRows() {
  adapters_->clear();
  for (const AdapterRecord& a : state().adapters) {
    auto* item = new QTreeWidgetItem(adapters_);
    const std::string* cols[] = {&a.connectionName, &a.deviceName, &a.status, &a.guid,
                                 &a.ipAddress, &a.subnetMask, &a.defaultGateway};
    for (int c = 0; c < 7; ++c) {
      const QString text = QString::fromStdString(*cols[c]);
      item->setText(c, text);
      item->setToolTip(c, text);
    }
  }
  FitAdapterColumns();
}

void PreparePage::FitAdapterColumns() {
  // What each column needs for its title and its longest text; the device
  // name (often a long driver description) takes what is left over.
  constexpr int kDeviceNameColumn = 1;
  const int columns = adapters_->columnCount();
  std::vector<int> wanted(static_cast<size_t>(columns));
  const QAbstractItemView* view = adapters_;
  // A little room between one column's text and the next.
  const int gap = adapters_->fontMetrics().horizontalAdvance(QStringLiteral("  "));
  for (int c = 0; c < columns; ++c)
    wanted[static_cast<size_t>(c)] =
        std::max(adapters_->header()->sectionSizeHint(c), view->sizeHintForColumn(c)) + gap;
  const int minimum = adapters_->fontMetrics().horizontalAdvance(QStringLiteral("IPア…"));
  const std::vector<int> widths = FitColumnWidths(wanted, adapters_->viewport()->width(), kDeviceNameColumn, minimum);
  for (int c = 0; c < columns; ++c) adapters_->setColumnWidth(c, widths[static_cast<size_t>(c)]);
}

bool PreparePage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == adapters_->viewport() && event->type() == QEvent::Resize) FitAdapterColumns();
  return WizardPageWidget::eventFilter(watched, event);
}

void PreparePage::SelectInitialRow() {
  int row = InitialAdapterRow(state().adapters, chosenRow_);
  if (row >= 0) adapters_->setCurrentItem(adapters_->topLevelItem(row));
}

void PreparePage::OnAdapterChosen(QTreeWidgetItem* item) {
  if (item == nullptr) return;
  const AdapterRecord* record = AdapterForDeviceName(state().adapters, item->text(1).toStdString());
  if (record == nullptr) return;
  if (record->status == kAdapterStatusConnected) {
    state().selectedAdapter = *record;
    next_->setEnabled(true);
    chosenRow_ = adapters_->indexOfTopLevelItem(item);
  } else {
    next_->setEnabled(false);
  }
}

void PreparePage::ApplySendEnabling() {
  bool send = send_->isChecked();
  if (!send) autoExit_->setChecked(false);
  for (QWidget* w : std::initializer_list<QWidget*>{autoExit_, name_, nameLabel_, licence_, licenceLabel_}) {
    w->setEnabled(send);
  }
}

void PreparePage::OnSendOptionsChanged() { ApplySendEnabling(); }

void PreparePage::OnNext() {
  const SurveyState& s = state();
  SurveyChoices choices;
  choices.mode = s.mode;
  choices.adapter = s.selectedAdapter;
  choices.send = send_->isChecked();
  choices.autoExit = autoExit_->isChecked();
  if (choices.send) {
    choices.customerName = name_->text().toStdString();
    choices.licenceNumber = licence_->text().toStdString();
    int invalid = ValidateCustomer(choices.customerName, choices.licenceNumber);
    if (invalid != 0) {
      host()->Message(invalid, QMessageBox::Warning);
      return;
    }
  }
  choices.durationChoice = minutes_->currentIndex();
  choices.detectSeconds = host()->services().detectionSeconds;
  host()->survey().Begin(choices);
  host()->ShowPage(NextPage(WizardPage::Prepare, s.mode));
}

}  // namespace vela
