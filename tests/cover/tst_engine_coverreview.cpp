// The cover review of a whole run, as the window sees it: a request the run waits on while
// the fetcher goes on its own thread, each step sent back as an answer, the answer Done that
// lets the run go on, and Stop that closes the review.

#include "cover/coverclock.h"
#include "cover/coverreview.h"
#include "httptestserver.h"
#include "run/sonvelrun.h"
#include "tagfixtures.h"
#include "testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMutex>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

/// A 300 x 300 JPEG of one colour, padded past the image search's size floor.
QByteArray picture(const QColor& colour) {
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes + QByteArray(qMax(0, 6000 - int(bytes.size())), '\0');
}

QByteArray searchTarget(const QByteArray& cleaned) {
    return "/images?as_q=" + cleaned +
           "&safe=images&as_st=y&tbs=isch:1,isz:ex,iszw:300,iszh:300,ift:jpg";
}

/// An image search page naming the pictures the way its script does.
QByteArray searchPage(const QStringList& urls) {
    QByteArray page = "<html><script>var d=[";
    for (const QString& url : urls)
        page += "\"/imgres?imgurl\\x3d" + url.toLatin1() + "\\x26imgrefurl\\x3dhttp://x/\",";
    return page + "];</script></html>\n";
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The machine's clock, noting the threads its timers are made on: those of the requests'
/// time limits and paces, which live where the fetch does.
class ThreadNotingClock : public CoverClock {
public:
    qint64 now() const override { return CoverClock::system()->now(); }
    CoverTimer* makeTimer(QObject* parent) override {
        const QMutexLocker locked(&mutex);
        threads.insert(QThread::currentThread());
        return CoverClock::system()->makeTimer(parent);
    }
    QSet<QThread*> madeOn() {
        const QMutexLocker locked(&mutex);
        return threads;
    }

private:
    QMutex mutex;
    QSet<QThread*> threads;
};

/// A person who looks at the review and answers only when the test says so: it keeps the
/// latest request and says each time something came.
class HeldReview : public QObject, public CoverReview {
    Q_OBJECT
public:
    CoverReviewRequest shown;
    Answer answer;
    int opened = 0;
    int closed = 0;

    void openReview(const CoverReviewRequest& request, Answer answerWith) override {
        ++opened;
        shown = request;
        answer = std::move(answerWith);
        Q_EMIT changed();
    }
    void updateReview(const CoverReviewRequest& request) override {
        shown = request;
        Q_EMIT changed();
    }
    void closeReview() override {
        ++closed;
        Q_EMIT changed();
    }

    /// The album under review whose folder is folder.
    CoverReviewAlbum album(const QString& folder) const {
        for (const CoverReviewAlbum& album : shown.albums) {
            if (album.album.folder == folder)
                return album;
        }
        return CoverReviewAlbum();
    }

Q_SIGNALS:
    void changed();
};

} // namespace

class tst_EngineCoverReview : public QObject {
    Q_OBJECT

    QTemporaryDir config;
    HttpTestServer server;
    std::unique_ptr<QTemporaryDir> root;
    QString albumX, albumY;
    const QByteArray red = picture(Qt::red);
    const QByteArray green = picture(Qt::green);
    const QByteArray blue = picture(Qt::blue);

    /// Starts a run that fetches the covers of both albums and waits until the review opens.
    void startUntilReview(SonvelRun& run, HeldReview& review) {
        RunSettings settings;
        settings.replayGainEnabled = false;
        settings.downloadCovers = true;
        settings.searchEngine = 1;
        settings.coverFallback = false;
        settings.coverHosts.imageSearch = server.host();
        settings.tools.mp3gainFound = settings.tools.aacgainFound = true;
        settings.tools.vorbisgainFound = settings.tools.metaflacFound = true;
        run.setCoverReview(&review);
        run.setSettings(settings);
        QSignalSpy changed(&review, &HeldReview::changed);
        run.start({root->path()});
        QVERIFY(changed.count() > 0 || changed.wait(20000));
        QCOMPARE(review.opened, 1);
    }

    /// Sends a step of the person and waits until the review hears back.
    void step(HeldReview& review, CoverReviewAnswer::Step kind, const QString& folder) {
        QSignalSpy changed(&review, &HeldReview::changed);
        review.answer(CoverReviewAnswer{kind, folder});
        QVERIFY(changed.count() > 0 || changed.wait(20000));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(config.isValid());
        useSettingsFolder(config.path());
        QVERIFY(server.listen());
        server.serve("/x1.jpg", red);
        server.serve("/x2.jpg", green);
        server.serve("/y1.jpg", blue);
        server.serve(searchTarget("Album+X+Band+A"),
                     searchPage({server.url("/x1.jpg"), server.url("/x2.jpg")}));
        server.serve(searchTarget("Album+Y+Band+B"), searchPage({server.url("/y1.jpg")}));
    }

    void init() {
        root = std::make_unique<QTemporaryDir>();
        QVERIFY(root->isValid());
        albumX = QDir(root->path()).absoluteFilePath("a");
        albumY = QDir(root->path()).absoluteFilePath("b");
        QVERIFY(QDir().mkpath(albumX) && QDir().mkpath(albumY));
        QVERIFY(TagFixtures::makeMp3(albumX + "/1.mp3",
                                     TagFixtures::Tags("Band A", "One", "Album X", "2001", "1")));
        QVERIFY(TagFixtures::makeMp3(albumY + "/2.mp3",
                                     TagFixtures::Tags("Band B", "Two", "Album Y", "1999", "1")));
    }

    // The run waits in its review phase while the person steps through the covers; each step
    // goes to the fetcher on its thread and comes back as the covers as they are now. Done
    // ends the review, and the run ends with every cover left.
    void stepsThenDone() {
        ThreadNotingClock clock;
        SonvelRun run;
        run.setCoverClock(&clock);
        HeldReview review;
        QSignalSpy ended(&run, &SonvelRun::ended);
        startUntilReview(run, review);
        QCOMPARE(run.phase(), SonvelRun::Phase::ReviewingCovers);
        QVERIFY(run.isRunning());
        QCOMPARE(review.shown.albums.size(), 2);
        const CoverReviewAlbum x = review.album(albumX);
        QCOMPARE(x.album.displayName, QStringLiteral("Band A - Album X"));
        QCOMPARE(x.coverPath, albumX + "/cover.jpg");
        QCOMPARE(x.size, QSize(300, 300));
        QCOMPARE(x.bytes, qint64(red.size()));
        QCOMPARE(x.source, QStringLiteral("Google Images Search"));
        QCOMPARE(x.candidatesLeft, 1);
        QVERIFY(!x.hasEarlier);
        QCOMPARE(review.album(albumY).candidatesLeft, 0);
        QCOMPARE(contents(albumX + "/cover.jpg"), red);

        step(review, CoverReviewAnswer::Step::LoadAnother, albumX);
        QCOMPARE(contents(albumX + "/cover.jpg"), green);
        QCOMPARE(review.album(albumX).candidatesLeft, 0);
        QVERIFY(review.album(albumX).hasEarlier);
        QCOMPARE(review.album(albumX).bytes, qint64(green.size()));

        step(review, CoverReviewAnswer::Step::GoBack, albumX);
        QCOMPARE(contents(albumX + "/cover.jpg"), red);
        QVERIFY(!review.album(albumX).hasEarlier);

        step(review, CoverReviewAnswer::Step::Delete, albumY);
        QVERIFY(!QFileInfo::exists(albumY + "/cover.jpg"));
        QCOMPARE(review.shown.albums.size(), 1);
        QCOMPARE(run.phase(), SonvelRun::Phase::ReviewingCovers);
        QCOMPARE(ended.count(), 0);

        const CoverReview::Answer answer = review.answer;
        answer(CoverReviewAnswer{CoverReviewAnswer::Step::Done, QString()});
        QVERIFY(ended.wait(20000));
        QCOMPARE(ended.count(), 1);
        QVERIFY(!ended.first().at(0).value<RunSummary>().stopped);
        // Ended by the person's answer: nothing was closed from the run's side.
        QCOMPARE(review.closed, 0);
        QCOMPARE(contents(albumX + "/cover.jpg"), red);
        // The requests were timed off the run's thread, on the fetch's own.
        QVERIFY(!clock.madeOn().isEmpty());
        QVERIFY(!clock.madeOn().contains(QThread::currentThread()));

        // An answer that comes after the end changes nothing.
        answer(CoverReviewAnswer{CoverReviewAnswer::Step::Delete, albumX});
        QCoreApplication::processEvents();
        QCOMPARE(contents(albumX + "/cover.jpg"), red);
        QCOMPARE(ended.count(), 1);
    }

    // Stop while the review is open closes it from the run's side; the covers stay, and a step
    // the person still sends finds no review.
    void stopClosesTheReview() {
        SonvelRun run;
        HeldReview review;
        QSignalSpy ended(&run, &SonvelRun::ended);
        startUntilReview(run, review);
        run.stop();
        QCOMPARE(ended.count(), 1);
        QVERIFY(ended.first().at(0).value<RunSummary>().stopped);
        QCOMPARE(review.closed, 1);
        review.answer(CoverReviewAnswer{CoverReviewAnswer::Step::Delete, albumX});
        QCoreApplication::processEvents();
        QCOMPARE(contents(albumX + "/cover.jpg"), red);
        QCOMPARE(contents(albumY + "/cover.jpg"), blue);
    }
};

QTEST_GUILESS_MAIN(tst_EngineCoverReview)
#include "tst_engine_coverreview.moc"
