// Qt's own texts in Japanese: the buttons of message boxes (はい, いいえ),
// the file dialog, the context menus of edit fields. Debian ships them as
// qtbase_ja.qm (package qt6-translations-l10n).
#pragma once

#include <QCoreApplication>

#include <string>

namespace vela {

// Loads qtbase_ja.qm from Qt's translations folder into APP and makes Japanese
// the default locale. False when the file is missing or unreadable, with its
// path in *ERROR; the wizard then runs with Qt's English texts.
bool InstallQtJapanese(QCoreApplication* app, std::string* error);

}  // namespace vela
