// The cover fetcher against loopback servers that answer like MusicBrainz with the Cover Art
// Archive, iTunes and Deezer (JSON shaped as their documentation shows), and like the two page
// services where a fault of theirs is mended.

#include "cover/coverfetcher.h"
#include "cover/coverpages.h"
#include "cover/coverreview.h"
#include "cover/coverservices.h"
#include "cover/deezerprovider.h"
#include "cover/itunesprovider.h"
#include "cover/musicbrainzprovider.h"
#include "coverreviewwire.h"
#include "httptestserver.h"
#include "run/runtally.h"
#include "testclock.h"
#include "testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using CoverServices::Deezer;
using CoverServices::ITunes;
using CoverServices::MusicBrainz;

namespace {

// The same ids go into the search answers and the picture paths, so a test can tell from the
// recorded requests which release was chosen. releaseWrong belongs to another artist in some
// tests, but in otherSchemesRefused and downgradingRedirectRefused it is a matching second
// candidate that must be taken once releaseA's picture is refused.
const QByteArray releaseA = "0d8d6d4e-0f53-4d5c-9d57-1b2b6c0f0a01";
const QByteArray groupA = "5b9e3a4c-7f6e-4a51-8d33-2f6d4c9e8b02";
const QByteArray releaseWrong = "9c1f4a77-3e2b-4c6d-8a90-7e5d3b2a1c03";

// Encodes a square of one colour. Tests give the right and the wrong picture different colours, so
// comparing bytes, or one pixel after a conversion, shows which one was saved. The default side of
// 400 lies above the 300 x 300 that sizeAskedFor uses as the smallest acceptable cover.
QByteArray picture(const char* format, const QColor& colour, int side = 400) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Judges by the content, not by a file name. The reader gives its own lower-case name, so a
// picture made with format "JPG" comes back as "jpeg"; bytes it doesn't recognise give an empty
// name.
QByteArray imageFormat(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).format();
}

// A file that is missing or can't be opened gives an empty array, so comparing with QByteArray()
// reads as "no cover". An empty file looks the same here, which is why tests that must tell the
// two apart ask QFileInfo::exists as well.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// One release of a MusicBrainz search answer.
QByteArray mbRelease(const QByteArray& id, const QByteArray& group, const QByteArray& artist,
                     const QByteArray& title, int score) {
    // The values are pasted between raw string pieces without JSON escaping, so ids, names and
    // titles passed in must hold no quotes or backslashes.
    return R"({"id":")" + id + R"(","score":)" + QByteArray::number(score) + R"(,"title":")" +
           title + R"(","status":"Official","artist-credit":[{"name":")" + artist +
           R"(","artist":{"id":"a74b1b7f-71a5-4011-9441-d0b5e4122711","name":")" + artist +
           R"("}}],"release-group":{"id":")" + group + R"(","primary-type":"Album"}})";
}

// The order of the list is the order of the answer. Tests rely on this to put a wrong or refused
// release in front of the one expected to win.
QByteArray mbAnswer(const QList<QByteArray>& releases) {
    return R"({"created":"2024-05-01T10:00:00.000Z","count":)" +
           QByteArray::number(releases.size()) + R"(,"offset":0,"releases":[)" +
           releases.join(',') + "]}";
}

// Each pair is artist, then title, and artwork must be at least as long as albums because both are
// read with the same index. The addresses carry the 100x100 form of the service; the tests serve
// other sizes of the same picture, which the fetcher has to derive from it.
QByteArray iTunesAnswer(const QList<QPair<QByteArray, QByteArray>>& albums,
                        const QList<QByteArray>& artwork) {
    QList<QByteArray> results;
    for (int i = 0; i < albums.size(); ++i)
        results << R"({"wrapperType":"collection","collectionType":"Album","artistName":")" +
                       albums[i].first + R"(","collectionName":")" + albums[i].second +
                       R"(","artworkUrl100":")" + artwork[i] + R"(","trackCount":10})";
    return R"({"resultCount":)" + QByteArray::number(results.size()) + R"(,"results":[)" +
           results.join(',') + "]}";
}

// Takes artist and title pairs with a cover for each index, like iTunesAnswer. The same address
// goes into cover_big and cover_xl, so it doesn't matter here which of them is read; sizeAskedFor
// builds its own answer to tell them apart.
QByteArray deezerAnswer(const QList<QPair<QByteArray, QByteArray>>& albums,
                        const QList<QByteArray>& covers) {
    QList<QByteArray> data;
    for (int i = 0; i < albums.size(); ++i)
        data << R"({"id":30212)" + QByteArray::number(i) + R"(,"title":")" + albums[i].second +
                    R"(","cover_big":")" + covers[i] + R"(","cover_xl":")" + covers[i] +
                    R"(","artist":{"id":27,"name":")" + albums[i].first + R"("},"type":"album"})";
    return R"({"data":[)" + data.join(',') + R"(],"total":)" + QByteArray::number(data.size()) +
           "}";
}

// The location may be a full address or just a path such as "/pictures/1", which is resolved
// against the address that was asked. serveService uses both forms for MusicBrainz, so both are
// exercised.
HttpTestServer::Answer redirectTo(const QByteArray& location) {
    HttpTestServer::Answer answer;
    answer.status = 307;
    answer.body = "See the picture";
    answer.headers = {{"Location", location}};
    return answer;
}

// An empty retryAfter leaves the header out altogether, which is a different case from a header of
// "0": the first falls back to the default wait, the second leaves just the service's own pace.
HttpTestServer::Answer busy(int status, const QByteArray& retryAfter) {
    HttpTestServer::Answer answer;
    answer.status = status;
    answer.body = "busy";
    if (!retryAfter.isEmpty())
        answer.headers = {{"Retry-After", retryAfter}};
    return answer;
}

/// A search request's target as the fetcher sends it.
QByteArray searchTarget(int service, const CoverServices::Hosts& hosts, const QString& artist,
                        const QString& album) {
    // Uses the providers' own URL builders and then drops scheme, host and port, leaving path and
    // query, the form in which the test server records a request. hosts must be the set the
    // fetcher was given.
    const QUrl url = service == MusicBrainz ? MusicBrainzProvider::searchUrl(hosts, artist, album)
                     : service == ITunes    ? ITunesProvider::searchUrl(hosts, artist, album)
                                            : DeezerProvider::searchUrl(hosts, artist, album);
    return url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
}

/// Moves clock on whenever the fetcher waits for it alone (a service's turn, the wait before a
/// retry), or for a time limit once a request is known to hang, until done() holds; false when
/// 20 s go by with nothing to wait for on the clock and done() still false.
class ClockDriver {
public:
    explicit ClockDriver(TestClock& clock)
        : clock(clock) {}

    /// The requests whose target starts with prefix are never answered: the time limit of
    /// each runs out as soon as it is all the fetcher waits for.
    void hangAt(HttpTestServer& server, const QByteArray& prefix) {
        // Counts a request when it arrives, not when hangAt is called, so the call has to come
        // before the run. The server is the connection's context object, so the connection ends
        // with it. Leaving the request unanswered is up to the test, through
        // HttpTestServer::never().
        QObject::connect(&server, &HttpTestServer::requestReceived, &server,
                         [this, prefix](const QByteArray& target) {
                             if (target.startsWith(prefix))
                                 ++hanging;
                         });
    }

    // Alternates between real events and clock jumps. Real events run until done() holds, or until
    // something waits on the clock and no more request limits are running than requests known to
    // hang. Moving the clock while an ordinary request is on its way would make its time limit run
    // out although the server is about to answer.
    bool until(const std::function<bool()>& done) {
        const auto inFlight = [this] { return clock.running(QStringLiteral("coverRequestLimit")); };
        while (!done()) {
            // A request on its way and a queued step go on by themselves.
            if (!handleEventsUntil(
                    [&] { return done() || (clock.running() > 0 && inFlight() <= hanging); }))
                return false;
            if (done())
                break;
            // When the hung requests are the sole ones left, the coming jump is taken to end one
            // of them, so it is counted off first. With one hung request both counts are 1:
            // hanging drops to 0, the clock moves to the limit, the timer is gone, and the next
            // round compares 0 with 0.
            if (inFlight() > 0 && inFlight() == hanging)
                --hanging;
            clock.advanceToNext();
        }
        return true;
    }

    // The test object, and the driver in it, lives through all test functions, so init calls this
    // to keep a count left by one test from letting the clock run too early in the next.
    void reset() { hanging = 0; }

private:
    TestClock& clock;
    // Requests received that will get no answer and whose time limit hasn't been used up yet;
    // raised by the handler of hangAt and lowered in until().
    int hanging = 0;
};

/// Stands in for the window's preview: asks for another cover of the first album as often as
/// it is told, each time the one before has come, and keeps each cover it saw.
class SteppingReview : public CoverReview {
public:
    // The most covers to ask for beyond the first; set before the run. A test may set it higher
    // than the candidates allow, since look() also stops when none is left.
    int steps = 0;
    // The bytes of cover.jpg at each call, in order, with the matching entry of another telling
    // whether the request said that more candidates were left.
    QList<QByteArray> seen;
    QList<bool> another;

    // The callback has to be stored before look() runs, because look() answers at once, from
    // within this call.
    void openReview(const CoverReviewRequest& request, Answer answerWith) override {
        answer = std::move(answerWith);
        look(request);
    }
    void updateReview(const CoverReviewRequest& request) override { look(request); }
    void closeReview() override { answer = nullptr; }

private:
    void look(const CoverReviewRequest& request) {
        const CoverReviewAlbum& first = request.albums.first();
        // Read straight away, because the next candidate is written to the same cover.jpg and the
        // earlier bytes would be lost.
        seen << readFile(first.coverPath);
        another << (first.candidatesLeft > 0);
        // The call goes through a copy, so that a closeReview reached from inside it can clear the
        // member without destroying the callable that is running.
        const Answer now = answer;
        if (taken < steps && first.candidatesLeft > 0) {
            // Counted before answering: if the answer leads back into updateReview before it
            // returns, the nested look() must already see the new count, or it would ask for more
            // covers than steps allows.
            ++taken;
            now(CoverReviewAnswer{CoverReviewAnswer::Step::LoadAnother, first.album.folder});
        } else {
            now(CoverReviewAnswer{CoverReviewAnswer::Step::Done, QString()});
        }
    }

    Answer answer;
    int taken = 0;
};

/// The waits of the services, all on the test's clock: what is checked is that they are kept,
/// and when.
CoverTimings testTimings() {
    // The other waits, such as the request limit and the 2 s default before a retry, keep the
    // values of CoverTimings unless a test changes them.
    CoverTimings timings;
    // Every service of a test sits on one loopback host, which takes MusicBrainz's pace.
    timings.musicBrainz = CoverPace{1, 40};
    timings.iTunes = CoverPace{20, 1000};
    timings.deezer = CoverPace{50, 500};
    return timings;
}

} // namespace

// init gives each test function a fresh loopback server, an empty album root and a fetcher pointed
// at that server. A test then sets up the answers, adjusts runSettings, queues albums and calls
// run(), which drives the clock until the fetcher has ended. What happened is read afterwards from
// the files, the two spies, the log and the server's record of requests.
class tst_EngineCoverFetch : public QObject {
    Q_OBJECT

    QTemporaryDir settingsDir;
    // Declared before the members that use it, so it is destroyed after them: the driver holds a
    // reference and the fetcher a pointer to it. It isn't set back between tests, so tests that
    // check times subtract the time at which they started.
    TestClock clock;
    ClockDriver driver{clock};
    std::unique_ptr<HttpTestServer> server;
    std::unique_ptr<QTemporaryDir> root;
    std::unique_ptr<CoverFetcher> downloader;
    // Handed to the fetcher by run(), so a test can change it up to that point. pointAt starts it
    // afresh, so changes made before a second pointAt are lost.
    CoverSettings runSettings;
    std::unique_ptr<QSignalSpy> finished;
    std::unique_ptr<QSignalSpy> saved;
    // Entries in the order they were logged by the current fetcher; pointAt empties the list when
    // it makes a new one.
    QList<LogEntry> log;
    // A member and not a local of pointAt, because eachServiceEndToEnd needs the same addresses to
    // work out the search request it expects.
    CoverServices::Hosts hosts;

    /// Points every cover host at the servers and makes a fetcher that reads them.
    void pointAt(const HttpTestServer& services, const HttpTestServer* archive = nullptr) {
        // Has to run again whenever a test replaces the server or adds one for the archive, since
        // addresses are copied here. The three page hosts take just host(), while the others take
        // a whole base address and so carry http or https with them.
        const QString base = services.url("");
        hosts.store = services.host();
        hosts.storeImages = services.host();
        hosts.imageSearch = services.host();
        hosts.musicBrainz = base;
        hosts.coverArtArchive = archive ? archive->url("") : base;
        hosts.iTunes = base;
        hosts.deezer = base;
        // Replacing the fetcher drops its queue and its connections, so both spies and the log
        // connection are made anew below. Clock and timings are set before anything is queued or
        // started.
        downloader = std::make_unique<CoverFetcher>();
        downloader->setClock(&clock);
        downloader->setTimings(testTimings());
        runSettings = CoverSettings();
        runSettings.hosts = hosts;
        finished = std::make_unique<QSignalSpy>(downloader.get(), &CoverFetcher::ended);
        saved = std::make_unique<QSignalSpy>(downloader.get(), &CoverFetcher::coverSaved);
        log.clear();
        connect(downloader.get(), &CoverFetcher::logEntry, this,
                [this](const LogEntry& entry) { log << entry; });
    }

    // Creates the folder below the test's root and returns its absolute path; asking for the same
    // name twice is fine, as mkpath accepts a folder that exists.
    QString album(const QString& name) {
        QDir(root->path()).mkpath(name);
        return QDir(root->path()).absoluteFilePath(name);
    }

    // The fourth value is the label that log lines show, so for "Björk" and "Homogenic" they speak
    // of 'Björk - Homogenic'.
    void queue(const QString& folder, const QString& artist, const QString& title, int service) {
        downloader->addAlbum({folder, artist, title, artist + " - " + title, service});
    }

    // Starts the fetcher and drives the clock until ended has been signalled. The spy must be
    // empty beforehand: with an old entry in it the wait would be over at once, so a test with two
    // runs removes the first entry before it calls this.
    void run() {
        downloader->setSettings(runSettings);
        downloader->start();
        QVERIFY(driver.until([this] { return finished->count() > 0; }));
        QCOMPARE(finished->count(), 1);
    }

    // The entries as plain text. Comparing with an empty list is how the tests state that a run
    // had nothing to report.
    QStringList logTexts() const {
        QStringList texts;
        for (const LogEntry& entry : log)
            texts << LogFormat::plain(entry);
        return texts;
    }

    /// The usual answers of one service for "Björk - Homogenic": a wrong artist first, then the
    /// album; each picture at /pictures/<n>.
    void serveService(int service, const QByteArray& good, const QByteArray& wrong) {
        // Paths are registered per service, but the two pictures share their paths, so the checks
        // afterwards are the same for each service. Where redirects are involved, /pictures/0
        // being requested at all would mean that the wrong artist's album was taken.
        const QByteArray base = server->url("").toUtf8();
        switch (service) {
        case MusicBrainz:
            // The wrong artist has the higher score, 100 against 98, and stands first, so neither
            // the order nor the service's score is enough to pick the right release; the artist
            // has to be compared.
            server->serve(
                "/ws/2/release/",
                mbAnswer({mbRelease(releaseWrong, groupA, "Bjorn Again", "Homogenic", 100),
                          mbRelease(releaseA, groupA, "Björk", "Homogenic", 98)}));
            server->serve("/release/" + releaseWrong + "/front-500", redirectTo("/pictures/0"));
            server->serve("/release/" + releaseA + "/front-500", redirectTo(base + "/pictures/1"));
            break;
        case ITunes:
            server->serve(
                "/search",
                iTunesAnswer({{"Bjorn Again", "Homogenic"}, {"Björk", "Homogenic"}},
                             {base + "/image/0/100x100bb.jpg", base + "/image/1/100x100bb.jpg"}));
            // The search answer names the 100x100bb form, but just 600x600bb is served, so the
            // cover arrives only if the fetcher rewrites that part of the address.
            server->serve("/image/0/600x600bb.jpg", redirectTo("/pictures/0"));
            server->serve("/image/1/600x600bb.jpg", redirectTo("/pictures/1"));
            break;
        case Deezer:
            // Deezer's covers are direct addresses with no redirect in between, which makes its
            // run one request shorter than the others.
            server->serve("/search/album",
                          deezerAnswer({{"Bjorn Again", "Homogenic"}, {"Björk", "Homogenic"}},
                                       {base + "/pictures/0", base + "/pictures/1"}));
            break;
        }
        server->serve("/pictures/0", wrong);
        server->serve("/pictures/1", good);
    }

private Q_SLOTS:
    // Runs once before the first init, so the settings folder is already the temporary one when
    // the first fetcher is made.
    void initTestCase() {
        QVERIFY(settingsDir.isValid());
        useSettingsFolder(settingsDir.path());
    }

    // The server must be listening before pointAt, which copies its address into the hosts.
    void init() {
        driver.reset();
        server = std::make_unique<HttpTestServer>();
        QVERIFY(server->listen());
        root = std::make_unique<QTemporaryDir>();
        QVERIFY(root->isValid());
        pointAt(*server);
    }

    // The fetcher goes first, while the server it may still be connected to and the folders it
    // writes into exist.
    void cleanup() {
        downloader.reset();
        server.reset();
        root.reset();
    }

    // The JPEG rows check that a picture is kept as it came, the PNG rows that it is converted,
    // and the HTTPS row that the whole path works over TLS.
    void eachServiceEndToEnd_data() {
        QTest::addColumn<int>("service");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<bool>("tls");
        QTest::newRow("MusicBrainz over HTTPS, JPEG")
            << int(MusicBrainz) << QByteArray("JPG") << true;
        QTest::newRow("MusicBrainz, PNG") << int(MusicBrainz) << QByteArray("PNG") << false;
        QTest::newRow("iTunes, JPEG") << int(ITunes) << QByteArray("JPG") << false;
        QTest::newRow("Deezer, PNG") << int(Deezer) << QByteArray("PNG") << false;
    }

    // Search, ranking (the wrong artist comes first in every answer), redirect to the picture
    // and a JPEG cover.jpg, every request with the program's User-Agent.
    void eachServiceEndToEnd() {
        QFETCH(int, service);
        QFETCH(QByteArray, format);
        QFETCH(bool, tls);
        // Declared outside the block so that the certificate stays trusted until the run is over.
        // The server made by init speaks plain HTTP, so the TLS one replaces it, and pointAt must
        // follow to pick up the new address.
        std::unique_ptr<TrustLoopbackCertificate> trust;
        if (tls) {
            server = std::make_unique<HttpTestServer>();
            QVERIFY(server->listenTls());
            trust = std::make_unique<TrustLoopbackCertificate>();
            pointAt(*server);
        }
        const QByteArray good = picture(format, Qt::darkGreen);
        serveService(service, good, picture("JPG", Qt::red));
        const QString folder = album("Homogenic");
        queue(folder, QString::fromUtf8("Björk"), "Homogenic", service);
        run();

        const QByteArray cover = readFile(folder + "/cover.jpg");
        QCOMPARE(imageFormat(cover), QByteArray("jpeg"));
        if (format == "JPG")
            QCOMPARE(cover, good);
        // Works for the converted PNG too, whose bytes can't be compared. Dark green has a green
        // value of 128 and the wrong picture's red has 0, so 80 tells them apart and leaves room
        // for JPEG losses.
        QVERIFY(QImage::fromData(cover).pixelColor(200, 200).green() > 80);
        QCOMPARE(logTexts(), QStringList());
        QCOMPARE(saved->count(), 1);
        QCOMPARE(saved->first().at(0).toString(), folder + "/cover.jpg");
        // The signal carries the bytes of the file as written, so for a converted PNG these are
        // the JPEG bytes and not the ones received.
        QCOMPARE(saved->first().at(1).toByteArray(), cover);

        const QList<QByteArray> requests = server->requests();
        QCOMPARE(requests.first(),
                 searchTarget(service, hosts, QString::fromUtf8("Björk"), "Homogenic"));
        QCOMPARE(requests.last(), QByteArray("/pictures/1"));
        QCOMPARE(server->count("/pictures/0"), 0);
        // Deezer takes a search and the picture; the others take a search, the address that
        // redirects, and the picture.
        QCOMPARE(requests.size(), service == Deezer ? 2 : 3);
        // The header is looked for with its line end, or as the very last text of the request
        // head, where no line end follows it in the recorded form.
        for (const QByteArray& head : server->requestHeaders())
            QVERIFY2(head.contains("User-Agent: " + CoverServices::userAgent() + "\r\n") ||
                         head.endsWith("User-Agent: " + CoverServices::userAgent()),
                     head.constData());
    }

    void releaseWithoutPictureTakesReleaseGroup() {
        server->serve("/ws/2/release/",
                      mbAnswer({mbRelease(releaseA, groupA, "Björk", "Homogenic", 100)}));
        // /release/ID/front-500 is not served: 404.
        server->serve("/release-group/" + groupA + "/front-500", redirectTo("/pictures/group"));
        const QByteArray good = picture("JPG", Qt::blue);
        server->serve("/pictures/group", good);
        const QString folder = album("Homogenic");
        queue(folder, QString::fromUtf8("Björk"), "Homogenic", MusicBrainz);
        run();
        QCOMPARE(readFile(folder + "/cover.jpg"), good);
        // Leaves out the search. The order shows that the release group is asked after the
        // release's own picture has failed, and not instead of it or along with it.
        QCOMPARE(server->requests().mid(1),
                 (QList<QByteArray>{"/release/" + releaseA + "/front-500",
                                    "/release-group/" + groupA + "/front-500", "/pictures/group"}));
    }

    // Three albums, the second answered 503 once: every request to the MusicBrainz host starts
    // its interval after the one before, the archive's requests are not held back.
    void musicBrainzRequestsPacedApart() {
        // The archive on a server of its own, so that its requests are timed apart.
        HttpTestServer archive;
        QVERIFY(archive.listen());
        // init has already pointed both hosts at one server, so this repeats it with the archive
        // apart. It makes a new fetcher and new settings, so the timings and the fallback choice
        // must be set after it.
        pointAt(*server, &archive);
        CoverTimings timings = testTimings();
        timings.musicBrainz = CoverPace{1, 300};
        downloader->setTimings(timings);
        runSettings.fallback = false;
        HttpTestServer::Answer found;
        found.body = mbAnswer({mbRelease(releaseA, groupA, "Björk", "Homogenic", 100)});
        const HttpTestServer::Answer busyOnce = busy(503, "0");
        QList<qint64> searches, pictures;
        // Nothing is served at the search path beforehand: the handler puts the answer in place
        // while the request is being received. The list already includes the current search, so
        // the second one in all, the first try for "Two", gets the 503.
        connect(server.get(), &HttpTestServer::requestReceived, this, [&](const QByteArray&) {
            searches << clock.now();
            server->serve("/ws/2/release/", searches.size() == 2 ? busyOnce : found);
        });
        connect(&archive, &HttpTestServer::requestReceived, this,
                [&](const QByteArray&) { pictures << clock.now(); });
        archive.serve("/release/" + releaseA + "/front-500", picture("JPG", Qt::gray));
        const QStringList folders{album("One"), album("Two"), album("Three")};
        for (const QString& folder : folders)
            queue(folder, QString::fromUtf8("Björk"), "Homogenic", MusicBrainz);
        const qint64 start = clock.now();
        run();

        // The retry after "Retry-After: 0" still waits for its turn.
        for (qint64& at : searches)
            at -= start;
        for (qint64& at : pictures)
            at -= start;
        // The searches are "One" at 0, "Two" at 300 and again at 600 after its 503, and "Three" at
        // 900. Each picture is asked for at the same clock time as the search that found it, so
        // "Two" has its picture at 600, and the archive adds no wait.
        QCOMPARE(searches, (QList<qint64>{0, 300, 600, 900}));
        QCOMPARE(pictures, (QList<qint64>{0, 600, 900}));
        for (const QString& folder : folders)
            QVERIFY(QFileInfo::exists(folder + "/cover.jpg"));
    }

    void busyAnswers_data() {
        QTest::addColumn<int>("service");
        QTest::addColumn<int>("busyAnswers");
        QTest::addColumn<QByteArray>("how");
        QTest::addColumn<bool>("found");
        // When each search starts: after the wait the answer asked for (no header: the 2 s
        // default), and never before the service's turn (40 ms here).
        QTest::addColumn<QList<qint64>>("searchedAt");
        // One second is asked for, which is longer than the pace of 40 ms, so the second search
        // starts at 1000.
        QTest::newRow("503 with Retry-After, then the answer")
            << int(ITunes) << 1 << QByteArray("503:1") << true << QList<qint64>{0, 1000};
        QTest::newRow("429 without Retry-After, twice")
            << int(ITunes) << 2 << QByteArray("429:") << true << QList<qint64>{0, 2000, 4000};
        QTest::newRow("Deezer's quota error, then the answer")
            << int(Deezer) << 1 << QByteArray("quota") << true << QList<qint64>{0, 2000};
        // A wait of 0 s leaves only the pace of 40 ms between tries, and after the fourth busy
        // answer no further search goes out.
        QTest::newRow("503 four times gives up")
            << int(ITunes) << 4 << QByteArray("503:0") << false << QList<qint64>{0, 40, 80, 120};
        // An hour is asked for, but the wait is cut to maxRetryMs, so one busy service can't hold
        // up a run for as long as it likes.
        QTest::newRow("Retry-After beyond the longest wait")
            << int(ITunes) << 1 << QByteArray("503:3600") << true
            << QList<qint64>{0, CoverServices::maxRetryMs};
    }

    void busyAnswers() {
        QFETCH(int, service);
        QFETCH(int, busyAnswers);
        QFETCH(QByteArray, how);
        QFETCH(bool, found);
        QFETCH(QList<qint64>, searchedAt);
        runSettings.fallback = false;
        const QByteArray good = picture("JPG", Qt::darkGreen);
        serveService(service, good, picture("JPG", Qt::red));
        const QByteArray path = service == Deezer ? "/search/album" : "/search";
        // The quota error keeps the default status of an Answer and says what is wrong only in its
        // JSON body, so the fetcher has to read the body to see that it should try again.
        HttpTestServer::Answer answer;
        answer.body = service == Deezer ? QByteArray(R"({"error":{"type":"Exception","message":)"
                                                     R"("Quota limit exceeded","code":4}})")
                                        : QByteArray();
        // The status is the first three characters and the wait follows the colon: "503:1" gives
        // 503 and "1", while "429:" gives 429 and an empty wait, which busy() turns into no
        // header.
        const HttpTestServer::Answer busyAnswer =
            how == "quota" ? answer : busy(how.left(3).toInt(), how.mid(4));
        const HttpTestServer::Answer normal = [&] {
            HttpTestServer::Answer a;
            a.body =
                service == Deezer
                    ? deezerAnswer({{"Björk", "Homogenic"}}, {server->url("/pictures/1").toUtf8()})
                    : iTunesAnswer({{"Björk", "Homogenic"}},
                                   {server->url("/image/1/100x100bb.jpg").toUtf8()});
            return a;
        }();
        QList<qint64> searches;
        // The question mark keeps "/search" from also matching "/search/album", and picture
        // requests aren't counted. The current search is in the list before the choice is made, so
        // with two busy answers searches 1 and 2 are busy and the third gets the normal answer.
        connect(server.get(), &HttpTestServer::requestReceived, this,
                [&](const QByteArray& target) {
                    if (!target.startsWith(path + "?"))
                        return;
                    searches << clock.now();
                    server->serve(path, searches.size() <= busyAnswers ? busyAnswer : normal);
                });
        const QString folder = album("Homogenic");
        queue(folder, QString::fromUtf8("Björk"), "Homogenic", service);
        const qint64 start = clock.now();
        run();

        for (qint64& at : searches)
            at -= start;
        QCOMPARE(searches, found ? searchedAt.mid(0, busyAnswers + 1) : searchedAt);
        // The first try isn't a retry, hence the one more. The row that gives up lists four
        // searches, so it also holds maxRetries to 3.
        QCOMPARE(searches.size(), found ? busyAnswers + 1 : CoverServices::maxRetries + 1);
        QCOMPARE(readFile(folder + "/cover.jpg"), found ? good : QByteArray());
        QCOMPARE(logTexts(), found ? QStringList()
                                   : QStringList{QString::fromUtf8(
                                         "Can't find cover artwork for 'Björk - Homogenic'")});
    }

    void fallbackToTheNextService_data() {
        QTest::addColumn<bool>("fallback");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }

    // MusicBrainz offers only another artist's album: not taken, and iTunes is asked.
    void fallbackToTheNextService() {
        QFETCH(bool, fallback);
        runSettings.fallback = fallback;
        server->serve("/ws/2/release/",
                      mbAnswer({mbRelease(releaseWrong, groupA, "Bjorn Again", "Homogenic", 100)}));
        // The wrong artist's picture is there to be had, so leaving it alone must come from the
        // ranking and not from a failed download; the request count below confirms it.
        server->serve("/release/" + releaseWrong + "/front-500", picture("JPG", Qt::red));
        const QByteArray good = picture("PNG", Qt::darkGreen);
        server->serve("/search", iTunesAnswer({{"Björk", "Homogenic"}},
                                              {server->url("/image/1/100x100bb.jpg").toUtf8()}));
        server->serve("/image/1/600x600bb.jpg", good);
        const QString folder = album("Homogenic");
        queue(folder, QString::fromUtf8("Björk"), "Homogenic", MusicBrainz);
        run();

        QCOMPARE(server->count("/release/" + releaseWrong + "/front-500"), 0);
        // Three requests are the MusicBrainz search, the iTunes search and the picture, which is
        // served without a redirect here. With the fallback off, the run ends after the first
        // search and says that nothing was found.
        if (fallback) {
            QCOMPARE(imageFormat(readFile(folder + "/cover.jpg")), QByteArray("jpeg"));
            QCOMPARE(server->requests().size(), 3);
            QCOMPARE(logTexts(), QStringList());
        } else {
            QVERIFY(!QFileInfo::exists(folder + "/cover.jpg"));
            QCOMPARE(server->requests().size(), 1);
            QCOMPARE(logTexts(), QStringList{QString::fromUtf8(
                                     "Can't find cover artwork for 'Björk - Homogenic'")});
        }
    }

    // A stop while a busy service's wait runs gives the wait up: no retry goes out later, into
    // this run or the next one.
    void stopDuringTheWaitForARetry() {
        runSettings.fallback = false;
        server->serve("/search", busy(503, "5"));
        const QString folder = album("Homogenic");
        queue(folder, QString::fromUtf8("Björk"), "Homogenic", ITunes);
        downloader->setSettings(runSettings);
        downloader->start();
        // Waits with real events and without the driver, which would move the clock past the very
        // wait that the stop is meant to interrupt.
        QVERIFY(handleEventsUntil(
            [this] { return clock.running(QStringLiteral("coverRetryWait")) == 1; }));
        downloader->stopNow();
        // The stop is the run's last word.
        QCOMPARE(finished->count(), 1);
        // The flag is true for a run that was stopped. Taking the entry out also empties the spy,
        // which run() needs further down to notice the end of the second run.
        QCOMPARE(finished->takeFirst().at(0).toBool(), true);
        // No timer may be left behind. Moving the clock on by the longest wait then gives a
        // forgotten retry the chance to go out, where it would show up as an extra search in the
        // counts below.
        QCOMPARE(clock.running(), 0);
        clock.advance(CoverServices::maxRetryMs);

        const QByteArray good = picture("JPG", Qt::darkGreen);
        // Replaces the busy answer at /search, so the second run finds the album at its first try.
        serveService(ITunes, good, picture("JPG", Qt::red));
        queue(folder, QString::fromUtf8("Björk"), "Homogenic", ITunes);
        run();
        QCOMPARE(readFile(folder + "/cover.jpg"), good);
        // The stopped run's search and the next run's, nothing in between.
        const QList<QByteArray> requests = server->requests();
        QCOMPARE(
            std::count_if(requests.begin(), requests.end(),
                          [](const QByteArray& target) { return target.startsWith("/search?"); }),
            2);
        // The second request overall is already the next run's search, so nothing was sent between
        // the two.
        QVERIFY(requests.at(1).startsWith("/search?"));
        QCOMPARE(logTexts(), QStringList());
    }

    void hungRequestFailsOnlyItsAlbum_data() {
        QTest::addColumn<int>("service");
        QTest::addColumn<QByteArray>("hangs");
        // The prefixes name the first album's request alone, so that the second album, queued
        // behind it, can be shown to succeed.
        QTest::newRow("iTunes search") << int(ITunes) << QByteArray("/search?term=Band+First");
        QTest::newRow("Deezer picture") << int(Deezer) << QByteArray("/pictures/first");
        QTest::newRow("old image search page")
            << int(CoverPages::ImageSearch) << QByteArray("/images?as_q=First");
    }

    void hungRequestFailsOnlyItsAlbum() {
        QFETCH(int, service);
        QFETCH(QByteArray, hangs);
        CoverTimings timings = testTimings();
        timings.requestTimeoutMs = 250;
        downloader->setTimings(timings);
        runSettings.fallback = false;
        const QByteArray good = picture("JPG", Qt::darkGreen);
        const QByteArray base = server->url("").toUtf8();
        // This answer knows just the album "Second", so in the iTunes row the hung search of
        // "First" can't be satisfied from it by accident.
        server->serve("/search",
                      iTunesAnswer({{"Band", "Second"}}, {base + "/image/2/100x100bb.jpg"}));
        server->serve("/image/2/600x600bb.jpg", good);
        server->serve("/search/album",
                      deezerAnswer({{"Band", "First"}}, {base + "/pictures/first"}));
        server->serve("/pictures/first", HttpTestServer::never());
        // The page writes = as \x3d and & as \x26, as inside a script, so the picture's address
        // ends where \x26imgrefurl begins.
        server->serve("/images", "<html>" + QByteArray("\"/imgres?imgurl\\x3d") + base +
                                     "/image/2/600x600bb.jpg\\x26imgrefurl\\x3dhttp://x/\"</html>");
        // The silence is registered under the full target with its query, so the second album's
        // request to the same path still gets its ordinary answer. For Deezer the picture path has
        // been set to stay silent already.
        connect(server.get(), &HttpTestServer::requestReceived, this,
                [&](const QByteArray& target) {
                    if (target.startsWith(hangs))
                        server->serve(target, HttpTestServer::never());
                });
        // Without this the driver would take the request for one that is about to be answered and
        // wait for it instead of letting its limit run out.
        driver.hangAt(*server, hangs);
        const QString first = album("First");
        const QString second = album("Second");
        queue(first, "Band", "First", service);
        // The Deezer search answers with the album "First" whatever is asked, so the second album
        // goes to iTunes in that row.
        queue(second, "Band", "Second", service == Deezer ? int(ITunes) : service);
        run();

        QVERIFY(!QFileInfo::exists(first + "/cover.jpg"));
        QCOMPARE(readFile(second + "/cover.jpg"), good);
        // The one entry belongs to the first album; the second finishes without a word although it
        // came after a timeout.
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first().kind, LogEntry::CoverTimedOut);
        QVERIFY(log.first().isFailure());
        // The limit of 250 ms is reported as 1 s, so a limit shorter than a second doesn't read as
        // 0 s.
        QCOMPARE(LogFormat::plain(log.first()),
                 QStringLiteral("No answer within 1 s, no cover artwork for 'Band - First'"));
    }

    // No candidate is fetched from anything but http and https, nor a redirect followed there.
    void otherSchemesRefused_data() {
        QTest::addColumn<int>("service");
        QTest::newRow("iTunes artwork at file:") << int(ITunes);
        QTest::newRow("archive redirecting to file:") << int(MusicBrainz);
        QTest::newRow("image search page naming file:") << int(CoverPages::ImageSearch);
    }

    void otherSchemesRefused() {
        QFETCH(int, service);
        // A real, readable picture in another colour: if a file: address were followed, the
        // download would work and the black picture would end up as the cover, which the byte
        // comparison below catches.
        const QString secret = album("private") + "/secret.jpg";
        const QByteArray secretBytes = picture("JPG", Qt::black);
        QFile file(secret);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(secretBytes) > 0);
        file.close();
        const QByteArray fileUrl = QUrl::fromLocalFile(secret).toEncoded();
        const QByteArray good = picture("JPG", Qt::darkGreen);
        const QByteArray base = server->url("").toUtf8();
        server->serve("/pictures/good", good);
        // Both candidates match the album equally, with the file: one first, so the second is
        // reached only by passing over the first.
        server->serve("/search", iTunesAnswer({{"Band", "Album"}, {"Band", "Album"}},
                                              {fileUrl, base + "/pictures/good"}));
        // The release with the higher score redirects to the file, and the other to the good
        // picture.
        server->serve("/ws/2/release/",
                      mbAnswer({mbRelease(releaseA, groupA, "Band", "Album", 100),
                                mbRelease(releaseWrong, groupA, "Band", "Album", 90)}));
        server->serve("/release/" + releaseA + "/front-500", redirectTo(fileUrl));
        server->serve("/release/" + releaseWrong + "/front-500", redirectTo("/pictures/good"));
        server->serve("/images", "<html>\"/imgres?imgurl\\x3d" + fileUrl +
                                     "\\x26imgrefurl\\x3dhttp://x/\",\"/imgres?imgurl\\x3d" + base +
                                     "/pictures/good\\x26imgrefurl\\x3dhttp://x/\"</html>");
        const QString folder = album("Album");
        queue(folder, "Band", "Album", service);
        run();

        QCOMPARE(readFile(folder + "/cover.jpg"), good);
        if (service == ITunes) {
            // The search and the good picture. An artwork address with another scheme is dropped
            // without a request and without a log line.
            QCOMPARE(server->requests().size(), 2);
            QCOMPARE(logTexts(), QStringList());
        } else if (service == MusicBrainz) {
            // The network layer itself follows no redirect out of http and https.
            QCOMPARE(server->count("/pictures/good"), 1);
        } else {
            // For a page, the refused address is named in the log, and the next address on the
            // page is still tried, as the cover above shows.
            QCOMPARE(log.size(), 1);
            QCOMPARE(log.first().kind, LogEntry::AddressRefused);
            QVERIFY(log.first().detail.startsWith("file:"));
        }
    }

    // An https picture is never fetched over plain http after a redirect.
    void downgradingRedirectRefused() {
        HttpTestServer plain;
        QVERIFY(plain.listen());
        // Replaces the plain server made by init. The certificate must stay trusted until the end
        // of the test, and pointAt comes after the server is listening so that the addresses start
        // with https.
        server = std::make_unique<HttpTestServer>();
        QVERIFY(server->listenTls());
        TrustLoopbackCertificate trust;
        pointAt(*server);
        const QByteArray good = picture("JPG", Qt::darkGreen);
        // The plain server offers a picture as well, in red, so that following the redirect would
        // succeed and be seen both in the cover and in its list of requests.
        plain.serve("/pictures/good", picture("JPG", Qt::red));
        server->serve("/pictures/good", good);
        server->serve("/ws/2/release/",
                      mbAnswer({mbRelease(releaseA, groupA, "Band", "Album", 100),
                                mbRelease(releaseWrong, groupA, "Band", "Album", 90)}));
        // This redirect names the plain server in full, while the one for the second release is a
        // bare path and so stays on https.
        server->serve("/release/" + releaseA + "/front-500",
                      redirectTo(plain.url("/pictures/good").toUtf8()));
        server->serve("/release/" + releaseWrong + "/front-500", redirectTo("/pictures/good"));
        const QString folder = album("Album");
        queue(folder, "Band", "Album", MusicBrainz);
        run();

        QCOMPARE(readFile(folder + "/cover.jpg"), good);
        QVERIFY(plain.requests().isEmpty());
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first().kind, LogEntry::AddressRefused);
        // The log names the address that the redirect pointed to, not the archive's address that
        // was asked first.
        QCOMPARE(log.first().detail, plain.url("/pictures/good"));
    }

    // A cover.jpg link to nothing: writing it would create a file outside the album.
    void coverLinkLeftAlone_data() {
        QTest::addColumn<bool>("beforeQueueing");
        QTest::newRow("link there when queued") << true;
        QTest::newRow("link made during the run") << false;
    }

    // QFileInfo::exists follows links and says false for one that leads nowhere, so a check for an
    // existing cover has to ask for a link separately. The two rows cover both moments at which
    // the fetcher has to look: when an album is queued, and right before the cover is written.
    void coverLinkLeftAlone() {
        QFETCH(bool, beforeQueueing);
        serveService(Deezer, picture("JPG", Qt::darkGreen), picture("JPG", Qt::red));
        const QString folder = album("Homogenic");
        const QString outside = root->filePath("outside.jpg");
        const QString link = folder + "/cover.jpg";
        if (beforeQueueing)
            QVERIFY(QFile::link(outside, link));
        else
            connect(server.get(), &HttpTestServer::requestReceived, this,
                    [&](const QByteArray& target) {
                        if (target.startsWith("/pictures/"))
                            QFile::link(outside, link);
                    });
        queue(folder, QString::fromUtf8("Björk"), "Homogenic", Deezer);
        // An album whose cover.jpg is already a link isn't queued at all. The run below then has
        // nothing to do, but it must still end and leave its log entry.
        QCOMPARE(downloader->albumCount(), beforeQueueing ? 0 : 1);
        run();

        QVERIFY(!QFileInfo::exists(outside));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), outside);
        QCOMPARE(saved->count(), 0);
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first().kind, LogEntry::CoverIsLink);
        QCOMPARE(log.first().path, link);
        // A link found while queueing costs no request; one made later is found only after the
        // search and the picture have been asked for.
        QCOMPARE(server->requests().isEmpty(), beforeQueueing);
    }

    void folderQueuedOnce() {
        serveService(Deezer, picture("JPG", Qt::darkGreen), picture("JPG", Qt::red));
        const QString folder = album("Homogenic");
        // A trailing slash, "/." and a way through ".." name the same folder, so paths must be
        // brought to one form before they are compared.
        for (const QString& form : {folder, folder + "/", folder + "/.", folder + "/../Homogenic"})
            queue(form, QString::fromUtf8("Björk"), "Homogenic", Deezer);
        QCOMPARE(downloader->albumCount(), 1);
        run();
        // One search and one picture, so the folder was worked on once.
        QCOMPARE(server->requests().size(), 2);
        QCOMPARE(saved->count(), 1);
    }

    // "Load another Cover" steps through the album's ranked candidates, best first.
    void anotherCoverStepsThroughRanking() {
        const QByteArray base = server->url("").toUtf8();
        // In ranking order, c matches artist and title apart from upper and lower case, and a has
        // the title with "(Deluxe)" added. b has the exact title but another artist, so it must
        // not be offered at all.
        server->serve("/search", iTunesAnswer({{"Björk", "Homogenic (Deluxe)"},
                                               {"Bjorn Again", "Homogenic"},
                                               {"björk", "HOMOGENIC"}},
                                              {base + "/image/a/100x100bb.jpg",
                                               base + "/image/b/100x100bb.jpg",
                                               base + "/image/c/100x100bb.jpg"}));
        const QByteArray exact = picture("JPG", Qt::darkGreen);
        const QByteArray contains = picture("JPG", Qt::blue);
        server->serve("/image/c/600x600bb.jpg", exact);
        server->serve("/image/a/600x600bb.jpg", contains);
        server->serve("/image/b/600x600bb.jpg", picture("JPG", Qt::red));
        SteppingReview review;
        // More steps than there are covers: after the first cover just one other is left, so the
        // review asks once and then finds candidatesLeft at 0.
        review.steps = 3;
        wireReview(*downloader, review);
        runSettings.review = true;
        const QString folder = album("Homogenic");
        queue(folder, QString::fromUtf8("Björk"), "Homogenic", ITunes);
        run();

        QCOMPARE(review.seen, (QList<QByteArray>{exact, contains}));
        QCOMPARE(review.another, (QList<bool>{true, false}));
        QCOMPARE(server->count("/image/b/600x600bb.jpg"), 0);
        // A cover is saved before it is shown, so the first one and its replacement both count.
        QCOMPARE(saved->count(), 2);
    }

    // Each service is asked for the size chosen where it offers sizes; a smaller picture is
    // still taken when the larger one is missing.
    void sizeAskedFor_data() {
        QTest::addColumn<int>("service");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("largerMissing");
        QTest::addColumn<QList<QByteArray>>("pictures");
        const QByteArray release = "/release/" + releaseA;
        const QByteArray group = "/release-group/" + groupA;
        const int standard = int(CoverSize::Standard);
        const int large = int(CoverSize::Large);
        const int largest = int(CoverSize::Largest);
        QTest::newRow("archive, 500")
            << int(MusicBrainz) << standard << false << QList<QByteArray>{release + "/front-500"};
        QTest::newRow("archive, 1200")
            << int(MusicBrainz) << large << false << QList<QByteArray>{release + "/front-1200"};
        QTest::newRow("archive, the original")
            << int(MusicBrainz) << largest << false << QList<QByteArray>{release + "/front"};
        // With largerMissing the first address of the list answers 404, and the next is the one to
        // take. For the archive that is the same size from the release group; for iTunes it is a
        // smaller size of the same picture.
        QTest::newRow("archive, 1200 of the release group")
            << int(MusicBrainz) << large << true
            << QList<QByteArray>{release + "/front-1200", group + "/front-1200"};
        QTest::newRow("iTunes, 600")
            << int(ITunes) << standard << false << QList<QByteArray>{"/image/1/600x600bb.jpg"};
        QTest::newRow("iTunes, 1200")
            << int(ITunes) << large << false << QList<QByteArray>{"/image/1/1200x1200bb.jpg"};
        QTest::newRow("iTunes, the largest")
            << int(ITunes) << largest << false << QList<QByteArray>{"/image/1/3000x3000bb.jpg"};
        QTest::newRow("iTunes, 1200 missing, 600 taken")
            << int(ITunes) << large << true
            << QList<QByteArray>{"/image/1/1200x1200bb.jpg", "/image/1/600x600bb.jpg"};
        QTest::newRow("Deezer, its largest for any size")
            << int(Deezer) << large << false << QList<QByteArray>{"/pictures/xl"};
    }

    void sizeAskedFor() {
        QFETCH(int, service);
        QFETCH(int, size);
        QFETCH(bool, largerMissing);
        QFETCH(QList<QByteArray>, pictures);
        const QByteArray base = server->url("").toUtf8();
        server->serve("/ws/2/release/",
                      mbAnswer({mbRelease(releaseA, groupA, "Band", "Album", 100)}));
        server->serve("/search",
                      iTunesAnswer({{"Band", "Album"}}, {base + "/image/1/100x100bb.jpg"}));
        // Written out by hand because cover_big and cover_xl must differ here: a request for
        // /pictures/big would show that the smaller one was chosen.
        server->serve("/search/album",
                      R"({"data":[{"id":1,"title":"Album","cover_big":")" + base +
                          R"(/pictures/big","cover_xl":")" + base +
                          R"(/pictures/xl","artist":{"id":2,"name":"Band"},"type":"album"}]})");
        // A picture smaller than asked is still a cover, as long as it has 300 x 300.
        const QByteArray good = picture("JPG", Qt::darkGreen, 300);
        // The list is both what is served and what is expected. A size that isn't in it has no
        // answer on the server, so asking for it would fail and also show in the comparison of
        // requests.
        for (int i = 0; i < pictures.size(); ++i) {
            if (largerMissing && i == 0)
                server->serve(pictures[i], "gone", 404);
            else
                server->serve(pictures[i], good);
        }
        // The search answers of all three services are in place, so with the fallback on, a
        // failure of the chosen service could be hidden by another one.
        runSettings.fallback = false;
        runSettings.size = CoverSize(size);
        const QString folder = album("Album");
        queue(folder, "Band", "Album", service);
        run();

        QCOMPARE(server->requests().mid(1), pictures);
        QCOMPARE(readFile(folder + "/cover.jpg"), good);
        QCOMPARE(logTexts(), QStringList());
    }

    // A picture larger than the size asked is scaled down to it, its proportions kept, as a
    // JPEG; one that fits is kept byte for byte.
    void keptAtTheSizeAsked_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("answered");
        QTest::addColumn<int>("size");
        QTest::addColumn<QSize>("kept");
        const int standard = int(CoverSize::Standard);
        QTest::newRow("1000 for 500")
            << QByteArray("JPG") << QSize(1000, 1000) << standard << QSize(500, 500);
        // The longer side decides. 1000 x 600 is halved to bring the width to 500, giving 500 x
        // 300, and 600 x 1200 in the next row is brought to a height of 500, giving 250 x 500.
        QTest::newRow("wide, for 500")
            << QByteArray("JPG") << QSize(1000, 600) << standard << QSize(500, 300);
        QTest::newRow("tall PNG, for 500")
            << QByteArray("PNG") << QSize(600, 1200) << standard << QSize(250, 500);
        QTest::newRow("1600 for 1200")
            << QByteArray("JPG") << QSize(1600, 1600) << int(CoverSize::Large) << QSize(1200, 1200);
        // An empty QSize is invalid and stands for "unchanged": the test then compares the bytes
        // instead of the measurements. A picture of exactly 500 still counts as fitting.
        QTest::newRow("fits 500") << QByteArray("JPG") << QSize(500, 500) << standard << QSize();
        QTest::newRow("1600, the largest")
            << QByteArray("JPG") << QSize(1600, 1600) << int(CoverSize::Largest) << QSize();
    }

    void keptAtTheSizeAsked() {
        QFETCH(QByteArray, format);
        QFETCH(QSize, answered);
        QFETCH(int, size);
        QFETCH(QSize, kept);
        // Made here and not with picture(), which makes squares, because the rows need other
        // proportions.
        QImage image(answered, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, format));
        const QByteArray base = server->url("").toUtf8();
        server->serve("/search/album", R"({"data":[{"id":1,"title":"Album","cover_xl":")" + base +
                                           R"(/pictures/xl","artist":{"id":2,"name":"Band"},)"
                                           R"("type":"album"}]})");
        server->serve("/pictures/xl", bytes);
        runSettings.fallback = false;
        runSettings.size = CoverSize(size);
        const QString folder = album("Album");
        queue(folder, "Band", "Album", Deezer);
        run();

        // This local hides the spy of the same name for the rest of the function.
        const QByteArray saved = readFile(folder + "/cover.jpg");
        QCOMPARE(imageFormat(saved), QByteArray("jpeg"));
        if (!kept.isValid()) {
            QCOMPARE(saved, bytes);
        } else {
            QBuffer savedBuffer;
            savedBuffer.setData(saved);
            savedBuffer.open(QIODevice::ReadOnly);
            QCOMPARE(QImageReader(&savedBuffer).size(), kept);
        }
        QCOMPARE(logTexts(), QStringList());
    }

    // An answer is read up to 20 MB and no further, however it comes, and it is logged.
    void answerBeyondTheLimitStopped_data() {
        QTest::addColumn<int>("service");
        QTest::addColumn<bool>("announced");
        QTest::newRow("Deezer picture, Content-Length") << int(Deezer) << true;
        QTest::newRow("Deezer picture, no length, 21 MB sent") << int(Deezer) << false;
        QTest::newRow("image search picture, Content-Length")
            << int(CoverPages::ImageSearch) << true;
        QTest::newRow("image search picture, no length, 21 MB sent")
            << int(CoverPages::ImageSearch) << false;
    }

    void answerBeyondTheLimitStopped() {
        QFETCH(int, service);
        QFETCH(bool, announced);
        HttpTestServer::Answer huge;
        if (announced) {
            // Only the header says so; the body that follows is never waited for.
            huge.body = picture("JPG", Qt::darkGreen);
            // One gigabyte is announced but just a small picture follows, so the fetcher has to
            // refuse on the header alone; waiting for the rest would never end in a complete
            // answer.
            huge.contentLength = 1024LL * 1024 * 1024;
        } else {
            // The body starts with a valid JPEG, so its content gives no reason to refuse it. With
            // no length announced, the limit can be noticed only by counting what arrives, and 21
            // MB goes just past the 20 MB allowed.
            huge.body = picture("JPG", Qt::darkGreen) + QByteArray(21 * 1024 * 1024, '\0');
            huge.contentLength = -2;
        }
        const QByteArray base = server->url("").toUtf8();
        server->serve("/search/album",
                      deezerAnswer({{"Band", "Album"}}, {base + "/pictures/huge"}));
        server->serve("/images", "<html>\"/imgres?imgurl\\x3d" + base +
                                     "/pictures/huge\\x26imgrefurl\\x3dhttp://x/\"</html>");
        server->serve("/pictures/huge", huge);
        runSettings.fallback = false;
        const QString folder = album("Album");
        queue(folder, "Band", "Album", service);
        run();

        QVERIFY(!QFileInfo::exists(folder + "/cover.jpg"));
        QCOMPARE(saved->count(), 0);
        QVERIFY(!log.isEmpty());
        // The first entry is the one checked, as further lines about the album may follow it. Its
        // code holds the limit in megabytes, which the text then shows.
        QCOMPARE(log.first().kind, LogEntry::DownloadTooLarge);
        QCOMPARE(log.first().code, 20);
        QCOMPARE(log.first().detail, server->url("/pictures/huge"));
        QVERIFY(log.first().isFailure());
        QCOMPARE(LogFormat::plain(log.first()),
                 "Download stopped at 20 MB, the answer is larger :: " +
                     server->url("/pictures/huge"));
    }

    // What a picture address gives instead of a picture is named in the log and, like an
    // answer too large, counts as a failure of the run; the album is left without a cover.
    void refusedPictureNamed_data() {
        QTest::addColumn<int>("service");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<int>("fault");
        const QByteArray page = "<!DOCTYPE html>\n<html><head><title>Sign in</title></head>"
                                "<body>Please sign in to see this picture.</body></html>" +
                                QByteArray(6000, ' ');
        const QByteArray jpeg = picture("JPG", Qt::darkGreen);
        // Filled by a fixed calculation, so the bytes look scattered but are the same in each run.
        // The cast keeps the lowest eight bits: index 0 gives 0, and index 1 gives 324027 after
        // the shift, of which 187 remains.
        QByteArray noise(8000, '\0');
        for (qsizetype i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 2654435761u) >> 13);
        for (const int service : {int(Deezer), int(CoverPages::ImageSearch)}) {
            const QByteArray name = service == Deezer ? "Deezer, " : "image search, ";
            QTest::newRow(name + "a sign-in page")
                << service << page << QByteArray("text/html; charset=utf-8")
                << int(LogEntry::WebPage);
            // The same page under a false type has to be named a web page too, so the body decides
            // and not the Content-Type header.
            QTest::newRow(name + "a page said to be a JPEG")
                << service << page << QByteArray("image/jpeg") << int(LogEntry::WebPage);
            QTest::newRow(name + "noise")
                << service << noise << QByteArray("image/jpeg") << int(LogEntry::NoPicture);
            // The start is still that of a JPEG, so it is recognised as a picture and fails when
            // decoded. That makes it a damaged picture, unlike the noise above, which isn't
            // recognised as one.
            QTest::newRow(name + "a JPEG cut off")
                << service << jpeg.left(jpeg.size() / 2) + QByteArray(6000, '\0')
                << QByteArray("image/jpeg") << int(LogEntry::DamagedPicture);
            // A complete picture, but its 80 x 80 is below the 300 x 300 a cover needs. The zeros
            // come after the end of the PNG data.
            QTest::newRow(name + "a thumbnail")
                << service << picture("PNG", Qt::darkGreen, 80) + QByteArray(6000, '\0')
                << QByteArray("image/png") << int(LogEntry::SmallPicture);
        }
    }

    void refusedPictureNamed() {
        QFETCH(int, service);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        QFETCH(int, fault);
        HttpTestServer::Answer answer;
        answer.body = body;
        answer.headers = {{"Content-Type", type}};
        const QByteArray base = server->url("").toUtf8();
        server->serve("/search/album", deezerAnswer({{"Band", "Album"}}, {base + "/pictures/x"}));
        server->serve("/images", "<html>\"/imgres?imgurl\\x3d" + base +
                                     "/pictures/x\\x26imgrefurl\\x3dhttp://x/\"</html>");
        server->serve("/pictures/x", answer);
        runSettings.fallback = false;
        const QString folder = album("Album");
        queue(folder, "Band", "Album", service);
        run();

        QVERIFY(!QFileInfo::exists(folder + "/cover.jpg"));
        QCOMPARE(saved->count(), 0);
        // A refused picture isn't asked for again, unlike a busy answer.
        QCOMPARE(server->count("/pictures/x"), 1);
        QList<LogEntry> refused;
        RunTally tally;
        tally.reset(false);
        // The tally sees the whole log, as it would in a real run, while the list keeps just the
        // refusals, since other lines about the same album may be logged as well.
        for (const LogEntry& entry : std::as_const(log)) {
            tally.noteEntry(entry);
            if (entry.kind == LogEntry::PictureRefused)
                refused << entry;
        }
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused.first().detail, server->url("/pictures/x"));
        // For this kind of entry, code tells what was wrong with the content, in the values that
        // the data rows name.
        QCOMPARE(refused.first().code, fault);
        QVERIFY(LogFormat::plain(refused.first()).endsWith(" :: " + server->url("/pictures/x")));
        // The exit status of the command line follows the failures the tally counted.
        QVERIFY(tally.summary().failures > 0);
        QVERIFY(tally.summary().errors > 0);
    }

    // A full disk while the cover is written: no cover.jpg at all (not an empty or a cut one),
    // no temporary file left, a log line, and no cover reported saved.
    void fullDiskLeavesNoCover_data() {
        QTest::addColumn<int>("room");
        QTest::newRow("disk full") << 0;
        QTest::newRow("room for a part") << 16 * 1024;
    }

    void fullDiskLeavesNoCover() {
        QFETCH(int, room);
        QTemporaryDir mountPoint;
        QVERIFY(mountPoint.isValid());
        QProcess mount;
        mount.setProgram("mount");
        // A real file system of 2 MB, so that writing fails the way it does on a full disk.
        // Mounting usually needs special rights, so the test is skipped where it doesn't work.
        mount.setArguments({"-t", "tmpfs", "-o", "size=2m", "tmpfs", mountPoint.path()});
        mount.start();
        if (!mount.waitForFinished(30000) || mount.exitStatus() != QProcess::NormalExit ||
            mount.exitCode() != 0)
            QSKIP("no small tmpfs can be mounted here");
        // Set up only once the mount has worked. It is destroyed before mountPoint, being declared
        // after it, so the file system is unmounted before the temporary folder is removed, also
        // when a check fails halfway.
        const auto unmount = qScopeGuard([&] {
            QProcess umount;
            umount.setProgram("umount");
            umount.setArguments({mountPoint.path()});
            umount.start();
            umount.waitForFinished(30000);
        });
        const QString folder = mountPoint.path() + "/Album";
        // Made before the disk is filled, as there may be no room for a folder afterwards.
        QVERIFY(QDir().mkpath(folder));
        {
            // Fills the disk, then gives back the room asked for.
            QFile filler(mountPoint.path() + "/filler");
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'f');
            // QFile buffers what it is given, so write alone could report success on a full disk;
            // flush hands the block to the system and brings the failure out.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
            filler.close();
            // Shortening the filler frees the room: 16 KiB is four of its blocks, enough to start
            // writing a cover but not to finish it.
            if (room > 0)
                QVERIFY(filler.resize(qMax<qint64>(0, filler.size() - room)));
        }
        // A picture far larger than the room left.
        QImage noise(800, 800, QImage::Format_RGB32);
        // Values that change from pixel to pixel compress badly, which keeps the JPEG large at
        // quality 100. One colour would shrink to a few kilobytes and could fit into the room
        // left.
        for (int y = 0; y < 800; ++y)
            for (int x = 0; x < 800; ++x)
                noise.setPixel(x, y, qRgb((x * 7 + y * 13) % 256, (x * y) % 256, (x ^ y) % 256));
        QByteArray big;
        QBuffer buffer(&big);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(noise.save(&buffer, "JPG", 100));
        // For the 16 KiB row this asks for more than 64 KiB, so the picture can't fit even with
        // some room to spare. For the full disk it just asks for a picture that isn't empty.
        QVERIFY(big.size() > 4 * room);
        server->serve("/search/album",
                      deezerAnswer({{"Band", "Album"}}, {server->url("/pictures/big").toUtf8()}));
        server->serve("/pictures/big", big);
        runSettings.fallback = false;
        queue(folder, "Band", "Album", Deezer);
        run();

        QVERIFY(!QFileInfo::exists(folder + "/cover.jpg"));
        // Hidden files are listed as well, so a temporary file left under a hidden name would be
        // noticed.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        QCOMPARE(saved->count(), 0);
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first().kind, LogEntry::CannotSaveCover);
        QCOMPARE(log.first().path, folder + "/cover.jpg");
        QVERIFY(log.first().isFailure());
    }

    // A cover.jpg that another program writes while the picture comes stays as it is.
    void coverThatAppearedMeanwhileKept() {
        serveService(Deezer, picture("JPG", Qt::darkGreen), picture("JPG", Qt::red));
        const QString folder = album("Homogenic");
        // The other program's file is written when the picture is requested: after the album was
        // queued without a cover, and before the fetcher has anything to save. The QFile closes at
        // the end of the handler, so the file is complete by then.
        connect(server.get(), &HttpTestServer::requestReceived, this,
                [&](const QByteArray& target) {
                    if (!target.startsWith("/pictures/"))
                        return;
                    QFile mine(folder + "/cover.jpg");
                    if (mine.open(QIODevice::WriteOnly))
                        mine.write("mine");
                });
        queue(folder, QString::fromUtf8("Björk"), "Homogenic", Deezer);
        run();
        QCOMPARE(readFile(folder + "/cover.jpg"), QByteArray("mine"));
        QCOMPARE(saved->count(), 0);
        // Looks for leftovers too: the fetcher must remove whatever it wrote on the way to a cover
        // it then gave up.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"cover.jpg"});
    }

    // A page's first candidate is percent-decoded; it goes out encoded as UTF-8 again.
    void decodedAddressEncodedAsUtf8() {
        const QByteArray good = picture("JPG", Qt::darkGreen, 300);
        QByteArray padded = good;
        padded.append(QByteArray(6000, '\0'));
        // %C3%84 is the UTF-8 form of Ä. Once decoded, the address could also be encoded as
        // Latin-1, giving %C4, which isn't served here, so the test would fail on the request and
        // on the cover.
        server->serve("/pics/%C3%84lbum.jpg", padded);
        server->serve("/images", "<html>\"/imgres?imgurl\\x3d" + server->url("").toUtf8() +
                                     "/pics/%C3%84lbum.jpg\\x26imgrefurl\\x3dhttp://x/\"</html>");
        const QString folder = album("Album");
        // Added directly and not through queue(), which would build the label from the artist:
        // here the artist is empty while the label still names one.
        downloader->addAlbum({folder, QString(), "Album", "A - Album", CoverPages::ImageSearch});
        run();
        QCOMPARE(server->requests().last(), QByteArray("/pics/%C3%84lbum.jpg"));
        // The zeros after the picture are kept, because a JPEG that fits the size asked is saved
        // byte for byte as received.
        QCOMPARE(readFile(folder + "/cover.jpg"), padded);
    }
};

// The test needs an event loop and QImage but no windows, so it runs without a display.
QTEST_GUILESS_MAIN(tst_EngineCoverFetch)
#include "tst_engine_coverfetch.moc"
