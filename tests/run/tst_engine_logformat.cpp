// The one text of the log: what each entry says, how it asks to be read, and the command
// line's plain line made from it. The window's rich text is made from the same text
// (tests/app/tst_loghtml.cpp).

#include "base/logentry.h"

#include <QtTest>

// QTest stores a row's values by meta type, so Severity has to be declared as one before it can be
// a column that QFETCH reads back.
Q_DECLARE_METATYPE(LogFormat::Severity)

class TestLogFormat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test finds this slot by its _data suffix and runs it first, then calls bothForms once for
    // each row it made.
    void bothForms_data();
    void bothForms();
};

void TestLogFormat::bothForms_data() {
    // The kind travels as a plain int and bothForms casts it back, so LogEntry::Kind needs no meta
    // type declaration of its own.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<int>("code");
    QTest::addColumn<LogFormat::Severity>("severity");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<bool>("failure");

    // Every row names the file "/m/<a&b> %1.mp3": markup and a placeholder in a name.
    QTest::newRow("not valid") << int(LogEntry::NotValid) << ""
                               << "" << 0 << LogFormat::Severity::Error
                               << "Not a valid media file :: /m/<a&b> %1.mp3" << true;
    QTest::newRow("already gained, no failure")
        << int(LogEntry::AlreadyGained) << ""
        << "" << 0 << LogFormat::Severity::Note
        << "File already gained -> skipped :: /m/<a&b> %1.mp3" << false;
    // The text is made of detail and code alone: the entry still carries the path, but the line
    // must not show it.
    QTest::newRow("album tool exit") << int(LogEntry::AlbumToolExit) << ""
                                     << "/usr/bin/mp3gain" << 2 << LogFormat::Severity::Error
                                     << "/usr/bin/mp3gain ended with exit status 2" << true;
    // Target and path both hold a %1 here. Were they filled in by one arg() call after another,
    // the second would replace the %1 that came with the target, and the line would come out
    // wrong.
    QTest::newRow("temporary copy in the way")
        << int(LogEntry::TemporaryInTheWay) << "<a&b> %1.TMP"
        << "" << 0 << LogFormat::Severity::Error
        << "<a&b> %1.TMP is in the way of the gain tool's temporary copy -> skipped :: "
           "/m/<a&b> %1.mp3"
        << true;
    QTest::newRow("name taken by another file")
        << int(LogEntry::NameTakenBy) << "/m/A & B.mp3"
        << "" << 0 << LogFormat::Severity::Error
        << "Could not rename file /m/<a&b> %1.mp3: the name is taken by /m/A & B.mp3" << true;
    // Severity and failure are separate: this entry is Plain and still counts as a failure, as
    // does the Warning of the next row.
    QTest::newRow("download error on its own line")
        << int(LogEntry::DownloadError) << ""
        << "<html> refused" << 0 << LogFormat::Severity::Plain << "Download error: <html> refused"
        << true;
    // The code is not only an exit status: here 15 appears in the text as the seconds waited.
    QTest::newRow("cover timed out")
        << int(LogEntry::CoverTimedOut) << ""
        << "Band - <Live>" << 15 << LogFormat::Severity::Warning
        << "No answer within 15 s, no cover artwork for 'Band - <Live>'" << true;
    QTest::newRow("the scanner stands in, no failure")
        << int(LogEntry::ScannerStandsIn) << ""
        << "opus, wav" << 0 << LogFormat::Severity::Note
        << "No gain tool for opus, wav files, Sonvel's scanner gains them" << false;
    QTest::newRow("a mixed album scanned, no failure")
        << int(LogEntry::MixedAlbumScanned) << ""
        << "" << 0 << LogFormat::Severity::Note
        << "The album's files need several gain tools, Sonvel's scanner gains it as one album :: "
           "/m/<a&b> %1.mp3"
        << false;
    QTest::newRow("a folder of several albums")
        << int(LogEntry::FolderAlbumsDiffer) << ""
        << "A & B - <x> %1; C - D" << 0 << LogFormat::Severity::Error
        << "The files of this folder name different albums (A & B - <x> %1; C - D) -> not named "
           "after one, no cover searched :: /m/<a&b> %1.mp3"
        << true;
    QTest::newRow("path too long")
        << int(LogEntry::PathTooLong) << ""
        << "" << 0 << LogFormat::Severity::Error
        << "Path is longer than the system allows -> skipped :: /m/<a&b> %1.mp3" << true;
    // The target comes last, in brackets after the path, whereas the temporary copy's row begins
    // with it.
    QTest::newRow("tree another run works on")
        << int(LogEntry::RunTreeBusy) << "/m/<other>"
        << "" << 0 << LogFormat::Severity::Error
        << "Another run is working on this -> skipped :: /m/<a&b> %1.mp3 (/m/<other>)" << true;
}

void TestLogFormat::bothForms() {
    QFETCH(int, kind);
    QFETCH(QString, target);
    QFETCH(QString, detail);
    QFETCH(int, code);
    QFETCH(LogFormat::Severity, severity);
    QFETCH(QString, plain);
    QFETCH(bool, failure);
    const LogEntry entry(LogEntry::Kind(kind), QStringLiteral("/m/<a&b> %1.mp3"), target, detail,
                         code);
    // QCOMPARE leaves the function at the first mismatch, so a wrong severity hides the two checks
    // below for that row, while the other rows still run.
    QCOMPARE(LogFormat::text(entry).severity, severity);
    QCOMPARE(LogFormat::plain(entry), plain);
    QCOMPARE(entry.isFailure(), failure);
}

// The main made here creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestLogFormat)
#include "tst_engine_logformat.moc"
