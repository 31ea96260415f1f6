// Loading Qt's Japanese translation.
#include "app/qt/qt_japanese.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vela {

bool InstallQtJapanese(QCoreApplication* app, std::string* error) {
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto* translator = new QTranslator(app);
  if (!translator->load(QStringLiteral("qtbase_ja"), folder) || !QCoreApplication::installTranslator(translator)) {
    delete translator;
    if (error != nullptr) *error = (folder + QStringLiteral("/qtbase_ja.qm")).toStdString();
    return false;
  }
  return true;
}

}  // namespace vela
