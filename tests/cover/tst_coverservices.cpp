/*
 * Checks the cover search step by step: building a service's search address, reading its JSON
 * answer into candidates, ranking those against the tags, deciding which addresses and redirects
 * may be followed, how long to wait before a retry, and which downloaded bytes become the saved
 * JPEG. The helpers at the top supply canned answers and generated pictures, and two dispatchers
 * let one table drive three services by number. A slot ending in _data fills the rows that Qt Test
 * feeds to the slot of the same name. The tests share no state through the class, but
 * hostsFromSettings writes settings, which is why it first moves them to a temporary folder.
 */
#include "cover/coverproviders.h"
#include "cover/coverservices.h"
#include "cover/deezerprovider.h"
#include "cover/itunesprovider.h"
#include "cover/musicbrainzprovider.h"
#include "settings/settingsstore.h"
#include "testsupport.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace CoverServices;

namespace {

// Both ids are spliced into the canned MusicBrainz answer and again into the expected picture
// addresses, so they have to keep the 8-4-4-4-12 hexadecimal form that a real id has.
const char* const releaseId = "0d6a7fbb-1b0f-4b1c-9d9c-3f5d1e0a7a11";
const char* const groupId = "7c3e2d41-5a6b-4c8d-9e0f-112233445566";

// Each JSON service's own pure functions, by its number, for the tables below.
QUrl searchUrl(int service, const Hosts& hosts, const QString& artist, const QString& album) {
    if (service == MusicBrainz)
        return MusicBrainzProvider::searchUrl(hosts, artist, album);
    if (service == ITunes)
        return ITunesProvider::searchUrl(hosts, artist, album);
    if (service == Deezer)
        return DeezerProvider::searchUrl(hosts, artist, album);
    // An empty QUrl encodes to an empty byte array, which is what the rows that expect no request
    // compare against.
    return QUrl();
}

// Any number other than the first two ends up at Deezer, so callers must pass one of the three
// JSON services. Only MusicBrainz needs the hosts: its picture addresses are built on the
// archive's base, while the other two answers carry complete addresses.
QList<Candidate> candidates(int service, const Hosts& hosts, const QByteArray& json) {
    if (service == MusicBrainz)
        return MusicBrainzProvider::candidates(hosts, json);
    if (service == ITunes)
        return ITunesProvider::candidates(json);
    return DeezerProvider::candidates(json);
}

Hosts testHosts() {
    Hosts hosts;
    hosts.musicBrainz = QStringLiteral("https://mb.test");
    // The port and the closing slash are deliberate input: the expected addresses keep the port
    // and have a single slash before "release".
    hosts.coverArtArchive = QStringLiteral("https://caa.test:8443/");
    hosts.iTunes = QStringLiteral("http://127.0.0.1:8080");
    hosts.deezer = QStringLiteral("https://dz.test");
    return hosts;
}

// A release search answer shaped as the web service sends it, trimmed to what is read and a
// little around it.
QByteArray musicBrainzAnswer() {
    // The first piece is made a QByteArray because two plain character pointers can't be joined
    // with +. Of the four releases, the first is complete, the second has a path for an id, the
    // third gives its score as a string and has no release group, and the fourth has an empty
    // artist credit and a group id in braces. Raw strings hand the \" escapes to the JSON parser
    // untouched.
    return QByteArray(R"({
  "created": "2024-03-01T10:00:00.000Z", "count": 4, "offset": 0,
  "releases": [
    {"id": ")") +
           releaseId + R"(", "score": 100, "status-id": "4e304316-386d-3409-af2e-78857eec5cfe",
     "count": 1, "title": "Björk & Friends: \"Live\"", "status": "Official",
     "artist-credit": [
       {"name": "Björk", "joinphrase": " & ", "artist": {"id": "87c5dedd-371d-4a53-9f7f-80522fb7f3cb", "name": "Björk", "sort-name": "Björk"}},
       {"name": "Friends", "artist": {"id": "11111111-2222-3333-4444-555555555555", "name": "Friends"}}
     ],
     "release-group": {"id": ")" +
           groupId +
           R"(", "type-id": "f529b476-6e62-324f-b0aa-1f3e33d313fc", "primary-type": "Album", "title": "Live"},
     "date": "1997-09-22", "country": "GB", "track-count": 10},
    {"id": "../../etc/passwd", "score": 90, "title": "Bad id", "artist-credit": [{"name": "X"}]},
    {"id": "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee", "score": "85", "title": "No group",
     "artist-credit": [{"name": "Solo", "joinphrase": ""}]},
    {"id": "bbbbbbbb-bbbb-cccc-dddd-eeeeeeeeeeee", "score": 70, "title": "Bad group",
     "artist-credit": [], "release-group": {"id": "{7c3e2d41-5a6b-4c8d-9e0f-112233445566}"}}
  ]
})";
}

// Three results for three outcomes: one with web artwork, one whose artwork is a local file, and
// one without artwork. Only the first may become a candidate.
QByteArray iTunesAnswer() {
    return R"({
 "resultCount": 3,
 "results": [
  {"wrapperType": "collection", "collectionType": "Album", "artistId": 909253, "collectionId": 1440857781,
   "artistName": "Sigur Rós", "collectionName": "Ágætis byrjun",
   "artworkUrl60": "https://is1-ssl.mzstatic.com/image/thumb/Music/v4/ab/cd/source/60x60bb.jpg",
   "artworkUrl100": "https://is1-ssl.mzstatic.com/image/thumb/Music/v4/ab/cd/source/100x100bb.jpg",
   "collectionPrice": 9.99, "trackCount": 10, "country": "USA", "currency": "USD"},
  {"wrapperType": "collection", "artistName": "Local", "collectionName": "Sneaky",
   "artworkUrl100": "file:///home/user/.ssh/id_rsa"},
  {"wrapperType": "collection", "artistName": "None", "collectionName": "No artwork"}
 ]
})";
}

// The first album offers both cover_xl and cover_big, the second has a null cover_xl and must fall
// back to cover_big, and the third has only an ftp address and must be dropped.
QByteArray deezerAnswer() {
    return R"({
 "data": [
  {"id": 302127, "title": "Discovery", "link": "https://www.deezer.com/album/302127",
   "cover": "https://api.deezer.com/album/302127/image",
   "cover_big": "https://e-cdns-images.dzcdn.net/images/cover/2e01/500x500-000000-80-0-0.jpg",
   "cover_xl": "https://e-cdns-images.dzcdn.net/images/cover/2e01/1000x1000-000000-80-0-0.jpg",
   "record_type": "album",
   "artist": {"id": 27, "name": "Daft Punk", "type": "artist"}, "type": "album"},
  {"id": 2, "title": "Big only", "cover_xl": null,
   "cover_big": "https://e-cdns-images.dzcdn.net/images/cover/ff/500x500.jpg",
   "artist": {"name": "Someone"}},
  {"id": 3, "title": "Ftp", "cover_xl": "ftp://files.test/c.jpg", "artist": {"name": "X"}}
 ],
 "total": 3
})";
}

// One flat colour is enough where only size, format and alpha matter. With transparent set, the
// image has an alpha channel and is filled with transparent black, so a conversion that merely
// dropped the alpha would come out black.
QByteArray encodedPicture(const QSize& size, const char* format, bool transparent = false) {
    QImage image(size, transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(transparent ? QColor(Qt::transparent) : QColor(Qt::darkCyan));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

/// A JPEG with detail in it, so that its coded data is long; progressive in several scans.
QByteArray detailedJpeg(bool progressive = false) {
    QImage image(400, 400, QImage::Format_RGB32);
    // The fixed seed gives the same noise on every call, so two calls with the same argument
    // return equal bytes. The row that halves a progressive JPEG relies on this, since it encodes
    // the picture once for the data and once for the length.
    QRandomGenerator noise(11);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, int(noise.bounded(256))));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // QImageWriter is used here instead of QImage::save because save has no setting for
    // progressive scans.
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

/// A JPEG whose coded data is overwritten in its middle, its header left good.
QByteArray brokenInside() {
    QByteArray bytes = detailedJpeg();
    QRandomGenerator noise(3);
    // The loop overwrites 400 bytes from the middle on, so the data must be at least 800 bytes
    // long to stay in range. Length and end marker are unchanged, so the damage shows only when
    // the coded data is decoded.
    for (qsizetype i = bytes.size() / 2; i < bytes.size() / 2 + 400; ++i)
        bytes[i] = char(noise.bounded(256));
    return bytes;
}

// The tag becomes the path of the picture address, which lets the ranking test tell the candidates
// apart afterwards. Score and fallback keep their defaults.
Candidate candidate(const QString& artist, const QString& album, const QString& tag) {
    Candidate c;
    c.artist = artist;
    c.album = album;
    c.picture = QUrl(QStringLiteral("https://pics.test/") + tag);
    return c;
}

} // namespace

// Several slots bear the name of a function they test or of a canned answer. Inside the class the
// slot hides that function, so calls are written with CoverServices:: or a leading :: to reach the
// right one.
class tst_CoverServices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void serviceNames();
    void hostsFromSettings();
    void searchUrls_data();
    void searchUrls();
    void musicBrainzAnswer();
    void iTunesAnswer();
    void deezerAnswer();
    void badAnswers_data();
    void badAnswers();
    void fetchable_data();
    void fetchable();
    void redirects_data();
    void redirects();
    void comparableName_data();
    void comparableName();
    void match_data();
    void match();
    void rankingPutsTheRightAlbumFirst();
    void userAgent();
    void retryDelay_data();
    void retryDelay();
    void pictureToSave_data();
    void pictureToSave();
    void jpegIsKeptByteForByte();
};

void tst_CoverServices::serviceNames() {
    // The preferences' list, in its order: the settings file keeps a service by its number.
    QCOMPARE(CoverProviders::count(), 5);
    QStringList names;
    for (int service = 0; service < CoverProviders::count(); ++service)
        names << CoverProviders::name(service);
    // The position in this list is the service's number: 1 is the Google search, which searchUrls
    // uses as a service that has no JSON search address.
    QCOMPARE(names, (QStringList{"Amazon.com", "Google Images Search",
                                 "MusicBrainz / Cover Art Archive", "iTunes", "Deezer"}));
    // Numbers just outside the list, below and above, give an empty name.
    QCOMPARE(CoverProviders::name(-1), QString());
    QCOMPARE(CoverProviders::name(5), QString());
}

// Runs in three stages that build on each other: defaults from an empty store, two hosts
// overridden in the store, then a save that must leave those overrides alone. The folder is
// switched before the first QSettings is made, because the first stage needs a store without keys.
void tst_CoverServices::hostsFromSettings() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    useSettingsFolder(folder.path());

    // Each call opens the store afresh and returns the hosts by value, so the result stays valid
    // after the loaded settings are gone.
    const auto load = [] {
        QSettings settings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel"));
        SettingsStore::Stored stored;
        SettingsStore::load(stored, settings);
        return stored.run.coverHosts;
    };
    const Hosts defaults = load();
    QCOMPARE(defaults.musicBrainz, QStringLiteral("https://musicbrainz.org"));
    QCOMPARE(defaults.coverArtArchive, QStringLiteral("https://coverartarchive.org"));
    QCOMPARE(defaults.iTunes, QStringLiteral("https://itunes.apple.com"));
    QCOMPARE(defaults.deezer, QStringLiteral("https://api.deezer.com"));
    // Reading leaves the store as it was: nothing is written back.
    QVERIFY(QSettings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel")).allKeys().isEmpty());

    {
        QSettings settings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel"));
        // Only two of the four hosts are set, so the checks below also show that a missing key
        // falls back to its own default without disturbing the others.
        settings.setValue(QStringLiteral("CoverHosts/musicbrainz"), "https://127.0.0.1:1");
        settings.setValue(QStringLiteral("CoverHosts/deezer"), "http://127.0.0.1:2");
    }
    const Hosts pointed = load();
    QCOMPARE(pointed.musicBrainz, QStringLiteral("https://127.0.0.1:1"));
    QCOMPARE(pointed.coverArtArchive, defaults.coverArtArchive);
    QCOMPARE(pointed.iTunes, defaults.iTunes);
    QCOMPARE(pointed.deezer, QStringLiteral("http://127.0.0.1:2"));

    // Saving the settings leaves the hosts as the file gives them: they are never written.
    {
        QSettings settings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel"));
        SettingsStore::Stored stored;
        SettingsStore::load(stored, settings);
        // A host changed in memory would show up in the store if save wrote hosts at all. The
        // iTunes key was never set before, so its mere presence would give that away.
        stored.run.coverHosts.iTunes = QStringLiteral("http://127.0.0.1:3");
        QCOMPARE(SettingsStore::save(stored, settings), QSettings::NoError);
        QVERIFY(!settings.contains(QStringLiteral("CoverHosts/itunes")));
        QVERIFY(!settings.contains(QStringLiteral("CoverHosts/store")));
        QCOMPARE(settings.value(QStringLiteral("CoverHosts/deezer")).toString(),
                 QStringLiteral("http://127.0.0.1:2"));
    }
}

// The url column holds the exact encoded bytes, so the order of parameters and the choice between
// %20 and + are part of what is checked. An empty url means that no request may be made.
void tst_CoverServices::searchUrls_data() {
    QTest::addColumn<int>("service");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("album");
    QTest::addColumn<QByteArray>("url");

    QTest::newRow("MusicBrainz, plain")
        << int(MusicBrainz) << "https://mb.test"
        << "Portishead"
        << "Dummy"
        << QByteArray("https://mb.test/ws/2/release/?query=release%3A%22Dummy%22%20AND%20artist%3A"
                      "%22Portishead%22&fmt=json&limit=10");
    // The base ends in a slash here, and the result must still have only one before "ws". Ä is
    // sent as its two UTF-8 bytes, %C3%84.
    QTest::newRow("MusicBrainz, non-ASCII as UTF-8")
        << int(MusicBrainz) << "https://mb.test/" << QString::fromUtf8("Die Ärzte")
        << QString::fromUtf8("Älbum")
        << QByteArray("https://mb.test/ws/2/release/?query=release%3A%22%C3%84lbum%22%20AND%20"
                      "artist%3A%22Die%20%C3%84rzte%22&fmt=json&limit=10");
    // The names sit inside quoted phrases, so a quote becomes \" (%5C%22) and a backslash is
    // doubled (%5C%5C); unescaped, either would break the phrase. The & becomes %26, or it would
    // end the query parameter.
    QTest::newRow("MusicBrainz, quotes and backslashes escaped")
        << int(MusicBrainz) << "http://127.0.0.1:4711"
        << "AC\\DC"
        << "Say \"Hi\" & go"
        << QByteArray("http://127.0.0.1:4711/ws/2/release/?query=release%3A%22Say%20%5C%22Hi%5C%22"
                      "%20%26%20go%22%20AND%20artist%3A%22AC%5C%5CDC%22&fmt=json&limit=10");
    // Outer blanks are dropped and inner runs count as one, so the two names yield the four words
    // Simon, &, Garfunkel and Bookends, artist first.
    QTest::newRow("iTunes, words joined by +")
        << int(ITunes) << "https://itunes.test"
        << "  Simon &  Garfunkel "
        << "Bookends"
        << QByteArray("https://itunes.test/search?term=Simon+%26+Garfunkel+Bookends&entity=album"
                      "&limit=10");
    // Since + separates the words here, a plus sign inside a word has to be sent as %2B, or the
    // service would read "1+1" as two words.
    QTest::newRow("iTunes, +, = and non-ASCII inside words")
        << int(ITunes) << "https://itunes.test" << QString::fromUtf8("Sigur Rós")
        << QString::fromUtf8("1+1=Ágætis")
        << QByteArray("https://itunes.test/search?term=Sigur+R%C3%B3s+1%2B1%3D%C3%81g%C3%A6tis"
                      "&entity=album&limit=10");
    // Quotes inside a name turn into blanks for Deezer instead of being escaped. In The "Post" #1
    // each quote adds a blank to the one beside it, hence the double %20 on both sides of Post.
    // The # becomes %23, or the rest would be taken as a fragment.
    QTest::newRow("Deezer, non-ASCII and quotes")
        << int(Deezer) << "https://dz.test" << QString::fromUtf8("Björk") << "The \"Post\" #1"
        << QByteArray("https://dz.test/search/album?q=artist%3A%22Bj%C3%B6rk%22%20album%3A%22The%20"
                      "%20Post%20%20%231%22");
    QTest::newRow("a file: base makes no request") << int(Deezer) << "file:///tmp"
                                                   << "A"
                                                   << "B" << QByteArray();
    QTest::newRow("a base without scheme makes no request") << int(ITunes) << "itunes.apple.com"
                                                            << "A"
                                                            << "B" << QByteArray();
    QTest::newRow("a page service is none of these") << 1 << "https://mb.test"
                                                     << "A"
                                                     << "B" << QByteArray();
}

void tst_CoverServices::searchUrls() {
    QFETCH(int, service);
    QFETCH(QString, base);
    QFETCH(QString, artist);
    QFETCH(QString, album);
    QFETCH(QByteArray, url);
    Hosts hosts;
    // One base serves whichever service the row names. The archive's host stays at its default
    // because no search address here uses it.
    hosts.musicBrainz = hosts.iTunes = hosts.deezer = base;
    const QUrl made = searchUrl(service, hosts, artist, album);
    // The encoded form is compared because toString would show some escapes decoded and hide a
    // wrong one.
    QCOMPARE(made.toEncoded(), url);
}

void tst_CoverServices::musicBrainzAnswer() {
    const QList<Candidate> found = candidates(MusicBrainz, testHosts(), ::musicBrainzAnswer());
    QCOMPARE(found.size(), 3);

    // The artist is put together from the credit's parts: "Björk", its join phrase " & ", then
    // "Friends".
    QCOMPARE(found[0].artist, QString::fromUtf8("Björk & Friends"));
    QCOMPARE(found[0].album, QString::fromUtf8("Björk & Friends: \"Live\""));
    QCOMPARE(found[0].score, 100);
    // The picture is addressed by the release id and the fallback by the release group's id, so a
    // release without a picture of its own can still lead to one for its group.
    QCOMPARE(found[0].picture.toString(),
             QStringLiteral("https://caa.test:8443/release/") + releaseId + "/front-500");
    QCOMPARE(found[0].fallback.toString(),
             QStringLiteral("https://caa.test:8443/release-group/") + groupId + "/front-500");

    // A release id that is no MusicBrainz id never reaches a URL path.
    QCOMPARE(found[1].album, QStringLiteral("No group"));
    QCOMPARE(found[1].artist, QStringLiteral("Solo"));
    QCOMPARE(found[1].score, 85);
    QVERIFY(found[1].fallback.isEmpty());

    QCOMPARE(found[2].album, QStringLiteral("Bad group"));
    // An empty credit does not drop the release; it leaves the artist empty, and ranking is what
    // turns such a candidate away.
    QCOMPARE(found[2].artist, QString());
    QVERIFY(!found[2].picture.isEmpty());
    // An id in braces is refused although it has the right digits, and this costs only the
    // fallback: the release's own picture remains.
    QVERIFY(found[2].fallback.isEmpty());

    Hosts local = testHosts();
    // With an archive base that is not a web address no picture address can be built, so even
    // releases with good ids yield nothing.
    local.coverArtArchive = QStringLiteral("file:///var/cache");
    QVERIFY(MusicBrainzProvider::candidates(local, ::musicBrainzAnswer()).isEmpty());
}

void tst_CoverServices::iTunesAnswer() {
    const QList<Candidate> found = candidates(ITunes, testHosts(), ::iTunesAnswer());
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0].artist, QString::fromUtf8("Sigur Rós"));
    QCOMPARE(found[0].album, QString::fromUtf8("Ágætis byrjun"));
    // The answer names the 100x100bb.jpg file; the size in the file name is replaced to ask for
    // 600x600 from the same path.
    QCOMPARE(found[0].picture.toString(),
             QStringLiteral(
                 "https://is1-ssl.mzstatic.com/image/thumb/Music/v4/ab/cd/source/600x600bb.jpg"));
    QVERIFY(found[0].fallback.isEmpty());
    QCOMPARE(found[0].score, 0);
}

void tst_CoverServices::deezerAnswer() {
    const QList<Candidate> found = candidates(Deezer, testHosts(), ::deezerAnswer());
    QCOMPARE(found.size(), 2);
    QCOMPARE(found[0].artist, QStringLiteral("Daft Punk"));
    QCOMPARE(found[0].album, QStringLiteral("Discovery"));
    // cover_xl wins over cover_big when both are usable: 1000x1000, not 500x500.
    QCOMPARE(found[0].picture.toString(),
             QStringLiteral(
                 "https://e-cdns-images.dzcdn.net/images/cover/2e01/1000x1000-000000-80-0-0.jpg"));
    QCOMPARE(found[1].album, QStringLiteral("Big only"));
    QCOMPARE(found[1].picture.toString(),
             QStringLiteral("https://e-cdns-images.dzcdn.net/images/cover/ff/500x500.jpg"));

    // An exceeded quota is recognised from the JSON body alone. An ordinary answer and text that
    // is no JSON must both count as not exceeded.
    QVERIFY(DeezerProvider::quotaExceeded(
        R"({"error":{"type":"Exception","message":"Quota limit exceeded","code":4}})"));
    QVERIFY(!DeezerProvider::quotaExceeded(::deezerAnswer()));
    QVERIFY(!DeezerProvider::quotaExceeded("garbage"));
}

// Every row goes through all three parsers, so the rows with wrong types put "releases", "results"
// and "data" side by side where they can. The expected outcome is an empty list.
void tst_CoverServices::badAnswers_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not JSON") << QByteArray("<html>Service Unavailable</html>");
    // The cut falls inside the first release, which already has a good id by then; half an answer
    // must still give no candidate.
    QTest::newRow("cut short") << ::musicBrainzAnswer().left(400);
    QTest::newRow("null") << QByteArray("null");
    QTest::newRow("an array") << QByteArray("[{\"id\": 1}]");
    QTest::newRow("lists of the wrong type")
        << QByteArray(R"({"releases": {"id": 1}, "results": "x", "data": 42})");
    QTest::newRow("entries of the wrong type")
        << QByteArray(R"({"releases": [1, null, "x", []], "results": [true, 2.5],
                         "data": [{"title": [], "artist": "x", "cover_xl": {"a": 1}}]})");
    QTest::newRow("fields of the wrong type")
        << QByteArray(R"({"releases": [{"id": 17, "title": {}, "artist-credit": "x"}],
                         "results": [{"artistName": 1, "artworkUrl100": 100}]})");
    // The length is passed because the constructor would otherwise stop at the zero byte. The 12
    // bytes are 8 up to the colon, the zero, then [, ] and }.
    QTest::newRow("zero bytes") << QByteArray("{\"data\":\0[]}", 12);
}

void tst_CoverServices::badAnswers() {
    QFETCH(QByteArray, json);
    for (const int service : {int(MusicBrainz), int(ITunes), int(Deezer)})
        QVERIFY2(candidates(service, testHosts(), json).isEmpty(),
                 qPrintable(CoverProviders::name(service)));
}

// Two conditions have to hold together: the scheme is http or https, and there is a host. "file
// with host" meets only the second and "no host" only the first.
void tst_CoverServices::fetchable_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://coverartarchive.org/release/x/front-500" << true;
    QTest::newRow("http with port") << "http://127.0.0.1:8080/a.jpg" << true;
    QTest::newRow("upper case scheme") << "HTTPS://Example.test/a.jpg" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("file with host") << "file://localhost/etc/passwd" << false;
    QTest::newRow("ftp") << "ftp://files.test/a.jpg" << false;
    QTest::newRow("data") << "data:image/jpeg;base64,/9j/4AAQ" << false;
    QTest::newRow("qrc") << "qrc:/Icons/mp3.png" << false;
    QTest::newRow("no scheme") << "/etc/passwd" << false;
    QTest::newRow("no host") << "http:///a.jpg" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_CoverServices::fetchable() {
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    QCOMPARE(CoverServices::fetchable(QUrl(url)), allowed);
}

// The target must be fetchable itself, and a chain that began on https may not fall back to http.
// Going from http up to https, or staying on http, is fine.
void tst_CoverServices::redirects_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("followed");
    // The archive sends its pictures on to the storage hosts.
    QTest::newRow("https to https")
        << "https://coverartarchive.org/release/x/front-500"
        << "https://archive.org/download/mbid-x/mbid-x-1_thumb500.jpg" << true;
    QTest::newRow("http to https") << "http://127.0.0.1:1/a"
                                   << "https://127.0.0.1:2/b" << true;
    QTest::newRow("http to http") << "http://127.0.0.1:1/a"
                                  << "http://127.0.0.1:1/b" << true;
    // Host and path are the same on both sides, so the change of scheme alone has to cause the
    // refusal.
    QTest::newRow("https to http") << "https://caa.test/a"
                                   << "http://caa.test/a" << false;
    QTest::newRow("to a local file") << "http://127.0.0.1:1/a"
                                     << "file:///etc/passwd" << false;
    QTest::newRow("to ftp") << "https://caa.test/a"
                            << "ftp://caa.test/a.jpg" << false;
}

void tst_CoverServices::redirects() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, followed);
    QCOMPARE(redirectFollowable(QUrl(from), QUrl(to)), followed);
}

void tst_CoverServices::comparableName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("comparable");
    QTest::newRow("case and diacritics")
        << QString::fromUtf8("MOTÖRHEAD Björk Ça") << QStringLiteral("motorhead bjork ca");
    // Punctuation vanishes without leaving a blank, so "Pepper's" becomes "peppers". A tab counts
    // as a blank, and runs of blanks shrink to one.
    QTest::newRow("punctuation and runs of blanks")
        << QStringLiteral("  Sgt. Pepper's   Lonely\tHearts (Remastered)! ")
        << QStringLiteral("sgt peppers lonely hearts remastered");
    QTest::newRow("leading The") << QStringLiteral("The Beatles") << QStringLiteral("beatles");
    // Only the whole word "The" at the start is dropped: "Theatre" merely begins with those
    // letters, and the later "the" is not in front.
    QTest::newRow("The inside stays")
        << QStringLiteral("Theatre of the Absurd") << QStringLiteral("theatre of the absurd");
    // Dropping the article here would leave nothing to compare.
    QTest::newRow("The alone stays") << QStringLiteral("The") << QStringLiteral("the");
    // Compatibility decomposition splits the ligature into f and i, and ½ into 1, a fraction slash
    // and 2; the slash then goes as a sign, leaving "12".
    QTest::newRow("compatibility forms") << QString::fromUtf8("ﬁve ½") << QStringLiteral("five 12");
    // If removing the signs would leave an empty name, the name is kept as it is, so that an
    // artist or album written only in signs can still be matched.
    QTest::newRow("signs alone are kept") << QString::fromUtf8("÷") << QString::fromUtf8("÷");
    QTest::newRow("blank") << QStringLiteral("  ") << QString();
}

void tst_CoverServices::comparableName() {
    QFETCH(QString, name);
    QFETCH(QString, comparable);
    QCOMPARE(CoverServices::comparableName(name), comparable);
}

void tst_CoverServices::match_data() {
    QTest::addColumn<QString>("tagged");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<int>("level");
    QTest::newRow("equal after normalising")
        << QString::fromUtf8("Björk") << QStringLiteral("BJORK") << int(Match::Exact);
    QTest::newRow("leading The on one side")
        << QStringLiteral("Beatles") << QStringLiteral("The Beatles") << int(Match::Exact);
    // Merely dropping the hyphen, as happens to the apostrophe in "Pepper's", would give "jayz"
    // against "jay z", so the comparison has to see past that blank too.
    QTest::newRow("hyphen against blank")
        << QStringLiteral("Jay-Z") << QStringLiteral("Jay Z") << int(Match::Exact);
    QTest::newRow("edition in brackets")
        << QStringLiteral("Abbey Road") << QStringLiteral("Abbey Road (Remastered 2009)")
        << int(Match::Contains);
    // Containing works in both directions: the tag may be longer than the name the service offers.
    QTest::newRow("tag holds the offer")
        << QStringLiteral("Dummy (Deluxe)") << QStringLiteral("Dummy") << int(Match::Contains);
    // "love" is the start of "lovesexy", but containing is judged on whole words.
    QTest::newRow("part of a word is no containing")
        << QStringLiteral("Love") << QStringLiteral("Lovesexy") << int(Match::None);
    // The & is dropped, leaving two words against three. The "and" between them prevents
    // containing, but two shared words out of three are enough for the weaker level.
    QTest::newRow("half the words shared")
        << QStringLiteral("Simon & Garfunkel") << QStringLiteral("Simon and Garfunkel")
        << int(Match::SharedWords);
    // Only "hits" is shared: half of the tag's two words but a quarter of the offer's four.
    // Measured against the shorter name alone, this pair would look as good as half shared.
    QTest::newRow("too few words shared")
        << QStringLiteral("Greatest Hits") << QStringLiteral("Hits of the Eighties")
        << int(Match::None);
    QTest::newRow("another album")
        << QStringLiteral("Homogenic") << QStringLiteral("Debut") << int(Match::None);
    // An empty name would count as contained in anything, so it has to be ruled out on either
    // side.
    QTest::newRow("empty tag") << QString() << QStringLiteral("Anything") << int(Match::None);
    QTest::newRow("empty offer") << QStringLiteral("Dummy") << QString() << int(Match::None);
    QTest::newRow("a name of signs")
        << QString::fromUtf8("÷") << QString::fromUtf8("÷") << int(Match::Exact);
}

void tst_CoverServices::match() {
    QFETCH(QString, tagged);
    QFETCH(QString, offered);
    QFETCH(int, level);
    // The level travels as an int, which a Qt Test column can hold without registering the enum as
    // a metatype.
    QCOMPARE(int(CoverServices::match(tagged, offered)), level);
}

void tst_CoverServices::rankingPutsTheRightAlbumFirst() {
    // Matched against Björk and Homogenic, "live" and "remastered" are exact on the artist and
    // contain the album, while "friends" is the reverse. They rank as equals, so the order in
    // which they are offered must survive the sort.
    const QList<Candidate> offered{
        candidate("Tribute Band", "Homogenic", "tribute"),
        candidate(QString::fromUtf8("Björk"), "Homogenic (Live)", "live"),
        candidate("Bjork", "Debut", "debut"),
        candidate(QString::fromUtf8("björk"), "Homogenic (Remastered)", "remastered"),
        candidate(QString::fromUtf8("Björk"), "HOMOGENIC", "exact"),
        candidate(QString::fromUtf8("Björk & Friends"), "Homogenic", "friends"),
        candidate("", "Homogenic", "nobody"),
    };
    QStringList order;
    // The picture's path is "/" plus the tag given to candidate(), so cutting one character brings
    // the tag back.
    for (const Candidate& c : ranked(offered, QString::fromUtf8("Björk"), "Homogenic"))
        order << c.picture.path().mid(1);
    // Exact on both first; then the ones with one containing match in the service's order;
    // another artist, another album and no artist are dropped.
    QCOMPARE(order, (QStringList{"exact", "live", "remastered", "friends"}));

    // Without an artist in the tags nothing can match, so the list is empty even though albums of
    // the right name are offered.
    QVERIFY(ranked(offered, "", "Homogenic").isEmpty());
    QVERIFY(ranked({}, "A", "B").isEmpty());
}

void tst_CoverServices::userAgent() {
    // The version macro is joined to the literals at compile time, so a new version number needs
    // no change here. MusicBrainz asks clients to identify themselves with a name, a version and a
    // contact.
    QCOMPARE(CoverServices::userAgent(),
             QByteArray("Sonvel/" SONVEL_VERSION_TEXT " ( https://sonvel.github.io/ )"));
}

void tst_CoverServices::retryDelay_data() {
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<int>("ms");
    QTest::newRow("missing") << QByteArray() << defaultRetryMs;
    QTest::newRow("seconds") << QByteArray("5") << 5000;
    QTest::newRow("zero") << QByteArray("0") << 0;
    QTest::newRow("blanks around") << QByteArray(" 7 ") << 7000;
    QTest::newRow("at the cap") << QByteArray("30") << maxRetryMs;
    QTest::newRow("above the cap") << QByteArray("3600") << maxRetryMs;
    // The number is too big for a 64-bit integer, yet it is still a valid wait of digits only: it
    // must be capped, not treated as garbage and given the default.
    QTest::newRow("too many digits") << QByteArray("99999999999999999999999") << maxRetryMs;
    QTest::newRow("negative") << QByteArray("-5") << defaultRetryMs;
    QTest::newRow("fraction") << QByteArray("1.5") << defaultRetryMs;
    QTest::newRow("garbage") << QByteArray("soon") << defaultRetryMs;
    // now is Wed, 21 Oct 2015 07:28:00 GMT.
    QTest::newRow("HTTP date") << QByteArray("Wed, 21 Oct 2015 07:28:10 GMT") << 10000;
    // A date one minute in the past would come out as -60000 ms; it is raised to 0, meaning retry
    // at once.
    QTest::newRow("HTTP date gone by") << QByteArray("Wed, 21 Oct 2015 07:27:00 GMT") << 0;
    QTest::newRow("HTTP date far ahead")
        << QByteArray("Thu, 22 Oct 2015 07:28:00 GMT") << maxRetryMs;
    // The two-digit year 15 has to be read as 2015 to give the 3 seconds; taken as 1915, the date
    // would be long past and the wait 0.
    QTest::newRow("obsolete RFC 850 date")
        << QByteArray("Wednesday, 21-Oct-15 07:28:03 GMT") << 3000;
    // This form has no zone by definition and is read as UTC. The usual form without its GMT, in
    // the next row, is refused and gets the default.
    QTest::newRow("obsolete asctime date") << QByteArray("Wed Oct 21 07:28:04 2015") << 4000;
    QTest::newRow("date without zone") << QByteArray("Wed, 21 Oct 2015 07:28:10") << defaultRetryMs;
    QTest::newRow("impossible date")
        << QByteArray("Wed, 41 Oct 2015 07:28:10 GMT") << defaultRetryMs;
}

void tst_CoverServices::retryDelay() {
    QFETCH(QByteArray, retryAfter);
    QFETCH(int, ms);
    // The current time is passed in, fixed and in UTC, so the date rows depend neither on the
    // clock nor on the machine's time zone.
    const QDateTime now(QDate(2015, 10, 21), QTime(7, 28), Qt::UTC);
    QCOMPARE(retryDelayMs(retryAfter, now), ms);
    // Only "too many requests" and "service unavailable" are worth another try; a plain server
    // error or a missing picture is final.
    QVERIFY(retryable(503));
    QVERIFY(retryable(429));
    QVERIFY(!retryable(500));
    QVERIFY(!retryable(404));
}

// Both sides must be at least 300 pixels: 300x300 is kept, while 299x300 and 300x299 miss by one
// pixel on one side each. The format doesn't matter for this, as PNG and BMP are accepted too.
void tst_CoverServices::pictureToSave_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("kept");
    QTest::newRow("PNG 300x300") << encodedPicture(QSize(300, 300), "PNG") << true;
    QTest::newRow("transparent PNG 600x400")
        << encodedPicture(QSize(600, 400), "PNG", true) << true;
    QTest::newRow("BMP 320x320") << encodedPicture(QSize(320, 320), "BMP") << true;
    QTest::newRow("PNG 299x300") << encodedPicture(QSize(299, 300), "PNG") << false;
    QTest::newRow("JPEG 300x299") << encodedPicture(QSize(300, 299), "JPG") << false;
    QTest::newRow("garbage") << QByteArray("<html>Not found</html>") << false;
    QTest::newRow("empty") << QByteArray() << false;
    // A PNG's signature and header chunk take 33 bytes, so with 60 left the size still reads as
    // 300x300 and the refusal has to come from the missing picture data.
    QTest::newRow("PNG cut short") << encodedPicture(QSize(300, 300), "PNG").left(60) << false;
    // Each of these decodes, with only a warning, into a picture half grey or full of noise.
    const QByteArray detailed = detailedJpeg();
    // The two whole pictures are the counterpart to the damaged ones below: they show that a noisy
    // picture as such is not refused.
    QTest::newRow("JPEG whole") << detailed << true;
    QTest::newRow("progressive JPEG whole") << detailedJpeg(true) << true;
    QTest::newRow("JPEG cut in its data") << detailed.left(detailed.size() * 2 / 3) << false;
    // The last two bytes are the end marker FF D9. The coded data before it is complete, but a
    // JPEG without the marker can't be told from one cut short.
    QTest::newRow("JPEG without its end marker") << detailed.chopped(2) << false;
    // A progressive JPEG holds the whole picture in its early scans, only coarser, so a cut there
    // gives a full-size image that looks merely blurred.
    QTest::newRow("progressive JPEG cut between its scans")
        << detailedJpeg(true).left(detailedJpeg(true).size() / 2) << false;
    QTest::newRow("JPEG broken inside") << brokenInside() << false;
}

// A refused picture comes back as empty bytes and the check ends there. A kept one must be a JPEG
// of the same width and height, whatever format went in, so nothing is scaled. The white check
// accepts any grey above 240 because JPEG does not keep exact colours.
void tst_CoverServices::pictureToSave() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, kept);
    const QByteArray saved = CoverServices::pictureToSave(bytes);
    QCOMPARE(!saved.isEmpty(), kept);
    if (!kept)
        return;
    QBuffer buffer;
    buffer.setData(saved);
    QImageReader reader(&buffer);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage image = reader.read();
    QCOMPARE(image.size(), QImage::fromData(bytes).size());
    // Transparency turns white, not black.
    if (QImage::fromData(bytes).hasAlphaChannel())
        QVERIFY(qGray(image.pixel(10, 10)) > 240);
}

void tst_CoverServices::jpegIsKeptByteForByte() {
    // Bytes after the end marker show that nothing was decoded and written again.
    const QByteArray jpeg = encodedPicture(QSize(500, 300), "JPG") + QByteArray("trailing");
    // Decoding and encoding again would lose the trailing bytes. It also means that the check for
    // the end marker can't insist on finding it in the very last two bytes.
    QCOMPARE(CoverServices::pictureToSave(jpeg), jpeg);
}

// QImage and its readers and writers need no window system, so a plain core application is enough
// and the test runs without a display. The moc file is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_CoverServices)
#include "tst_coverservices.moc"
