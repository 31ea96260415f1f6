// The real services of the wizard.
#include "app/qt/wizard_services.h"

#include <QFileDialog>

#include "app/mode_choice.h"
#include "app/qt/message_box.h"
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
    // Qt's own dialog, not the desktop's: it speaks Japanese through the
    // translation loaded at start whatever the desktop's language.
    return QFileDialog::getSaveFileName(parent, QString(), proposed, "情報ファイル (*.txt);;すべてのファイル (*)",
                                        nullptr, QFileDialog::DontUseNativeDialog);
  };
  s.message_box = [](QWidget* parent, int id, QMessageBox::Icon icon, bool question, const QString& detail) {
    std::unique_ptr<QMessageBox> box = MakeMessageBox(parent, id, icon, question, detail);
    return box->exec() == QMessageBox::Yes;
  };
  s.detection_refusal = [] { return DetectionRefusal(); };
  return s;
}

}  // namespace vela
