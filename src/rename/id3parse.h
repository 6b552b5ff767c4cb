#pragma once

#include "rename/id3tags.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

/// Reading the text that "id3v2 -l" prints into the six tag values of one file.
namespace Id3Parse {

/// The environment id3v2 runs in: env with a UTF-8 locale, the user's own (LC_ALL, else
/// LC_CTYPE, else LANG) when it is UTF-8, else C.UTF-8. Under another locale id3v2 prints
/// the non-ASCII letters of ID3v2 values as "?".
QProcessEnvironment tagToolEnvironment(QProcessEnvironment env);

/// Which of the tool's two listings the values are taken from.
enum class TagVersion { None, V1, V2 };

/// The tool's standard output as text: cut at the first zero byte, then decoded line by line,
/// each line that is valid UTF-8 as UTF-8 and any other as Latin-1. id3v2 prints ID3v2 values
/// in the locale's encoding (UTF-8 here) but ID3v1 values as the raw Latin-1 bytes of the tag.
QString decodeToolOutput(const QByteArray& output);

/// Capture 1 of the first match of pattern in text, trimmed; empty without a match. Case is
/// ignored, "." also matches line feeds and every quantifier is minimal.
QString searchRegExp(const QString& pattern, const QString& text);

/// "id3v2 tag" wins over "id3v1 tag"; both markers are case sensitive.
TagVersion tagVersion(const QString& text);

/// A decimal capture as int; empty, non-digit or too large for an int gives 0.
int toNumber(const QString& capture);

/// The value of a track frame ("4/9", "07", "") as a number: the part before the slash.
int trackNumber(const QString& value);

/// A genre as id3v2 prints it ("Rock (17)", "Free text (255)") without the trailing number.
QString genreName(const QString& value);

/// The six values read from the given listing; all missing for TagVersion::None.
ID3Tags readTags(const QString& text, TagVersion version);

} // namespace Id3Parse
