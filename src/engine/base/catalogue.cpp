/*
 * Loads translations into the caller's QTranslator, the program's from its embedded resources and
 * Qt's from Qt's own translations folder, and returns false when none is found.
 */
#include "base/catalogue.h"

#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

bool loadSonvelCatalogue(QTranslator& translator, const QString& localeName) {
    return translator.load(QStringLiteral(":/Translations/translation_") + localeName);
}

bool loadToolkitCatalogue(QTranslator& translator, const QString& localeName) {
    return translator.load(QStringLiteral("qtbase_") + localeName,
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}
