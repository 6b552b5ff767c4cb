#pragma once

#include <QString>

/// The pattern search the tag checks are written in.
namespace Id3Parse {

/// Capture 1 of the first match of pattern in text, trimmed; empty without a match. Case is
/// ignored, "." also matches line feeds and every quantifier is minimal.
QString searchRegExp(const QString& pattern, const QString& text);

} // namespace Id3Parse
