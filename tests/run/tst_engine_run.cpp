// Whole runs of the engine without any window: real gain tools, real renames in a temporary
// tree, the cover service played by a loopback server, and Stop in each phase of a run.

#include "audiofixtures.h"
#include "gain/toolpool.h"
#include "httptestserver.h"
#include "rename/renamefiles.h"
#include "run/sonvelrun.h"
#include "settings/settingsstore.h"
#include "tagfixtures.h"
#include "testsupport.h"

#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

using TagFixtures::contents;
using TagFixtures::Tags;
using TagFixtures::tree;

namespace {

/// A real 300 x 300 JPEG, padded after its end marker past the image search's size floor.
QByteArray bytesOfPicture() {
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    bytes.append(QByteArray(qMax(0, 6000 - int(bytes.size())), '\0'));
    return bytes;
}

QByteArray searchTarget(const QByteArray& cleaned) {
    return "/images?as_q=" + cleaned +
           "&safe=images&as_st=y&tbs=isch:1,isz:ex,iszw:300,iszh:300,ift:jpg";
}

/// An image search page naming the given picture the way its script does.
QByteArray imageSearchPage(const QString& pictureUrl) {
    return "<html><script>var d=[\"/imgres?imgurl\\x3d" + pictureUrl.toLatin1() +
           "\\x26imgrefurl\\x3dhttp://x/\",];</script></html>\n";
}

/// A walk control that handles pending events and can press Stop at its first question.
struct Control : WalkControl {
    std::function<bool()> ask;
    bool keepGoing() override { return ask(); }
};

/// Everything a run told, in order.
struct Recording {
    QList<QPair<int, QString>> statuses;
    QList<PanelFigures> figures;
    QList<LogEntry> entries;

    explicit Recording(SonvelRun& run) {
        QObject::connect(&run, &SonvelRun::statusChanged, [this](int status, const QString& text) {
            statuses.append({status, text});
        });
        QObject::connect(&run, &SonvelRun::figuresChanged,
                         [this](const PanelFigures& f) { figures.append(f); });
        QObject::connect(&run, &SonvelRun::logEntry,
                         [this](const LogEntry& entry) { entries.append(entry); });
    }
    bool ended() const {
        for (const auto& status : statuses)
            if (status.first != 0)
                return true;
        return false;
    }
    QString endText() const {
        for (const auto& status : statuses)
            if (status.first != 0)
                return status.second;
        return QString();
    }
    bool sawStatus(const QString& text) const {
        for (const PanelFigures& f : figures)
            if (f.status == text)
                return true;
        return false;
    }
};

} // namespace

class TestEngineRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void gainRenameAndFetchCovers();
    void brokenFileLogged();
    void stopInEachPhase_data();
    void stopInEachPhase();

private:
    void writeSettings(const QVariantHash& values);
    QTemporaryDir config;
    HttpTestServer server;
    Core core;
};

void TestEngineRun::initTestCase() {
    QVERIFY(config.isValid());
    useSettingsFolder(config.path());
    QVERIFY(server.listen());
}

void TestEngineRun::init() {
    QSettings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel")).clear();
    core = Core();
}

void TestEngineRun::writeSettings(const QVariantHash& values) {
    QVariantHash all = values;
    all.insert(QStringLiteral("CoverHosts/imageSearch"), server.host());
    writeProgramSettings(all);
    QSettings settings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel"));
    QVERIFY(SettingsStore::load(core, settings));
}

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
    const QByteArray picture = bytesOfPicture();
    server.serve("/x.jpg", picture);
    server.serve(searchTarget("Album+X+Band+A"), imageSearchPage(server.url("/x.jpg")));
    writeSettings({{"isReplayGain", true},
                   {"TrackGain", true},
                   {"isAutorenameFiles", true},
                   {"isAutorenameFolder", true},
                   {"isDownloadCovers", true},
                   {"SearchEngine", 1}});

    SonvelRun run(core);
    Recording seen(run);
    run.start({music});
    QTRY_VERIFY_WITH_TIMEOUT(seen.ended(), 60000);

    QCOMPARE(seen.statuses.first().first, 0);
    QCOMPARE(seen.endText(), QStringLiteral("TrackGain finished!"));
    // The gain pass counted every file once, and the last gain figures add up.
    bool allGained = false;
    for (const PanelFigures& f : seen.figures)
        allGained = allGained || (f.gained == 3 && f.toDo == 0 && f.value == 3 && f.maximum == 3);
    QVERIFY(allGained);
    QVERIFY(seen.sawStatus(QStringLiteral("Processing ID3-Tags...")));
    QVERIFY(seen.sawStatus(QStringLiteral("Downloading Cover Artwork...")));
    // Album Y has no search answer: the only log entry.
    QCOMPARE(seen.entries.size(), 1);
    QCOMPARE(LogFormat::plain(seen.entries.first()),
             QStringLiteral("Can't find cover artwork for 'Band B - Album Y'"));

    QCOMPARE(tree(music),
             QStringList({"Band A - Album X", "Band A - Album X/Band A - One.mp3",
                          "Band A - Album X/Band A - Two.mp3", "Band A - Album X/cover.jpg",
                          "Band B - Album Y", "Band B - Album Y/Band B - Three.mp3"}));
    QCOMPARE(contents(music + "/Band A - Album X/cover.jpg"), picture);
    QVERIFY(
        contents(music + "/Band B - Album Y/Band B - Three.mp3").contains("REPLAYGAIN_TRACK_GAIN"));
    QVERIFY(core.fileList.isEmpty());
    QVERIFY(core.dropsAllowed);
}

void TestEngineRun::brokenFileLogged() {
    QTemporaryDir root;
    QVERIFY(AudioFixtures::makeAudio(root.filePath("good.mp3")));
    QVERIFY(AudioFixtures::writeText(root.filePath("bad <b>.mp3"), "not audio at all\n"));
    writeSettings({{"isReplayGain", true}, {"TrackGain", true}});

    SonvelRun run(core);
    Recording seen(run);
    run.start({root.path()});
    QTRY_VERIFY_WITH_TIMEOUT(seen.ended(), 30000);
    QCOMPARE(seen.entries.size(), 1);
    const LogEntry& entry = seen.entries.first();
    QCOMPARE(entry.kind, LogEntry::NotValid);
    QCOMPARE(entry.path, root.filePath("bad <b>.mp3"));
    QVERIFY(entry.isFailure());
    QCOMPARE(LogFormat::html(entry),
             QStringLiteral("<font color='red'>Not a valid media file</font> :: %1<br>")
                 .arg(root.filePath("bad &lt;b&gt;.mp3")));
    QCOMPARE(LogFormat::plain(entry), "Not a valid media file :: " + root.filePath("bad <b>.mp3"));
    const PanelFigures& last = seen.figures.last();
    QCOMPARE(last.value, 2);
    QCOMPARE(last.errors, 1);
    QCOMPARE(last.gained, 1);
}

void TestEngineRun::stopInEachPhase_data() {
    QTest::addColumn<QString>("phase");
    QTest::newRow("walk") << "walk";
    QTest::newRow("gain") << "gain";
    QTest::newRow("rename") << "rename";
    QTest::newRow("covers") << "covers";
}

void TestEngineRun::stopInEachPhase() {
    QFETCH(QString, phase);
    QTemporaryDir root;
    const QString music = root.filePath("in");
    for (int i = 0; i < 6; ++i) {
        QVERIFY(QDir().mkpath(music + QStringLiteral("/f%1").arg(i)));
        QVERIFY(TagFixtures::makeMp3(
            music + QStringLiteral("/f%1/t.mp3").arg(i),
            Tags(QStringLiteral("Band %1").arg(i), "Song", "Album", "2001", "1", "Rock")));
    }
    const QStringList before = tree(music);
    const QMap<QString, QByteArray> hashes = TagFixtures::fileHashes(music);
    // A slow stand-in keeps the gain pass busy; a search that never answers the covers.
    qputenv("SONVEL_FAKE_DELAY", "5");
    server.serve(searchTarget("Album+Band+0"), HttpTestServer::never());
    const bool gain = phase == "gain" || phase == "walk";
    writeSettings({{"isReplayGain", gain},
                   {"TrackGain", true},
                   {"MP3Gain", AudioFixtures::fake("textgain")},
                   {"isAutorenameFiles", phase == "rename"},
                   {"isAutorenameFolder", true},
                   {"isDownloadCovers", phase == "covers"},
                   {"SearchEngine", 1}});

    SonvelRun run(core);
    Recording seen(run);
    Control control;
    control.ask = [&] {
        if (phase == "walk")
            run.stop();
        QCoreApplication::processEvents();
        return !core.cancelRequested;
    };
    run.setWalkControl(&control);
    bool stopped = false;
    const QString trigger = phase == "gain"     ? QStringLiteral("TrackGain in process...")
                            : phase == "rename" ? QStringLiteral("Processing ID3-Tags...")
                                                : QStringLiteral("Downloading Cover Artwork...");
    connect(&run, &SonvelRun::figuresChanged, this, [&](const PanelFigures& f) {
        if (!stopped && phase != "walk" && f.status == trigger) {
            stopped = true;
            QTimer::singleShot(phase == "gain" ? 300 : 0, &run, [&run] { run.stop(); });
        }
    });
    run.start({music});
    QTRY_VERIFY_WITH_TIMEOUT(seen.ended(), 30000);
    qunsetenv("SONVEL_FAKE_DELAY");

    QCOMPARE(seen.endText(), QStringLiteral("Operation aborted..."));
    QCOMPARE(run.tools()->busy(), 0);
    QVERIFY(core.fileList.isEmpty());
    QTest::qWait(300); // whatever was still under way must change nothing either
    // Stop comes before any folder rename: the tree is as it was, file for file.
    if (phase != "rename")
        QCOMPARE(tree(music), before);
    QCOMPARE(TagFixtures::fileHashes(music).size(), hashes.size());
}

QTEST_GUILESS_MAIN(TestEngineRun)
#include "tst_engine_run.moc"
