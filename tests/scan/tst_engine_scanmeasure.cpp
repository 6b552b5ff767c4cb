#include "scan/loudnessscan.h"
#include "scan/scanrules.h"
#include "scanfixtures.h"

#include <QtTest>

#include <cmath>

using LoudnessScan::Measurement;
using namespace ScanFixtures;

// Lets the enum travel in a QVariant, which the "result" column of damagedFiles_data and its
// QFETCH need. It has to stand at global scope and before that first use.
Q_DECLARE_METATYPE(Measurement::Result)

class TestScanMeasure : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void agreesWithFfmpegAndLoudgain_data();
    void agreesWithFfmpegAndLoudgain();
    void truePeakAgreesWithLoudgain();
    void albumOfDifferentLevels();
    void damagedFiles_data();
    void damagedFiles();
    void stopEndsTheDecoding();
    void alikeOnEveryThread();

private:
    QTemporaryDir m_dir;
    // One fixture: the first six fields say how to make it and come from the braces in
    // initTestCase, the rest keep their defaults until its job has run. A file that could not be
    // made therefore leaves made false, ffmpeg 0 and loudgain NaN.
    struct Signal {
        const char* row;
        const char* name;
        const char* effects;
        int rate;
        int channels;
        int bits;
        bool made = false;
        double ffmpeg = 0;
        /// loudgain's gain, NaN when loudgain does not read the kind.
        double loudgain = std::nan("");
    };
    // Not resized once filled: the jobs hold references to its elements, and the data rows refer
    // to them by index.
    QList<Signal> m_signals;
};

// The fixtures are made and measured by the independent tools side by side, once.
void TestScanMeasure::initTestCase() {
    QVERIFY(m_dir.isValid());
    const char* pink = "synth 3 pinknoise vol 0.3";
    m_signals = {
        {"pink noise FLAC", "pink.flac", pink, 44100, 2, 16},
        {"sine MP3", "sine.mp3", "synth 3 sine 1000 vol 0.2", 44100, 2, 16},
        // Bursts of noise with silence between: the gates must drop the silence.
        {"speech-like bursts Ogg", "bursts.ogg", "synth 0.4 pinknoise vol 0.5 pad 0 0.8 repeat 3",
         44100, 2, 16},
        {"mono FLAC", "mono.flac", pink, 44100, 1, 16},
        {"5.1 FLAC", "six.flac", pink, 48000, 6, 16},
        {"96 kHz 24-bit FLAC", "hires.flac", pink, 96000, 2, 24},
        {"48 kHz Opus", "p.opus", pink, 48000, 2, 16},
        {"ALAC M4A", "p.alac.m4a", pink, 44100, 2, 16},
        {"AAC M4A", "p.m4a", pink, 44100, 2, 16},
        {"Ogg FLAC", "p.oga.ogg", pink, 44100, 2, 16},
        {"WavPack", "p.wv", pink, 44100, 2, 16},
        {"WAV", "p.wav", pink, 44100, 2, 16},
        // Unsigned 8-bit samples are the one kind libebur128 takes only after a conversion.
        {"8-bit WAV", "p8.wav", pink, 22050, 2, 8},
        {"AIFF", "p.aiff", pink, 44100, 2, 16},
    };
    QList<std::function<void()>> jobs;
    for (Signal& signal : m_signals) {
        // The captured reference is to the list element, not to the loop variable, so it stays
        // valid after the iteration. A job writes to its own element only, so no lock is needed.
        jobs << [this, &signal] {
            const QString path = m_dir.filePath(QLatin1String(signal.name));
            signal.made = makeAudio(path, QLatin1String(signal.effects), signal.rate,
                                    signal.channels, signal.bits);
            // A failure is only recorded here, because a QVERIFY inside the job would leave just
            // the lambda. The row's own QVERIFY(signal.made) reports it later.
            if (!signal.made)
                return;
            signal.ffmpeg = ffmpegLufs(path);
            // loudgain reads what TagLib does; WavPack and AIFF are not among them.
            if (!path.endsWith(QLatin1String(".wv")) && !path.endsWith(QLatin1String(".aiff")))
                signal.loudgain = loudgain({path}, false).trackGain.value(path, std::nan(""));
        };
    }
    // The data rows and tests read the measured values without further waiting, so the jobs must
    // have ended when this returns.
    parallel(jobs);
}

void TestScanMeasure::agreesWithFfmpegAndLoudgain_data() {
    // Rows carry an index, so the private struct needs no metatype. Qt Test calls this after
    // initTestCase, when m_signals is already full.
    QTest::addColumn<int>("index");
    for (int i = 0; i < m_signals.size(); ++i)
        QTest::newRow(m_signals.at(i).row) << i;
}

void TestScanMeasure::agreesWithFfmpegAndLoudgain() {
    QFETCH(int, index);
    const Signal& signal = m_signals.at(index);
    QVERIFY(signal.made);
    const QString path = m_dir.filePath(QLatin1String(signal.name));

    const Measurement m = LoudnessScan::measure(path, false);
    QCOMPARE(m.result, Measurement::Result::Measured);
    QVERIFY(m.state);
    QVERIFY2(std::abs(m.lufs - signal.ffmpeg) <= 0.1,
             qPrintable(QStringLiteral("%1 against ffmpeg's %2").arg(m.lufs).arg(signal.ffmpeg)));
    // The lower bound catches a decode that yields silence or wrongly scaled samples. The fixtures
    // are scaled to 0.5 or less, which leaves even the lossy kinds room below full scale.
    QVERIFY(m.peak > 0.05 && m.peak <= 1.0);

    // Only WavPack and AIFF may lack a loudgain value. For another kind NaN means loudgain gave no
    // row for the file; the test then goes on, and the comparison with NaN is false, so it fails.
    if (std::isnan(signal.loudgain) &&
        (path.endsWith(QLatin1String(".wv")) || path.endsWith(QLatin1String(".aiff"))))
        return;
    // loudgain writes Opus on the -23 LUFS scale.
    const double offset = path.endsWith(QLatin1String(".opus")) ? 5.0 : 0.0;
    // Volume 89 stands for -18 LUFS. A file at -20 LUFS should get +2 dB, but as Opus -3 dB, since
    // -23 lies 5 dB below -18.
    const double gain = ScanRules::targetLufs(89) - m.lufs - offset;
    QVERIFY2(std::abs(gain - signal.loudgain) <= 0.1,
             qPrintable(QStringLiteral("%1 against loudgain's %2").arg(gain).arg(signal.loudgain)));
}

void TestScanMeasure::truePeakAgreesWithLoudgain() {
    // loudgain prints the true peak in its fourth column.
    const QString path = m_dir.filePath(QStringLiteral("tp.flac"));
    QVERIFY(makeAudio(path, QStringLiteral("synth 2 sine 997 vol 0.9")));
    const Measurement sample = LoudnessScan::measure(path, false);
    const Measurement truePeak = LoudnessScan::measure(path, true);
    QCOMPARE(truePeak.result, Measurement::Result::Measured);
    // Interpolating between samples can only find a peak as high or higher; the 1e-9 allows for
    // rounding.
    QVERIFY(truePeak.peak >= sample.peak - 1e-9);
    const QStringList cells =
        run(QStringLiteral("loudgain"), {QStringLiteral("-q"), QStringLiteral("-O"), path})
            .split(QLatin1Char('\n'))
            .value(1)
            .split(QLatin1Char('\t'));
    QVERIFY(cells.size() > 3);
    QVERIFY2(std::abs(truePeak.peak - cells.at(3).toDouble()) < 0.005, qPrintable(cells.at(3)));
}

void TestScanMeasure::albumOfDifferentLevels() {
    QStringList files;
    QList<std::function<void()>> jobs;
    for (const char* volume : {"0.05", "0.2", "0.6"}) {
        files << m_dir.filePath(QStringLiteral("album/%1.flac").arg(QLatin1String(volume)));
        // The path is copied because files goes on growing while the jobs are being built. The
        // result of makeAudio is not looked at: a file that was not made shows up below as one
        // that is not Measured.
        jobs << [path = files.last(), volume] {
            makeAudio(path, QStringLiteral("synth 3 pinknoise vol %1").arg(QLatin1String(volume)));
        };
    }
    parallel(jobs);
    QList<LoudnessScan::State> states;
    for (const QString& path : files) {
        const Measurement m = LoudnessScan::measure(path, false);
        QCOMPARE(m.result, Measurement::Result::Measured);
        // The states are kept, not the lufs values: the album is gated over the blocks of its
        // tracks together, which finished track figures no longer hold.
        states << m.state;
    }
    double album = 0;
    QVERIFY(LoudnessScan::albumLoudness(states, &album));
    const double gain = ScanRules::targetLufs(89) - album;
    const LoudgainResult peer = loudgain(files, true);
    QVERIFY2(std::abs(gain - peer.albumGain) <= 0.1,
             qPrintable(QStringLiteral("%1 against loudgain's %2").arg(gain).arg(peer.albumGain)));
    // Not the mean of the tracks: the loud file weighs most.
    QVERIFY(std::abs(gain - peer.trackGain.value(files.last())) < 3);
    // An album without tracks has no loudness, and the call must say so by returning false.
    QVERIFY(!LoudnessScan::albumLoudness({}, &album));
}

void TestScanMeasure::damagedFiles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("effects");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<Measurement::Result>("result");
    const QString pink = QStringLiteral("synth 6 pinknoise vol 0.3");
    QTest::newRow("FLAC cut half-way")
        << "cut.flac" << pink << "half" << Measurement::Result::Partly;
    // A damaged frame in the middle is passed over, as players do: the audio runs its length.
    QTest::newRow("FLAC with a hole")
        << "hole.flac" << pink << "hole" << Measurement::Result::Measured;
    QTest::newRow("MP3 cut half-way") << "cut.mp3" << pink << "half" << Measurement::Result::Partly;
    QTest::newRow("not audio") << "text.mp3" << QString() << "text"
                               << Measurement::Result::NotDecodable;
    QTest::newRow("no such file") << "gone.flac" << QString() << "gone"
                                  << Measurement::Result::NotDecodable;
    QTest::newRow("shorter than a block") << "short.flac"
                                          << "synth 0.2 pinknoise vol 0.3"
                                          << "" << Measurement::Result::NoGatedBlock;
    QTest::newRow("silence") << "silence.flac"
                             << "trim 0 3"
                             << "" << Measurement::Result::NoGatedBlock;
    // Headers that promise 6 s of which nothing decodes: the file is broken, not quiet.
    QTest::newRow("FLAC without its last-block flag")
        << "nolast.flac" << pink << "nolast" << Measurement::Result::NotDecodable;
    QTest::newRow("FLAC header, then noise")
        << "noise.flac" << pink << "noise" << Measurement::Result::NotDecodable;
    QTest::newRow("AIFF whose COMM size lies")
        << "comm.aiff" << pink << "comm" << Measurement::Result::NotDecodable;
    QTest::newRow("AIFF whose SSND holds no samples")
        << "ssnd.aiff" << pink << "ssnd" << Measurement::Result::NotDecodable;
}

void TestScanMeasure::damagedFiles() {
    QFETCH(QString, name);
    QFETCH(QString, effects);
    QFETCH(QString, damage);
    QFETCH(Measurement::Result, result);
    const QString path = m_dir.filePath(QStringLiteral("bad/") + name);
    if (damage == QLatin1String("text"))
        QVERIFY(AudioFixtures::writeText(path, "just some text, no frames at all\n"));
    else if (damage != QLatin1String("gone"))
        QVERIFY(makeAudio(path, effects));
    if (damage == QLatin1String("half"))
        QVERIFY(truncateToHalf(path));
    if (damage == QLatin1String("hole")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(file.size() / 2));
        QCOMPARE(file.write(QByteArray(3000, '\0')), 3000);
    }
    if (damage == QLatin1String("nolast") || damage == QLatin1String("noise") ||
        damage == QLatin1String("comm") || damage == QLatin1String("ssnd"))
        QVERIFY(damageHeader(path, damage));
    const Measurement m = LoudnessScan::measure(path, false);
    QCOMPARE(m.result, result);
    QCOMPARE(bool(m.state), result == Measurement::Result::Measured);
    if (result != Measurement::Result::NoGatedBlock && result != Measurement::Result::Measured)
        QVERIFY(!m.why.isEmpty());
}

void TestScanMeasure::stopEndsTheDecoding() {
    const QString path = m_dir.filePath(QStringLiteral("stop.flac"));
    QVERIFY(makeAudio(path));
    // The flag is set before the call, so measure() has to notice it by itself and return Stopped
    // rather than a result.
    const std::atomic<bool> stop(true);
    QCOMPARE(LoudnessScan::measure(path, false, &stop).result, Measurement::Result::Stopped);
}

void TestScanMeasure::alikeOnEveryThread() {
    // The lossy kinds, each measured on eight threads at once: every run gives the loudness
    // and the peaks of a run alone, to the last bit.
    QStringList paths;
    for (const Signal& signal : std::as_const(m_signals)) {
        const QString path = m_dir.filePath(QLatin1String(signal.name));
        // Picks sine.mp3, bursts.ogg, p.opus and p.m4a. The longer endings keep out p.oga.ogg and
        // p.alac.m4a, which hold lossless audio.
        if (signal.made &&
            (path.endsWith(QLatin1String(".mp3")) || path.endsWith(QLatin1String("bursts.ogg")) ||
             path.endsWith(QLatin1String(".opus")) || path.endsWith(QLatin1String("p.m4a"))))
            paths << path;
    }
    // Fails when a fixture was not made, which would otherwise quietly drop a format from the
    // test.
    QCOMPARE(paths.size(), 4);
    for (const bool truePeak : {false, true}) {
        QList<Measurement> alone;
        for (const QString& path : std::as_const(paths))
            alone << LoudnessScan::measure(path, truePeak);
        // Sized beforehand so that the jobs fill separate slots and the list never grows under
        // them. With 4 paths there are 32 slots, and i % 4 gives the file: slots 1, 5, 9 and so on
        // measure paths.at(1).
        QList<Measurement> together(paths.size() * 8);
        QList<std::function<void()>> jobs;
        for (qsizetype i = 0; i < together.size(); ++i)
            jobs << [&, i] {
                together[i] = LoudnessScan::measure(paths.at(i % paths.size()), truePeak);
            };
        parallel(jobs);
        for (qsizetype i = 0; i < together.size(); ++i) {
            const Measurement& first = alone.at(i % paths.size());
            const Measurement& m = together.at(i);
            QCOMPARE(m.result, Measurement::Result::Measured);
            // Compared with == on purpose, without a tolerance. The message prints 17 significant
            // digits, enough to show a difference in the last bit of a double.
            QVERIFY2(m.lufs == first.lufs && m.peak == first.peak,
                     qPrintable(QStringLiteral("%1: %2 and %3 against %4 and %5")
                                    .arg(paths.at(i % paths.size()))
                                    .arg(m.lufs, 0, 'g', 17)
                                    .arg(m.peak, 0, 'g', 17)
                                    .arg(first.lufs, 0, 'g', 17)
                                    .arg(first.peak, 0, 'g', 17)));
        }
    }
}

QTEST_GUILESS_MAIN(TestScanMeasure)
#include "tst_engine_scanmeasure.moc"
