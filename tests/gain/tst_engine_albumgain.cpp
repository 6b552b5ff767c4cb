// The album pass, through whole runs of the engine and on its own: real album tools on real
// albums, the stand-ins for a crash, a tool caught mid-write and exact texts; no window.

#include "audiofixtures.h"
#include "enginerun.h"
#include "gain/albumpass.h"
#include "gain/toolpool.h"
#include "run/gainjob.h"
#include "run/sonvelrun.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using AudioFixtures::fake;
using AudioFixtures::runTool;
using AudioFixtures::writeText;

namespace {
RunSettings albumSettings(int jobs = 1) {
    RunSettings settings = EngineRun::toolSettings();
    settings.trackGainMode = false;
    settings.parallelJobs = jobs;
    return settings;
}

// A tone of seconds at volume (0..1) as MP3, Ogg Vorbis or FLAC: tones of different loudness
// give different track gains, and an album of them one album gain.
bool makeTone(const QString& path, double volume, int seconds = 2) {
    QDir().mkpath(QFileInfo(path).path());
    const QString wav = path + ".wav";
    int code = 1;
    runTool("sox",
            {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", QString::number(seconds),
             "sine", "440", "vol", QString::number(volume)},
            &code);
    if (code != 0)
        return false;
    if (path.endsWith(".flac"))
        runTool("flac", {"-s", "-f", "-o", path, wav}, &code);
    else if (path.endsWith(".ogg"))
        runTool("oggenc", {"-Q", "-o", path, wav}, &code);
    else
        runTool("lame", {"--quiet", wav, path}, &code);
    QFile::remove(wav);
    return code == 0;
}

// The album gain stored in a file, as mp3gain or metaflac reads it back.
QString albumGain(const QString& path) {
    if (path.endsWith(".flac"))
        return runTool("metaflac", {"--show-tag=REPLAYGAIN_ALBUM_GAIN", path}).trimmed();
    static const QRegularExpression album("Recommended \"Album\" dB change[^:]*: (\\S+)");
    return album.match(runTool("mp3gain", {"-s", "c", path})).captured(1);
}

bool byPath(const LogEntry& a, const LogEntry& b) {
    return a.path < b.path;
}
// The album gain stored in a file by a tool or the scanner: the scanner's tags as ffprobe
// reads them back (a file's or its stream's), else mp3gain's APE tag as mp3gain does.
QString storedAlbumGain(const QString& path) {
    const QString probed =
        runTool("ffprobe", {"-v", "error", "-show_entries",
                            "format_tags=REPLAYGAIN_ALBUM_GAIN:stream_tags=REPLAYGAIN_ALBUM_GAIN",
                            "-of", "default=nw=1:nk=1", path})
            .trimmed();
    return probed.isEmpty() ? albumGain(path) : probed.section('\n', 0, 0).trimmed();
}
} // namespace

class TestAlbumGain : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void albumsAreFolders_data();
    void albumsAreFolders();
    void albumsByTags();
    void brokenFilesInAlbums();
    void mp4AlbumWithStandIn();
    void crashingAlbumTool();
    void toolThatCannotStart();
    void dropDuringAlbumRunIsGained();
    void stopEndsEveryAlbumTool();
    void handOff_data();
    void handOff();
    void flacAlbumTurnsTheBar();
    void oggAlbumMovesTheBar();
};

void TestAlbumGain::albumsAreFolders_data() {
    QTest::addColumn<bool>("perFolder");
    QTest::addColumn<int>("jobs");
    QTest::newRow("per folder, one job") << true << 1;
    QTest::newRow("per folder, four jobs") << true << 4;
    QTest::newRow("whole run, one album") << false << 4;
}

void TestAlbumGain::albumsAreFolders() {
    QFETCH(bool, perFolder);
    QFETCH(int, jobs);
    QTemporaryDir tmp;
    const QString root = tmp.filePath("music");
    // A: loud and quiet MP3 beside two FLACs, which no one tool takes together; B: two quiet
    // MP3s; C: one disc each in "CD 1" and "cd2".
    const QStringList a{root + "/A/loud.mp3", root + "/A/quiet.mp3"};
    const QStringList flacs{root + "/A/one.flac", root + "/A/two.flac"};
    const QStringList b{root + "/B/b1.mp3", root + "/B/b2.mp3"};
    const QStringList c{root + "/C/CD 1/c1.mp3", root + "/C/cd2/c2.mp3"};
    QVERIFY(makeTone(a.at(0), 0.9));
    QVERIFY(makeTone(a.at(1), 0.05));
    QVERIFY(makeTone(flacs.at(0), 0.9));
    QVERIFY(makeTone(flacs.at(1), 0.1));
    for (const QString& f : b)
        QVERIFY(makeTone(f, 0.2));
    QVERIFY(makeTone(c.at(0), 0.7));
    QVERIFY(makeTone(c.at(1), 0.02));

    RunSettings settings = albumSettings(jobs);
    settings.albumPerFolder = perFolder;
    SonvelRun run;
    auto* seen = EngineRun::runToEnd(run, settings, {root});
    QVERIFY(seen->ended());
    QCOMPARE(seen->summary->gained, 8);
    QCOMPARE(seen->summary->errors, 0);
    QCOMPARE(seen->summary->processed, 8);
    QCOMPARE(seen->summary->status, QStringLiteral("AlbumGain finished!"));
    // The mixed album goes to the scanner whole, and the log says so once.
    QCOMPARE(seen->entries, QList<LogEntry>{LogEntry(LogEntry::MixedAlbumScanned,
                                                     perFolder ? root + "/A" : QString())});
    QCOMPARE(seen->figures.last().value, 8);
    QCOMPARE(seen->figures.last().toDo, 0);

    // One album gain value per album, and the albums apart.
    QSet<QString> values;
    const QList<QStringList> albums =
        perFolder ? QList<QStringList>{a + flacs, b, c} : QList<QStringList>{a + b + c + flacs};
    for (const QStringList& album : albums) {
        const QString value = storedAlbumGain(album.first());
        QVERIFY2(!value.isEmpty(), qPrintable(album.first()));
        for (const QString& f : album)
            QCOMPARE(storedAlbumGain(f), value);
        values.insert(value);
    }
    QCOMPARE(values.size(), albums.size());
}

void TestAlbumGain::albumsByTags() {
    // A flat folder of two albums, the tools' way: each album its own mp3gain run, each file
    // its album's gain.
    QTemporaryDir tmp;
    const QStringList one{tmp.filePath("flat/a1.mp3"), tmp.filePath("flat/a2.mp3")};
    const QStringList two{tmp.filePath("flat/b1.mp3"), tmp.filePath("flat/b2.mp3")};
    QVERIFY(makeTone(one.at(0), 0.05));
    QVERIFY(makeTone(one.at(1), 0.3));
    QVERIFY(makeTone(two.at(0), 0.1));
    QVERIFY(makeTone(two.at(1), 0.9));
    for (const QString& f : one)
        QCOMPARE(runTool("id3v2", {"-a", "Band", "-A", "One", f}), QString());
    for (const QString& f : two)
        QCOMPARE(runTool("id3v2", {"-a", "Other", "-A", "Two", f}), QString());
    RunSettings settings = albumSettings(2);
    settings.albumsByTags = true;
    SonvelRun run;
    auto* seen = EngineRun::runToEnd(run, settings, {tmp.filePath("flat")});
    QCOMPARE(seen->summary->gained, 4);
    QVERIFY(seen->entries.isEmpty());
    QVERIFY(!albumGain(one.at(0)).isEmpty());
    QCOMPARE(albumGain(one.at(1)), albumGain(one.at(0)));
    QCOMPARE(albumGain(two.at(1)), albumGain(two.at(0)));
    QVERIFY(albumGain(one.at(0)) != albumGain(two.at(0)));
}

void TestAlbumGain::brokenFilesInAlbums() {
    QTemporaryDir tmp;
    // mp3gain goes on after a file it cannot read. An Ogg file that is not Vorbis (here Ogg
    // FLAC) is no file for vorbisgain: it goes to the scanner, and the Vorbis file beside it
    // with it, as one album.
    const QString good = tmp.filePath("m/good.mp3"), broken = tmp.filePath("m/broken.mp3");
    const QString empty = tmp.filePath("m/empty.mp3");
    QVERIFY(makeTone(good, 0.5));
    QVERIFY(writeText(broken, "not audio at all\n"));
    QVERIFY(writeText(empty, ""));
    const QString wav = tmp.filePath("o/x.wav"), oggFlac = tmp.filePath("o/flac.ogg");
    const QString vorbis = tmp.filePath("o/vorbis.ogg");
    QVERIFY(makeTone(vorbis, 0.05));
    int code = 1;
    runTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "1", "sine", "440"},
            &code);
    QCOMPARE(code, 0);
    runTool("flac", {"-s", "--ogg", "-o", oggFlac, wav}, &code);
    QCOMPARE(code, 0);
    QFile::remove(wav);

    SonvelRun run;
    auto* seen = EngineRun::runToEnd(run, albumSettings(2), {good, broken, empty, oggFlac, vorbis});
    QCOMPARE(seen->summary->gained, 3);
    QCOMPARE(seen->summary->errors, 2);
    const QList<LogEntry> notValid = seen->entriesOf(LogEntry::NotValid);
    QCOMPARE(notValid.size(), 2);
    QVERIFY(notValid.contains(LogEntry(LogEntry::NotValid, broken)));
    QVERIFY(notValid.contains(LogEntry(LogEntry::NotValid, empty)));
    QCOMPARE(seen->entriesOf(LogEntry::MixedAlbumScanned),
             QList<LogEntry>{LogEntry(LogEntry::MixedAlbumScanned, tmp.filePath("o"))});
    QVERIFY(!albumGain(good).isEmpty());
    const QString oggAlbum = storedAlbumGain(oggFlac);
    QVERIFY(!oggAlbum.isEmpty());
    QCOMPARE(storedAlbumGain(vorbis), oggAlbum);
}

void TestAlbumGain::mp4AlbumWithStandIn() {
    QTemporaryDir tmp;
    const QStringList files{tmp.filePath("a.m4a"), tmp.filePath("b.MP4")};
    for (const QString& f : files)
        QVERIFY(writeText(f, "M4A\n"));
    RunSettings settings = albumSettings();
    SonvelRun run;
    QCOMPARE(EngineRun::runToEnd(run, settings, files)->summary->gained, 2);
    // Again: the tool says of each file that it is done.
    settings.logSkippedFiles = true;
    SonvelRun again;
    auto* seen = EngineRun::runToEnd(again, settings, files);
    QCOMPARE(seen->summary->skipped, 2);
    QCOMPARE(seen->summary->gained, 0);
    QList<LogEntry> entries = seen->entries;
    std::sort(entries.begin(), entries.end(), byPath);
    QCOMPARE(entries, QList<LogEntry>({LogEntry(LogEntry::AlreadyGained, files.at(0)),
                                       LogEntry(LogEntry::AlreadyGained, files.at(1))}));
}

void TestAlbumGain::crashingAlbumTool() {
    QTemporaryDir tmp;
    // The stand-in prints a result for the first file it gets (the last entry), then kills
    // itself: the file it named is counted as it said, every other file as failed.
    const QString a = tmp.filePath("a.mp3"), b = tmp.filePath("b.mp3"), c = tmp.filePath("c.mp3");
    QVERIFY(writeText(c, ("Applying mp3 gain change of -2 to " + c + "...\n").toUtf8()));
    QVERIFY(writeText(b, "x"));
    QVERIFY(writeText(b + ".crash", ""));
    QVERIFY(writeText(a, "x"));
    RunSettings settings = albumSettings();
    EngineRun::useToolForAll(settings, fake("textgain"));
    SonvelRun run;
    auto* seen = EngineRun::runToEnd(run, settings, {a, b, c});
    QCOMPARE(seen->summary->gained, 1);
    QCOMPARE(seen->summary->errors, 2);
    // A crash has no exit status: what the code holds then is no part of the entry.
    QList<LogEntry> entries = seen->entries;
    QVERIFY(!entries.isEmpty());
    entries.first().code = 0;
    QCOMPARE(
        entries,
        QList<LogEntry>({LogEntry(LogEntry::AlbumToolCrashed, {}, {}, fake("textgain")),
                         LogEntry(LogEntry::ToolCrashed, a), LogEntry(LogEntry::ToolCrashed, b)}));
    QCOMPARE(LogFormat::plain(seen->entries.first()), fake("textgain") + " crashed");
}

void TestAlbumGain::toolThatCannotStart() {
    QTemporaryDir tmp;
    // Two folders: one folder's MP3 and FLAC would be one album, for the scanner.
    const QString mp3 = tmp.filePath("m/a.mp3"), flac = tmp.filePath("f/a.flac");
    QVERIFY(writeText(mp3, "x"));
    QVERIFY(writeText(flac, "x"));
    const QString notAProgram = tmp.filePath("mp3gain.txt");
    QVERIFY(writeText(notAProgram, "not a program"));

    RunSettings settings = albumSettings(2);
    settings.tools.mp3gain = notAProgram;
    settings.tools.metaflac = tmp.path();
    SonvelRun run;
    auto* seen = EngineRun::runToEnd(run, settings, {mp3, flac});
    QCOMPARE(seen->summary->errors, 2);
    QList<LogEntry> entries = seen->entries;
    std::sort(entries.begin(), entries.end(), byPath);
    QCOMPARE(entries,
             QList<LogEntry>({LogEntry(LogEntry::CannotStartTrack, flac, {}, tmp.path()),
                              LogEntry(LogEntry::CannotStartTrack, mp3, {}, notAProgram)}));
    // The gain job has gone with its tools.
    QVERIFY(!run.gainJob());
}

void TestAlbumGain::dropDuringAlbumRunIsGained() {
    QTemporaryDir tmp;
    const QString a1 = tmp.filePath("A/a1.mp3"), a2 = tmp.filePath("A/a2.mp3");
    const QString late = tmp.filePath("A/late.mp3");
    for (const QString& f : {a1, a2, late})
        QVERIFY(writeText(f, ("Applying mp3 gain change of -1 to " + f + "...\n").toUtf8()));
    const QString runs = tmp.filePath("runs.log");
    qputenv("SONVEL_FAKE_LOG", runs.toLocal8Bit());
    // The first album's tool waits until the drop is done.
    AudioFixtures::ToolHold hold(tmp.filePath("tool.hold"));

    RunSettings settings = albumSettings(1);
    EngineRun::useToolForAll(settings, fake("textgain"));
    SonvelRun run;
    EngineRun::Recording seen(run);
    run.setSettings(settings);
    run.start({a1, a2});
    QVERIFY(EngineRun::waitForPhase(run, SonvelRun::Phase::Gaining));
    QVERIFY(seen.waitForToolsAtWork());
    ToolPool* tools = run.gainJob()->tools();
    QCOMPARE(tools->busy(), 1);
    // Dropped while the album of its own folder runs: an album of its own after it. The job
    // shows the drop once it has taken it (the run showed the new count at once).
    const qsizetype shown = seen.figures.size();
    run.start({late, a1});
    QVERIFY(seen.waitForFigures(shown + 2));
    QCOMPARE(tools->busy(), 1);
    QCOMPARE(hold.started().size(), 1);
    hold.release();
    QVERIFY(seen.waitForEnd());
    qunsetenv("SONVEL_FAKE_LOG");
    QCOMPARE(seen.summary->gained, 3);
    QCOMPARE(seen.summary->errors, 0);
    QCOMPARE(seen.summary->processed, 3);
    QFile log(runs);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(log.readAll()).trimmed().split('\n'),
             QStringList({"-a -k -c -p " + a2 + " " + a1, "-a -k -c -p " + late}));
}

void TestAlbumGain::stopEndsEveryAlbumTool() {
    QTemporaryDir tmp;
    // The user's own Song.TMP beside Song.mp3 is where mp3gain would write its copy: the file
    // is not handed to the tool and the user's file is kept byte for byte. The copies the
    // killed tools left are removed.
    const QString song = tmp.filePath("A/Song.mp3"), userCopy = tmp.filePath("A/Song.TMP");
    const QString other = tmp.filePath("A/Other.mp3");
    const QString b = tmp.filePath("B/b.mp3"), c = tmp.filePath("C/c.mp3");
    for (const QString& f : {song, other, b, c})
        QVERIFY(writeText(f, "x"));
    QVERIFY(writeText(userCopy, "the user's own file\n"));

    RunSettings settings = albumSettings(3);
    EngineRun::useToolForAll(settings, fake("tmpwriter"));
    // Each stand-in says when its copies are written.
    QTemporaryDir ready;
    qputenv("SONVEL_FAKE_READY", QFile::encodeName(ready.path()));
    SonvelRun run;
    EngineRun::Recording seen(run);
    QSignalSpy ended(&run, &SonvelRun::ended);
    run.setSettings(settings);
    run.start({song, other, b, c});
    QVERIFY(EngineRun::waitForPhase(run, SonvelRun::Phase::Gaining));
    QVERIFY(seen.waitForToolsAtWork());
    QCOMPARE(run.gainJob()->tools()->busy(), 3);
    QVERIFY(QTest::qWaitFor([&] { return QDir(ready.path()).entryList(QDir::Files).size() == 3; },
                            30000));
    qunsetenv("SONVEL_FAKE_READY");
    for (const char* name : {"A/Other.TMP", "B/b.TMP", "C/c.TMP"})
        QVERIFY2(QFile::exists(tmp.filePath(name)), name);
    QCOMPARE(seen.figures.last().errors, 1);

    run.stop();
    QVERIFY(seen.waitForEnd());
    QVERIFY(!run.gainJob());
    QCOMPARE(ended.count(), 1);
    QCOMPARE(seen.summary->status, QStringLiteral("Operation aborted..."));
    QCOMPARE(seen.summary->processed, 1); // only the file refused
    for (const char* name : {"A/Other.TMP", "B/b.TMP", "C/c.TMP"})
        QVERIFY2(!QFile::exists(tmp.filePath(name)), name);
    QCOMPARE(seen.entries,
             QList<LogEntry>({LogEntry(LogEntry::TemporaryInTheWay, song, "Song.TMP")}));
    QCOMPARE(LogFormat::plain(seen.entries.first()),
             "Song.TMP is in the way of the gain tool's temporary copy -> skipped :: " + song);
    QFile kept(userCopy);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("the user's own file\n"));
}

void TestAlbumGain::handOff_data() {
    QTest::addColumn<bool>("replayGain");
    QTest::addColumn<bool>("rename");
    QTest::addColumn<bool>("gainOnly");
    QTest::addColumn<bool>("renamer");
    QTest::addColumn<bool>("figuresKept");
    QTest::addColumn<QString>("status");

    QTest::newRow("nothing follows")
        << true << false << false << false << true << "AlbumGain finished!";
    QTest::newRow("renaming") << true << true << false << true << false << "AlbumGain finished!";
    QTest::newRow("renaming, gain only")
        << true << true << true << false << false << "AlbumGain finished!";
    QTest::newRow("gain only") << true << false << true << false << true << "AlbumGain finished!";
    QTest::newRow("ReplayGain off, renaming")
        << false << true << false << true << false << "Operation finished!";
    QTest::newRow("ReplayGain off")
        << false << false << false << false << true << "Operation finished!";
}

void TestAlbumGain::handOff() {
    QFETCH(bool, replayGain);
    QFETCH(bool, rename);
    QFETCH(bool, gainOnly);
    QFETCH(bool, renamer);
    QFETCH(bool, figuresKept);
    QFETCH(QString, status);

    QTemporaryDir tmp;
    const QString file = tmp.filePath("a.mp3");
    QVERIFY(writeText(file, ("Applying mp3 gain change of -3 to " + file + "...\n").toUtf8()));
    RunSettings settings = albumSettings();
    EngineRun::useToolForAll(settings, fake("textgain"));
    settings.replayGainEnabled = replayGain;
    settings.downloadCovers = rename;
    SonvelRun run;
    EngineRun::Recording seen(run);
    run.setSettings(settings);
    run.start({file}, gainOnly);
    QVERIFY(seen.waitForEnd(20000));
    QCOMPARE(seen.phases.contains(SonvelRun::Phase::ReadingTags), renamer);
    QCOMPARE(seen.phases.contains(SonvelRun::Phase::Gaining), replayGain);
    // The renamer finds no tag in this stand-in file and says so in the log.
    QCOMPARE(!seen.entriesOf(LogEntry::NoTag).isEmpty(), renamer);
    QCOMPARE(seen.summary->gained, replayGain ? 1 : 0);
    QCOMPARE(seen.summary->keepFigures, figuresKept);
    QCOMPARE(seen.summary->status, status);
}

// A FLAC album: metaflac says nothing while it works, so the pass reports the bar as busy
// from the album's start until its files are counted; then it no longer is.
void TestAlbumGain::flacAlbumTurnsTheBar() {
    QTemporaryDir tmp;
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        files << tmp.filePath(QStringLiteral("album/%1.flac").arg(i));
        QVERIFY(makeTone(files.last(), 0.3 + 0.2 * i, 3));
    }
    // A window looks at the run's figures; the pass is watched on its own too.
    SonvelRun run;
    EngineRun::Recording seen(run);
    bool busyBeforeCounts = false;
    connect(&run, &SonvelRun::figuresChanged, this, [&](const PanelFigures& f) {
        if (f.busy && f.gained == 0 && f.toDo == 3)
            busyBeforeCounts = true;
    });
    run.setSettings(albumSettings());
    run.start({tmp.filePath("album")});
    QVERIFY(seen.waitForEnd());
    QCOMPARE(seen.summary->gained, 3);
    QVERIFY(busyBeforeCounts);
    QVERIFY(!seen.figures.last().busy);

    ToolPool pool;
    AlbumGainPass pass;
    QList<GainProgress> progress;
    int endedBeforeBusy = -1;
    int ends = 0;
    connect(&pass, &GainPass::progressChanged, this, [&](const GainProgress& p) {
        progress.append(p);
        if (p.busy && endedBeforeBusy < 0)
            endedBeforeBusy = ends;
    });
    connect(&pass, &GainPass::fileEnded, this, [&] { ++ends; });
    QSignalSpy finished(&pass, &GainPass::finished);
    pass.start({albumSettings(), &pool}, files);
    QVERIFY(finished.wait(30000));
    QCOMPARE(ends, 3);
    QCOMPARE(endedBeforeBusy, 0);
    QCOMPARE(progress.first().kind, MediaKind::Kind::Flac);
    QCOMPARE(progress.first().file, files.first());
    QVERIFY(!progress.last().busy);
}

// An Ogg album: vorbisgain ends each file's analysis with "100% - name"; the bar moves on by
// those files before the album's results are counted.
void TestAlbumGain::oggAlbumMovesTheBar() {
    QTemporaryDir tmp;
    QStringList files;
    for (int i = 0; i < 4; ++i) {
        files << tmp.filePath(QStringLiteral("album/%1.ogg").arg(i));
        QVERIFY(makeTone(files.last(), 0.3 + 0.1 * i, 4));
    }
    ToolPool pool;
    AlbumGainPass pass;
    int ends = 0;
    int mostAnalysedBeforeCounts = 0;
    QList<int> analysed;
    connect(&pass, &GainPass::progressChanged, this, [&](const GainProgress& p) {
        analysed.append(p.analysed);
        QVERIFY(!p.busy);
        if (ends == 0)
            mostAnalysedBeforeCounts = qMax(mostAnalysedBeforeCounts, p.analysed);
    });
    connect(&pass, &GainPass::fileEnded, this, [&] { ++ends; });
    QSignalSpy finished(&pass, &GainPass::finished);
    pass.start({albumSettings(), &pool}, files);
    QVERIFY(finished.wait(30000));
    QCOMPARE(ends, 4);
    // The bar grew file by file, never back, and never past the files before their counts.
    QVERIFY2(mostAnalysedBeforeCounts >= 2, qPrintable(QString::number(mostAnalysedBeforeCounts)));
    QVERIFY(mostAnalysedBeforeCounts <= 3);
    for (qsizetype i = 1; i < analysed.size() - 1; ++i)
        QVERIFY(analysed.at(i) >= analysed.at(i - 1));
    QCOMPARE(analysed.last(), 0);

    // Through the run: the bar's value rises while nothing is counted yet.
    SonvelRun run;
    EngineRun::Recording seen(run);
    int mostValueBeforeCounts = 0;
    connect(&run, &SonvelRun::figuresChanged, this, [&](const PanelFigures& f) {
        if (f.gained + f.skipped + f.errors == 0)
            mostValueBeforeCounts = qMax(mostValueBeforeCounts, f.value);
    });
    RunSettings settings = albumSettings();
    run.setSettings(settings);
    // A second run over the same album: vorbisgain skips files already tagged unless it is
    // told to look again; remove the tags first.
    for (const QString& f : files)
        runTool("vorbiscomment", {"-w", "-t", "TITLE=x", f});
    run.start(files);
    QVERIFY(seen.waitForEnd());
    QCOMPARE(seen.summary->gained, 4);
    QVERIFY(mostValueBeforeCounts >= 2);
    QCOMPARE(seen.figures.last().value, 4);
}

QTEST_GUILESS_MAIN(TestAlbumGain)
#include "tst_engine_albumgain.moc"
