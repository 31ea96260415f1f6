// The real services of the wizard.
#include "app/qt/wizard_services.h"

#include <QFileDialog>

#include "app/app_messages.h"
#include "diag/adapter_enum.h"
#include "server/app_constants.h"
#include "server/settings_loader.h"

namespace vela {

WizardServices WizardServices::Real() {
  WizardServices s;
  s.load_settings = [](vela::SurveySettings* settings) { return vela::LoadSurveySettings(settings); };
  s.enumerate_adapters = [](AdapterList& list) { return EnumerateAdapters(list); };
  s.eula_path = [] { return vela::ProgramDirectory() + vela::kEulaFileName; };
  s.choose_save_path = [](QWidget* parent, const QString& proposed) {
    return QFileDialog::getSaveFileName(parent, QString(), proposed,
                                        "情報ファイル (*.txt);;すべてのファイル (*)");
  };
  s.message_box = [](QWidget* parent, int id, QMessageBox::Icon icon, bool question) {
    QMessageBox box(icon, kMessageBoxCaption, QString::fromUtf8(AppMessageText(id)),
                    question ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok, parent);
    if (question) box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
  };
  return s;
}

}  // namespace vela
