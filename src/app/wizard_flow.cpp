// Page order and quit questions of the wizard.
#include "app/wizard_flow.h"

#include "app/app_messages.h"
#include "app/survey_plan.h"

namespace vela {

namespace {

// The page that runs STAGE of the survey.
WizardPage PageOfStage(SurveyStage stage) {
  switch (stage) {
    case SurveyStage::kCheck: return WizardPage::Check;
    case SurveyStage::kDetection: return WizardPage::DeviceSearch;
    case SurveyStage::kCompletion: return WizardPage::Result;
    case SurveyStage::kSettings:
    case SurveyStage::kFinished: break;
  }
  return WizardPage::Closed;
}

}  // namespace

// The survey's pages follow its stages; the settings are behind the terms page.
WizardPage NextPage(WizardPage page, int mode) {
  switch (page) {
    case WizardPage::Eula: return WizardPage::Optional;
    case WizardPage::Optional: return WizardPage::Prepare;
    case WizardPage::Prepare: return PageOfStage(NextSurveyStage(SurveyStage::kSettings, mode));
    case WizardPage::Check: return PageOfStage(NextSurveyStage(SurveyStage::kCheck, mode));
    case WizardPage::DeviceSearch: return PageOfStage(NextSurveyStage(SurveyStage::kDetection, mode));
    case WizardPage::Result:
    case WizardPage::Closed: return WizardPage::Closed;
  }
  return WizardPage::Closed;
}

int QuitQuestion(int quit_mode) {
  switch (quit_mode) {
    case kQuitNow: return 0;
    case kQuitAskUnsaved: return kMsgUnsavedQuit;
    default: return kMsgQuitQuestion;
  }
}

int PageStep(WizardPage page) {
  switch (page) {
    case WizardPage::Optional:
    case WizardPage::Prepare: return 1;
    case WizardPage::Check: return 2;
    case WizardPage::DeviceSearch: return 3;
    case WizardPage::Result: return 4;
    default: return 0;
  }
}

const char* WizardPageName(WizardPage page) {
  switch (page) {
    case WizardPage::Eula: return "terms";
    case WizardPage::Optional: return "mode";
    case WizardPage::Prepare: return "preparation";
    case WizardPage::Check: return "check";
    case WizardPage::DeviceSearch: return "detection";
    case WizardPage::Result: return "completion";
    case WizardPage::Closed: return "closed";
  }
  return "closed";
}

}  // namespace vela
