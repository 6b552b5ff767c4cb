/*
 * Runs CoverFetcher through whole jobs against a local HTTP server and checks the cover files, the
 * server's request list, the log lines and the progress figures. Before each test a fresh server,
 * album folder, fetcher and preview are built. A test serves its pages, queues albums, starts the
 * run and waits for the ended signal. Time limits follow a clock that moves only by hand, so a
 * test waits for a request to reach the server before it moves the clock. Log lines and figures
 * pile up in members from the fetcher's signals until the fetcher is built anew.
 */
#include "coverfixture.h"
#include "ui/coverpreview.h"
#include "ui/loghtml.h"
#include "ui/resources.h"

#include <QLabel>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>

#include <memory>

namespace {

// cleaned is the query as it stands in the address, album before artist, with words joined by plus
// signs and other characters percent-encoded, as in "Homogenic+Bj%C3%B6rk".
QByteArray storeSearch(const QByteArray& cleaned) {
    return storeSearchTarget(cleaned);
}
QByteArray imageSearch(const QByteArray& cleaned) {
    return imageSearchTarget(cleaned);
}

/// "200:<size>", "200:none" (no Content-Length), "404", "close", "302", "never", "late" (held
/// until the test releases it).
HttpTestServer::Answer answerFor(const QString& kind, const QByteArray& body) {
    HttpTestServer::Answer answer;
    // A kind that no branch below names, such as "200:5000", keeps this body and the default
    // status; its number is used only by sizeIn().
    answer.body = body;
    if (kind == "200:none") {
        answer.contentLength = -2;
    } else if (kind == "404") {
        answer.status = 404;
        answer.body = "<html>Not here</html>";
    } else if (kind == "close") {
        // Replaces the whole answer, so the body set above is dropped; "never" does the same.
        answer = HttpTestServer::closeAtOnce();
    } else if (kind == "never") {
        answer = HttpTestServer::never();
    } else if (kind == "302") {
        answer.status = 302;
        answer.body = "moved";
        answer.headers = {{"Location", "/elsewhere.jpg"}};
    } else if (kind.startsWith("late")) {
        // Matched by its start so that a size can follow, as in "late:5000". The body stays as
        // given and goes out once the test calls release() with the target.
        answer.held = true;
    } else if (kind == "html") {
        // A page where a picture was promised, big enough to pass for one by its length.
        answer.body = "<html><body>" + QByteArray(8700, 'x') + "</body></html>";
    } else if (kind.startsWith("broken")) {
        // A good header and a body broken in its middle.
        QRandomGenerator noise(7);
        // The middle is measured on a plain black picture, not on body, so body must be at least
        // 300 bytes longer than that half. The fixed seed spoils it with the same bytes in every
        // run.
        const int from = int(jpegPicture(Qt::black).size() / 2);
        for (int i = from; i < from + 300; ++i)
            answer.body[i] = char(noise.bounded(256));
    } else if (kind == "tiny") {
        QImage small(200, 200, QImage::Format_RGB32);
        small.fill(Qt::blue);
        QBuffer buffer(&answer.body);
        answer.body.clear();
        buffer.open(QIODevice::WriteOnly);
        small.save(&buffer, "JPG");
        // The zero bytes after the JPEG bring the body over 5000 bytes, so its length cannot give
        // it away and only its 200 x 200 pixels can.
        answer.body.append(QByteArray(6000, '\0'));
    }
    return answer;
}

// Gives 4999 for "200:4999". Kinds with no number after a colon, such as "404", "late" or
// "200:none", give 0.
int sizeIn(const QString& kind) {
    return kind.section(':', 1).toInt();
}

} // namespace

/// The figures the renamer reads whenever the downloader reports progress.
struct Figures {
    // Filled in this order from a CoverProgress. currentJob counts the albums already dealt with,
    // so the report for the first of two albums reads {0, 2, 0, 0}.
    int currentJob, jobs, notFound, alreadyPresent;
    bool operator==(const Figures& o) const {
        return currentJob == o.currentJob && jobs == o.jobs && notFound == o.notFound &&
               alreadyPresent == o.alreadyPresent;
    }
};
// QCOMPARE looks this overload up to print both values when they differ; without it a failure
// would show no figures.
QT_BEGIN_NAMESPACE
char* toString(const Figures& f) {
    // Qt Test frees the text with delete[], hence qstrdup. {1, 2, 1, 0} reads "job 1/2, not found
    // 1, present 0".
    return qstrdup(QByteArray("job ") + QByteArray::number(f.currentJob) + "/" +
                   QByteArray::number(f.jobs) + ", not found " + QByteArray::number(f.notFound) +
                   ", present " + QByteArray::number(f.alreadyPresent));
}
QT_END_NAMESPACE

class tst_CoverDownload : public QObject {
    Q_OBJECT

    QTemporaryDir settingsDir;
    // Declared before downloader, which keeps a pointer to it, so it is destroyed after it. One
    // clock serves all tests and is never set back, so a test must measure from now() and not from
    // 0.
    TestClock clock;
    std::unique_ptr<HttpTestServer> server;
    std::unique_ptr<QTemporaryDir> albums;
    std::unique_ptr<CoverFetcher> downloader;
    std::unique_ptr<CoverPreview> preview;
    // Holds one entry for each ended signal. The first argument is true when the run was stopped.
    std::unique_ptr<QSignalSpy> finished;
    std::unique_ptr<QSignalSpy> updates;
    QStringList log;
    QList<Figures> figures;
    ModalDriver modal;

    // Builds the fetcher and everything that listens to it. init() calls it for each test, and
    // searchFindsNothing() calls it again after changing the hosts.
    void buildDownloader() {
        // The old fetcher must go before the old preview: the connections made by wireReview()
        // hold a reference to the preview and end with the fetcher.
        downloader = std::make_unique<CoverFetcher>();
        preview = std::make_unique<CoverPreview>();
        wireReview(*downloader, *preview);
        // A time limit runs out only when a test moves the clock.
        downloader->setClock(&clock);
        // The old spies and records belong to the fetcher just destroyed, so both spies are made
        // anew and both lists emptied before the new connections fill them.
        finished = std::make_unique<QSignalSpy>(downloader.get(), &CoverFetcher::ended);
        updates = std::make_unique<QSignalSpy>(downloader.get(), &CoverFetcher::progressChanged);
        log.clear();
        figures.clear();
        connect(downloader.get(), &CoverFetcher::logEntry, this,
                [this](const LogEntry& entry) { log << LogFormat::html(entry); });
        connect(downloader.get(), &CoverFetcher::progressChanged, this,
                [this](const CoverProgress& p) {
                    figures << Figures{p.done, p.total, p.notFound, p.alreadyPresent};
                });
    }

    /// An image search album with one candidate picture per answer kind.
    QString imageAlbum(const QString& name, const QStringList& pictureKinds,
                       QList<QByteArray>* bodies = nullptr) {
        QList<HttpTestServer::Answer> answers;
        for (int i = 0; i < pictureKinds.size(); ++i) {
            // Each candidate is made with its own letter, 'a' for the first and 'b' for the
            // second, so the saved cover shows which one it came from.
            const QByteArray body = bytesOfSize(sizeIn(pictureKinds[i]), char('a' + i));
            answers << answerFor(pictureKinds[i], body);
            // The list gets the body made here, not the one answerFor() may put in its place for
            // kinds such as "404" or "html".
            if (bodies)
                bodies->append(body);
        }
        // Candidate i is served as "/pics/<name><i>.jpg", so the first one of "Album" is
        // "/pics/Album0.jpg".
        return queueImageAlbum(*server, *downloader, *albums, name, answers);
    }

    // Counts requests, not addresses, so a picture asked for twice counts twice. The store's
    // pictures lie under "/images/" and are not counted.
    int picturesRequested() const {
        int n = 0;
        for (const QByteArray& target : server->requests())
            n += target.startsWith("/pics/") ? 1 : 0;
        return n;
    }

private Q_SLOTS:
    // Runs once before the first init(), so the resources and the settings folder are in place
    // when the first fetcher is built.
    void initTestCase() {
        sonvelInitResources();
        QVERIFY(settingsDir.isValid());
        useSettingsFolder(settingsDir);
    }

    // The order matters: the server has to listen before its host can be handed out, and the hosts
    // are set before the fetcher is built.
    void init() {
        server = std::make_unique<HttpTestServer>();
        QVERIFY(server->listen());
        pointCoverHostsAt(server->host());
        albums = std::make_unique<QTemporaryDir>();
        buildDownloader();
        modal.arm({});
        modal.shown = 0;
        modal.titles.clear();
    }

    // The fetcher goes before the server it talks to and before the folder it writes into, so no
    // request is left running towards either.
    void cleanup() {
        modal.disarm();
        downloader.reset();
        server.reset();
        albums.reset();
    }

    // Follows the store's whole path: search page, first product page, picture. The second match,
    // "/dp/B2", has nothing served and must not be asked for.
    void storeChainSavesCover() {
        const QString folder = makeAlbum(*albums, QStringLiteral("Homogenic"));
        const QByteArray picture = jpegPicture(Qt::darkRed);
        const QByteArray search = storeSearch("Homogenic+Bj%C3%B6rk");
        server->serve(search, storeSearchPage(*server, {"/dp/B1", "/dp/B2"}));
        // The page spells the plus sign as %2B, and the request must carry it decoded, as
        // "/images/I/big+1.jpg".
        server->serve("/dp/B1", productPage(*server, "/images/I/big%2B1.jpg"));
        server->serve("/images/I/big+1.jpg", picture);

        queueAlbum(*downloader, QString::fromUtf8("Björk - Homogenic"), QString::fromUtf8("Björk"),
                   "Homogenic", folder, CoverPages::StoreSearch);
        QCOMPARE(downloader->albumCount(), 1);
        startFetch(*downloader, true);
        QVERIFY(downloader->isRunning());
        QVERIFY(waitForSignals(*finished, 1));

        QCOMPARE(readCover(folder), picture);
        QCOMPARE(server->requests(), (QList<QByteArray>{search, "/dp/B1", "/images/I/big+1.jpg"}));
        QCOMPARE(modal.titles, QStringList{"Coverpreview 1/1"});
        // Progress is reported once per album, as its turn comes, so a single album gives one
        // entry with no album done yet.
        QCOMPARE(figures, (QList<Figures>{{0, 1, 0, 0}}));
        QCOMPARE(log, QStringList());
        QVERIFY(!downloader->isRunning());
        QCOMPARE(downloader->albumCount(), 0);
    }

    void fifteenMatchesGiveElevenCandidates() {
        // Ten pictures that fail, then one that is kept: the first is asked for in its
        // decoded form, the others as the page spells them, and the last four never.
        const QString folder = makeAlbum(*albums, QStringLiteral("Many"));
        // %2520 is an encoded "%20". Decoding it once gives %20, which tells the decoded form from
        // the page's own spelling in the request list.
        QStringList urls;
        for (int i = 1; i <= 15; ++i)
            urls << server->url("/pics/a%2520b" + QByteArray::number(i) + ".jpg");
        const QByteArray kept = bytesOfSize(6000, 'k');
        // Only the eleventh address has an answer set. Its 6000 bytes are over the 5000 that let a
        // picture be kept while others are left.
        server->serve("/pics/a%2520b11.jpg", kept);
        server->serve(imageSearch("Many"), imageSearchPage(urls));
        queueAlbum(*downloader, "A - Many", QString(), "Many", folder, CoverPages::ImageSearch);
        startFetch(*downloader, true);
        QVERIFY(waitForSignals(*finished, 1));

        // Twelve requests in all: the search, the first picture decoded to "/pics/a%20b1.jpg",
        // then pictures 2 to 11 with %2520 untouched.
        QList<QByteArray> expected{imageSearch("Many"), "/pics/a%20b1.jpg"};
        for (int i = 2; i <= 11; ++i)
            expected << "/pics/a%2520b" + QByteArray::number(i) + ".jpg";
        QCOMPARE(server->requests(), expected);
        QCOMPARE(readCover(folder), kept);
        QCOMPARE(log, QStringList());
    }

    void pictureAnswers_data() {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QStringList>("pictures");
        QTest::addColumn<int>("saved"); // index of the picture in cover.jpg, -1 for none
        QTest::addColumn<int>("requested");
        // An empty text means that nothing may be logged; any other is the start of the single log
        // line expected.
        QTest::addColumn<QString>("logged");

        // The column holds int, and a row's values must have exactly the column's type, so the
        // enumerators are turned into int here.
        const int image = CoverPages::ImageSearch;
        const int store = CoverPages::StoreSearch;
        // In an image search a picture under 5000 bytes is passed over while another candidate is
        // left: 4999 moves on to the second, while 5000 in the next row is kept and the 9000 after
        // it never asked for.
        QTest::newRow("image: 4999, then 5000")
            << image << QStringList{"200:4999", "200:5000"} << 1 << 2 << "";
        QTest::newRow("image: 5000 at once")
            << image << QStringList{"200:5000", "200:9000"} << 0 << 1 << "";
        QTest::newRow("image: no length, then 5000")
            << image << QStringList{"200:none", "200:5000"} << 1 << 2 << "";
        QTest::newRow("image: 404, then 5000")
            << image << QStringList{"404", "200:5000"} << 1 << 2 << "";
        QTest::newRow("image: closed, then 5000")
            << image << QStringList{"close", "200:5000"} << 1 << 2 << "";
        QTest::newRow("image: redirect, then 5000")
            << image << QStringList{"302", "200:5000"} << 1 << 2 << "";
        // The same 4999 bytes are kept here, because no other candidate follows.
        QTest::newRow("image: 4999 with none left is kept")
            << image << QStringList{"200:4999"} << 0 << 1 << "";
        QTest::newRow("image: 404 with none left")
            << image << QStringList{"404"} << -1 << 1 << "Download error: ";
        // A picture passed over is not gone back to: once the second candidate fails, the album
        // ends with no cover.
        QTest::newRow("image: 4999, then closed")
            << image << QStringList{"200:4999", "close"} << -1 << 2 << "Download error: ";
        // Whatever a picture address returns must be a whole picture of at least 300 x 300;
        // the answer that ends the search is named, those passed over for the next are not.
        const QString page = "<font color='red'>The answer is a web page, not a picture</font> :: ";
        const QString damaged = "<font color='red'>The picture is damaged</font> :: ";
        QTest::newRow("store: picture cut short refused")
            << store << QStringList{"200:120"} << -1 << 1 << damaged;
        QTest::newRow("store: no length kept") << store << QStringList{"200:none"} << 0 << 1 << "";
        // The redirect is not followed. Its body, "moved", is judged as the picture, so the log
        // speaks of no picture and not of a download error as for a 404.
        QTest::newRow("store: redirect's body refused")
            << store << QStringList{"302"} << -1 << 1
            << "<font color='red'>The answer is no picture</font> :: ";
        QTest::newRow("store: HTML page refused")
            << store << QStringList{"html"} << -1 << 1 << page;
        QTest::newRow("store: JPEG broken inside refused")
            << store << QStringList{"broken:9000"} << -1 << 1 << damaged;
        QTest::newRow("store: picture too small refused")
            << store << QStringList{"tiny"} << -1 << 1
            << "<font color='red'>The picture is too small</font> :: ";
        QTest::newRow("image: HTML page, then 5000")
            << image << QStringList{"html", "200:5000"} << 1 << 2 << "";
        QTest::newRow("image: JPEG broken inside, then 5000")
            << image << QStringList{"broken:9000", "200:5000"} << 1 << 2 << "";
        QTest::newRow("image: HTML page with none left")
            << image << QStringList{"html"} << -1 << 1 << page;
        QTest::newRow("store: 404") << store << QStringList{"404"} << -1 << 1 << "Download error: ";
    }

    // Both services share the checks at the end; only the pages served differ. bodies holds what
    // each picture address was given, in the order of pictures, so saved can index it.
    void pictureAnswers() {
        QFETCH(int, engine);
        QFETCH(QStringList, pictures);
        QFETCH(int, saved);
        QFETCH(int, requested);
        QFETCH(QString, logged);

        QList<QByteArray> bodies;
        QString folder;
        if (engine == CoverPages::ImageSearch) {
            folder = imageAlbum(QStringLiteral("Album"), pictures, &bodies);
        } else {
            // One product page per picture, but the store tries only the first one.
            folder = makeAlbum(*albums, QStringLiteral("Album"));
            QList<QByteArray> products;
            for (int i = 0; i < pictures.size(); ++i) {
                const QByteArray n = QByteArray::number(i);
                products << "/dp/" + n;
                server->serve("/dp/" + n, productPage(*server, "/images/pics/Album" + n + ".jpg"));
                const QByteArray body = bytesOfSize(sizeIn(pictures[i]), char('a' + i));
                // "/images/pics/" contains "pics/" just as the image search's "/pics/" does, so
                // the count of picture addresses below works for both services.
                server->serve("/images/pics/Album" + n + ".jpg", answerFor(pictures[i], body));
                bodies << body;
            }
            server->serve(storeSearch("Album+Artist"), storeSearchPage(*server, products));
            queueAlbum(*downloader, "Artist - Album", "Artist", "Album", folder, engine);
        }
        if (pictures.value(saved) == "302")
            bodies[saved] = "moved";

        startFetch(*downloader, true);
        QVERIFY(waitForSignals(*finished, 1));

        // A connection closed before any answer is tried once more by the network layer.
        QSet<QByteArray> pictureTargets;
        for (const QByteArray& target : server->requests()) {
            if (target.contains("pics/"))
                pictureTargets.insert(target);
        }
        QCOMPARE(pictureTargets.size(), requested);
        QCOMPARE(server->count("/elsewhere.jpg"), 0);
        QCOMPARE(readCover(folder), saved < 0 ? QByteArray() : bodies[saved]);
        // An empty file and a missing one could read alike, so the file's presence is checked
        // apart from its content.
        QCOMPARE(QFileInfo::exists(folder + "/cover.jpg"), saved >= 0);
        // The preview opens only for a picture that passed the checks; a refused one never reaches
        // the user.
        QCOMPARE(modal.shown, saved < 0 ? 0 : 1);
        if (logged.isEmpty()) {
            QCOMPARE(log, QStringList());
        } else {
            // QCOMPARE leaves the test when it fails, so first() is never called on an empty list.
            QCOMPARE(log.size(), 1);
            QVERIFY2(log.first().startsWith(logged), qPrintable(log.first()));
            // Its own line of the error log.
            QVERIFY2(log.first().endsWith("<br>"), qPrintable(log.first()));
        }
    }

    void failedPictureMovesToNextAlbum() {
        imageAlbum(QStringLiteral("First"), {"404"});
        QList<QByteArray> bodies;
        const QString second = imageAlbum(QStringLiteral("Second"), {"200:5000"}, &bodies);
        // Checked while the preview is open. A failing QCOMPARE leaves only this lambda, but the
        // test is still marked as failed.
        modal.arm([](QDialog* dialog) {
            QCOMPARE(dialog->findChild<QLabel*>("coverTitleLabel")->text(),
                     QStringLiteral("Artist - Second"));
        });
        startFetch(*downloader, true);
        QVERIFY(waitForSignals(*finished, 1));

        QCOMPARE(log.size(), 1);
        QVERIFY(log.first().startsWith("Download error: "));
        QCOMPARE(readCover(second), bodies.first());
        // Two albums were queued, yet the title counts one: the album whose picture failed has no
        // part in the preview's numbering.
        QCOMPARE(modal.titles, QStringList{"Coverpreview 1/1"});
        // A picture that fails to download does not raise the not found figure, which stays 0 in
        // the second report; a search without a match does raise it.
        QCOMPARE(figures, (QList<Figures>{{0, 2, 0, 0}, {1, 2, 0, 0}}));
    }

    void searchFindsNothing_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("host unreachable") << "unreachable";
        QTest::newRow("connection closed") << "close";
        QTest::newRow("error status") << "500";
        QTest::newRow("page without matches") << "empty";
    }

    // However the search fails, the outcome must be the same: one log line per album, no preview,
    // and the run goes on to the next album.
    void searchFindsNothing() {
        QFETCH(QString, how);
        if (how == "unreachable") {
            pointCoverHostsAt(QStringLiteral("127.0.0.1:%1").arg(unusedLoopbackPort()));
            buildDownloader();
        }
        const QByteArray search = storeSearch("Live+Tom+Jerry");
        if (how == "close")
            server->serve(search, HttpTestServer::closeAtOnce());
        else if (how == "500")
            server->serve(search, "<html>Internal error</html>", 500);
        else
            server->serve(search, "<html><a href=\"/dp/1\">no picture</a></html>");
        // This page would lead on to a picture if it were asked for, so the count of 0 at the end
        // shows that a link without a picture is not taken as a match.
        server->serve("/dp/1", productPage(*server, "/images/1.jpg"));

        const QString first = makeAlbum(*albums, "Live");
        const QString second = makeAlbum(*albums, "Live2");
        // Both albums share name and query but not folder, so the same line has to be logged
        // twice. The characters &, < and > show that the name is escaped in the log.
        queueAlbum(*downloader, "Tom & Jerry - <Live>", "Tom & Jerry", "Live", first, 0);
        queueAlbum(*downloader, "Tom & Jerry - <Live>", "Tom & Jerry", "Live", second, 0);
        startFetch(*downloader, true);
        QVERIFY(waitForSignals(*finished, 1));

        const QString line =
            "<b>Can't find cover artwork for 'Tom &amp; Jerry - &lt;Live&gt;'</b><br>";
        QCOMPARE(log, (QStringList{line, line}));
        // The second report comes after the first album failed, hence one done and one not found.
        // The second album's own failure is in no report.
        QCOMPARE(figures, (QList<Figures>{{0, 2, 0, 0}, {1, 2, 1, 0}}));
        QCOMPARE(modal.shown, 0);
        QCOMPARE(server->count("/dp/1"), 0);
        // The figures are back to 0 once the run has ended, so the next run starts its count
        // afresh.
        QCOMPARE(downloader->progress().notFound, 0);
    }

    void productPageWithoutPicture() {
        // The store gives an album up after its first product page.
        const QString folder = makeAlbum(*albums, "Album");
        server->serve(storeSearch("Album"), storeSearchPage(*server, {"/dp/1", "/dp/2"}));
        server->serve("/dp/1", "<html><img src=\"elsewhere.jpg\" id=\"prodImage\"></html>");
        // The second product has a picture, so asking for it would save a cover; the request list
        // proves that it is left alone.
        server->serve("/dp/2", productPage(*server, "/images/2.jpg"));
        queueAlbum(*downloader, "A & B", QString(), "Album", folder, 0);
        startFetch(*downloader, true);
        QVERIFY(waitForSignals(*finished, 1));
        QCOMPARE(server->requests(), (QList<QByteArray>{storeSearch("Album"), "/dp/1"}));
        QCOMPARE(log, QStringList{"<b>Can't find cover artwork for 'A &amp; B'</b><br>"});
        QCOMPARE(modal.shown, 0);
    }

    void folderWithCoverIsNotQueued() {
        const QString withCover = makeAlbum(*albums, "Has");
        // These four bytes are no picture, yet the folder counts as having a cover: its content is
        // not judged and must stay untouched.
        QVERIFY(writeCover(withCover, "mine"));
        QList<QByteArray> bodies;
        const QString without = imageAlbum(QStringLiteral("Lacks"), {"200:5000"}, &bodies);
        queueAlbum(*downloader, "X - Has", "X", "Has", withCover, CoverPages::StoreSearch);

        // The folder is sorted out while queueing, before any run: it is counted as already
        // present and adds no album.
        QCOMPARE(downloader->albumCount(), 1);
        QCOMPARE(downloader->progress().alreadyPresent, 1);

        startFetch(*downloader, true);
        QVERIFY(waitForSignals(*finished, 1));
        // The albums passed over still count while the run shows its figures.
        QCOMPARE(figures, (QList<Figures>{{0, 1, 0, 1}}));
        QCOMPARE(readCover(withCover), QByteArray("mine"));
        QCOMPARE(readCover(without), bodies.first());
        QCOMPARE(downloader->progress().alreadyPresent, 0);
    }

    void allFoldersHaveCovers() {
        const QString folder = makeAlbum(*albums, "Has");
        QVERIFY(writeCover(folder, "mine"));
        queueAlbum(*downloader, "X - Has", "X", "Has", folder, 0);
        startFetch(*downloader, true);
        // With nothing queued the run has ended by the time startFetch() returns, so there is no
        // wait, and no progress is reported either.
        QCOMPARE(finished->count(), 1);
        QCOMPARE(updates->count(), 0);
        QCOMPARE(downloader->progress().alreadyPresent, 0);
        QVERIFY(server->requests().isEmpty());
    }

    void startDuringRunIsRefused() {
        QList<QByteArray> bodies;
        const QString folder = imageAlbum(QStringLiteral("Album"), {"200:5000"}, &bodies);
        startFetch(*downloader, true);
        // A job ends once: a second start while it runs is passed over.
        startFetch(*downloader, true);
        // The refused start must not emit an ended of its own, or a listener would take the
        // running job for finished.
        QCOMPARE(finished->count(), 0);
        QVERIFY(downloader->isRunning());
        QVERIFY(waitForSignals(*finished, 1));
        QCOMPARE(readCover(folder), bodies.first());
        // One album, one report: a second start let through would have reported again.
        QCOMPARE(updates->count(), 1);
    }

    void unknownServiceFindsNothing() {
        const QString folder = makeAlbum(*albums, "Album");
        // Service 5 is neither of the two known ones. The album is still queued, and fails without
        // a single request when its turn comes.
        queueAlbum(*downloader, "A - Album", "A", "Album", folder, 5);
        QCOMPARE(downloader->albumCount(), 1);
        startFetch(*downloader, true);
        QVERIFY(waitForSignals(*finished, 1));
        QCOMPARE(log, QStringList{"<b>Can't find cover artwork for 'A - Album'</b><br>"});
        QVERIFY(server->requests().isEmpty());
    }

    void watchdogTriesNextCandidate_data() {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("first");
        QTest::newRow("image search, never answers") << int(CoverPages::ImageSearch) << "never";
        QTest::newRow("image search, answers late") << int(CoverPages::ImageSearch) << "late";
        // A product page that runs into the limit makes the store try the next match, unlike one
        // that arrives without a picture, which ends the album.
        QTest::newRow("store, never answers") << int(CoverPages::StoreSearch) << "never";
    }

    // The next candidate is held back in all rows, so the test decides whether the late answer or
    // the next one arrives first.
    void watchdogTriesNextCandidate() {
        QFETCH(int, engine);
        QFETCH(QString, first);
        const int limit = downloader->timings().requestTimeoutMs;
        QList<QByteArray> bodies;
        QString folder;
        QByteArray firstTarget, nextTarget;
        const QByteArray late = bytesOfSize(7000, 'L');
        if (engine == CoverPages::ImageSearch) {
            folder = imageAlbum(QStringLiteral("Album"), {first, "late:5000", "200:6000"}, &bodies);
            // imageAlbum() made a body of size 0 for the first candidate. 7000 bytes take its
            // place, enough to be kept at once, so a late answer wrongly taken would show up as
            // the saved cover.
            bodies[0] = late;
            server->serve("/pics/Album0.jpg", answerFor(first, late));
            firstTarget = "/pics/Album0.jpg";
            nextTarget = "/pics/Album1.jpg";
        } else {
            folder = makeAlbum(*albums, "Album");
            server->serve(storeSearch("Album"),
                          storeSearchPage(*server, {"/dp/1", "/dp/2", "/dp/3"}));
            server->serve("/dp/1", answerFor(first, productPage(*server, "/images/pics/1.jpg")));
            server->serve("/dp/2", HttpTestServer::heldBack(answerFor(
                                       "200:0", productPage(*server, "/images/pics/2.jpg"))));
            bodies << late << bytesOfSize(0, 'b');
            server->serve("/images/pics/1.jpg", late);
            server->serve("/images/pics/2.jpg", bodies[1]);
            queueAlbum(*downloader, "A - Album", QString(), "Album", folder, engine);
            firstTarget = "/dp/1";
            nextTarget = "/dp/2";
        }
        QSignalSpy sent(server.get(), &HttpTestServer::answerSent);
        // Earlier tests have moved the shared clock, so the due time is measured from here.
        const qint64 started = clock.now();
        startFetch(*downloader, true);
        // The limit is running once the request has reached the server; moving the clock earlier
        // could miss it.
        QVERIFY(waitForRequest(*server, firstTarget));

        // The limit runs out on the clock, not a moment before.
        clock.advance(limit - 1);
        // One millisecond short of the limit the timer still runs. Its due time shows that it was
        // started with the request and not again since.
        QCOMPARE(clock.running(QStringLiteral("coverRequestLimit")), 1);
        QCOMPARE(clock.nextDue(), started + limit);
        clock.advance(1);
        QVERIFY(waitForRequest(*server, nextTarget));

        // The answer of the request cut off comes only now, before the next one's: its
        // handler, had it run, would have saved it or tried a third candidate.
        if (first == "late") {
            // release() gives the number of answers let go; 1 shows that the server still held
            // this request.
            QCOMPARE(server->release(firstTarget), 1);
            // The late answer has to be on its way before the next one is released, or the run
            // could end without ever meeting it.
            QVERIFY(handleEventsUntil([&] { return sent.contains(QVariantList{firstTarget}); }));
        }
        QCOMPARE(server->release(nextTarget), 1);
        QVERIFY(waitForSignals(*finished, 1));

        QCOMPARE(readCover(folder), bodies[1]);
        QCOMPARE(log, QStringList());
        QVERIFY(!requestsInFlight(clock));
        if (engine == CoverPages::ImageSearch) {
            // The first and the second picture only; a third request would mean that the late
            // answer had moved the search on.
            QCOMPARE(picturesRequested(), 2);
        } else {
            QCOMPARE(server->count("/dp/1"), 1);
            QCOMPARE(server->count("/dp/2"), 1);
            QCOMPARE(server->count("/dp/3"), 0);
        }
    }

    void watchdogFailsOnlyItsAlbum() {
        // The album whose search never answers goes without a cover, with its log line; the
        // run goes on with the next album.
        setRequestTimeout(*downloader, 250);
        const QString first = makeAlbum(*albums, "First");
        const QString done = makeAlbum(*albums, "Done");
        QVERIFY(writeCover(done, "old"));
        server->serve(storeSearch("First"), HttpTestServer::never());
        queueAlbum(*downloader, "A - First", QString(), "First", first, 0);
        QList<QByteArray> bodies;
        const QString second = imageAlbum(QStringLiteral("Second"), {"200:5000"}, &bodies);
        startFetch(*downloader, true);
        QVERIFY(waitForRequest(*server, storeSearch("First")));
        // 249 of the 250 ms: nothing may be logged yet.
        clock.advance(249);
        QCOMPARE(log, QStringList());
        clock.advance(1);
        // The line is there as soon as the timer has fired, with no turn of the event loop
        // between. The 250 ms limit is written as 1 s, not 0 s.
        QCOMPARE(log,
                 QStringList{"<b>No answer within 1 s, no cover artwork for 'A - First'</b><br>"});
        QVERIFY(waitForSignals(*finished, 1));

        QCOMPARE(server->requests().first(), storeSearch("First"));
        QVERIFY(!QFileInfo::exists(first + "/cover.jpg"));
        QCOMPARE(readCover(second), bodies.first());
        QCOMPARE(log.size(), 1);
        QCOMPARE(modal.titles, QStringList{"Coverpreview 1/1"});
        // An album lost to the time limit counts as not found, so the second report shows 1.
        QCOMPARE(figures, (QList<Figures>{{0, 2, 0, 0}, {1, 2, 1, 0}}));
        QVERIFY(!downloader->isRunning());
        QCOMPARE(downloader->albumCount(), 0);
    }

    void cancelEndsRunWithoutPreview_data() {
        // The start of the address at which the run is stopped: "/images?" for the search page,
        // "/pics/" for a picture.
        QTest::addColumn<QByteArray>("cancelAt");
        QTest::addColumn<QString>("answer");
        QTest::newRow("search page, answered") << QByteArray("/images?") << "late";
        QTest::newRow("search page, never answered") << QByteArray("/images?") << "never";
        QTest::newRow("picture, answered") << QByteArray("/pics/") << "late";
    }

    // Stops a run while a request is open, then starts another on the same fetcher to show that
    // nothing of the first reaches it.
    void cancelEndsRunWithoutPreview() {
        QFETCH(QByteArray, cancelAt);
        QFETCH(QString, answer);
        const QString first = imageAlbum(QStringLiteral("First"), {"200:5000"});
        imageAlbum(QStringLiteral("Second"), {"200:5000"});
        HttpTestServer::Answer stalled = answerFor(answer, bytesOfSize(6000));
        const QByteArray stalledTarget =
            cancelAt.startsWith("/images") ? imageSearch("First+Artist") : "/pics/First0.jpg";
        // A real result page, so that a late answer wrongly taken would lead to a request for the
        // picture and be seen in the count.
        if (cancelAt.startsWith("/images"))
            stalled.body = imageSearchPage({server->url("/pics/First0.jpg")});
        // Takes the place of the answer imageAlbum() had set for this address.
        server->serve(stalledTarget, stalled);
        // What the renamer's stop does to the downloader.
        bool stopped = false;
        // The stop comes as the server receives the request, so it always meets a request under
        // way.
        connect(server.get(), &HttpTestServer::requestReceived, this,
                [this, cancelAt, &stopped](const QByteArray& target) {
                    if (target.startsWith(cancelAt)) {
                        downloader->stopNow();
                        stopped = true;
                    }
                });
        QSignalSpy sent(server.get(), &HttpTestServer::answerSent);
        startFetch(*downloader, true);
        QVERIFY(handleEventsUntil([&] { return stopped; }));

        // A stop ends the run at once, with ended(true) as its last word. Nothing of it is left
        // to run: no request, no time limit, no turn.
        QCOMPARE(finished->count(), 1);
        QCOMPARE(finished->first().at(0).toBool(), true);
        // Emptied so that the wait below is met by the next run's signal and not by this one.
        finished->clear();
        QVERIFY(!downloader->isRunning());
        QCOMPARE(downloader->albumCount(), 0);
        QCOMPARE(clock.running(), 0);
        if (answer == "late") {
            QCOMPARE(server->release(stalledTarget), 1);
            QVERIFY(handleEventsUntil([&] { return sent.size() == 1; }));
            QCOMPARE(sent.size(), 1);
        }
        // Ten times the limit passes, so a timer left behind would fire now and disturb what
        // follows.
        clock.advance(10 * downloader->timings().requestTimeoutMs);

        // The next run is the next run's alone: the answer of the one stopped is not taken.
        const QString next = makeAlbum(*albums, "Next");
        // Service 5 makes no request, so the request count below belongs wholly to the stopped
        // run.
        queueAlbum(*downloader, "A - Next", QString(), "Next", next, 5);
        startFetch(*downloader, true);
        QVERIFY(waitForSignals(*finished, 1));
        // The log is not cleared between the runs, so this also shows that the stopped albums
        // logged nothing.
        QCOMPARE(log, QStringList{"<b>Can't find cover artwork for 'A - Next'</b><br>"});
        // Stopped at the search page, only that page was asked for; stopped at the picture, the
        // search page came before it, which makes 2.
        QCOMPARE(server->requests().size(), cancelAt.startsWith("/images") ? 1 : 2);
        QVERIFY(!QFileInfo::exists(first + "/cover.jpg"));
        QCOMPARE(modal.shown, 0);
    }

    void coverThatCannotBeSaved() {
        QList<QByteArray> bodies;
        const QString gone = imageAlbum(QStringLiteral("Gone"), {"200:5000"});
        const QString kept = imageAlbum(QStringLiteral("Kept"), {"200:5000"}, &bodies);
        // Removed only after queueing, so the album is accepted and fails when its cover is to be
        // written.
        QVERIFY(QDir(gone).removeRecursively());
        startFetch(*downloader, true);
        QVERIFY(waitForSignals(*finished, 1));
        QCOMPARE(log, QStringList{"Can't save cover: " + gone + "/cover.jpg<br>"});
        QCOMPARE(readCover(kept), bodies.first());
        // Only the cover that could be saved is shown; the failed save logs its line and the run
        // goes on.
        QCOMPARE(modal.shown, 1);
    }
};

// The preview is a widget, so the test needs the application object this macro creates. The tests
// run in the order in which the slots are declared.
QTEST_MAIN(tst_CoverDownload)
#include "tst_coverdownload.moc"
