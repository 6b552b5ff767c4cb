#pragma once

#include "settings/runsettings.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QUrl>
#include <QVariant>

/// What the two page services share (their own addresses and patterns are their providers'),
/// kept free of the network so that it can be fed canned text.
namespace CoverPages {

/// The page services' numbers in the preferences' list (CoverProviders).
enum SearchEngine { StoreSearch = 0, ImageSearch = 1 };

/// Where the services are (the page services' hosts).
using CoverHosts = ::CoverHosts;

/// The most candidates taken from one search page.
constexpr int maxCandidates = 11;

/// Turns every run of blanks, "&", "$", quotes, "?" and "!" into one "+".
QString cleanSearchText(const QString& searchText);

/// A page body as text: one byte per character, up to the first NUL byte.
QString pageText(const QByteArray& body);

/// The first capture of each of pattern's matches on page in page order, at most
/// maxCandidates; the first one percent-decoded, the others as they stand on the page.
QList<QString> candidates(const QRegularExpression& pattern, const QString& page);

/// Whether a downloaded picture is big enough to keep: the request succeeded and the
/// Content-Length header (a missing one counting as 0) is above 4999.
bool pictureAccepted(bool succeeded, const QVariant& contentLength);

/// URL text as typed: what a URL cannot hold (blanks, non-ASCII letters) is percent-encoded,
/// non-ASCII letters as UTF-8.
QUrl urlFromText(const QString& text);

/// The string's Latin-1 bytes taken as an already percent-encoded URL: escapes stay as they
/// are, bytes a URL cannot hold are escaped as they stand.
QUrl urlFromEncoded(const QString& text);

/// Escapes (%XX) turned into bytes, read as UTF-8.
QString percentDecoded(const QString& text);

} // namespace CoverPages
