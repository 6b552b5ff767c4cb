#pragma once

#include "base/logentry.h"
#include "settings/runsettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

/// What the cover services share: the candidates they offer, choosing the right album among
/// them, which URLs may be fetched, the User-Agent, waiting after a busy answer, checking the
/// picture. Each service's own addresses and answers are its provider's (CoverProviders).
/// Nothing here touches the network, so all of it can be fed canned answers.
namespace CoverServices {

/// The JSON services' numbers in the preferences' list (CoverProviders); 0 and 1 are the page
/// services of CoverPages.
enum Service { MusicBrainz = 2, ITunes = 3, Deezer = 4 };

/// Where the services are (the JSON services' base URLs).
using Hosts = ::CoverHosts;

/// One album a service offered, or one address a search page named.
struct Candidate {
    QString artist;
    QString album;
    /// The picture to fetch first.
    QUrl picture;
    /// The picture to fetch when the first one answers 404; empty when there is none.
    QUrl fallback;
    /// A page that names the picture (a store's product page), fetched first where there is
    /// no picture yet.
    QUrl page;
    /// The service's own relevance (MusicBrainz: 0 to 100); 0 where the service gives none.
    int score = 0;
};

// --- What the services' own parts share ------------------------------------------------------

/// base + path, base taken with or without a trailing slash; the result is parsed strictly so
/// that an escape already in encodedQuery stays as it is. Empty when it is not fetchable().
QUrl serviceUrl(const QString& base, const QString& path, const QByteArray& encodedQuery);
/// The UTF-8 bytes of text, percent-encoded ("Ä" as %C3%84).
QByteArray encoded(const QString& text);
/// The object a JSON answer is; an empty one for bad JSON or another shape.
QJsonObject rootObject(const QByteArray& json);
/// A fetchable URL from a JSON string, or an empty one.
QUrl fetchableUrl(const QString& text);

// --- Every service ---------------------------------------------------------------------------

/// Whether a URL may be fetched at all: a valid http or https URL with a host. Everything else
/// (file:, ftp:, data:, ...) must never be fetched, nor followed in a redirect.
bool fetchable(const QUrl& url);

/// Whether a redirect from one URL to another may be followed: the target is fetchable() and
/// an https request is not sent on over plain http.
bool redirectFollowable(const QUrl& from, const QUrl& to);

/// A name for comparison: diacritics taken off (NFKD, combining marks dropped), case folded,
/// punctuation and symbols dropped, runs of blanks made one, a leading "the " dropped.
QString comparableName(const QString& name);

/// How well a name a service gives matches the one from the tags, both compared as
/// comparableName() makes them.
enum class Match {
    None,        ///< nothing below: the candidate is another album
    SharedWords, ///< at least half of the words of the longer name are in the other one
    Contains,    ///< one name holds the other as whole words ("Abbey Road (Remastered)")
    Exact,       ///< equal, or equal once the blanks are dropped too ("Jay-Z", "Jay Z")
};
/// An empty name on either side matches nothing: without it there is no telling whose cover
/// it is.
Match match(const QString& tagged, const QString& offered);

/// The candidates whose artist and album both match the tags, best first: by the sum of the two
/// matches, so an exact match of both comes before everything else; equal ones keep the
/// service's order.
QList<Candidate> ranked(const QList<Candidate>& offered, const QString& artist,
                        const QString& album);

/// The User-Agent every request carries: "Sonvel/VERSION ( WEB PAGE )".
QByteArray userAgent();

/// The most retries of one request after a busy answer.
constexpr int maxRetries = 3;
/// The wait when a busy answer gives no usable Retry-After.
constexpr int defaultRetryMs = 2000;
/// The longest wait; a server asking for more is waited for this long, so that one busy
/// service cannot stall the run for minutes per album.
constexpr int maxRetryMs = 30000;

/// Whether an answer with this HTTP status is worth trying again: 503 or 429.
bool retryable(int status);

/// The wait before retrying after a busy answer, from its Retry-After header: delta seconds or
/// an HTTP date (relative to now; a date gone by means no wait). defaultRetryMs when missing or
/// unreadable, at most maxRetryMs.
int retryDelayMs(const QByteArray& retryAfter, const QDateTime& now);

/// The smallest picture kept, in pixels each way.
constexpr int minPictureSide = 300;

/// Whether bytes are a JPEG whose every segment is there and well formed, up to its end
/// marker: a picture cut short or broken inside still decodes, with only a warning.
bool jpegWhole(const QByteArray& bytes);

/// The bytes to save as cover.jpg for a downloaded picture: a JPEG as it came, any other
/// picture format converted to JPEG (quality 90, transparency on white). Empty when the bytes
/// are no picture, do not decode whole, or the picture is smaller than minPictureSide either
/// way.
QByteArray pictureToSave(const QByteArray& downloaded);

/// What an answer that gives no picture to save holds instead: a web page (a shop's, a
/// login's, an error's), something else, a picture that does not decode whole, or one too
/// small.
LogEntry::PictureFault faultOf(const QByteArray& body, const QString& contentType);

} // namespace CoverServices
