/*
 * Registers the compiled-in resources and loads the program's and Qt's own translations; each load
 * returns false when no catalogue could be loaded.
 */
#include "resources.h"

#include <QDir>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

// Stays outside any namespace, as Q_INIT_RESOURCE requires.
void sonvelInitResources() {
    Q_INIT_RESOURCE(Ressourcen);
}

bool loadSonvelCatalogue(QTranslator& translator, const QString& localeName) {
    return translator.load(QStringLiteral(":/Translations/translation_") + localeName);
}

bool loadToolkitCatalogue(QTranslator& translator, const QString& localeName) {
    return translator.load(QStringLiteral("qtbase_") + localeName,
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}
