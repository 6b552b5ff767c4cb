// The window's error log: each entry's text as rich text, its message coloured by its
// severity, every name escaped, one line each; and what a person reads of it is the command
// line's plain line.

#include "base/logentry.h"
#include "ui/loghtml.h"

#include <QTextDocument>
#include <QtTest>

// Checks LogFormat::html from two sides: a table of exact strings for chosen entries, and a sweep
// over the kinds that compares the rendered text with LogFormat::plain.
class TestLogHtml : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachSeverity_data();
    void eachSeverity();
    void readsAsThePlainLine();
};

void TestLogHtml::eachSeverity_data() {
    QTest::addColumn<LogEntry>("entry");
    QTest::addColumn<QString>("html");

    // The name holds markup characters and a "%1". The rows expect the "%1" unchanged, so a name
    // must not be taken for a place to fill in.
    const QString file = QStringLiteral("/m/<a&b> %1.mp3");
    QTest::newRow("an error, red, the file after it")
        << LogEntry(LogEntry::NotValid, file)
        << "<font color='red'>Not a valid media file</font> :: /m/&lt;a&amp;b&gt; %1.mp3<br>";
    // The message holds both names itself, so no " :: " and subject follow it.
    QTest::newRow("an error naming its files itself")
        << LogEntry(LogEntry::NameTakenBy, file, "/m/A & B.mp3")
        << "<font color='red'>Could not rename file /m/&lt;a&amp;b&gt; %1.mp3: the name is taken "
           "by /m/A &amp; B.mp3</font><br>";
    QTest::newRow("a note, green")
        << LogEntry(LogEntry::AlreadyGained, file)
        << "<font color='green'>File already gained -&gt; skipped</font> :: /m/&lt;a&amp;b&gt; "
           "%1.mp3<br>";
    // The code, 15, appears in the message as the number of seconds.
    QTest::newRow("a warning, bold")
        << LogEntry(LogEntry::CoverTimedOut, QString(), QString(), "Band - <Live>", 15)
        << "<b>No answer within 15 s, no cover artwork for 'Band - &lt;Live&gt;'</b><br>";
    QTest::newRow("a plain line") << LogEntry(LogEntry::DownloadError, QString(), QString(),
                                              "<html> refused")
                                  << "Download error: &lt;html&gt; refused<br>";
    QTest::newRow("a subject of two names")
        << LogEntry(LogEntry::RunTreeBusy, file, "/m/<other>")
        << "<font color='red'>Another run is working on this -&gt; skipped</font> :: "
           "/m/&lt;a&amp;b&gt; %1.mp3 (/m/&lt;other&gt;)<br>";
    // The separator stays even with nothing to put after it.
    QTest::newRow("a subject the run left empty")
        << LogEntry(LogEntry::CannotRead, QString())
        << "<font color='red'>Cannot read file</font> :: <br>";
}

void TestLogHtml::eachSeverity() {
    QFETCH(LogEntry, entry);
    QFETCH(QString, html);
    QCOMPARE(LogFormat::html(entry), html);
}

void TestLogHtml::readsAsThePlainLine() {
    // Every kind, with markup in each field: the rich text shows the plain line's words.
    for (int kind = LogEntry::NotValid; kind <= LogEntry::AlbumGainsEvened; ++kind) {
        // A kind whose wording depends on the code is tried with zero and with another value.
        for (int code : {0, 2}) {
            // The cast relies on the kinds having consecutive values; one placed after
            // AlbumGainsEvened would not be reached by this loop.
            const LogEntry entry(LogEntry::Kind(kind), "/m/<i>a</i> & b.mp3", "/m/<b>c</b>.mp3",
                                 "<html> & more", code);
            const QString html = LogFormat::html(entry);
            QVERIFY2(html.endsWith(QLatin1String("<br>")), qPrintable(html));
            // The single break is the one at the end, so entries appended to one log stay one line
            // each.
            QCOMPARE(html.count(QLatin1String("<br>")), 1);
            QTextDocument shown;
            shown.setHtml(html);
            // trimmed() drops what the closing break leaves. An unescaped tag would vanish from
            // the rendered text and make the two differ.
            QCOMPARE(shown.toPlainText().trimmed(), LogFormat::plain(entry));
        }
    }
}

QTEST_MAIN(TestLogHtml)
#include "tst_loghtml.moc"
