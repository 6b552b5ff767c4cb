#include "resources.h"

#include <QDir>
#include <QString>
#include <QTranslator>

void sonvelInitResources() {
    Q_INIT_RESOURCE(Ressourcen);
}

bool loadSonvelCatalogue(QTranslator& translator, const QString& localeName) {
    return translator.load(QStringLiteral(":/Translations/translation_") + localeName);
}
