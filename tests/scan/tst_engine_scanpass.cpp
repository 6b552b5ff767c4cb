#include "enginerun.h"
#include "run/sonvelrun.h"
#include "scan/scanpass.h"
#include "scan/scanrules.h"
#include "scan/scantags.h"
#include "scanfixtures.h"

#include <QtTest>

#include <cmath>

using namespace ScanFixtures;
using Outcome = GainFileEnd::Outcome;

namespace {

// With track true a pass gives files a track gain only; with false it works out the album's gain
// as well. Raising the volume by one raises the target by 1 dB: 89 stands for -18 LUFS and 95 for
// -12.
RunSettings settingsFor(bool track, int jobs, int volume = 89) {
    RunSettings settings;
    settings.gainMethod = RunSettings::GainMethod::Scanner;
    settings.trackGainMode = track;
    settings.parallelJobs = jobs;
    settings.targetVolume = volume;
    return settings;
}

// Runs a pass over files to its end; the ends by path.
QHash<QString, GainFileEnd> runPass(const RunSettings& settings, const QStringList& files,
                                    int* reported = nullptr) {
    // Listeners are connected before start(), so no end is missed. The hash keeps one end per
    // path, while reported, which may be null, receives the number of signals and would show a
    // path that ended twice. After 30 seconds the ends gathered so far are returned, so a caller
    // that compares sizes notices a pass that hangs.
    ScanPass pass;
    QHash<QString, GainFileEnd> ends;
    int count = 0;
    QObject::connect(&pass, &GainPass::fileEnded, [&](const GainFileEnd& end) {
        ends.insert(end.path, end);
        ++count;
    });
    QSignalSpy finished(&pass, &GainPass::finished);
    pass.start(GainPassSetup{settings, nullptr}, files);
    // QSignalSpy::wait() looks for a new emission, not an earlier one. That works because a pass
    // emits finished only after start() has returned, even when it has no files.
    finished.wait(30000);
    if (reported)
        *reported = count;
    return ends;
}

QString name(const QString& path) {
    return QFileInfo(path).fileName();
}

} // namespace

class TestScanPass : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void trackRunAndRerun();
    void volumeMovesEveryKind();
    void albumWithBrokenFile();
    void oneAlbumWhateverItsKinds();
    void albumsByTags_data();
    void albumsByTags();
    void clippingLowersTheGain();
    void tooQuietGetsNoTag();
    void brokenFilesFail();
    void addedFilesJoin();
    void stopWritesNothingMore();
    void linkToAnAlbumFile();

private:
    QTemporaryDir m_dir;
    /// One short file per kind, kept untouched as the source of each test's copies.
    QStringList m_kinds;
    // Returns the copies in the order of m_kinds, so the same index in two copied folders means
    // the same format.
    QStringList copyKinds(const QString& folder) const;
};

void TestScanPass::initTestCase() {
    QVERIFY(m_dir.isValid());
    // The order matters: trackRunAndRerun cuts the files at 0 and 1, the MP3 and the FLAC, and
    // expects the Opus file at 2 to be gained.
    const QStringList names{QStringLiteral("a.mp3"),  QStringLiteral("a.flac"),
                            QStringLiteral("a.opus"), QStringLiteral("a.m4a"),
                            QStringLiteral("a.ogg"),  QStringLiteral("a.wv"),
                            QStringLiteral("a.wav"),  QStringLiteral("a.aiff")};
    QList<std::function<void()>> jobs;
    for (const QString& file : names) {
        m_kinds << m_dir.filePath(QStringLiteral("source/") + file);
        jobs << [path = m_kinds.last()] {
            // A steady tone, not noise: noise made afresh each run peaks near full scale at
            // -12 LUFS now and then, and a gain lowered for clipping no longer moves by 6 dB.
            makeAudio(path, QStringLiteral("synth 1.5 sine 1000 vol 0.03"), 48000);
        };
    }
    parallel(jobs);
    // The jobs do not look at what makeAudio returns; a source that was not made is caught here,
    // before a test copies it.
    for (const QString& path : std::as_const(m_kinds))
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
}

QStringList TestScanPass::copyKinds(const QString& folder) const {
    // QFile::copy neither creates a missing folder nor overwrites an existing file, so the folder
    // is made first and its name should be new to the test run.
    QDir().mkpath(m_dir.filePath(folder));
    QStringList copies;
    for (const QString& source : m_kinds) {
        copies << m_dir.filePath(folder + QLatin1Char('/') + name(source));
        QFile::copy(source, copies.last());
    }
    return copies;
}

void TestScanPass::trackRunAndRerun() {
    const QStringList files = copyKinds(QStringLiteral("track"));
    const QHash<QString, GainFileEnd> first = runPass(settingsFor(true, 4), files);
    QCOMPARE(first.size(), files.size());
    for (const QString& file : files) {
        const GainFileEnd& end = first.value(file);
        QVERIFY2(end.outcome == Outcome::Gained, qPrintable(name(file)));
        QVERIFY(end.loudness);
        QVERIFY(!end.loudness->albumGain);
        // A tone at 0.03 is near -31 LUFS: about +13 dB to -18 LUFS.
        QVERIFY2(std::abs(end.loudness->trackGain - (-18 - end.loudness->lufs)) < 1e-9,
                 qPrintable(name(file)));
        QVERIFY2(end.loudness->trackGain > 8, qPrintable(name(file)));
        QVERIFY(ScanTags::carriesResult(file, -18, false, false));
    }

    // The rerun reads tags only: files whose audio is now cut still count as gained.
    QVERIFY(truncateToHalf(files.at(0)));
    QVERIFY(truncateToHalf(files.at(1)));
    const QHash<QString, GainFileEnd> second = runPass(settingsFor(true, 4), files);
    for (const QString& file : files) {
        QVERIFY2(second.value(file).outcome == Outcome::Skipped, qPrintable(name(file)));
        QCOMPARE(second.value(file).entry->kind, LogEntry::AlreadyGained);
    }
    // Album mode wants the album's gain too: measured again, and the cut files fail alone.
    const QHash<QString, GainFileEnd> album = runPass(settingsFor(false, 4), files);
    QCOMPARE(album.value(files.at(0)).outcome, Outcome::Failed);
    QCOMPARE(album.value(files.at(0)).entry->kind, LogEntry::ScanPartly);
    QCOMPARE(album.value(files.at(1)).outcome, Outcome::Failed);
    QCOMPARE(album.value(files.at(2)).outcome, Outcome::Gained);
}

void TestScanPass::volumeMovesEveryKind() {
    const QStringList at89 = copyKinds(QStringLiteral("v89"));
    const QStringList at95 = copyKinds(QStringLiteral("v95"));
    const QHash<QString, GainFileEnd> low = runPass(settingsFor(true, 8), at89);
    const QHash<QString, GainFileEnd> high = runPass(settingsFor(true, 8, 95), at95);
    QList<QHash<QString, QString>> tags89(at89.size()), tags95(at95.size());
    QList<std::function<void()>> jobs;
    for (qsizetype i = 0; i < at89.size(); ++i) {
        jobs << [&, i] { tags89[i] = mutagenTags(at89.at(i)); }
             << [&, i] { tags95[i] = mutagenTags(at95.at(i)); };
    }
    parallel(jobs);
    for (qsizetype i = 0; i < at89.size(); ++i) {
        const QString kind = name(at89.at(i));
        QVERIFY2(low.value(at89.at(i)).loudness && high.value(at95.at(i)).loudness,
                 qPrintable(kind));
        const GainFileEnd::Loudness l89 = *low.value(at89.at(i)).loudness;
        const GainFileEnd::Loudness l95 = *high.value(at95.at(i)).loudness;
        // A gain lowered for clipping at 95 would not move by 6 dB: the fixture leaves room.
        QVERIFY2(std::abs(l95.trackGain - l89.trackGain - 6) < 1e-6,
                 qPrintable(QStringLiteral("%1: %2 LUFS, peaks %3 and %4, lowered %5 and %6")
                                .arg(kind)
                                .arg(l89.lufs, 0, 'g', 17)
                                .arg(l89.peak, 0, 'g', 17)
                                .arg(l95.peak, 0, 'g', 17)
                                .arg(l89.lowered)
                                .arg(l95.lowered)));
        // As a second reader sees it in the files.
        if (kind.endsWith(QLatin1String(".opus"))) {
            QCOMPARE(tags95.at(i).value(QStringLiteral("r128_track_gain")).toInt() -
                         tags89.at(i).value(QStringLiteral("r128_track_gain")).toInt(),
                     6 * 256);
        } else {
            const double gain89 =
                tags89.at(i).value(QStringLiteral("replaygain_track_gain")).chopped(3).toDouble();
            const double gain95 =
                tags95.at(i).value(QStringLiteral("replaygain_track_gain")).chopped(3).toDouble();
            QVERIFY2(std::abs(gain95 - gain89 - 6) < 0.011, qPrintable(kind));
            QCOMPARE(tags95.at(i).value(QStringLiteral("sonvel_replaygain")),
                     QStringLiteral("-12.00 LUFS track sample-peak"));
        }
    }
}

void TestScanPass::albumWithBrokenFile() {
    // Three levels, one of them in a disc folder, one file cut half-way, and an MP3 that is
    // of the album too: its listener hears it after the FLACs.
    const QString folder = m_dir.filePath(QStringLiteral("album"));
    const QStringList good{folder + QStringLiteral("/1.flac"), folder + QStringLiteral("/2.flac"),
                           folder + QStringLiteral("/CD 2/3.flac")};
    const QString broken = folder + QStringLiteral("/4.flac");
    const QString mp3 = folder + QStringLiteral("/5.mp3");
    parallel({[&] { makeAudio(good.at(0), QStringLiteral("synth 2 pinknoise vol 0.05")); },
              [&] { makeAudio(good.at(1), QStringLiteral("synth 2 pinknoise vol 0.2")); },
              [&] { makeAudio(good.at(2), QStringLiteral("synth 2 pinknoise vol 0.5")); },
              [&] { makeAudio(broken, QStringLiteral("synth 6 pinknoise vol 0.3")); },
              [&] { makeAudio(mp3, QStringLiteral("synth 2 sine 440 vol 0.3")); }});
    QVERIFY(truncateToHalf(broken));
    const QByteArray brokenBytes = fileMd5(broken);
    const QStringList files = QStringList(good) << broken << mp3;

    const QHash<QString, GainFileEnd> ends = runPass(settingsFor(false, 8), files);
    QCOMPARE(ends.size(), files.size());
    QCOMPARE(ends.value(broken).outcome, Outcome::Failed);
    QCOMPARE(ends.value(broken).entry->kind, LogEntry::ScanPartly);
    QCOMPARE(fileMd5(broken), brokenBytes);
    const QStringList album = QStringList(good) << mp3;
    const LoudgainResult peer = loudgain(album, true);
    for (const QString& file : album) {
        const GainFileEnd& end = ends.value(file);
        QCOMPARE(end.outcome, Outcome::Gained);
        QVERIFY(end.loudness->albumGain);
        QVERIFY2(std::abs(*end.loudness->albumGain - peer.albumGain) <= 0.1,
                 qPrintable(QStringLiteral("%1 against loudgain's %2")
                                .arg(*end.loudness->albumGain)
                                .arg(peer.albumGain)));
        QVERIFY(std::abs(end.loudness->trackGain - peer.trackGain.value(file)) <= 0.1);
    }

    // A rerun skips the album; the cut file fails again on its own.
    const QHash<QString, GainFileEnd> rerun = runPass(settingsFor(false, 8), files);
    const QStringList gained = QStringList(good) << mp3;
    for (const QString& file : gained)
        QCOMPARE(rerun.value(file).outcome, Outcome::Skipped);
    QCOMPARE(rerun.value(broken).outcome, Outcome::Failed);

    // A new file in the folder changes the album: all of it is measured again.
    const QString added = folder + QStringLiteral("/6.flac");
    QVERIFY(makeAudio(added, QStringLiteral("synth 2 pinknoise vol 0.9")));
    const QHash<QString, GainFileEnd> grown =
        runPass(settingsFor(false, 8), QStringList(files) << added);
    const QStringList remeasured = QStringList(album) << added;
    for (const QString& file : remeasured) {
        QCOMPARE(grown.value(file).outcome, Outcome::Gained);
        QVERIFY(*grown.value(file).loudness->albumGain <
                *ends.value(good.at(0)).loudness->albumGain - 1);
    }
}

void TestScanPass::oneAlbumWhateverItsKinds() {
    // A folder of five kinds at five loudnesses is one album: one album gain, the one ffmpeg's
    // ebur128 gives their audio played one after the other (loudgain will not mix Opus with
    // other kinds). Quiet tones, so no gain is lowered for the peak.
    const QString folder = m_dir.filePath(QStringLiteral("kinds"));
    const QStringList files{folder + QStringLiteral("/1.mp3"), folder + QStringLiteral("/2.flac"),
                            folder + QStringLiteral("/3.ogg"), folder + QStringLiteral("/4.opus"),
                            folder + QStringLiteral("/5.m4a")};
    const QStringList volumes{QStringLiteral("0.01"), QStringLiteral("0.02"),
                              QStringLiteral("0.04"), QStringLiteral("0.06"),
                              QStringLiteral("0.1")};
    QList<std::function<void()>> jobs;
    for (int i = 0; i < files.size(); ++i)
        jobs << [&, i] {
            makeAudio(files.at(i), QStringLiteral("synth 3 sine 1000 vol ") + volumes.at(i), 48000);
        };
    parallel(jobs);
    QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-nostats"),
                          QStringLiteral("-nostdin")};
    QString graph;
    for (int i = 0; i < files.size(); ++i) {
        arguments << QStringLiteral("-i") << files.at(i);
        graph +=
            QStringLiteral("[%1:a]aresample=48000,aformat=channel_layouts=stereo[a%1];").arg(i);
    }
    for (int i = 0; i < files.size(); ++i)
        graph += QStringLiteral("[a%1]").arg(i);
    graph += QStringLiteral("concat=n=%1:v=0:a=1,ebur128").arg(files.size());
    arguments << QStringLiteral("-filter_complex") << graph << QStringLiteral("-f")
              << QStringLiteral("null") << QStringLiteral("-");
    const QString said = run(QStringLiteral("ffmpeg"), arguments);
    // The last summary's integrated loudness (ffmpeg may set the graph up twice, and sum up
    // the first, empty one).
    QString integrated;
    static const QRegularExpression summary(
        QStringLiteral("Integrated loudness:\\s+I:\\s+(-?[0-9.]+) LUFS"));
    for (auto it = summary.globalMatch(said); it.hasNext();)
        integrated = it.next().captured(1);
    QVERIFY2(!integrated.isEmpty(), qPrintable(said.right(2000)));
    const double expected = -18 - integrated.toDouble();

    const QHash<QString, GainFileEnd> ends = runPass(settingsFor(false, 4), files);
    QCOMPARE(ends.size(), files.size());
    const std::optional<double> album = ends.value(files.first()).loudness->albumGain;
    QVERIFY(album);
    QVERIFY2(std::abs(*album - expected) <= 0.2,
             qPrintable(QStringLiteral("%1 against ebur128's %2").arg(*album).arg(expected)));
    for (const QString& file : files) {
        QCOMPARE(ends.value(file).outcome, Outcome::Gained);
        QCOMPARE(ends.value(file).loudness->albumGain, album);
        QVERIFY(!ends.value(file).loudness->lowered);
    }
}

void TestScanPass::albumsByTags_data() {
    QTest::addColumn<bool>("byTags");
    QTest::newRow("by folder") << false;
    QTest::newRow("by tags") << true;
}

void TestScanPass::albumsByTags() {
    // One flat folder of two albums, one of them over two discs and a file without its album
    // artist: by tags each album gets a gain of its own; by folder the folder is one album.
    QFETCH(bool, byTags);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("downloads"));
    const QStringList one{folder + QStringLiteral("/a1.mp3"), folder + QStringLiteral("/a2.mp3"),
                          folder + QStringLiteral("/a3.flac")};
    const QStringList two{folder + QStringLiteral("/b1.mp3"), folder + QStringLiteral("/b2.mp3")};
    const QStringList volumes{QStringLiteral("0.02"), QStringLiteral("0.1"), QStringLiteral("0.05"),
                              QStringLiteral("0.6"), QStringLiteral("0.9")};
    const QStringList files = one + two;
    QList<std::function<void()>> jobs;
    for (int i = 0; i < files.size(); ++i)
        jobs << [&, i] {
            makeAudio(files.at(i), QStringLiteral("synth 2 pinknoise vol ") + volumes.at(i));
        };
    parallel(jobs);
    QVERIFY(ran(QStringLiteral("id3v2"),
                {QStringLiteral("-a"), QStringLiteral("Band"), QStringLiteral("-A"),
                 QStringLiteral("One"), QStringLiteral("--TPE2"), QStringLiteral("Band"),
                 QStringLiteral("--TPOS"), QStringLiteral("1"), one.at(0)}));
    QVERIFY(ran(QStringLiteral("id3v2"),
                {QStringLiteral("-a"), QStringLiteral("Band feat. Guest"), QStringLiteral("-A"),
                 QStringLiteral("One"), QStringLiteral("--TPOS"), QStringLiteral("2"), one.at(1)}));
    QVERIFY(ran(QStringLiteral("metaflac"),
                {QStringLiteral("--set-tag=ARTIST=Band"), QStringLiteral("--set-tag=ALBUM=one"),
                 QStringLiteral("--set-tag=ALBUMARTIST=Band"), one.at(2)}));
    for (const QString& file : two)
        QVERIFY(ran(QStringLiteral("id3v2"), {QStringLiteral("-a"), QStringLiteral("Other"),
                                              QStringLiteral("-A"), QStringLiteral("Two"), file}));

    RunSettings settings = settingsFor(false, 4);
    settings.albumsByTags = byTags;
    SonvelRun run;
    auto* seen = EngineRun::runToEnd(run, settings, {folder});
    QVERIFY(seen->ended());
    QCOMPARE(seen->summary->gained, files.size());
    const QList<QStringList> albums =
        byTags ? QList<QStringList>{one, two} : QList<QStringList>{files};
    for (const QStringList& album : albums) {
        const double peer = loudgain(album, true).albumGain;
        for (const QString& file : album) {
            const QString stored = mutagenTags(file).value(QStringLiteral("replaygain_album_gain"));
            QVERIFY2(std::abs(stored.section(QLatin1Char(' '), 0, 0).toDouble() - peer) <= 0.1,
                     qPrintable(file + QStringLiteral(": ") + stored + QStringLiteral(" against ") +
                                QString::number(peer)));
        }
    }
}

void TestScanPass::clippingLowersTheGain() {
    // A quiet sine with one short burst near full scale: the few dB it needs would clip the
    // burst. (A longer burst would lift the gate's threshold over the sine.)
    const QString path = m_dir.filePath(QStringLiteral("clip/a.flac"));
    const QString quiet = path + QStringLiteral(".q.wav");
    const QString burst = path + QStringLiteral(".b.wav");
    const QString wav = path + QStringLiteral(".wav");
    QVERIFY(makeWav(quiet, 44100, 2, 16, QStringLiteral("synth 2 sine 440 vol 0.1")));
    QVERIFY(makeWav(burst, 44100, 2, 16, QStringLiteral("synth 0.01 sine 440 vol 0.95")));
    // sox joins its inputs in order into the last name: 2 s of sine, 0.01 s of burst, then 2 s of
    // sine again.
    QVERIFY(ran(QStringLiteral("sox"), {quiet, burst, quiet, wav}));
    QVERIFY(encode(wav, path));

    // The second round meets the tags of the first and must still end as Gained, so a change of
    // truePeak may not count as already done.
    for (const bool truePeak : {false, true}) {
        RunSettings settings = settingsFor(true, 1);
        settings.truePeak = truePeak;
        const GainFileEnd end = runPass(settings, {path}).value(path);
        QCOMPARE(end.outcome, Outcome::Gained);
        QVERIFY(end.loudness->lowered);
        QVERIFY(end.loudness->peak > 0.9);
        // The ceiling is full scale for sample peaks and 1 dB below it, about 0.891, for true
        // peaks. With a peak of 0.95 the gain could be at most +0.45 dB in the first case and
        // -0.55 dB in the second.
        const double limit = truePeak ? std::pow(10, -0.05) : 1.0;
        QVERIFY(end.loudness->trackGain < -18 - end.loudness->lufs);
        // The gain must be lowered just far enough: the peak after the gain has to land on the
        // ceiling, not somewhere below it.
        QVERIFY(std::abs(end.loudness->peak * std::pow(10, end.loudness->trackGain / 20) - limit) <
                1e-6);
    }
}

void TestScanPass::tooQuietGetsNoTag() {
    const QString silent = m_dir.filePath(QStringLiteral("quiet/silent.flac"));
    const QString text = m_dir.filePath(QStringLiteral("quiet/text.ogg"));
    QVERIFY(makeAudio(silent, QStringLiteral("trim 0 2")));
    QVERIFY(AudioFixtures::writeText(text, "no audio here"));
    const QByteArray bytes = fileMd5(silent);
    // Both modes run over the same two files, and the bytes of the silent one are compared after
    // each, so neither mode may leave a tag in it.
    for (const bool track : {true, false}) {
        const QHash<QString, GainFileEnd> ends = runPass(settingsFor(track, 2), {silent, text});
        // Silence is a skip with an explanation, not an error, whereas the text file fails and
        // must say why in detail.
        QCOMPARE(ends.value(silent).outcome, Outcome::Skipped);
        QCOMPARE(ends.value(silent).entry->kind, LogEntry::ScanNoLoudness);
        QVERIFY(!ends.value(silent).entry->isFailure());
        QCOMPARE(ends.value(text).outcome, Outcome::Failed);
        QCOMPARE(ends.value(text).entry->kind, LogEntry::ScanNotDecodable);
        QVERIFY(!ends.value(text).entry->detail.isEmpty());
        QCOMPARE(fileMd5(silent), bytes);
    }
}

// A header that promises audio of which nothing decodes, and a comment block that does not
// hold what it claims, fail their files; neither is written.
void TestScanPass::brokenFilesFail() {
    const QString empty = m_dir.filePath(QStringLiteral("broken/noise.flac"));
    const QString lying = m_dir.filePath(QStringLiteral("broken/lying.flac"));
    parallel({[&] { makeAudio(empty); }, [&] { makeAudio(lying); }});
    QVERIFY(damageHeader(empty, QStringLiteral("noise")));
    QVERIFY(
        ran(QStringLiteral("metaflac"), {QStringLiteral("--set-tag=TITLE=Sonvel Title"), lying}));
    QVERIFY(damageComments(lying, QStringLiteral("many")));
    const QByteArray emptyBytes = fileMd5(empty);
    const QByteArray lyingBytes = fileMd5(lying);
    for (const bool track : {true, false}) {
        const QHash<QString, GainFileEnd> ends = runPass(settingsFor(track, 2), {empty, lying});
        QCOMPARE(ends.value(empty).outcome, Outcome::Failed);
        QCOMPARE(ends.value(empty).entry->kind, LogEntry::ScanNotDecodable);
        QCOMPARE(ends.value(lying).outcome, Outcome::Failed);
        QCOMPARE(ends.value(lying).entry->kind, LogEntry::ScanCannotWrite);
        QVERIFY(ends.value(lying).entry->isFailure());
        QCOMPARE(fileMd5(empty), emptyBytes);
        QCOMPARE(fileMd5(lying), lyingBytes);
    }
}

void TestScanPass::addedFilesJoin() {
    const QStringList files = copyKinds(QStringLiteral("added"));
    ScanPass pass;
    QStringList reported;
    QObject::connect(&pass, &GainPass::fileEnded,
                     [&](const GainFileEnd& end) { reported << end.path; });
    QSignalSpy finished(&pass, &GainPass::finished);
    QSignalSpy progress(&pass, &GainPass::progressChanged);
    pass.start(GainPassSetup{settingsFor(false, 4), nullptr}, files.mid(0, 2));
    pass.add(files.mid(1)); // one of them given twice
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.size(), 1);
    reported.sort();
    QStringList expected = files;
    expected.sort();
    QCOMPARE(reported, expected);
    QVERIFY(progress.size() >= 1);

    // A pass given nothing ends too, but after start() has returned.
    ScanPass empty;
    QSignalSpy emptyFinished(&empty, &GainPass::finished);
    empty.start(GainPassSetup{settingsFor(true, 1), nullptr}, {});
    QCOMPARE(emptyFinished.size(), 0);
    QVERIFY(emptyFinished.wait(20000));
}

void TestScanPass::stopWritesNothingMore() {
    // Files long enough to be under way when Stop comes.
    QStringList files;
    QList<std::function<void()>> jobs;
    for (int i = 0; i < 4; ++i) {
        files << m_dir.filePath(QStringLiteral("stop/%1.flac").arg(i));
        jobs << [path = files.last()] {
            makeAudio(path, QStringLiteral("synth 120 pinknoise vol 0.3"), 8000, 1, 16);
        };
    }
    parallel(jobs);
    QList<QByteArray> before;
    for (const QString& file : files)
        before << fileMd5(file);

    for (const bool track : {true, false}) {
        ScanPass pass;
        QSignalSpy ended(&pass, &GainPass::fileEnded);
        QSignalSpy finished(&pass, &GainPass::finished);
        QSignalSpy progress(&pass, &GainPass::progressChanged);
        pass.start(GainPassSetup{settingsFor(track, 2), nullptr}, files);
        QVERIFY(progress.wait(20000));
        pass.stop();
        // The workers see the stop between two packets (the bench prints how soon). A worker
        // hands its write to a writer before it ends, so no job is left once none is active;
        // what they posted before they ended is delivered here, and refused.
        QTRY_VERIFY_WITH_TIMEOUT(pass.activeJobs() == 0, 20000);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(ended.size(), 0);
        QCOMPARE(finished.size(), 0);
        for (qsizetype i = 0; i < files.size(); ++i)
            QCOMPARE(fileMd5(files.at(i)), before.at(i));
    }
}

void TestScanPass::linkToAnAlbumFile() {
    // A link beside the file it names: the file is measured once, or the album would count
    // it twice; the link's name counts as done. A link to a file outside the run is gained
    // through it.
    const QString folder = m_dir.filePath(QStringLiteral("linked"));
    const QString loud = folder + QStringLiteral("/loud.flac");
    const QString quiet = folder + QStringLiteral("/quiet.flac");
    const QString outside = m_dir.filePath(QStringLiteral("outside/far.flac"));
    parallel({[&] { makeAudio(loud, QStringLiteral("synth 3 pinknoise vol 0.6")); },
              [&] { makeAudio(quiet, QStringLiteral("synth 3 pinknoise vol 0.05")); },
              [&] { makeAudio(outside, QStringLiteral("synth 3 pinknoise vol 0.2")); }});
    // again.flac points to a file in the same run, far.flac to one outside it; the two cases are
    // counted differently below.
    QVERIFY(QFile::link(loud, folder + QStringLiteral("/again.flac")));
    QVERIFY(QFile::link(outside, folder + QStringLiteral("/far.flac")));
    RunSettings settings = settingsFor(false, 4);
    // With renaming on, the paths used below to read the tags back might no longer exist; covers
    // play no part in this test.
    settings.renameFiles = settings.renameFolders = settings.downloadCovers = false;
    SonvelRun sonvel;
    const EngineRun::Recording* recording = EngineRun::runToEnd(sonvel, settings, {folder});
    QVERIFY(recording->ended());
    // Three gained are loud.flac, quiet.flac and the outside file reached through far.flac; the
    // one skipped is the second name for loud.flac.
    QCOMPARE(recording->summary->gained, 3);
    QCOMPARE(recording->summary->skipped, 1);
    QCOMPARE(recording->summary->errors, 0);
    // loudgain is given the real files, with the loud one once. Counted twice it would raise the
    // album's loudness, and the gain would no longer agree.
    const LoudgainResult peer = loudgain({loud, quiet, outside}, true);
    // Read back by metaflac: "REPLAYGAIN_ALBUM_GAIN=-1.23 dB".
    const QString tags = run(QStringLiteral("metaflac"),
                             {QStringLiteral("--show-tag=REPLAYGAIN_ALBUM_GAIN"), quiet});
    // Takes the text after "=" up to the first space: "REPLAYGAIN_ALBUM_GAIN=-1.23 dB" gives
    // -1.23. Text that is not a number would become 0.
    const double albumGain =
        tags.mid(tags.indexOf(QLatin1Char('=')) + 1).section(QLatin1Char(' '), 0, 0).toDouble();
    QVERIFY2(
        std::abs(albumGain - peer.albumGain) <= 0.1,
        qPrintable(QStringLiteral("%1 against loudgain's %2").arg(albumGain).arg(peer.albumGain)));
}

QTEST_GUILESS_MAIN(TestScanPass)
#include "tst_engine_scanpass.moc"
