// The one formatter of the log: the window's rich text and the command line's plain line say
// the same, each entry on a line of its own, with every name escaped in the rich text.

#include "base/logentry.h"

#include <QtTest>

class TestLogFormat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bothForms_data();
    void bothForms();
};

void TestLogFormat::bothForms_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<bool>("failure");

    // Every row names the file "/m/<a&b> %1.mp3": markup and a placeholder in a name.
    QTest::newRow("not valid")
        << int(LogEntry::NotValid) << ""
        << "" << 0
        << "<font color='red'>Not a valid media file</font> :: /m/&lt;a&amp;b&gt; %1.mp3<br>"
        << "Not a valid media file :: /m/<a&b> %1.mp3" << true;
    QTest::newRow("already gained, no failure")
        << int(LogEntry::AlreadyGained) << ""
        << "" << 0
        << "<font color='green'>File already gained -> skipped</font> :: /m/&lt;a&amp;b&gt; "
           "%1.mp3<br>"
        << "File already gained -> skipped :: /m/<a&b> %1.mp3" << false;
    QTest::newRow("album tool exit")
        << int(LogEntry::AlbumToolExit) << ""
        << "/usr/bin/mp3gain" << 2
        << "<font color='red'>/usr/bin/mp3gain ended with exit status 2</font><br>"
        << "/usr/bin/mp3gain ended with exit status 2" << true;
    QTest::newRow("temporary copy in the way")
        << int(LogEntry::TemporaryInTheWay) << "<a&b> %1.TMP"
        << "" << 0
        << "<font color='red'>&lt;a&amp;b&gt; %1.TMP is in the way of the gain tool's temporary "
           "copy -> skipped</font> :: /m/&lt;a&amp;b&gt; %1.mp3<br>"
        << "<a&b> %1.TMP is in the way of the gain tool's temporary copy -> skipped :: "
           "/m/<a&b> %1.mp3"
        << true;
    QTest::newRow("name taken by another file")
        << int(LogEntry::NameTakenBy) << "/m/A & B.mp3"
        << "" << 0
        << "<font color='red'>Could not rename file /m/&lt;a&amp;b&gt; %1.mp3: the name is taken "
           "by /m/A &amp; B.mp3</font><br>"
        << "Could not rename file /m/<a&b> %1.mp3: the name is taken by /m/A & B.mp3" << true;
    QTest::newRow("download error on its own line")
        << int(LogEntry::DownloadError) << ""
        << "<html> refused" << 0 << "Download error: &lt;html&gt; refused<br>"
        << "Download error: <html> refused" << true;
    QTest::newRow("cover timed out")
        << int(LogEntry::CoverTimedOut) << ""
        << "Band - <Live>" << 15
        << "<b>No answer within 15 s, no cover artwork for 'Band - &lt;Live&gt;'</b><br>"
        << "No answer within 15 s, no cover artwork for 'Band - <Live>'" << true;
    QTest::newRow("the scanner stands in, no failure")
        << int(LogEntry::ScannerStandsIn) << ""
        << "opus, wav" << 0
        << "<font color='green'>No gain tool for opus, wav files, Sonvel's scanner gains "
           "them</font><br>"
        << "No gain tool for opus, wav files, Sonvel's scanner gains them" << false;
    QTest::newRow("a mixed album scanned, no failure")
        << int(LogEntry::MixedAlbumScanned) << ""
        << "" << 0
        << "<font color='green'>The album's files need several gain tools, Sonvel's scanner "
           "gains it as one album</font> :: /m/&lt;a&amp;b&gt; %1.mp3<br>"
        << "The album's files need several gain tools, Sonvel's scanner gains it as one album :: "
           "/m/<a&b> %1.mp3"
        << false;
    QTest::newRow("a folder of several albums")
        << int(LogEntry::FolderAlbumsDiffer) << ""
        << "A & B - <x> %1; C - D" << 0
        << "<font color='red'>The files of this folder name different albums (A &amp; B - "
           "&lt;x&gt; %1; C - D) -> not named after one, no cover searched</font> :: "
           "/m/&lt;a&amp;b&gt; %1.mp3<br>"
        << "The files of this folder name different albums (A & B - <x> %1; C - D) -> not named "
           "after one, no cover searched :: /m/<a&b> %1.mp3"
        << true;
    QTest::newRow("path too long")
        << int(LogEntry::PathTooLong) << ""
        << "" << 0
        << "<font color='red'>Path is longer than the system allows -> skipped</font> :: "
           "/m/&lt;a&amp;b&gt; %1.mp3<br>"
        << "Path is longer than the system allows -> skipped :: /m/<a&b> %1.mp3" << true;
    QTest::newRow("tree another run works on")
        << int(LogEntry::RunTreeBusy) << "/m/<other>"
        << "" << 0
        << "<font color='red'>Another run is working on this -> skipped</font> :: "
           "/m/&lt;a&amp;b&gt; %1.mp3 (/m/&lt;other&gt;)<br>"
        << "Another run is working on this -> skipped :: /m/<a&b> %1.mp3 (/m/<other>)" << true;
}

void TestLogFormat::bothForms() {
    QFETCH(int, kind);
    QFETCH(QString, target);
    QFETCH(QString, detail);
    QFETCH(int, code);
    QFETCH(QString, html);
    QFETCH(QString, plain);
    QFETCH(bool, failure);
    const LogEntry entry(LogEntry::Kind(kind), QStringLiteral("/m/<a&b> %1.mp3"), target, detail,
                         code);
    QCOMPARE(LogFormat::html(entry), html);
    QCOMPARE(LogFormat::plain(entry), plain);
    QVERIFY(LogFormat::html(entry).endsWith(QLatin1String("<br>")));
    QCOMPARE(entry.isFailure(), failure);
}

QTEST_GUILESS_MAIN(TestLogFormat)
#include "tst_engine_logformat.moc"
