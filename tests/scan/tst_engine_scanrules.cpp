/*
 * Checks the scan rules and the report on made-up numbers and paths, with no audio file read: from
 * volume to target loudness, from loudness and peak to a gain, from a gain to tag texts, and from
 * stored tags to whether a file can skip another scan. Most checks are tables, where a _data slot
 * fills the rows and its partner runs once per row. Grouping files into albums and building the
 * report are checked in one go each. The tests share no state, so each can run alone.
 */
#include "scan/scanreport.h"
#include "scan/scanrules.h"

#include <QtTest>

#include <cmath>

using namespace ScanRules;

// Qt Test takes a slot ending in _data as the source of rows for the slot of the same name. A new
// table needs both, with the same column names in addColumn and QFETCH.
class TestScanRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void targetFollowsVolume_data();
    void targetFollowsVolume();
    void gain_data();
    void gain();
    void tagTexts_data();
    void tagTexts();
    void opusGain_data();
    void opusGain();
    void rerunRule_data();
    void rerunRule();
    void albumsTakeEveryKind();
    void reportTable();
};

// The target is the volume less 107: 89 gives -18 LUFS, and 95 gives -12.
void TestScanRules::targetFollowsVolume_data() {
    QTest::addColumn<int>("volume");
    QTest::addColumn<double>("lufs");
    QTest::newRow("standard") << 89 << -18.0;
    QTest::newRow("lowest") << 80 << -27.0;
    QTest::newRow("highest") << 99 << -8.0;
    QTest::newRow("95") << 95 << -12.0;
}

void TestScanRules::targetFollowsVolume() {
    QFETCH(int, volume);
    QFETCH(double, lufs);
    QCOMPARE(targetLufs(volume), lufs);
}

// The gain is the target less the loudness, then held to the peak limit where the clipping choice
// asks for it. gain() passes a target of -18 LUFS, so -24 LUFS asks for +6 dB and -10 LUFS for -8
// dB. The lowered column tells whether the limit changed that.
void TestScanRules::gain_data() {
    QTest::addColumn<double>("lufs");
    QTest::addColumn<double>("peak");
    QTest::addColumn<bool>("truePeak");
    QTest::addColumn<int>("clipping");
    QTest::addColumn<double>("maxPeak"); // NaN: the standard limit
    QTest::addColumn<double>("gain");
    QTest::addColumn<bool>("lowered");
    const int off = int(RunSettings::Clipping::Off);
    const int positive = int(RunSettings::Clipping::PositiveGains);
    const int always = int(RunSettings::Clipping::Always);
    const double none = std::nan("");
    // 6 dB is a factor of 1.995, so a peak of 0.25 ends near 0.5, below full scale.
    QTest::newRow("quiet, room to spare")
        << -24.0 << 0.25 << false << positive << none << 6.0 << false;
    QTest::newRow("loud: negative gain kept")
        << -10.0 << 1.0 << false << positive << none << -8.0 << false;
    // 6 dB would put a peak of 0.8 at 1.6: lowered to 20 log10(1/0.8).
    QTest::newRow("positive gain lowered to full scale")
        << -24.0 << 0.8 << false << positive << none << 20 * std::log10(1 / 0.8) << true;
    // -1 dB is a level of 0.891. From a peak of 0.8 that leaves 0.94 dB of the 6 dB asked for.
    QTest::newRow("true peak stops at -1 dBTP")
        << -24.0 << 0.8 << true << positive << none << 20 * std::log10(std::pow(10, -0.05) / 0.8)
        << true;
    // A peak of 0.5 has 6.02 dB of room, so the 6 dB just fits and lowered stays false.
    QTest::newRow("exactly at the limit")
        << -24.0 << 0.5 << false << positive << none << 6.0 << false;
    // A peak over the limit already: the positive gain becomes a cut to the limit.
    QTest::newRow("peak over the limit")
        << -19.0 << 1.2 << false << positive << none << 20 * std::log10(1 / 1.2) << true;
    // A limit worked out as full scale over the peak would divide by zero here, so a peak of 0 has
    // to leave the whole 12 dB.
    QTest::newRow("no peak limits nothing")
        << -30.0 << 0.0 << false << positive << none << 12.0 << false;
    // 6 dB takes 0.8 to 1.6. The maximum of -3 dB set beside it counts for nothing while clipping
    // is off.
    QTest::newRow("off keeps a gain that clips")
        << -24.0 << 0.8 << false << off << -3.0 << 6.0 << false;
    // A peak of 3 (a lossy file's overs) is still over full scale after -8 dB.
    QTest::newRow("positive only keeps a cut that clips")
        << -10.0 << 3.0 << false << positive << none << -8.0 << false;
    // The same input as the row before, now cut by 9.54 dB instead of 8, which brings a peak of 3
    // down to 1.
    QTest::newRow("always cuts further")
        << -10.0 << 3.0 << false << always << none << 20 * std::log10(1 / 3.0) << true;
    QTest::newRow("always leaves a cut that fits")
        << -10.0 << 1.0 << false << always << none << -8.0 << false;
    // The room counts from the chosen maximum: -3 dB plus the 6.02 dB the peak lies below full
    // scale leaves 3.02 dB.
    QTest::newRow("maximum peak -3 dB")
        << -24.0 << 0.5 << false << positive << -3.0 << -3.0 - 20 * std::log10(0.5) << true;
    // The chosen maximum holds for true peaks too: 5.52 dB here, where the standard limit would
    // leave 5.02 dB.
    QTest::newRow("maximum peak replaces -1 dBTP")
        << -24.0 << 0.5 << true << positive << -0.5 << -0.5 - 20 * std::log10(0.5) << true;
}

// Where a gain was lowered, it is checked a second way: the peak times the gain must not pass the
// limit that peakLimit() gives for the same choices.
void TestScanRules::gain() {
    QFETCH(double, lufs);
    QFETCH(double, peak);
    QFETCH(bool, truePeak);
    QFETCH(int, clipping);
    QFETCH(double, maxPeak);
    QFETCH(double, gain);
    QFETCH(bool, lowered);
    Choices choices;
    choices.clipping = RunSettings::Clipping(clipping);
    // Left unset, maxPeak lets the standard limit apply. NaN equals nothing, itself included, so
    // only isnan() can find it.
    if (!std::isnan(maxPeak))
        choices.maxPeak = maxPeak;
    const Gain result = gainFor(lufs, peak, -18.0, truePeak, choices);
    QVERIFY2(std::abs(result.gain - gain) < 1e-9, qPrintable(QString::number(result.gain)));
    QCOMPARE(result.lowered, lowered);
    if (result.lowered) {
        const double limit = std::pow(10, peakLimit(truePeak, choices) / 20);
        // A lowered gain lands right on the limit, so rounding in the powers needs the small
        // slack.
        QVERIFY(peak * std::pow(10, result.gain / 20) <= limit + 1e-12);
    }
}

// The texts are built while the table is filled, so one compare serves all four text functions.
// The marker is what a rerun recognises its own result by: with another format, files gained
// earlier would no longer match.
void TestScanRules::tagTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("positive gain") << gainText(3.084) << QStringLiteral("+3.08 dB");
    QTest::newRow("negative gain") << gainText(-6.525) << QStringLiteral("-6.53 dB");
    // -0.004 rounds to zero at two decimals, and the sign has to follow the rounded value, not the
    // one passed in.
    QTest::newRow("no minus zero") << gainText(-0.004) << QStringLiteral("+0.00 dB");
    QTest::newRow("peak") << peakText(0.98855312) << QStringLiteral("0.988553");
    QTest::newRow("peak above full scale") << peakText(1.2) << QStringLiteral("1.200000");
    QTest::newRow("reference") << referenceText(-18) << QStringLiteral("-18.00 LUFS");
    QTest::newRow("marker track") << markerText(-18, false, false)
                                  << QStringLiteral("-18.00 LUFS track sample-peak");
    QTest::newRow("marker album true peak")
        << markerText(-12, true, true) << QStringLiteral("-12.00 LUFS album true-peak");
    // The standard choices keep the marker older versions wrote; others name themselves.
    using Clipping = RunSettings::Clipping;
    using Opus = RunSettings::OpusGain;
    QTest::newRow("marker standard choices, opus")
        << markerText(-18, false, false, Choices{}, true)
        << QStringLiteral("-18.00 LUFS track sample-peak");
    // With clipping off the -2 dB changes no gain, so naming it in the marker would only make a
    // rerun measure the file again for the same result.
    QTest::newRow("marker clipping off, its maximum unused")
        << markerText(-18, false, false, Choices{Clipping::Off, -2.0, Opus::R128})
        << QStringLiteral("-18.00 LUFS track sample-peak clip-off");
    QTest::newRow("marker clipping always with a maximum")
        << markerText(-18, true, true, Choices{Clipping::Always, -1.5, Opus::R128})
        << QStringLiteral("-18.00 LUFS album true-peak clip-always max -1.50 dB");
    // The last argument, left out here, says that the file is Opus. Without it the Opus choice
    // stays out of the marker, so changing that choice does not outdate the results of other
    // kinds.
    QTest::newRow("marker opus header, not on other kinds")
        << markerText(-18, false, false, Choices{Clipping::PositiveGains, {}, Opus::HeaderGain})
        << QStringLiteral("-18.00 LUFS track sample-peak");
    QTest::newRow("marker opus header")
        << markerText(-18, false, false, Choices{Clipping::PositiveGains, {}, Opus::HeaderGain},
                      true)
        << QStringLiteral("-18.00 LUFS track sample-peak opus-header");
    QTest::newRow("marker opus replaygain")
        << markerText(-18, false, false,
                      Choices{Clipping::PositiveGains, {}, Opus::R128AndReplayGain}, true)
        << QStringLiteral("-18.00 LUFS track sample-peak opus-replaygain");
}

void TestScanRules::tagTexts() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

// The stored number is (gain - 5) * 256, rounded and held to the range of a signed 16-bit integer.
void TestScanRules::opusGain_data() {
    QTest::addColumn<double>("gain");
    QTest::addColumn<int>("q78");
    // The gain for -18 LUFS, written for -23 LUFS: 5 dB less, in 1/256 dB.
    QTest::newRow("at -18 LUFS already") << 0.0 << -1280;
    // 3.11 - 5 is -1.89 dB; times 256 that is -483.84, rounded to -484.
    QTest::newRow("loudgain's -1.89 dB for -23") << 3.11 << -484;
    QTest::newRow("rounded") << 5.0 + 1.0 / 512 << 1; // half a step rounds away from zero
    // 195 * 256 would be 49920 and, in the next row, -205 * 256 would be -52480: both stop at the
    // end of the range instead of wrapping round.
    QTest::newRow("clamped high") << 200.0 << 32767;
    QTest::newRow("clamped low") << -200.0 << -32768;
}

void TestScanRules::opusGain() {
    QFETCH(double, gain);
    QFETCH(int, q78);
    QCOMPARE(opusQ78(gain), q78);
    QCOMPARE(opusGainText(gain), QString::number(q78));
}

// A file may be skipped only if its marker is the one this run would write and the gains it
// promises are still there. rerunRule() asks for -18 LUFS, sample peak and the standard choices.
void TestScanRules::rerunRule_data() {
    QTest::addColumn<QString>("marker");
    QTest::addColumn<bool>("trackGain");
    QTest::addColumn<bool>("albumGain");
    QTest::addColumn<bool>("albumMode");
    QTest::addColumn<bool>("carries");
    const QString track = markerText(-18, false, false);
    const QString album = markerText(-18, true, false);
    QTest::newRow("track result, track run") << track << true << false << false << true;
    QTest::newRow("album result, album run") << album << true << true << true << true;
    QTest::newRow("track result, album run") << track << true << false << true << false;
    // Both gains are there, but the marker names the other mode, so a track run measures again.
    QTest::newRow("album result, track run") << album << true << true << false << false;
    // The marker alone proves nothing: the album gain can be removed and the marker left behind.
    QTest::newRow("album marker, album gain gone") << album << true << false << true << false;
    QTest::newRow("marker, gains gone") << track << false << false << false << false;
    QTest::newRow("gained by the tools: no marker") << QString() << true << true << false << false;
    QTest::newRow("other target") << markerText(-12, false, false) << true << false << false
                                  << false;
    QTest::newRow("true peak result, sample peak run")
        << markerText(-18, false, true) << true << false << false << false;
    QTest::newRow("other clipping choice")
        << markerText(-18, false, false,
                      Choices{RunSettings::Clipping::Always, {}, RunSettings::OpusGain::R128})
        << true << false << false << false;
}

void TestScanRules::rerunRule() {
    QFETCH(QString, marker);
    QFETCH(bool, trackGain);
    QFETCH(bool, albumGain);
    QFETCH(bool, albumMode);
    QFETCH(bool, carries);
    QCOMPARE(carriesResult(StoredTags{marker, trackGain, albumGain}, -18, albumMode, false),
             carries);
}

// Albums come in the order of their first file and keep the order of the input within, which is
// why the checks can go by index.
void TestScanRules::albumsTakeEveryKind() {
    const QStringList files{
        QStringLiteral("/m/A/1.opus"),        QStringLiteral("/m/A/CD 1/2.opus"),
        QStringLiteral("/m/A/CD2/3.opus"),    QStringLiteral("/m/A/4.m4a"),
        QStringLiteral("/m/B/1.wv"),          QStringLiteral("/m/A/5.OPUS"),
        QStringLiteral("/m/A/cover.jpg"),     QStringLiteral("/m/B/2.aiff"),
        QStringLiteral("/m/A/CD 1 - x/6.wav")};
    // One album a folder, whatever its kinds: its listener hears them one after the other.
    const QList<Album> byFolder = albums(files, true);
    // CD 1 and CD2 are discs of /m/A and join it. "CD 1 - x" has more than a number after CD and
    // stays an album of its own. cover.jpg, index 6, is in none.
    QCOMPARE(byFolder.size(), 3);
    QCOMPARE(byFolder.at(0).folder, QStringLiteral("/m/A"));
    QCOMPARE(byFolder.at(0).files,
             (QStringList{files.at(0), files.at(1), files.at(2), files.at(3), files.at(5)}));
    QCOMPARE(byFolder.at(1).folder, QStringLiteral("/m/B"));
    QCOMPARE(byFolder.at(1).files, (QStringList{files.at(4), files.at(7)}));
    QCOMPARE(byFolder.at(2).folder, QStringLiteral("/m/A/CD 1 - x"));

    // Without the split by folder there is one album with no folder name: nine paths less the
    // picture.
    const QList<Album> whole = albums(files, false);
    QCOMPARE(whole.size(), 1);
    QCOMPARE(whole.at(0).folder, QString());
    QCOMPARE(whole.at(0).files.size(), 8);

    // Albums by tags split a folder by the album its files name.
    const QHash<QString, QString> tagAlbums{
        {files.at(0), "Band\nLive"}, {files.at(3), "Other\nHits"}, {files.at(5), "Band\nLive"}};
    const QList<Album> byTags = albums(files, true, tagAlbums);
    QStringList seen;
    for (const Album& album : byTags)
        seen << album.folder + "|" + album.tagAlbum + "|" + QString::number(album.files.size());
    // Folder and album tag together make the key. Files 0 and 5 share Live, files 1 and 2 name no
    // album and stay together, and file 3 is alone. Files without a tag do not merge across
    // folders.
    QCOMPARE(seen, (QStringList{"/m/A|Band\nLive|2", "/m/A||2", "/m/A|Other\nHits|1", "/m/B||2",
                                "/m/A/CD 1 - x||1"}));
}

void TestScanRules::reportTable() {
    GainFileEnd gained;
    gained.path = QStringLiteral("/m/a\tb\\c\nd.flac");
    gained.outcome = GainFileEnd::Outcome::Gained;
    // In order: loudness, peak, track gain, album gain, then whether the track gain and the album
    // gain were lowered, which fill the two clipping columns.
    gained.loudness = GainFileEnd::Loudness{-21.084, 0.283501, 3.084, -2.5, true, false};
    GainFileEnd track = gained;
    track.path = QStringLiteral("/m/ä.mp3");
    track.loudness->albumGain.reset();
    track.loudness->lowered = false;
    // The outcome is left at its default, which the table has to report as failed.
    GainFileEnd failed;
    failed.path = QStringLiteral("/m/broken.mp3");
    GainFileEnd skipped;
    skipped.path = QStringLiteral("/m/\x1b[2Jold\u009b.opus");
    skipped.outcome = GainFileEnd::Outcome::Skipped;

    // A file a gain tool gained: what the tool said, in the column of its mode.
    GainFileEnd tool;
    tool.path = QStringLiteral("/m/t.mp3");
    tool.outcome = GainFileEnd::Outcome::Gained;
    // The true says that this is an album gain, so -4.50 goes into the fifth column and the track
    // gain stays empty.
    tool.toolGain = GainFileEnd::ToolGain{-4.5, true};

    const QStringList lines =
        QString::fromUtf8(ScanReport::table({gained, track, failed, skipped, tool}))
            .split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 7); // header, five files, the empty rest after the last newline
    QCOMPARE(lines.at(0), QStringLiteral("path\tloudness (LUFS)\tpeak\ttrack gain (dB)\talbum gain "
                                         "(dB)\ttrack clipping\talbum clipping\tresult"));
    // Tab, backslash and newline in a path turn into two characters each, so a path cannot add a
    // column or a line. Doubling the backslash keeps an escape apart from the same characters in a
    // real name.
    QCOMPARE(
        lines.at(1),
        QStringLiteral("/m/a\\tb\\\\c\\nd.flac\t-21.08\t0.283501\t3.08\t-2.50\tyes\tno\tgained"));
    // Without an album gain its clipping column is empty too, as "no" would speak of a gain that
    // does not exist.
    QCOMPARE(lines.at(2), QStringLiteral("/m/ä.mp3\t-21.08\t0.283501\t3.08\t\tno\t\tgained"));
    QCOMPARE(lines.at(3), QStringLiteral("/m/broken.mp3\t\t\t\t\t\t\tfailed"));
    QCOMPARE(lines.at(4), QStringLiteral("/m/\\x1b[2Jold\\x9b.opus\t\t\t\t\t\t\tskipped"));
    QCOMPARE(lines.at(5), QStringLiteral("/m/t.mp3\t\t\t\t-4.50\t\t\tgained"));
    QCOMPARE(lines.at(6), QString());
    // A dry run gains nothing: it says what it would.
    QCOMPARE(QString::fromUtf8(ScanReport::table({track}, true)).split(QLatin1Char('\n')).at(1),
             QStringLiteral("/m/ä.mp3\t-21.08\t0.283501\t3.08\t\tno\t\twould gain"));

    QTemporaryDir dir;
    QString why;
    QVERIFY(ScanReport::save(dir.filePath(QStringLiteral("r.tsv")), {gained}, &why));
    // save() does not create the missing folder: it fails and gives the reason.
    QVERIFY(!ScanReport::save(dir.filePath(QStringLiteral("missing/r.tsv")), {gained}, &why));
    QVERIFY(!why.isEmpty());
}

// The tests need no window, so a QCoreApplication is enough. As the Q_OBJECT class is declared in
// a .cpp file, its .moc has to be included after it.
QTEST_GUILESS_MAIN(TestScanRules)
#include "tst_engine_scanrules.moc"
