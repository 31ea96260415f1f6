// The preparation page: the adapter, sending and auto exit, the customer
// fields and the detection length.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <thread>

#include "app/qt/wizard_page.h"

namespace vela {

class PreparePage : public WizardPageWidget {
  Q_OBJECT
 public:
  explicit PreparePage(WizardHost* host);
  void Start() override;

 private:
  void FillAdapterRows();
  void SelectInitialRow();
  void OnAdapterChosen(QTreeWidgetItem* item);
  // Shares the list's width among its columns (on every resize of the list).
  void FitAdapterColumns();
  bool eventFilter(QObject* watched, QEvent* event) override;
  void OnSendOptionsChanged();
  void ApplySendEnabling();
  void OnNext();

  QTreeWidget* adapters_;
  QCheckBox* send_;
  QCheckBox* autoExit_;
  QLabel* nameLabel_;
  QLineEdit* name_;
  QLabel* licenceLabel_;
  QLineEdit* licence_;
  QComboBox* minutes_;
  QPushButton* next_;
  int chosenRow_ = -1;
  // Loads in the background; the page owns it and joins it when it goes.
  std::jthread worker_;
};

}  // namespace vela
