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
  void ShowAddress(const AdapterRecord* record);
  void OnSendOptionsChanged();
  void ApplySendEnabling();
  void OnNext();

  QTreeWidget* adapters_;
  QLabel* address_;  // the chosen row's IPv4 configuration, readable without scrolling
  QCheckBox* send_;
  QCheckBox* auto_exit_;
  QLabel* name_label_;
  QLineEdit* name_;
  QLabel* licence_label_;
  QLineEdit* licence_;
  QComboBox* minutes_;
  QPushButton* next_;
  int chosen_row_ = -1;
  // Loads in the background; the page owns it and joins it when it goes.
  std::jthread worker_;
};

}  // namespace vela
