// What real players make of the scanner's tags: GStreamer's rgvolume, FFmpeg's volume filter
// and its decoder, mutagen and beets' mediafile read each kind the scanner writes, and each
// must come to the gain the scanner meant, within 0.01 dB (tests/scan/players.py).

#include "enginerun.h"
#include "media/gaintags.h"
#include "run/sonvelrun.h"
#include "scan/scanpass.h"
#include "scan/scanrules.h"
#include "scanfixtures.h"

#include <QtTest>

#include <cmath>

using namespace ScanFixtures;
using Outcome = GainFileEnd::Outcome;
using OpusGain = RunSettings::OpusGain;

namespace {

QHash<QString, GainFileEnd> runPass(const RunSettings& settings, const QStringList& files) {
    ScanPass pass;
    QHash<QString, GainFileEnd> ends;
    QObject::connect(&pass, &GainPass::fileEnded,
                     [&](const GainFileEnd& end) { ends.insert(end.path, end); });
    QSignalSpy finished(&pass, &GainPass::finished);
    pass.start(GainPassSetup{settings, nullptr}, files);
    finished.wait(60000);
    return ends;
}

RunSettings scanner(bool track, int volume = 89) {
    RunSettings settings;
    settings.gainMethod = RunSettings::GainMethod::Scanner;
    settings.trackGainMode = track;
    settings.targetVolume = volume;
    return settings;
}

// reader -> gain in dB, as tests/scan/players.py prints them.
QHash<QString, double> players(const QString& path, bool track) {
    const QString text = run(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral(SONVEL_TESTS_DIR "/scan/players.py"), path,
                              track ? QStringLiteral("track") : QStringLiteral("album")});
    QHash<QString, double> gains;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        bool ok = false;
        const double gain = cells.value(1).toDouble(&ok);
        if (cells.size() == 2 && ok)
            gains.insert(cells.at(0), gain);
        else
            qWarning("players.py: %s", qPrintable(line));
    }
    return gains;
}

} // namespace

class TestPlayers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void playersApplyTheGain_data();
    void playersApplyTheGain();
    void olderFilesStayDoneAndLoseTheReference();
    void metaflacGainApplied_data();
    void metaflacGainApplied();
};

void TestPlayers::playersApplyTheGain_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("track");
    QTest::addColumn<int>("opus");
    // The readers that take this kind; "decoded" is FFmpeg's decoder on its own (an Opus
    // header's output gain), every other reader as players.py names it.
    QTest::addColumn<QStringList>("readers");

    const QStringList all{"gst", "ffmpeg", "mutagen", "mediafile"};
    // FFmpeg's volume filter finds ReplayGain in MP3 and FLAC only; GStreamer's MP4 demuxer
    // passes no ReplayGain on; mediafile does not open Ogg FLAC.
    QTest::newRow("mp3 track") << "a.mp3" << true << 0 << all;
    QTest::newRow("mp3 album") << "a.mp3" << false << 0 << all;
    QTest::newRow("flac track") << "a.flac" << true << 0 << all;
    QTest::newRow("flac album") << "a.flac" << false << 0 << all;
    QTest::newRow("vorbis track") << "a.ogg" << true << 0
                                  << QStringList{"gst", "mutagen", "mediafile"};
    QTest::newRow("vorbis album") << "a.ogg" << false << 0
                                  << QStringList{"gst", "mutagen", "mediafile"};
    QTest::newRow("ogg flac track") << "a.oga.ogg" << true << 0 << QStringList{"gst", "mutagen"};
    QTest::newRow("m4a track") << "a.m4a" << true << 0 << QStringList{"mutagen", "mediafile"};
    QTest::newRow("m4a album") << "a.m4a" << false << 0 << QStringList{"mutagen", "mediafile"};
    QTest::newRow("opus r128") << "a.opus" << true << int(OpusGain::R128)
                               << QStringList{"r128", "mediafile"};
    QTest::newRow("opus r128 album")
        << "a.opus" << false << int(OpusGain::R128) << QStringList{"r128", "mediafile"};
    QTest::newRow("opus with replaygain") << "a.opus" << false << int(OpusGain::R128AndReplayGain)
                                          << QStringList{"r128", "mediafile", "gst", "mutagen"};
    QTest::newRow("opus header") << "a.opus" << true << int(OpusGain::HeaderGain)
                                 << QStringList{"decoded", "r128", "mediafile"};
    QTest::newRow("opus header album") << "a.opus" << false << int(OpusGain::HeaderGain)
                                       << QStringList{"decoded", "r128", "mediafile"};
}

void TestPlayers::playersApplyTheGain() {
    QFETCH(QString, name);
    QFETCH(bool, track);
    QFETCH(int, opus);
    QFETCH(QStringList, readers);

    // Quiet enough for a gain of several dB; in album mode a louder second file gives the
    // album a gain of its own.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("album/") + name);
    const QString louder = dir.filePath(QStringLiteral("album/b") + name.mid(1));
    QVERIFY(makeAudio(path, QStringLiteral("synth 3 pinknoise vol 0.1")));
    QStringList files{path};
    if (!track) {
        QVERIFY(makeAudio(louder, QStringLiteral("synth 3 pinknoise vol 0.2")));
        files << louder;
    }
    const QHash<QString, double> before = players(path, track);

    RunSettings settings = scanner(track);
    settings.opusGain = OpusGain(opus);
    const QHash<QString, GainFileEnd> ends = runPass(settings, files);
    const GainFileEnd end = ends.value(path);
    QCOMPARE(int(end.outcome), int(Outcome::Gained));
    QVERIFY(end.loudness);
    const double meant = track ? end.loudness->trackGain : end.loudness->albumGain.value_or(99);
    QVERIFY2(std::abs(meant) > 1, "the fixture should need a gain");

    const QHash<QString, double> after = players(path, track);
    // The header's output gain the scan added; every reader's gain comes on top of it.
    const double header = after.value(QStringLiteral("header")) - before.value("header");
    if (OpusGain(opus) != OpusGain::HeaderGain)
        QCOMPARE(header, 0.0);
    QVERIFY(after.contains(QStringLiteral("rms")) && before.contains(QStringLiteral("rms")));
    const double decoded = after.value(QStringLiteral("rms")) - before.value("rms");
    QVERIFY2(std::abs(decoded - header) < 0.01, qPrintable(QString::number(decoded)));

    for (const QString& reader : readers) {
        const double gain =
            reader == QLatin1String("decoded") ? decoded : after.value(reader, 99) + header;
        QVERIFY2(std::abs(gain - meant) <= 0.01,
                 qPrintable(QStringLiteral("%1 applies %2 dB, the scan meant %3 dB")
                                .arg(reader)
                                .arg(gain - header)
                                .arg(meant - header)));
    }
    // Readers that find ReplayGain where it was not meant would apply it twice with the header.
    if (name.endsWith(QLatin1String(".opus")) && OpusGain(opus) != OpusGain::R128AndReplayGain)
        QVERIFY(!after.contains(QStringLiteral("mutagen")));

    // Nothing a reader misreads: no reference loudness, whatever the kind.
    const QHash<QString, QString> tags = mutagenTags(path);
    QVERIFY(!tags.contains(QStringLiteral("replaygain_reference_loudness")));
    QVERIFY(tags.contains(QStringLiteral("sonvel_replaygain")));
}

// A file the scanner tagged before, with REPLAYGAIN_REFERENCE_LOUDNESS beside its marker, is
// still done at the same settings; rewritten at others it loses that tag, and GStreamer, which
// dropped the gain of FLAC and Ogg Vorbis, applies it.
void TestPlayers::olderFilesStayDoneAndLoseTheReference() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList files{dir.filePath(QStringLiteral("a.flac")),
                            dir.filePath(QStringLiteral("a.mp3")),
                            dir.filePath(QStringLiteral("a.ogg"))};
    static const char* script = R"(
import sys, mutagen
from mutagen.id3 import TXXX
for path in sys.argv[1:]:
    f = mutagen.File(path)
    values = {'replaygain_track_gain': '+6.00 dB', 'replaygain_track_peak': '0.300000',
              'replaygain_reference_loudness': '-18.00 LUFS',
              'SONVEL_REPLAYGAIN': '-18.00 LUFS track sample-peak'}
    if path.endswith('.mp3'):
        f.add_tags() if f.tags is None else None
        for key, value in values.items():
            f.tags.add(TXXX(encoding=3, desc=key, text=[value]))
    else:
        for key, value in values.items():
            f[key.upper()] = value
    f.save()
)";
    for (const QString& file : files)
        QVERIFY(makeAudio(file, QStringLiteral("synth 3 pinknoise vol 0.1")));
    int code = -1;
    const QString said =
        run(QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral("-c"), QString::fromLatin1(script)} + files, &code);
    QVERIFY2(code == 0, qPrintable(said));
    // GStreamer reads the reference from Vorbis comments (its ID3v2 reader passes it over).
    for (const QString& file : files) {
        if (!file.endsWith(QLatin1String(".mp3")))
            QVERIFY2(std::abs(players(file, true).value(QStringLiteral("gst"), 99)) < 0.01,
                     "GStreamer drops the gain beside the reference tag");
    }

    QHash<QString, GainFileEnd> ends = runPass(scanner(true), files);
    for (const QString& file : files)
        QCOMPARE(int(ends.value(file).outcome), int(Outcome::Skipped));

    ends = runPass(scanner(true, 92), files);
    for (const QString& file : files) {
        QCOMPARE(int(ends.value(file).outcome), int(Outcome::Gained));
        const QHash<QString, QString> tags = mutagenTags(file);
        QVERIFY2(!tags.contains(QStringLiteral("replaygain_reference_loudness")), qPrintable(file));
        QVERIFY(ends.value(file).loudness);
        QVERIFY(std::abs(players(file, true).value(QStringLiteral("gst"), 99) -
                         ends.value(file).loudness->trackGain) <= 0.01);
    }
}

void TestPlayers::metaflacGainApplied_data() {
    QTest::addColumn<bool>("track");
    QTest::newRow("track") << true;
    QTest::newRow("album") << false;
}

// Under the tools metaflac gains FLAC and writes REPLAYGAIN_REFERENCE_LOUDNESS too, which made
// GStreamer drop the gain: the run takes it out, and every player applies what metaflac wrote.
void TestPlayers::metaflacGainApplied() {
    QFETCH(bool, track);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("album/a.flac"));
    QVERIFY(makeAudio(path, QStringLiteral("synth 3 pinknoise vol 0.1")));
    if (!track)
        QVERIFY(makeAudio(dir.filePath(QStringLiteral("album/b.flac")),
                          QStringLiteral("synth 3 pinknoise vol 0.2")));
    RunSettings settings = EngineRun::toolSettings();
    settings.trackGainMode = track;
    SonvelRun run;
    EngineRun::Recording* seen = EngineRun::runToEnd(run, settings, {dir.filePath("album")});
    QVERIFY(seen->ended());
    QCOMPARE(seen->summary->errors, 0);

    const QHash<QString, QString> tags = mutagenTags(path);
    QVERIFY(!tags.contains(QStringLiteral("replaygain_reference_loudness")));
    const QString key =
        track ? QStringLiteral("replaygain_track_gain") : QStringLiteral("replaygain_album_gain");
    QVERIFY2(tags.contains(key), qPrintable(QStringList(tags.keys()).join(' ')));
    const double written = tags.value(key).chopped(3).toDouble();
    QVERIFY2(std::abs(written) > 1, "the fixture should need a gain");
    const QHash<QString, double> read = players(path, track);
    for (const char* reader : {"gst", "mutagen", "mediafile"})
        QVERIFY2(std::abs(read.value(QLatin1String(reader), 99) - written) <= 0.01,
                 qPrintable(QStringLiteral("%1 applies %2 dB, metaflac wrote %3 dB")
                                .arg(QLatin1String(reader))
                                .arg(read.value(QLatin1String(reader), 99))
                                .arg(written)));
}

QTEST_GUILESS_MAIN(TestPlayers)
#include "tst_engine_players.moc"
