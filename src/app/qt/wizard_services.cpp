// The real services of the wizard.
#include "app/qt/wizard_services.h"

#include <QFileDialog>

#include "app/mode_choice.h"
#include "app/qt/message_box.h"
#include "app/survey_inputs.h"
#include "app/window_size_store.h"

namespace vela {

WizardServices WizardServices::Real() {
  WizardServices s;
  s.loadSettings = [](vela::SurveySettings* settings) { return LoadSettingsForSurvey(settings); };
  s.enumerateAdapters = [](AdapterList& list) { return ListSurveyAdapters(list); };
  s.eulaPath = [] { return EulaFilePath(); };
  s.chooseSavePath = [](QWidget* parent, const QString& proposed) {
    // Qt's own dialog, not the desktop's: it speaks Japanese through the
    // translation loaded at start whatever the desktop's language.
    return QFileDialog::getSaveFileName(parent, QString(), proposed, "情報ファイル (*.txt);;すべてのファイル (*)",
                                        nullptr, QFileDialog::DontUseNativeDialog);
  };
  s.messageBox = [](QWidget* parent, int id, QMessageBox::Icon icon, bool question, const QString& detail) {
    std::unique_ptr<QMessageBox> box = MakeMessageBox(parent, id, icon, question, detail);
    return box->exec() == QMessageBox::Yes;
  };
  s.detectionRefusal = [] { return DetectionRefusal(); };
  s.windowSizePath = DefaultWindowSizePath();
  return s;
}

}  // namespace vela
