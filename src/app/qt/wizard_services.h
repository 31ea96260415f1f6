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
  std::function<bool(vela::SurveySettings*)> loadSettings;
  // Lists the adapters. Runs on a worker.
  std::function<bool(AdapterList&)> enumerateAdapters;
  // Path of the terms of use.
  std::function<std::string()> eulaPath;
  // Save As: the chosen file, or an empty text when cancelled.
  std::function<QString(QWidget* parent, const QString& proposed)> chooseSavePath;
  // Shows message `id`, with DETAIL under it when not empty; for a question
  // answers true on Yes.
  std::function<bool(QWidget* parent, int id, QMessageBox::Icon icon, bool question, const QString& detail)>
      messageBox;
  // Why device detection cannot run here, or "" when it can (the mode page
  // greys the detection modes and says why). Unset: it can.
  std::function<std::string()> detectionRefusal;
  RouteCheckCommands routeCommands;
  vela::CompletionWorkerOptions completion;
  // How detection runs (ping sweep, ports, program folder).
  vela::DetectionOptions detection;
  // Where a report whose mail failed is kept; empty: the user's state folder.
  std::string keepFolder;
  // The file the window keeps its size in between runs; empty: not kept.
  std::string windowSizePath;
  // > 0: detection lasts this many seconds instead of the chosen minutes
  // (tests and demonstrations; the wizard itself offers 5, 10 and 15 minutes).
  int detectionSeconds = 0;

  // The real services of the program.
  static WizardServices Real();
};

}  // namespace vela
