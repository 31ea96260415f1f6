// The about box.
#include "app/qt/about_box.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/qt/pictures.h"
#include "app/qt/wizard_page.h"
#include "app/survey_inputs.h"

namespace vela {

QString WizardTitle() {
  return QString::fromStdString(ProgramTitle());
}

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("c100");
  setWindowTitle("バージョン情報");
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout();
  auto* icon = new QLabel(this);
  icon->setPixmap(VelaPicture(kPictureIcon).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  row->addWidget(icon);
  row->addWidget(Named(new QLabel(WizardTitle(), this), 1041), 1);
  layout->addLayout(row);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}

}  // namespace vela
