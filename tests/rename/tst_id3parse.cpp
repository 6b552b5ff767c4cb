#include "rename/id3parse.h"

#include <QtTest>

using namespace Id3Parse;

Q_DECLARE_METATYPE(ID3Tags)

namespace {

// What id3v2 0.1.12 prints for a file with both tags (values as the tool writes them).
const char* const bothListing =
    "id3v1 tag info for a.mp3:\n"
    "Title  : Song                            Artist: Caf\xe9"
    "                          \n"
    "Album  : Live                            Year: 1999, Genre: Rock (17)\n"
    "Comment:                                 Track: 4\n"
    "id3v2 tag info for a.mp3:\n"
    "TPE1 (Lead performer(s)/Soloist(s)): Caf\xc3\xa9\n"
    "TIT2 (Title/songname/content description): Song\n"
    "TRCK (Track number/Position in set): 4/9\n"
    "TYER (Year): 2001\n"
    "TALB (Album/Movie/Show title): Live\n"
    "TCON (Content type): Rock (17)\n";

ID3Tags tags(int track, int year, const QString& title, const QString& album, const QString& artist,
             const QString& genre) {
    ID3Tags t;
    t.track = track;
    t.year = year;
    t.title = title;
    t.album = album;
    t.artist = artist;
    t.genre = genre;
    return t;
}

} // namespace

class TestId3Parse : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decoding_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("text");
        QTest::newRow("utf-8 line")
            << QByteArray("TPE1 (x): Caf\xc3\xa9\n") << QString::fromUtf8("TPE1 (x): Café\n");
        QTest::newRow("latin-1 line")
            << QByteArray("Artist: Caf\xe9\n") << QString::fromUtf8("Artist: Café\n");
        QTest::newRow("one of each, line by line")
            << QByteArray("Artist: \xc4lbum\nTPE1 (x): \xc3\x84lbum\n")
            << QString::fromUtf8("Artist: Älbum\nTPE1 (x): Älbum\n");
        QTest::newRow("euro sign")
            << QByteArray("TIT2 (x): 5 \xe2\x82\xac\n") << QString::fromUtf8("TIT2 (x): 5 €\n");
        QTest::newRow("zero byte ends the text")
            << QByteArray("id3v1 tag info\0id3v2 tag info\n", 30)
            << QStringLiteral("id3v1 tag info");
        QTest::newRow("last line without line feed")
            << QByteArray("a\n\xe9") << QString::fromUtf8("a\né");
    }
    void decoding() {
        QFETCH(QByteArray, output);
        QFETCH(QString, text);
        QCOMPARE(decodeToolOutput(output), text);
    }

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
        QTest::newRow("leftmost wins") << "(\\d+)"
                                       << "x12 345"
                                       << "1";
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

    void numbers_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("plain");
        QTest::addColumn<int>("track");
        QTest::newRow("07") << "07" << 7 << 7;
        QTest::newRow("4/9") << "4/9" << 0 << 4;
        QTest::newRow("empty") << "" << 0 << 0;
        QTest::newRow("no digits") << "abc" << 0 << 0;
        QTest::newRow("/9") << "/9" << 0 << 0;
        QTest::newRow("too large for an int") << "99999999999" << 0 << 0;
        QTest::newRow("sign") << "+5" << 0 << 0;
    }
    void numbers() {
        QFETCH(QString, value);
        QFETCH(int, plain);
        QFETCH(int, track);
        QCOMPARE(toNumber(value), plain);
        QCOMPARE(trackNumber(value), track);
    }

    void markers_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<int>("version");
        QTest::newRow("both: ID3v2 wins") << QByteArray(bothListing) << int(TagVersion::V2);
        QTest::newRow("v1 alone") << QByteArray("id3v1 tag info for a.mp3:\na.mp3: No ID3v2 tag\n")
                                  << int(TagVersion::V1);
        QTest::newRow("none") << QByteArray("a.mp3: No ID3 tag\n") << int(TagVersion::None);
        QTest::newRow("other letter case")
            << QByteArray("ID3V2 TAG info\n") << int(TagVersion::None);
        QTest::newRow("marker after a zero byte")
            << QByteArray("x\0id3v2 tag info\n", 17) << int(TagVersion::None);
    }
    void markers() {
        QFETCH(QByteArray, output);
        QFETCH(int, version);
        QCOMPARE(int(tagVersion(decodeToolOutput(output))), version);
    }

    void reading_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<ID3Tags>("expected");

        QTest::newRow("both: ID3v2 values only, 4/9 before the year")
            << QByteArray(bothListing)
            << tags(4, 2001, "Song", "Live", QString::fromUtf8("Café"), "Rock");
        QTest::newRow("ID3v1, padded")
            << QByteArray(
                   "id3v1 tag info for a.mp3:\n"
                   "Title  : T i t                           Artist: Caf\xe9 Band      \n"
                   "Album  : Al                              Year: 1999, Genre: Soundtrack (24)\n"
                   "Comment:                                 Track: 07\n"
                   "a.mp3: No ID3v2 tag\n")
            << tags(7, 1999, "T i t", "Al", QString::fromUtf8("Café Band"), "Soundtrack");
        QTest::newRow("ID3v1, blank year")
            << QByteArray(
                   "id3v1 tag info for a.mp3:\n"
                   "Title  : T                               Artist: A     \n"
                   "Album  :                                 Year:     , Genre: Unknown (255)\n"
                   "Comment:                                 Track: 0\n")
            << tags(0, 0, "T", "", "A", "Unknown");
        // A TCON value without "(" keeps the genre on its own line.
        QTest::newRow("genre without number")
            << QByteArray("id3v2 tag info for a.mp3:\n"
                          "TCON (Content type): Jazz\n"
                          "TPE1 (Lead performer(s)/Soloist(s)): Band (live)\n")
            << tags(0, 0, "", "", "Band (live)", "Jazz");
        QTest::newRow("free text genre")
            << QByteArray("id3v2 tag info for a.mp3:\nTCON (Content type): (RX) (255)\n")
            << tags(0, 0, "", "", "", "(RX)");
        // A year that is not a plain number must not take the digits of a later line.
        QTest::newRow("year with a date, track after it")
            << QByteArray("id3v2 tag info for a.mp3:\n"
                          "TYER (Year): 2001-05\n"
                          "TRCK (Track number/Position in set): 3\n")
            << tags(3, 0, "", "", "", "");
        QTest::newRow("track without digits, length after it")
            << QByteArray("id3v2 tag info for a.mp3:\n"
                          "TRCK (Track number/Position in set): A1\n"
                          "TLEN (Length): 1000\n")
            << tags(0, 0, "", "", "", "");
        QTest::newRow("value holding a colon")
            << QByteArray("id3v2 tag info for a.mp3:\n"
                          "TIT2 (Title/songname/content description): Part 1: Intro\n")
            << tags(0, 0, "Part 1: Intro", "", "", "");
        QTest::newRow("year too large")
            << QByteArray("id3v2 tag info for a.mp3:\nTYER (Year): 99999999999\n")
            << tags(0, 0, "", "", "", "");
    }
    void reading() {
        QFETCH(QByteArray, output);
        QFETCH(ID3Tags, expected);
        const QString text = decodeToolOutput(output);
        const ID3Tags t = readTags(text, tagVersion(text));
        QCOMPARE(t.track, expected.track);
        QCOMPARE(t.year, expected.year);
        QCOMPARE(t.title, expected.title);
        QCOMPARE(t.album, expected.album);
        QCOMPARE(t.artist, expected.artist);
        QCOMPARE(t.genre, expected.genre);
    }

    void environment_data() {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << QStringList{"LC_ALL=C"} << "C.UTF-8";
        QTest::newRow("nothing set") << QStringList{} << "C.UTF-8";
        QTest::newRow("user's UTF-8 LANG") << QStringList{"LANG=de_DE.UTF-8"} << "de_DE.UTF-8";
        QTest::newRow("LC_ALL over LANG")
            << QStringList{"LANG=de_DE.UTF-8", "LC_ALL=cs_CZ.utf8"} << "cs_CZ.utf8";
        QTest::newRow("Latin-1 locale") << QStringList{"LANG=de_DE.ISO-8859-1"} << "C.UTF-8";
        QTest::newRow("LC_CTYPE") << QStringList{"LC_CTYPE=fr_FR.UTF-8", "LANG=C"} << "fr_FR.UTF-8";
    }
    void environment() {
        QFETCH(QStringList, given);
        QFETCH(QString, locale);
        QProcessEnvironment env;
        env.insert("PATH", "/usr/bin");
        for (const QString& entry : given)
            env.insert(entry.section('=', 0, 0), entry.section('=', 1));
        const QProcessEnvironment result = tagToolEnvironment(env);
        QCOMPARE(result.value("LC_ALL"), locale);
        QCOMPARE(result.value("LANG"), locale);
        QCOMPARE(result.value("PATH"), QStringLiteral("/usr/bin"));
    }
};

QTEST_GUILESS_MAIN(TestId3Parse)
#include "tst_id3parse.moc"
