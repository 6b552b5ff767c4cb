#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

/// What the cover downloader knows about the three keyless JSON services (MusicBrainz with the
/// Cover Art Archive, iTunes, Deezer): one section per service with its request URL and the
/// reading of its answer, then what all of them share (choosing the right album among the
/// answers, which URLs may be fetched, the User-Agent, waiting after a busy answer, checking the
/// picture). Nothing here touches the network, so all of it can be fed canned answers.
namespace CoverServices {

/// Index of the cover service in the settings; 0 and 1 are the page services of CoverPages.
enum Service { MusicBrainz = 2, ITunes = 3, Deezer = 4 };

/// The name shown in the service choice; empty for an index that is none of these services.
QString serviceName(int service);

/// Base URLs of the services, each with its scheme and without a trailing path, e.g.
/// "https://musicbrainz.org" or "http://127.0.0.1:4711".
struct Hosts {
    QString musicBrainz = QStringLiteral("https://musicbrainz.org");
    QString coverArtArchive = QStringLiteral("https://coverartarchive.org");
    QString iTunes = QStringLiteral("https://itunes.apple.com");
    QString deezer = QStringLiteral("https://api.deezer.com");

    /// Reads "CoverHosts/musicbrainz", "CoverHosts/coverartarchive", "CoverHosts/itunes" and
    /// "CoverHosts/deezer" of the program's settings store, never writing them; a key that is
    /// missing keeps the service's own address.
    static Hosts fromSettings();
};

/// One album a service offered.
struct Candidate {
    QString artist;
    QString album;
    /// The picture to fetch first.
    QUrl picture;
    /// The picture to fetch when the first one answers 404; empty when there is none.
    QUrl fallback;
    /// The service's own relevance (MusicBrainz: 0 to 100); 0 where the service gives none.
    int score = 0;
};

// --- MusicBrainz and the Cover Art Archive ---------------------------------------------------

/// {musicbrainz}/ws/2/release/?query=release:"ALBUM" AND artist:"ARTIST"&fmt=json&limit=10.
/// The values are Lucene phrases: quotes and backslashes in them get a backslash.
QUrl musicBrainzSearch(const Hosts& hosts, const QString& artist, const QString& album);

/// The releases of a search answer in answer order. The picture is
/// {coverartarchive}/release/ID/front-500, the fallback the release group's
/// {coverartarchive}/release-group/RGID/front-500. A release whose id is not a MusicBrainz id
/// is left out, and so is the fallback of one whose release group id is not.
QList<Candidate> musicBrainzCandidates(const Hosts& hosts, const QByteArray& json);

// --- iTunes ----------------------------------------------------------------------------------

/// {itunes}/search?term=ARTIST+ALBUM&entity=album&limit=10: the words of artist and album joined
/// by "+", each percent-encoded.
QUrl iTunesSearch(const Hosts& hosts, const QString& artist, const QString& album);

/// The albums of a search answer in answer order; the 100 pixel artwork URL is turned into the
/// 600 pixel one.
QList<Candidate> iTunesCandidates(const QByteArray& json);

// --- Deezer ----------------------------------------------------------------------------------

/// {deezer}/search/album?q=artist:"ARTIST" album:"ALBUM". Deezer knows no escape inside its
/// phrases, so quotes in the values become blanks.
QUrl deezerSearch(const Hosts& hosts, const QString& artist, const QString& album);

/// The albums of a search answer in answer order, with the biggest cover offered ("cover_xl",
/// else "cover_big").
QList<Candidate> deezerCandidates(const QByteArray& json);

/// Whether a Deezer answer is its "quota exceeded" error (code 4), which comes with status 200
/// and is to be treated like a 429 without Retry-After.
bool deezerQuotaExceeded(const QByteArray& json);

// --- Every service ---------------------------------------------------------------------------

/// The search request of service for an album; an empty URL for an index that is none of them.
QUrl searchUrl(int service, const Hosts& hosts, const QString& artist, const QString& album);

/// The albums of a search answer of service, in answer order; none for bad JSON, an answer of
/// another shape or an index that is none of the services.
QList<Candidate> candidates(int service, const Hosts& hosts, const QByteArray& json);

/// Whether a URL may be fetched at all: a valid http or https URL with a host. Everything else
/// (file:, ftp:, data:, ...) must never be fetched, nor followed in a redirect.
bool fetchable(const QUrl& url);

/// Whether a redirect from one URL to another may be followed: the target is fetchable() and
/// an https request is not sent on over plain http.
bool redirectFollowable(const QUrl& from, const QUrl& to);

/// The least time between two requests to the MusicBrainz host, which asks every program for
/// one request a second at most (see RequestPacer).
constexpr int musicBrainzIntervalMs = 1000;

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

} // namespace CoverServices
