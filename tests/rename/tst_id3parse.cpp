/*
 * Checks how `searchRegExp` matches by running one table of patterns and texts through it. Each
 * row goes through the same comparison of the string it returns with the expected capture.
 */
#include "rename/id3parse.h"

#include <QtTest>

using namespace Id3Parse;

class TestId3Parse : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The matching rules the tag patterns rely on.
    void matching_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("capture");
        QTest::newRow("case ignored") << "TRCK.*: (\\d+)\\n"
                                      << "trck (x): 5\n"
                                      << "5";
        QTest::newRow("dot crosses lines") << "A(.*)B"
                                           << "A1\n2B"
                                           << "1\n2";
        QTest::newRow("minimal") << "A(.*)B"
                                 << "A1B2B"
                                 << "1";
        // The search stops at the first digit it meets and, being minimal, takes as few as the
        // pattern allows: the "1" of "x12", neither "12" nor "345".
        QTest::newRow("leftmost wins") << "(\\d+)"
                                       << "x12 345"
                                       << "1";
        // After "TRCK (x): " the digit 4 is followed by a slash, not a line end, so `.*` stretches
        // on into the next line and ends before the last ": ". The capture is then the year, 2001.
        QTest::newRow("runs past a line that does not fit") << "TRCK.*: (\\d+)\\n"
                                                            << "TRCK (x): 4/9\nTYER (Year): 2001\n"
                                                            << "2001";
        QTest::newRow("no match is empty") << "Genre: (.*)\\("
                                           << "Genre: Rock"
                                           << "";
        QTest::newRow("blanks at both ends removed") << "Title  : (.*)Artist:"
                                                     << "Title  :  Song  x     Artist: B"
                                                     << "Song  x";
    }
    void matching() {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(QString, capture);
        QCOMPARE(searchRegExp(pattern, text), capture);
    }
};

QTEST_GUILESS_MAIN(TestId3Parse)
#include "tst_id3parse.moc"
