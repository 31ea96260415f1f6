// The wizard's page order for the three survey modes and the question asked
// when the user quits, by quit mode.
#pragma once

namespace vela {

enum class WizardPage { Eula, Optional, Prepare, Check, DeviceSearch, Result, Closed };

// Survey modes: check and detection, check only, detection only.
enum SurveyMode : int { kModeCheckAndDetect = 0, kModeCheckOnly = 1, kModeDetectOnly = 2 };

// Quit modes of the frame: ask "終了しますか？", ask about unsaved results, close at once.
enum QuitMode : int { kQuitAsk = 0, kQuitAskUnsaved = 1, kQuitNow = 2 };

// The page that "Next" leads to from `page` in `mode` (Eula: the agree button;
// Result: finish, which closes the wizard).
WizardPage NextPage(WizardPage page, int mode);

// The message asked before quitting, or 0 when the frame closes without asking.
int QuitQuestion(int quit_mode);

// Step label (1 to 4) that a page highlights; 0 for the terms page.
int PageStep(WizardPage page);

const char* WizardPageName(WizardPage page);

}  // namespace vela
