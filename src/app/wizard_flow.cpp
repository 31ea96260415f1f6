// Page order and quit questions of the wizard.
#include "app/wizard_flow.h"

#include "app/app_messages.h"

namespace vela {

WizardPage NextPage(WizardPage page, int mode) {
  switch (page) {
    case WizardPage::Eula: return WizardPage::Optional;
    case WizardPage::Optional: return WizardPage::Prepare;
    case WizardPage::Prepare:
      return mode == kModeDetectOnly ? WizardPage::DeviceSearch : WizardPage::Check;
    case WizardPage::Check:
      return mode == kModeCheckOnly ? WizardPage::Result : WizardPage::DeviceSearch;
    case WizardPage::DeviceSearch: return WizardPage::Result;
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
