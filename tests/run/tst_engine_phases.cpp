// The order of a run's phases for every combination of the switches, read from the one
// function that says it and from phaseChanged on real runs: real MP3s tagged by id3v2, the
// real gain tool, real renames in a temporary tree, the image search played by a loopback
// server. Stop in each phase is in tst_engine_run.

#include "audiofixtures.h"
#include "enginerun.h"
#include "gain/toolpool.h"
#include "httptestserver.h"
#include "run/gainjob.h"
#include "run/sonvelrun.h"
#include "tagfixtures.h"
#include "testsupport.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

using Phase = SonvelRun::Phase;
using Phases = QList<Phase>;
using TagFixtures::Tags;

Q_DECLARE_METATYPE(Phases)

namespace {

/// The switches of one row.
struct Switches {
    bool gain = true;
    bool track = true;
    bool files = false;
    bool folders = false;
    bool covers = false;
    bool preview = false;
};

RunSettings settingsFor(const Switches& s) {
    RunSettings settings = EngineRun::toolSettings();
    settings.replayGainEnabled = s.gain;
    settings.trackGainMode = s.track;
    settings.renameFiles = s.files;
    settings.renameFolders = s.folders;
    settings.downloadCovers = s.covers;
    settings.previewRenames = s.preview;
    settings.searchEngine = 1; // the image search page: no pacer between its requests
    settings.coverFallback = false;
    // The two albums' files are gained side by side: the order of phases is the same.
    settings.parallelJobs = 2;
    return settings;
}

/// The phases a run with these switches goes through when every review has something to
/// show: the reviews are steps of their jobs, which the run follows. With the rename preview
/// the plan is read and shown before the gain, so that Cancel leaves every file as it was.
Phases expectedPhases(const Switches& s, bool gainOnly, bool reviews, bool embed = false) {
    Phases phases{Phase::Walking};
    const bool renaming = !gainOnly && (s.files || s.folders || s.covers);
    const bool reviewFirst = renaming && s.preview && (s.files || s.folders);
    if (s.gain && !reviewFirst)
        phases << Phase::Gaining;
    if (renaming) {
        phases << Phase::ReadingTags;
        if (reviews && reviewFirst)
            phases << Phase::ReviewingRenames;
        if (s.gain && reviewFirst)
            phases << Phase::Gaining;
        if (s.covers) {
            phases << Phase::FetchingCovers;
            if (reviews)
                phases << Phase::ReviewingCovers;
            // The covers go into the files once the review has settled them.
            if (embed)
                phases << Phase::EmbeddingCovers;
        }
        if (s.folders)
            phases << Phase::RenamingFolders;
    }
    phases << Phase::Ended;
    return phases;
}

/// One row per combination of the switches.
void addSwitchRows() {
    QTest::addColumn<bool>("gain");
    QTest::addColumn<bool>("track");
    QTest::addColumn<bool>("files");
    QTest::addColumn<bool>("folders");
    QTest::addColumn<bool>("covers");
    QTest::addColumn<bool>("preview");
    for (int gain = 0; gain < 3; ++gain) { // off, track, album
        for (int bits = 0; bits < 16; ++bits) {
            const bool files = bits & 1, folders = bits & 2, covers = bits & 4, preview = bits & 8;
            const QString name = QStringLiteral("%1%2%3%4%5")
                                     .arg(QLatin1String(gain == 0   ? "no gain"
                                                        : gain == 1 ? "track"
                                                                    : "album"),
                                          QLatin1String(files ? ", files" : ""),
                                          QLatin1String(folders ? ", folders" : ""),
                                          QLatin1String(covers ? ", covers" : ""),
                                          QLatin1String(preview ? ", preview" : ""));
            QTest::newRow(qPrintable(name))
                << (gain != 0) << (gain != 2) << files << folders << covers << preview;
        }
    }
}

Switches fetchSwitches() {
    Switches s;
    s.gain = *static_cast<bool*>(QTest::qData("gain", qMetaTypeId<bool>()));
    s.track = *static_cast<bool*>(QTest::qData("track", qMetaTypeId<bool>()));
    s.files = *static_cast<bool*>(QTest::qData("files", qMetaTypeId<bool>()));
    s.folders = *static_cast<bool*>(QTest::qData("folders", qMetaTypeId<bool>()));
    s.covers = *static_cast<bool*>(QTest::qData("covers", qMetaTypeId<bool>()));
    s.preview = *static_cast<bool*>(QTest::qData("preview", qMetaTypeId<bool>()));
    return s;
}

} // namespace

class TestPhases : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void nextPhaseOrder_data();
    void nextPhaseOrder();
    void runOrder_data();
    void runOrder();

private:
    /// Two albums of one tagged MP3 each under a fresh folder; returns the folder.
    QString makeAlbums(QTemporaryDir& root);
    QTemporaryDir config;
    HttpTestServer server;
    QTemporaryDir templates;
};

void TestPhases::initTestCase() {
    QVERIFY(config.isValid());
    useSettingsFolder(config.path());
    QVERIFY(server.listen());
    // The cover fetcher reads its hosts from the settings when it is made.
    writeProgramSettings({{"CoverHosts/imageSearch", server.host()}});
    server.serve("/x.jpg", EngineRun::coverPicture());
    server.serve(EngineRun::imageSearchTarget("Album+X+Band+A"),
                 EngineRun::imageSearchPage(server.url("/x.jpg")));
    // Album Y: the search answers 404 at once.

    // The tagged files are made once and copied for each row.
    QVERIFY(templates.isValid());
    QVERIFY(TagFixtures::makeMp3(templates.filePath("1.mp3"),
                                 Tags("Band A", "One", "Album X", "2001", "1", "Rock")));
    QVERIFY(TagFixtures::makeMp3(templates.filePath("2.mp3"),
                                 Tags("Band B", "Two", "Album Y", "1999", "1", "Jazz")));
}

QString TestPhases::makeAlbums(QTemporaryDir& root) {
    const QString music = root.filePath("in");
    QDir().mkpath(music + "/a");
    QDir().mkpath(music + "/b");
    QFile::copy(templates.filePath("1.mp3"), music + "/a/1.mp3");
    QFile::copy(templates.filePath("2.mp3"), music + "/b/2.mp3");
    return music;
}

void TestPhases::nextPhaseOrder_data() {
    addSwitchRows();
}

void TestPhases::nextPhaseOrder() {
    const Switches s = fetchSwitches();
    for (const auto& [gainOnly, embed] :
         {std::pair(false, false), {true, false}, {false, true}, {true, true}}) {
        RunSettings settings = settingsFor(s);
        settings.embedCovers = embed;
        Phases walked;
        Phase phase = Phase::Idle;
        do {
            phase = SonvelRun::nextPhase(phase, settings, gainOnly);
            walked << phase;
        } while (phase != Phase::Ended && walked.size() < 20);
        QCOMPARE(walked, expectedPhases(s, gainOnly, false, embed));
        // After a review the run goes on as after the step it reviews.
        QCOMPARE(SonvelRun::nextPhase(Phase::ReviewingRenames, settings, gainOnly),
                 SonvelRun::nextPhase(Phase::ReadingTags, settings, gainOnly));
        QCOMPARE(SonvelRun::nextPhase(Phase::ReviewingCovers, settings, gainOnly),
                 SonvelRun::nextPhase(Phase::FetchingCovers, settings, gainOnly));
        // A run that has ended starts with its walk.
        QCOMPARE(SonvelRun::nextPhase(Phase::Ended, settings, gainOnly), Phase::Walking);
    }
}

void TestPhases::runOrder_data() {
    addSwitchRows();
}

void TestPhases::runOrder() {
    const Switches s = fetchSwitches();
    QTemporaryDir root;
    const QString music = makeAlbums(root);

    SonvelRun run;
    EngineRun::Reviews reviews;
    reviews.reviewRenamesOf(run);
    run.setCoverReview(&reviews);
    QSignalSpy ended(&run, &SonvelRun::ended);
    auto* seen = EngineRun::runToEnd(run, settingsFor(s), {music}, 20000);
    QVERIFY(seen->ended());
    QCOMPARE(ended.count(), 1);
    QCOMPARE(seen->phases, expectedPhases(s, false, true));
    QCOMPARE(seen->summary->status, !s.gain   ? QStringLiteral("Operation finished!")
                                    : s.track ? QStringLiteral("TrackGain finished!")
                                              : QStringLiteral("AlbumGain finished!"));
    QCOMPARE(seen->summary->errors, 0);
    QCOMPARE(seen->summary->gained, s.gain ? 2 : 0);
    // The summary counts what the run did.
    QCOMPARE(seen->summary->filesRenamed, s.files ? 2 : 0);
    QCOMPARE(seen->summary->foldersRenamed, s.folders ? 2 : 0);
    QCOMPARE(seen->summary->coversSaved, s.covers ? 1 : 0);
    QCOMPARE(reviews.renamesShown, s.preview && (s.files || s.folders) ? 1 : 0);
    QCOMPARE(reviews.coversShown, s.covers ? 1 : 0);

    // What the switches asked for was done, and nothing else.
    const QString albumX = s.folders ? "Band A - Album X" : "a";
    const QString albumY = s.folders ? "Band B - Album Y" : "b";
    QStringList expected{albumX, albumX + (s.files ? "/Band A - One.mp3" : "/1.mp3"), albumY,
                         albumY + (s.files ? "/Band B - Two.mp3" : "/2.mp3")};
    if (s.covers)
        expected << albumX + "/cover.jpg";
    expected.sort();
    QCOMPARE(TagFixtures::tree(music), expected);
    QVERIFY(!run.gainJob());
}

QTEST_GUILESS_MAIN(TestPhases)
#include "tst_engine_phases.moc"
