#pragma once

#include <QStringList>

class QCoreApplication;
class QLocale;

namespace kv {

// Installs on app the program's own translation for locale, compiled in under
// ":/i18n/", and Qt's own, from Qt's translations folder, where they exist.
// Returns the files loaded.
QStringList installTranslators(QCoreApplication &app, const QLocale &locale);

} // namespace kv
