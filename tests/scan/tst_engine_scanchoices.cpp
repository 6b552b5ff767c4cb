// The scanner's choices as the command line gives them (--clipping, --max-peak, --opus-gain,
// --id3v2), on real files read back by mutagen: the gain each writes, the summary's count of
// files the clipping prevention lowered, the report's columns, the tags and the ID3v2 version.

#include "clirun.h"
#include "scanfixtures.h"
#include "testsupport.h"

#include <QtTest>

#include <cmath>

using namespace ScanFixtures;

class TestScanChoices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void clipping_data();
    void clipping();
    void opusAndId3_data();
    void opusAndId3();
    void badValues_data();
    void badValues();
    void toolRowsCarryTheirGain_data();
    void toolRowsCarryTheirGain();

private:
    CliResult cli(const QStringList& arguments) {
        return runCli(arguments, cliEnvironment(m_config.path()));
    }
    QTemporaryDir m_config;
    QTemporaryDir m_fixtures;
    /// Quiet pink noise: at 99 dB (-8 LUFS) its gain would clip by far.
    QString m_quiet;
};

void TestScanChoices::initTestCase() {
    QVERIFY(m_config.isValid() && m_fixtures.isValid());
    useSettingsFolder(m_config.path());
    m_quiet = m_fixtures.filePath(QStringLiteral("quiet.flac"));
    QVERIFY(makeAudio(m_quiet, QStringLiteral("synth 3 pinknoise vol 0.1")));
}

void TestScanChoices::clipping_data() {
    QTest::addColumn<QStringList>("switches");
    // The highest peak the gain may give, in dBFS; NaN: no limit at all.
    QTest::addColumn<double>("limit");
    QTest::newRow("standard: full scale") << QStringList{} << 0.0;
    QTest::newRow("positive gains, said") << QStringList{"--clipping", "positive"} << 0.0;
    QTest::newRow("always") << QStringList{"--clipping", "always"} << 0.0;
    QTest::newRow("maximum peak") << QStringList{"--max-peak", "-6"} << -6.0;
    QTest::newRow("maximum peak with a comma") << QStringList{"--max-peak", "-1,5"} << -1.5;
    QTest::newRow("off") << QStringList{"--clipping", "off"} << std::nan("");
    QTest::newRow("off, its maximum unused")
        << QStringList{"--clipping", "off", "--max-peak", "-6"} << std::nan("");
}

void TestScanChoices::clipping() {
    QFETCH(QStringList, switches);
    QFETCH(double, limit);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("quiet.flac"));
    QVERIFY(QFile::copy(m_quiet, file));
    const QString report = dir.filePath(QStringLiteral("report.tsv"));
    const CliResult result =
        cli(QStringList{"--method", "scan", "--track", "--volume", "99", "--report", report} +
            switches + QStringList{file});
    QCOMPARE(result.exitCode, 0);

    const QHash<QString, QString> tags = mutagenTags(file);
    const double gain = tags.value(QStringLiteral("replaygain_track_gain")).chopped(3).toDouble();
    const double peak = tags.value(QStringLiteral("replaygain_track_peak")).toDouble();
    QVERIFY(peak > 0);
    const double peakAfter = 20 * std::log10(peak) + gain;
    const double unlimited = -8.0 - ffmpegLufs(file); // 0.1 LU as ffmpeg prints it
    const bool lowered = !std::isnan(limit);
    if (lowered)
        QVERIFY2(std::abs(peakAfter - limit) <= 0.01, qPrintable(QString::number(peakAfter)));
    else
        QVERIFY2(std::abs(gain - unlimited) <= 0.1, qPrintable(QString::number(gain)));

    // The summary and the end's log line count the file, the report marks its track gain and
    // leaves the album's column empty in track mode.
    QVERIFY2(result.out.contains(QStringLiteral("Lowered against clipping: 1")) == lowered,
             qPrintable(result.out));
    QVERIFY2(result.err.contains(
                 QStringLiteral("Files whose gain the clipping prevention lowered: 1")) == lowered,
             qPrintable(result.err));
    QFile table(report);
    QVERIFY(table.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(table.readAll()).split(QLatin1Char('\n'));
    QCOMPARE(lines.value(0).section(QLatin1Char('\t'), 5, 6),
             QStringLiteral("track clipping\talbum clipping"));
    QCOMPARE(lines.value(1).section(QLatin1Char('\t'), 5, 7),
             QStringLiteral("%1\t\tgained").arg(lowered ? "yes" : "no"));
}

void TestScanChoices::opusAndId3_data() {
    QTest::addColumn<QString>("name");
    // "2.3" or "2.4": the file's ID3v2 tag before the scan, written by id3v2 or mutagen.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<QString>("id3version");
    const QStringList rg{"replaygain_track_gain", "replaygain_track_peak"};
    QTest::newRow("opus r128") << "a.opus"
                               << "" << QStringList{"--opus-gain", "r128"}
                               << QStringList{"r128_track_gain"} << rg << "";
    QTest::newRow("opus replaygain too")
        << "a.opus"
        << "" << QStringList{"--opus-gain", "replaygain"} << (rg + QStringList{"r128_track_gain"})
        << QStringList{"replaygain_reference_loudness"} << "";
    QTest::newRow("opus header") << "a.opus"
                                 << "" << QStringList{"--opus-gain", "header"}
                                 << QStringList{"r128_track_gain"} << rg << "";
    QTest::newRow("mp3 keeps 2.3")
        << "a.mp3"
        << "2.3" << QStringList{} << rg << QStringList{"replaygain_reference_loudness"} << "3";
    QTest::newRow("mp3 keeps 2.4")
        << "a.mp3"
        << "2.4" << QStringList{"--id3v2", "keep"} << rg << QStringList{} << "4";
    QTest::newRow("mp3 2.4 to 2.3")
        << "a.mp3"
        << "2.4" << QStringList{"--id3v2", "2.3"} << rg << QStringList{} << "3";
    QTest::newRow("mp3 2.3 to 2.4")
        << "a.mp3"
        << "2.3" << QStringList{"--id3v2", "2.4"} << rg << QStringList{} << "4";
    QTest::newRow("mp3 without a tag to 2.3")
        << "a.mp3"
        << "" << QStringList{"--id3v2", "2.3"} << rg << QStringList{} << "3";
    QTest::newRow("wav without a tag to 2.3")
        << "a.wav"
        << "" << QStringList{"--id3v2", "2.3"} << rg << QStringList{} << "3";
}

void TestScanChoices::opusAndId3() {
    QFETCH(QString, name);
    QFETCH(QString, before);
    QFETCH(QStringList, switches);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    QFETCH(QString, id3version);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(name);
    QVERIFY(makeAudio(file));
    if (before == QLatin1String("2.3")) {
        QVERIFY(
            ran(QStringLiteral("id3v2"), {QStringLiteral("-t"), QStringLiteral("Title"), file}));
    } else if (before == QLatin1String("2.4")) {
        QVERIFY(ran(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"),
                     QStringLiteral("import sys, mutagen.id3 as i; t = i.ID3(); "
                                    "t.add(i.TIT2(encoding=3, text=['Title'])); "
                                    "t.save(sys.argv[1], v2_version=4)"),
                     file}));
    }
    if (!before.isEmpty())
        QCOMPARE(mutagenTags(file).value(QStringLiteral("id3version")), before.right(1));

    const CliResult result =
        cli(QStringList{"--method", "scan", "--track", "--quiet"} + switches + QStringList{file});
    QCOMPARE(result.exitCode, 0);
    const QHash<QString, QString> tags = mutagenTags(file);
    for (const QString& key : present)
        QVERIFY2(!tags.value(key).isEmpty(), qPrintable(key));
    for (const QString& key : absent)
        QVERIFY2(!tags.contains(key), qPrintable(key));
    QCOMPARE(tags.value(QStringLiteral("id3version")), id3version);
    if (!before.isEmpty())
        QCOMPARE(tags.value(QStringLiteral("tit2")), QStringLiteral("Title"));

    // A second run with the same choices finds the file done.
    const CliResult again =
        cli(QStringList{"--method", "scan", "--track"} + switches + QStringList{file});
    QVERIFY2(again.out.contains(QStringLiteral("Gained: 0  Skipped: 1")), qPrintable(again.out));
}

void TestScanChoices::badValues_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("clipping") << QStringList{"--clipping", "sometimes", "x"} << "--clipping";
    QTest::newRow("max peak above 0") << QStringList{"--max-peak", "1", "x"} << "--max-peak";
    QTest::newRow("max peak no number") << QStringList{"--max-peak", "-1dB", "x"} << "--max-peak";
    QTest::newRow("opus gain") << QStringList{"--opus-gain", "both", "x"} << "--opus-gain";
    QTest::newRow("id3 2.2") << QStringList{"--id3v2", "2.2", "x"} << "--id3v2";
}

void TestScanChoices::badValues() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const CliResult result = cli(arguments);
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
}

// The report's rows of files the gain tools gained carry what each tool said it applied:
// mp3gain's steps of 1.5 dB (the undo it keeps in its APE tag tells the same), vorbisgain's
// gain (its tag); metaflac says nothing.
void TestScanChoices::toolRowsCarryTheirGain_data() {
    QTest::addColumn<bool>("album");
    QTest::newRow("track") << false;
    QTest::newRow("album") << true;
}

void TestScanChoices::toolRowsCarryTheirGain() {
    QFETCH(bool, album);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A folder of its own for each kind: a folder of several kinds is one album, which no
    // tool can share, so the scanner would gain it whole.
    const QStringList files{dir.filePath(QStringLiteral("m/a/a.mp3")),
                            dir.filePath(QStringLiteral("m/b/b.ogg")),
                            dir.filePath(QStringLiteral("m/c/c.flac"))};
    parallel({[&] { QVERIFY(makeAudio(files.at(0), QStringLiteral("synth 3 pinknoise vol 0.1"))); },
              [&] { QVERIFY(makeAudio(files.at(1), QStringLiteral("synth 3 pinknoise vol 0.1"))); },
              [&] { QVERIFY(makeAudio(files.at(2))); }});
    const QString report = dir.filePath(QStringLiteral("report.tsv"));
    const CliResult result = cli({"--method", "tools", album ? "--album" : "--track", "--report",
                                  report, "--quiet", dir.filePath(QStringLiteral("m"))});
    QCOMPARE(result.exitCode, 0);
    QFile table(report);
    QVERIFY(table.open(QIODevice::ReadOnly));
    QHash<QString, QStringList> rows;
    for (const QString& line : QString::fromUtf8(table.readAll()).split(QLatin1Char('\n')))
        rows.insert(line.section(QLatin1Char('\t'), 0, 0), line.split(QLatin1Char('\t')));
    const int column = album ? 4 : 3;
    const int other = album ? 3 : 4;

    const QString undo = run(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral("-c"),
                              QStringLiteral("import sys, mutagen.apev2 as a; "
                                             "print(a.APEv2(sys.argv[1])['MP3GAIN_UNDO'])"),
                              files.at(0)});
    const double steps = -undo.section(QLatin1Char(','), 0, 0).toInt();
    QVERIFY2(steps != 0, qPrintable(undo));
    const QStringList mp3 = rows.value(files.at(0));
    QCOMPARE(mp3.value(column), QString::asprintf("%.2f", steps * 1.5));
    QCOMPARE(mp3.value(other), QString());
    QCOMPARE(mp3.value(7), QStringLiteral("gained"));

    const QString key =
        album ? QStringLiteral("replaygain_album_gain") : QStringLiteral("replaygain_track_gain");
    const QStringList ogg = rows.value(files.at(1));
    QCOMPARE(ogg.value(column),
             QString::asprintf("%.2f", mutagenTags(files.at(1)).value(key).chopped(3).toDouble()));
    QCOMPARE(ogg.value(other), QString());

    const QStringList flac = rows.value(files.at(2));
    QCOMPARE(flac.mid(1), (QStringList{"", "", "", "", "", "", "gained"}));
}

QTEST_GUILESS_MAIN(TestScanChoices)
#include "tst_engine_scanchoices.moc"
