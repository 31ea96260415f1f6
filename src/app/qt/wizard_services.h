// What the wizard asks of the outside world, in one place, so that tests can
// put fakes in (adapters, settings, dialogs, message boxes) while the pages
// keep their real logic.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>
#include <string>

#include "app/survey_run.h"

class QWidget;

namespace vela {

struct WizardServices {
  // Loads the settings (local file, then the downloaded copy). Runs on a worker.
  std::function<bool(vela::SurveySettings*)> load_settings;
  // Lists the adapters. Runs on a worker.
  std::function<bool(AdapterList&)> enumerate_adapters;
  // Path of the terms of use.
  std::function<std::string()> eula_path;
  // Save As: the chosen file, or an empty text when cancelled.
  std::function<QString(QWidget* parent, const QString& proposed)> choose_save_path;
  // Shows message `id`, with DETAIL under it when not empty; for a question
  // answers true on Yes.
  std::function<bool(QWidget* parent, int id, QMessageBox::Icon icon, bool question, const QString& detail)>
      message_box;
  // Why device detection cannot run here, or "" when it can (the mode page
  // greys the detection modes and says why). Unset: it can.
  std::function<std::string()> detection_refusal;
  RouteCheckCommands route_commands;
  vela::CompletionWorkerOptions completion;
  // How detection runs (ping sweep, ports, program folder).
  vela::DetectionOptions detection;
  // > 0: detection lasts this many seconds instead of the chosen minutes
  // (tests and demonstrations; the wizard itself offers 5, 10 and 15 minutes).
  int detection_seconds = 0;

  // The real services of the program.
  static WizardServices Real();
};

}  // namespace vela
