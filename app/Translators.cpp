#include "Translators.h"

#include "AppLog.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kv {

QStringList installTranslators(QCoreApplication &app, const QLocale &locale)
{
    const struct
    {
        const char *name;
        QString folder;
    } sources[] = {
        {"qtbase", QLibraryInfo::path(QLibraryInfo::TranslationsPath)},
        {"korvane-vantix", QStringLiteral(":/i18n")},
    };
    QStringList loaded;
    for (const auto &source : sources) {
        auto *translator = new QTranslator(&app);
        if (translator->load(locale, QLatin1String(source.name), QStringLiteral("_"),
                             source.folder)) {
            app.installTranslator(translator);
            loaded.append(translator->filePath());
        } else {
            delete translator;
        }
    }
    qCDebug(lcApp) << "translations for" << locale.uiLanguages() << ":" << loaded;
    return loaded;
}

} // namespace kv
