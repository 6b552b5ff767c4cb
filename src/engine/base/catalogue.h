#pragma once

class QString;
class QTranslator;

/// Loads the catalogue for a locale name such as "de_AT" with the toolkit's fallback look-up
/// (":/Translations/translation_de_AT.qm", then "translation_de.qm", ...).
bool loadSonvelCatalogue(QTranslator& translator, const QString& localeName);

/// Loads the toolkit's own catalogue (button and file dialog texts) for a locale name.
bool loadToolkitCatalogue(QTranslator& translator, const QString& localeName);
