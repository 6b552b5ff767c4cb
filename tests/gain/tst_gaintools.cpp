/*
 * Pins down, through tables of input and expected result, how gain tools are chosen, called and
 * judged. A path gives a Kind, the Kind gives the program, its arguments and an icon, and the
 * tool's output and exit then give an Outcome. The classification rows depend on each other:
 * several texts match more than one rule, so together they fix the order in which the rules are
 * tried. No tool is started here; the output texts are literals.
 */
#include "gain/gaintools.h"

#include <QTest>

using namespace GainTools;

// QTest::addColumn and QFETCH store cells by metatype, so both enums are declared here, before the
// first table that uses them as a column type.
Q_DECLARE_METATYPE(GainTools::Kind)
Q_DECLARE_METATYPE(GainTools::Outcome)

class TestGainTools : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs slots by name: volumeOffset_data() fills the table, then volumeOffset() runs
    // once per row. Renaming one of a pair without the other leaves the test without its rows, and
    // QFETCH then fails.
    void volumeOffset_data();
    void volumeOffset();
    void kinds_data();
    void kinds();
    void trackCommandLines();
    void outputTextStopsAtZeroByte();
    void classification_data();
    void classification();
    void classificationWithoutPath_data();
    void classificationWithoutPath();
};

// The offset is the target minus 89, as text with one decimal: 85 gives 85 - 89 = "-4.0", 92 gives
// "3.0" without a plus sign. It is compared as text because it goes into the tool's argument list
// in this form.
void TestGainTools::volumeOffset_data() {
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("offset");
    QTest::newRow("89") << 89 << "0.0";
    QTest::newRow("85") << 85 << "-4.0";
    QTest::newRow("92") << 92 << "3.0";
    QTest::newRow("95") << 95 << "6.0";
    QTest::newRow("75") << 75 << "-14.0";
}

void TestGainTools::volumeOffset() {
    QFETCH(int, target);
    QFETCH(QString, offset);
    // The qualification is needed: inside this class the plain name finds the test slot, which
    // hides the function from the using directive.
    QCOMPARE(GainTools::volumeOffset(target), offset);
}

void TestGainTools::kinds_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<Kind>("kind");
    QTest::newRow("upper MP3") << "/m/SONG.MP3" << Kind::Mp3;
    QTest::newRow("mixed Flac") << "/m/a.Flac" << Kind::Flac;
    QTest::newRow("upper M4A") << "/m/b.M4A" << Kind::Mp4;
    QTest::newRow("mp4") << "/m/c.mp4" << Kind::Mp4;
    QTest::newRow("ogg") << "/m/d.OgG" << Kind::Ogg;
    // Only the end of the name decides: ".mp3" in the middle does not make a song of a .txt file.
    QTest::newRow("mp3.txt") << "/m/x.mp3.txt" << Kind::None;
    QTest::newRow("m4a.bak") << "/m/x.m4a.bak" << Kind::None;
    // The letters alone are not enough, the dot belongs to the suffix.
    QTest::newRow("no dot") << "/m/xmp3" << Kind::None;
    // A suffix on a folder does not pass to the file in it; the file's own .wav decides.
    QTest::newRow("folder named .mp3") << "/m/album.mp3/x.wav" << Kind::None;
}

void TestGainTools::kinds() {
    QFETCH(QString, path);
    QFETCH(Kind, kind);
    QCOMPARE(kindOf(path), kind);
}

void TestGainTools::trackCommandLines() {
    // The space and the # check that the path stays one untouched list element, with no quoting or
    // escaping.
    const QString f = QStringLiteral("/m/a b#1.x");
    QCOMPARE(trackArguments(Kind::Mp3, 85, f),
             QStringList({"-d", "-4.0", "-r", "-k", "-c", "-p", f}));
    QCOMPARE(trackArguments(Kind::Mp4, 95, f),
             QStringList({"-d", "6.0", "-r", "-k", "-c", "-p", f}));
    // The target has no place in the Ogg and FLAC commands: 85 is passed in, but no offset comes
    // out.
    QCOMPARE(trackArguments(Kind::Ogg, 85, f), QStringList({"-f", f}));
    QCOMPARE(trackArguments(Kind::Flac, 85, f),
             QStringList({"--add-replay-gain", "--preserve-modtime", f}));

    // Filled by position, so the order of the members in ToolPaths matters; each path differs,
    // which makes a swapped pair show up in the checks below.
    ToolPaths paths{"/t/mp3gain", "/t/aacgain", "/t/vorbisgain", "/t/metaflac"};
    QCOMPARE(programFor(Kind::Mp3, paths), QStringLiteral("/t/mp3gain"));
    QCOMPARE(programFor(Kind::Mp4, paths), QStringLiteral("/t/aacgain"));
    QCOMPARE(programFor(Kind::Ogg, paths), QStringLiteral("/t/vorbisgain"));
    QCOMPARE(programFor(Kind::Flac, paths), QStringLiteral("/t/metaflac"));
    QCOMPARE(iconFor(Kind::Mp4), QStringLiteral(":/Icons/m4a.png"));
    QCOMPARE(iconFor(Kind::Flac), QStringLiteral(":/Icons/flac.png"));
}

void TestGainTools::outputTextStopsAtZeroByte() {
    // The length 7 is given because QByteArray would otherwise stop at the zero byte itself, and
    // the check would pass without outputText() doing anything.
    QCOMPARE(outputText(QByteArray("abc\0def", 7)), QStringLiteral("abc"));
    // One byte per character: Latin-1, not UTF-8.
    QCOMPARE(outputText(QByteArray("caf\xc3\xa9")), QString::fromLatin1("caf\xc3\xa9"));
    // QString compares null and empty as equal, so this asks only for no text, not for a null
    // string.
    QCOMPARE(outputText(QByteArray()), QString());
}

void TestGainTools::classification_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("crashed");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<Outcome>("outcome");

    // Texts the real tools print.
    QTest::newRow("mp3gain gained") << "x.mp3\nApplying mp3 gain change of -7 to x.mp3...\n"
                                    << false << 0 << Outcome::Gained;
    QTest::newRow("mp3gain done") << "x.mp3\nNo changes to x.mp3 are necessary\n"
                                  << false << 0 << Outcome::Skipped;
    QTest::newRow("mp3gain no frames")
        << "Can't find any valid MP3 frames in file x.mp3" << false << 1 << Outcome::NotValid;
    QTest::newRow("mp3gain unreadable") << "Can't open r.mp3 for reading\nr.mp3\n"
                                        << false << 1 << Outcome::CannotRead;
    // The "Applying" line is printed before the write fails, so it is no proof of a gain; the
    // later "for modifying" has to decide.
    QTest::newRow("mp3gain read-only")
        << "ro.mp3\nApplying mp3 gain change of -7 to ro.mp3...\n\nCan't open ro.mp3 for modifying"
        << false << 1 << Outcome::CannotWrite;
    QTest::newRow("vorbisgain not ogg")
        << "Couldn't open file 'x.ogg' as vorbis: Input is not an Ogg bitstream.\n"
        << false << 1 << Outcome::NotValid;
    QTest::newRow("vorbisgain empty")
        << "Couldn't open file 'x.ogg' as vorbis: Input truncated or empty.\n"
        << false << 1 << Outcome::NotValid;
    // "Permission denied" occurs here and in the next row with different outcomes. The wording
    // before it tells them apart: "Couldn't open file" for the song itself, "Couldn't open ... for
    // output" for the temporary file.
    QTest::newRow("vorbisgain unreadable") << "Couldn't open file 'r.ogg': Permission denied\n"
                                           << false << 1 << Outcome::CannotRead;
    QTest::newRow("vorbisgain folder read-only")
        << "Couldn't open 'w.ogg.vgain.tmprtQanK' for output: Permission denied\n"
        << false << 1 << Outcome::CannotWrite;
    QTest::newRow("vorbisgain done") << "Tags present; no files processed\n"
                                     << false << 0 << Outcome::Skipped;
    QTest::newRow("metaflac not flac")
        << "b.flac: ERROR: reading metadata, status = "
           "\"FLAC__METADATA_CHAIN_STATUS_NOT_A_FLAC_FILE\"\n\nThe file does not appear to be a "
           "FLAC file.\n"
        << false << 1 << Outcome::NotValid;
    QTest::newRow("metaflac unreadable")
        << "r.flac: ERROR: reading metadata, status = "
           "\"FLAC__METADATA_CHAIN_STATUS_ERROR_OPENING_FILE\"\n\nThe FLAC file could not be "
           "opened.  Most likely the file does not exist\nor is not readable.\n"
        << false << 1 << Outcome::CannotRead;
    // The status name is the same as in the unreadable row above, so it cannot decide alone; the
    // words around it must.
    QTest::newRow("metaflac read-only")
        << "ro.flac: ERROR: writing tags (FLAC__METADATA_CHAIN_STATUS_ERROR_OPENING_FILE)\n"
        << false << 1 << Outcome::CannotWrite;
    // Silence with exit code 0 counts as success, so Gained is the result when no text rule
    // matches and the exit is good.
    QTest::newRow("metaflac gained") << "" << false << 0 << Outcome::Gained;
    QTest::newRow("vorbisgain Ogg FLAC")
        << "Couldn't open file 'f.ogg' as vorbis: Ogg bitstream does not contain vorbis data.\n"
        << false << 1 << Outcome::NotValid;
    QTest::newRow("vorbisgain missing") << "Couldn't find 'g.ogg': No such file or directory\n"
                                        << false << 1 << Outcome::CannotRead;
    QTest::newRow("mp3gain folder read-only")
        << "d/a.mp3\nApplying mp3 gain change of -7 to d/a.mp3...\n\nCan't open d/a.TMP for temp "
           "writing\n"
        << false << 1 << Outcome::CannotWrite;

    // The table's own texts and its order.
    QTest::newRow("layer III") << "x is not a layer III file" << false << 0 << Outcome::NotValid;
    QTest::newRow("no vorbis data")
        << "File does not contain Vorbis data" << false << 0 << Outcome::NotValid;
    // Both an invalid and an unreadable text are present: the invalid one wins.
    QTest::newRow("invalid and unreadable")
        << "not a layer III file\nCan't open x for reading" << false << 1 << Outcome::NotValid;
    QTest::newRow("unreadable before read-only")
        << "for reading ... Permission denied" << false << 1 << Outcome::CannotRead;
    QTest::newRow("permission denied") << "Permission denied" << false << 0 << Outcome::CannotWrite;
    QTest::newRow("tags present") << "Tags present; something" << false << 0 << Outcome::Skipped;
    // "tag needs update" cancels the skip that "Tags present;" alone would give, as the row above
    // shows.
    QTest::newRow("needs update") << "Tags present; but tag needs update: x" << false << 0
                                  << Outcome::Gained;
    QTest::newRow("necessary needs update")
        << "are necessary but tag needs update:" << false << 0 << Outcome::Gained;
    QTest::newRow("case matters") << "no changes to x ARE NECESSARY" << false << 0
                                  << Outcome::Gained;

    // The exit guard comes only after every text row.
    QTest::newRow("unknown failure") << "Segmentation fault" << false << 3 << Outcome::ToolFailed;
    QTest::newRow("crash") << "" << true << 0 << Outcome::ToolFailed;
    // A skip text outranks the exit code: status 1 still gives Skipped. In the next row the skip
    // is cancelled, no other text matches, and status 2 is left to decide.
    QTest::newRow("skip text, bad status")
        << "No changes to x are necessary" << false << 1 << Outcome::Skipped;
    QTest::newRow("needs update, bad status")
        << "Tags present; but tag needs update:" << false << 2 << Outcome::ToolFailed;
}

void TestGainTools::classification() {
    QFETCH(QString, text);
    QFETCH(bool, crashed);
    QFETCH(int, exitCode);
    QFETCH(Outcome, outcome);
    // Called without a path, so the whole text is judged as it stands.
    QCOMPARE(classify(text, ToolEnd{crashed, exitCode}), outcome);
}

void TestGainTools::classificationWithoutPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<Outcome>("outcome");
    // The tools print the path: only what they say besides it counts.
    QTest::newRow("named like a read error") << "/m/Music for reading.mp3"
                                             << "/m/Music for reading.mp3\nApplying mp3 gain "
                                                "change of -7 to /m/Music for reading.mp3...\n"
                                             << 0 << Outcome::Gained;
    QTest::newRow("named like a skip")
        << "/m/Changes are necessary.mp3"
        << "/m/Changes are necessary.mp3\nApplying mp3 gain change of -7 to /m/Changes are "
           "necessary.mp3...\n"
        << 0 << Outcome::Gained;
    // The counterpart of the row above: with the path cut out, "No changes to ... are necessary"
    // remains in the tool's own words, so the skip holds.
    QTest::newRow("named like a skip, and skipped")
        << "/m/Changes are necessary.mp3"
        << "/m/Changes are necessary.mp3\n\nNo changes to /m/Changes are necessary.mp3 are "
           "necessary\n"
        << 0 << Outcome::Skipped;
    QTest::newRow("named like a FLAC error") << "/m/or is not readable.flac"
                                             << "" << 0 << Outcome::Gained;
    QTest::newRow("quote in an Ogg name")
        << "/m/Couldn't open file 'x'.ogg"
        << "-1.86 dB |   6708 |  0.81 |     5415 | /m/Couldn't open file 'x'.ogg\n"
        << 0 << Outcome::Gained;
    // outputText() reads bytes as Latin-1; the path is cut out as the tool printed it.
    QTest::newRow("UTF-8 name") << QString::fromUtf8("/m/é for reading.mp3")
                                << QString::fromLatin1("/m/\xc3\xa9 for reading.mp3\n") << 0
                                << Outcome::Gained;
    // Cutting the path must not take the tool's own "for reading" with it: "Can't open  for
    // reading" is left and still means CannotRead.
    QTest::newRow("real error stays") << "/m/for reading.mp3"
                                      << "Can't open /m/for reading.mp3 for reading\n"
                                      << 1 << Outcome::CannotRead;
}

void TestGainTools::classificationWithoutPath() {
    QFETCH(QString, path);
    QFETCH(QString, text);
    QFETCH(int, exitCode);
    QFETCH(Outcome, outcome);
    // The crash flag is fixed to false, so differences between rows come from text, path and exit
    // code. In the UTF-8 row the path has one character for é and the text has two, so a plain
    // search for the path would miss it and leave "for reading" behind.
    QCOMPARE(classify(text, ToolEnd{false, exitCode}, path), outcome);
}

// Creates no application object, so a test added here cannot rely on an event loop. The moc
// include below is needed because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestGainTools)
#include "tst_gaintools.moc"
