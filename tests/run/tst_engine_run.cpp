// Whole runs of the engine without any window: real gain tools, real renames in a temporary
// tree, the cover service played by a loopback server, and Stop in each phase of a run.

#include "audiofixtures.h"
#include "enginerun.h"
#include "gain/toolpool.h"
#include "httptestserver.h"
#include "rename/tagrenamer.h"
#include "run/gainjob.h"
#include "run/sonvelrun.h"
#include "settings/settingsstore.h"
#include "tagfixtures.h"
#include "testsupport.h"

#include <QDirIterator>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

using Phase = SonvelRun::Phase;
using Phases = QList<Phase>;
using TagFixtures::contents;
using TagFixtures::Tags;
using TagFixtures::tree;

// Drives SonvelRun from start to end on small temporary music folders and checks the phases, log
// entries, figures, summary and the files left on disk. The settings take the way through the
// settings file and SettingsStore::load, so the key names are tested too. The settings folder and
// the loopback server are shared by all tests, and initTestCase has to prepare them before the
// first run is made. Answers given to the server outlast a test, so each test that fetches covers
// first registers those it depends on.
class TestEngineRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void gainRenameAndFetchCovers();
    void brokenFileLogged();
    void stopInEachPhase_data();
    void stopInEachPhase();

private:
    /// The run's settings as the settings file with values (over the defaults) gives them.
    RunSettings settingsFrom(const QVariantHash& values);
    /// Two albums of one tagged MP3 each under a fresh folder; returns the folder.
    QString makeAlbums(QTemporaryDir& root);
    QTemporaryDir config;
    HttpTestServer server;
};

// The settings folder is redirected first because settingsFrom clears the settings it opens. The
// server has to listen before its host is written, since its port is known only then.
void TestEngineRun::initTestCase() {
    QVERIFY(config.isValid());
    useSettingsFolder(config.path());
    QVERIFY(server.listen());
    // The cover fetcher reads its hosts from the settings file when it is made.
    writeProgramSettings({{"CoverHosts/imageSearch", server.host()}});
}

// Clearing first keeps a key of an earlier test or row, such as previewRenames, from leaking into
// this one. That also removes the image search host, so it is put back with the values and wins
// over a host given in them. Keys that are not given get the defaults of SettingsStore.
RunSettings TestEngineRun::settingsFrom(const QVariantHash& values) {
    QSettings settings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel"));
    settings.clear();
    QVariantHash all = values;
    all.insert(QStringLiteral("CoverHosts/imageSearch"), server.host());
    writeProgramSettings(all);
    SettingsStore::Stored stored;
    SettingsStore::load(stored, settings);
    return stored.run;
}

// The albums differ in artist and title, so each has its own cover search and its own folder name:
// a becomes "Band A - Album X" and b "Band B - Album Y". The folder belongs to root, which must
// outlive the run.
QString TestEngineRun::makeAlbums(QTemporaryDir& root) {
    const QString music = root.filePath("in");
    QDir().mkpath(music + "/a");
    QDir().mkpath(music + "/b");
    TagFixtures::makeMp3(music + "/a/1.mp3", Tags("Band A", "One", "Album X", "2001", "1", "Rock"));
    TagFixtures::makeMp3(music + "/b/2.mp3", Tags("Band B", "Two", "Album Y", "1999", "1", "Jazz"));
    return music;
}

// Runs gain, file renames, folder renames and covers together. Album X has two files but gets one
// cover; Album Y's search gets a 404, which must cost a log entry and not the run.
void TestEngineRun::gainRenameAndFetchCovers() {
    QTemporaryDir root;
    const QString music = root.filePath("in");
    QVERIFY(QDir().mkpath(music + "/a") && QDir().mkpath(music + "/b"));
    QVERIFY(TagFixtures::makeMp3(music + "/a/1.mp3",
                                 Tags("Band A", "One", "Album X", "2001", "1", "Rock")));
    QVERIFY(TagFixtures::makeMp3(music + "/a/2.mp3",
                                 Tags("Band A", "Two", "Album X", "2001", "2", "Rock")));
    QVERIFY(TagFixtures::makeMp3(music + "/b/3.mp3",
                                 Tags("Band B", "Three", "Album Y", "1999", "1", "Jazz")));
    // Kept so that the saved cover.jpg can be compared with it byte for byte.
    const QByteArray picture = EngineRun::coverPicture();
    server.serve("/x.jpg", picture);
    server.serve(EngineRun::imageSearchTarget("Album+X+Band+A"),
                 EngineRun::imageSearchPage(server.url("/x.jpg")));
    server.serve(EngineRun::imageSearchTarget("Album+Y+Band+B"), QByteArray("none"), 404);
    const RunSettings settings = settingsFrom({{"isReplayGain", true},
                                               {"TrackGain", true},
                                               {"isAutorenameFiles", true},
                                               {"isAutorenameFolder", true},
                                               {"isDownloadCovers", true},
                                               {"SearchEngine", 1}});
    // The gain is done by the real mp3gain. Without it the test ends here instead of at a puzzling
    // count further down.
    QVERIFY(settings.tools.mp3gainFound);

    SonvelRun run;
    QSignalSpy ended(&run, &SonvelRun::ended);
    auto* seen = EngineRun::runToEnd(run, settings, {music});
    QVERIFY(seen->ended());
    QCOMPARE(ended.count(), 1);
    QCOMPARE(seen->phases.first(), Phase::Walking);
    QCOMPARE(seen->summary->status, QStringLiteral("TrackGain finished!"));
    QCOMPARE(seen->summary->gained, 3);
    QCOMPARE(seen->summary->processed, 3);
    QVERIFY(!seen->summary->keepFigures);
    // The gain pass counted every file once, and the last gain figures add up.
    bool allGained = false;
    // All recorded figures are searched, not just the last, since the phases after the gain may
    // report figures of their own. All four numbers must hold in the same report: 3 gained, 0 to
    // do, value 3 of 3.
    for (const PanelFigures& f : seen->figures)
        allGained = allGained || (f.gained == 3 && f.toDo == 0 && f.value == 3 && f.maximum == 3);
    QVERIFY(allGained);
    QVERIFY(seen->sawStatus(QStringLiteral("Processing ID3-Tags...")));
    QVERIFY(seen->sawStatus(QStringLiteral("Downloading Cover Artwork...")));
    // Album Y has no search answer: the only log entry.
    QCOMPARE(seen->entries.size(), 1);
    QCOMPARE(seen->entries.first().kind, LogEntry::SearchFoundNothing);
    QCOMPARE(seen->entries.first().detail, QStringLiteral("Band B - Album Y"));
    QCOMPARE(LogFormat::plain(seen->entries.first()),
             QStringLiteral("Can't find cover artwork for 'Band B - Album Y'"));

    // The exact list also proves that the old folders a and b are gone and that Album Y got no
    // cover file.
    QCOMPARE(tree(music),
             QStringList({"Band A - Album X", "Band A - Album X/Band A - One.mp3",
                          "Band A - Album X/Band A - Two.mp3", "Band A - Album X/cover.jpg",
                          "Band B - Album Y", "Band B - Album Y/Band B - Three.mp3"}));
    QCOMPARE(contents(music + "/Band A - Album X/cover.jpg"), picture);
    // The tag is looked for under the new name, so the gain written earlier has survived both
    // renames.
    QVERIFY(
        contents(music + "/Band B - Album Y/Band B - Three.mp3").contains("REPLAYGAIN_TRACK_GAIN"));
    QVERIFY(!run.isRunning());
    QVERIFY(run.acceptsDrops());
}

void TestEngineRun::brokenFileLogged() {
    QTemporaryDir root;
    QVERIFY(AudioFixtures::makeAudio(root.filePath("good.mp3")));
    QVERIFY(AudioFixtures::writeText(root.filePath("bad <b>.mp3"), "not audio at all\n"));
    SonvelRun run;
    auto* seen = EngineRun::runToEnd(
        run, settingsFrom({{"isReplayGain", true}, {"TrackGain", true}}), {root.path()});
    QCOMPARE(seen->entries.size(), 1);
    const LogEntry& entry = seen->entries.first();
    QCOMPARE(entry, LogEntry(LogEntry::NotValid, root.filePath("bad <b>.mp3")));
    QVERIFY(entry.isFailure());
    QCOMPARE(LogFormat::text(entry).severity, LogFormat::Severity::Error);
    QCOMPARE(LogFormat::plain(entry), "Not a valid media file :: " + root.filePath("bad <b>.mp3"));
    const PanelFigures& last = seen->figures.last();
    QCOMPARE(last.value, 2);
    QCOMPARE(last.errors, 1);
    QCOMPARE(last.gained, 1);
    QCOMPARE(seen->summary->errors, 1);
    QCOMPARE(seen->summary->failures, 1);
}

void TestEngineRun::stopInEachPhase_data() {
    QTest::addColumn<int>("phase");
    // At once: Stop from the phaseChanged listener, before the phase's job has done anything.
    // Later: Stop from the event loop while the job is under way (the walk held before its
    // path, a tool that runs, the tag walk held between two files, a cover request that is
    // never answered, a review that is open, the covers going into the files, the folder
    // renames held between two folders).
    QTest::addColumn<bool>("atOnce");
    const QList<QPair<Phase, const char*>> phases{{Phase::Walking, "walk"},
                                                  {Phase::Gaining, "gain"},
                                                  {Phase::ReadingTags, "tags"},
                                                  {Phase::ReviewingRenames, "rename review"},
                                                  {Phase::FetchingCovers, "covers"},
                                                  {Phase::ReviewingCovers, "cover review"},
                                                  {Phase::EmbeddingCovers, "embedding"},
                                                  {Phase::RenamingFolders, "folder renames"}};
    for (const auto& phase : phases) {
        QTest::newRow(qPrintable(QStringLiteral("%1, at once").arg(phase.second)))
            << int(phase.first) << true;
        QTest::newRow(qPrintable(QStringLiteral("%1, later").arg(phase.second)))
            << int(phase.first) << false;
    }
}

void TestEngineRun::stopInEachPhase() {
    QFETCH(int, phase);
    QFETCH(bool, atOnce);
    const Phase target = Phase(phase);
    QTemporaryDir root;
    const QString music = makeAlbums(root);
    // A search that is never answered keeps the covers under way.
    server.serve(EngineRun::imageSearchTarget("Album+Y+Band+B"), HttpTestServer::never());

    server.serve("/x.jpg", EngineRun::coverPicture());
    server.serve(EngineRun::imageSearchTarget("Album+X+Band+A"),
                 EngineRun::imageSearchPage(server.url("/x.jpg")));
    RunSettings settings = settingsFrom({{"isAutorenameFiles", true},
                                         {"isAutorenameFolder", true},
                                         {"isDownloadCovers", true},
                                         {"SearchEngine", 1},
                                         {"coverFallback", false},
                                         {"parallelJobs", 1},
                                         {"previewRenames", target == Phase::ReviewingRenames},
                                         {"embedCovers", target == Phase::EmbeddingCovers}});
    if (target == Phase::Walking || target == Phase::Gaining) {
        // A stand-in that works until it is killed keeps the pass under way.
        settings.tools.mp3gain = AudioFixtures::fake("hold");
    } else {
        settings.replayGainEnabled = false;
    }
    if (target == Phase::ReviewingCovers || target == Phase::EmbeddingCovers ||
        target == Phase::RenamingFolders) {
        // Only Album X's search answers; Y's 404 ends the covers and opens the review.
        server.serve(EngineRun::imageSearchTarget("Album+Y+Band+B"), QByteArray("no"), 404);
    }

    SonvelRun run;
    EngineRun::Reviews reviews;
    reviews.reviewRenamesOf(run);
    run.setCoverReview(&reviews);
    EngineRun::Recording seen(run);
    QSignalSpy ended(&run, &SonvelRun::ended);
    QStringList treeAtStop;
    QMap<QString, QByteArray> hashesAtStop;
    Phase stoppedIn = Phase::Idle;
    int entriesAtStop = -1, figuresAtStop = -1;
    auto stop = [&] {
        if (stoppedIn != Phase::Idle || !run.isRunning())
            return;
        stoppedIn = run.phase();
        treeAtStop = TagFixtures::tree(music);
        hashesAtStop = TagFixtures::fileHashes(music);
        run.stop();
        entriesAtStop = int(seen.entries.size());
        figuresAtStop = int(seen.figures.size());
    };
    if (target == Phase::ReviewingRenames && !atOnce) {
        // The review stays open, unanswered, until Stop comes from the event loop.
        reviews.answerRenames = false;
        reviews.onRenames = [&] { QTimer::singleShot(0, &run, stop); };
    }
    if (target == Phase::ReviewingCovers && !atOnce)
        reviews.onCovers = [&] { EngineRun::holdOpen(), stop(); };
    connect(&run, &SonvelRun::phaseChanged, this, [&](Phase now) {
        if (now != target)
            return;
        if (atOnce)
            stop();
        else if (target == Phase::Gaining || target == Phase::EmbeddingCovers)
            QTimer::singleShot(0, &run, stop);
    });
    // The walk is held before the path given, the tag walk before its second file (the first
    // one read and renamed), the folder renames before the second folder, each until Stop,
    // pressed from the event loop, comes.
    const JobHook stopHere = [&](Job& job, const QString&) {
        QMetaObject::invokeMethod(&run, stop, Qt::QueuedConnection);
        QVERIFY(job.waitForStop());
    };
    int tagFiles = 0;
    int folders = 0;
    if (target == Phase::RenamingFolders && !atOnce)
        run.setFolderHook([&](Job& job, const QString& item) {
            if (++folders == 2)
                stopHere(job, item);
        });
    if (target == Phase::Walking && !atOnce)
        run.setWalkHook([&](Job& job, const QString& item) {
            if (!item.isEmpty())
                stopHere(job, item);
        });
    if (target == Phase::ReadingTags && !atOnce)
        run.setTagHook([&](Job& job, const QString& item) {
            if (++tagFiles == 2)
                stopHere(job, item);
        });
    // The covers are stopped as the search that is never answered reaches the server.
    if (target == Phase::FetchingCovers && !atOnce) {
        connect(&server, &HttpTestServer::requestReceived, &run, [&](const QByteArray& request) {
            if (request == EngineRun::imageSearchTarget("Album+Y+Band+B"))
                stop();
        });
    }
    run.setSettings(settings);
    run.start({music});
    QVERIFY(EngineRun::waitForEnd(run, 20000));

    QCOMPARE(stoppedIn, target);
    // A review whose phase was stopped as it began is not shown at all.
    if (atOnce && target == Phase::ReviewingRenames)
        QCOMPARE(reviews.renamesShown, 0);
    if (atOnce && target == Phase::ReviewingCovers)
        QCOMPARE(reviews.coversShown, 0);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(seen.summary->status, QStringLiteral("Operation aborted..."));
    QVERIFY(seen.summary->stopped);
    QCOMPARE(run.phase(), Phase::Ended);
    QCOMPARE(seen.phases.last(), Phase::Ended);
    QCOMPARE(seen.phases.count(Phase::Ended), 1);
    // The gain job has gone with its tools, which finished their files.
    QVERIFY(!run.gainJob());
    // Whatever was still under way changes nothing and tells nothing: what it left queued is
    // delivered now.
    QCoreApplication::processEvents();
    QCOMPARE(ended.count(), 1);
    QCOMPARE(seen.phases.count(Phase::Ended), 1);
    QCOMPARE(seen.phases.last(), Phase::Ended);
    QCOMPARE(int(seen.entries.size()), entriesAtStop);
    QCOMPARE(int(seen.figures.size()), figuresAtStop);
    QCOMPARE(TagFixtures::tree(music), treeAtStop);
    // Nothing after the phase stopped in was started.
    const qsizetype at = seen.phases.indexOf(target);
    QVERIFY(at >= 0);
    QCOMPARE(seen.phases.mid(at + 1), Phases({Phase::Ended}));
    const QStringList untouched{"a", "a/1.mp3", "b", "b/2.mp3"};
    if (target == Phase::ReadingTags && !atOnce) {
        // The walk is not sorted: either file may be the one read before the stop.
        const QStringList firstRenamed{"a", "a/Band A - One.mp3", "b", "b/2.mp3"};
        const QStringList secondRenamed{"a", "a/1.mp3", "b", "b/Band B - Two.mp3"};
        const QStringList now = TagFixtures::tree(music);
        QVERIFY2(now == firstRenamed || now == secondRenamed, qPrintable(now.join(", ")));
    } else if (target <= Phase::ReviewingRenames) {
        QCOMPARE(TagFixtures::tree(music), untouched);
    } else if (target == Phase::RenamingFolders && !atOnce) {
        // The folders go by name at one depth: a was renamed before the stop, b never.
        QStringList folders = QDir(music).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        folders.sort();
        QCOMPARE(folders, (QStringList{"Band A - Album X", "b"}));
    }
}

QTEST_GUILESS_MAIN(TestEngineRun)
#include "tst_engine_run.moc"
