#include "rename/nametemplate.h"
#include "rename/saferename.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace NameTemplate;

namespace {

ID3Tags fullTags() {
    ID3Tags t;
    t.track = 7;
    t.year = 2001;
    t.title = "Song";
    t.album = "Live";
    t.artist = "Band";
    t.genre = "Rock";
    return t;
}

bool writeFile(const QString& path, const QByteArray& contents) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestNameTemplate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tagCheck_data() {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("folderTemplate");
        QTest::addColumn<QString>("fileTemplate");
        QTest::addColumn<bool>("usable");
        QTest::newRow("all there") << ""
                                   << "%Artist - %Album"
                                   << "%Track %Genre %Song" << true;
        QTest::newRow("track 0, no %Track") << "track"
                                            << "%Artist - %Album"
                                            << "%Artist - %Song" << true;
        QTest::newRow("track 0, %Track in file template") << "track"
                                                          << "%Artist"
                                                          << "%Track %Song" << false;
        QTest::newRow("track 0, %Track in folder template") << "track"
                                                            << "%Track %Album"
                                                            << "%Song" << false;
        QTest::newRow("no title, %Song") << "title"
                                         << "%Album"
                                         << "%Artist - %Song" << false;
        QTest::newRow("no album, %Album in folder") << "album"
                                                    << "%Album"
                                                    << "%Song" << false;
        QTest::newRow("no artist, %Artist") << "artist"
                                            << "%Album"
                                            << "%Artist" << false;
        QTest::newRow("no genre, only the folder template uses it") << "genre"
                                                                    << "%Genre"
                                                                    << "%Artist - %Song" << false;
        QTest::newRow("no genre, unused") << "genre"
                                          << "%Album"
                                          << "%Song" << true;
        QTest::newRow("no year is never tested") << "year"
                                                 << "%Year"
                                                 << "%Year" << true;
        QTest::newRow("placeholder case matters") << "title"
                                                  << "%album"
                                                  << "%song" << true;
    }
    void tagCheck() {
        QFETCH(QString, missing);
        QFETCH(QString, folderTemplate);
        QFETCH(QString, fileTemplate);
        QFETCH(bool, usable);
        ID3Tags t = fullTags();
        if (missing == "track")
            t.track = 0;
        else if (missing == "year")
            t.year = 0;
        else if (missing == "title")
            t.title.clear();
        else if (missing == "album")
            t.album.clear();
        else if (missing == "artist")
            t.artist.clear();
        else if (missing == "genre")
            t.genre.clear();
        QCOMPARE(tagsUsable(t, folderTemplate, fileTemplate), usable);
    }

    void ignorePattern_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("ignored");
        const QStringList fields{"title", "album", "artist", "genre"};
        const QStringList caught{"http://x",
                                 "HTTP",
                                 "wWw.band",
                                 "a_b",
                                 "a*b",
                                 "100%",
                                 "$tar",
                                 "me@home",
                                 QString::fromUtf8("5 €"),
                                 QString::fromUtf8("§ 2")};
        for (const QString& field : fields) {
            for (const QString& value : caught)
                QTest::addRow("%s %s", qPrintable(field), qPrintable(value))
                    << field << value << true;
        }
        // Letters of the byte forms of "€" and "§" are ordinary letters here.
        for (const QString& value :
             {QString::fromUtf8("Château"), QString::fromUtf8("Â la"), QString::fromUtf8("Ünïcode"),
              QString("AC-DC (live)"), QString("ww w"), QString("htt p")})
            QTest::addRow("title %s", qPrintable(value)) << "title" << value << false;
    }
    void ignorePattern() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, ignored);
        ID3Tags t = fullTags();
        (field == "title"    ? t.title
         : field == "album"  ? t.album
         : field == "artist" ? t.artist
                             : t.genre) = value;
        QCOMPARE(holdsIgnoredPattern(t), ignored);
    }

    void fileNames_data() {
        QTest::addColumn<QString>("fileTemplate");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("name");
        QTest::newRow("default") << "%Artist - %Song"
                                 << "Song" << 2001 << "Band - Song.mp3";
        QTest::newRow("every placeholder, twice")
            << "%Track %Year %Song %Album %Artist %Genre %Track"
            << "Song" << 2001 << "7 2001 Song Live Band Rock 7.mp3";
        QTest::newRow("no padding") << "%Track - %Song"
                                    << "Song" << 2001 << "7 - Song.mp3";
        QTest::newRow("missing year is 0") << "%Year %Song"
                                           << "Song" << 0 << "0 Song.mp3";
        QTest::newRow("placeholder in a value put in earlier")
            << "%Song"
            << "Best of %Album" << 2001 << "Best of Live.mp3";
        QTest::newRow("placeholder in a value put in later stays")
            << "%Song"
            << "Year %Year" << 2001 << "Year %Year.mp3";
        QTest::newRow("values as they are") << "%Song"
                                            << " a/B " << 2001 << " a/B .mp3";
        QTest::newRow("unknown placeholder stays") << "%artist %Foo"
                                                   << "x" << 1 << "%artist %Foo.mp3";
    }
    void fileNames() {
        QFETCH(QString, fileTemplate);
        QFETCH(QString, title);
        QFETCH(int, year);
        QFETCH(QString, name);
        ID3Tags t = fullTags();
        t.title = title;
        t.year = year;
        QCOMPARE(fileName(fileTemplate, t), name);
    }

    void folderNames_data() {
        QTest::addColumn<QString>("folderTemplate");
        QTest::addColumn<QString>("genre");
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("name");
        QTest::newRow("default") << "%Artist - %Album"
                                 << "Rock" << 2001 << "Band - Live";
        QTest::newRow("Soundtrack") << "%Artist - %Album"
                                    << "Soundtrack" << 2001 << "Soundtrack - Live";
        QTest::newRow("soundtrack in small letters") << "%Artist - %Album"
                                                     << "soundtrack" << 2001 << "Band - Live";
        QTest::newRow("song and track stay") << "%Track %Song %Album"
                                             << "Rock" << 2001 << "%Track %Song Live";
        QTest::newRow("year and genre") << "%Year %Genre %Artist"
                                        << "Rock" << 0 << "0 Rock Band";
    }
    void folderNames() {
        QFETCH(QString, folderTemplate);
        QFETCH(QString, genre);
        QFETCH(int, year);
        QFETCH(QString, name);
        ID3Tags t = fullTags();
        t.genre = genre;
        t.year = year;
        QCOMPARE(folderName(folderTemplate, t), name);
    }

    void paths() {
        QCOMPARE(folderPath("/m/Old", "Band - Live"), QStringLiteral("/m/Band - Live"));
        QCOMPARE(folderPath("/Old", "New"), QStringLiteral("/New"));

        QVERIFY(isSingleName("Band - Live"));
        QVERIFY(isSingleName(".mp3"));
        QVERIFY(!isSingleName(""));
        QVERIFY(!isSingleName("."));
        QVERIFY(!isSingleName(".."));
        QVERIFY(!isSingleName("AC/DC"));
        QVERIFY(isSingleName(QString(255, 'a')));
        QVERIFY(!isSingleName(QString(256, 'a')));
        // 128 two-byte letters are 256 bytes on disk.
        QVERIFY(!isSingleName(QString(128, QChar(0xe9))));

        const QString home = "/home/user";
        QVERIFY(isProtectedFolder("/home/user", home));
        QVERIFY(isProtectedFolder("/home/user/", home));
        QVERIFY(isProtectedFolder("/home/user/Desktop", home));
        QVERIFY(isProtectedFolder("/home", home));
        QVERIFY(isProtectedFolder("/", home));
        QVERIFY(!isProtectedFolder("/home/user/Music", home));
        QVERIFY(!isProtectedFolder("/home/user/Desktop/Album", home));
        QVERIFY(!isProtectedFolder("/home/us", home));
    }

    // Neither way of renaming ever replaces what is at the target.
    void noReplace_data() {
        QTest::addColumn<bool>("fallback");
        QTest::newRow("renameat2") << false;
        QTest::newRow("link or check first") << true;
    }
    void noReplace() {
        QFETCH(bool, fallback);
        auto rename = [fallback](const QString& from, const QString& to) {
            return fallback ? renameNoReplaceFallback(from, to) : renameNoReplace(from, to);
        };
        QTemporaryDir dir;
        QDir d(dir.path());
        QVERIFY(writeFile(d.filePath("a"), "A"));
        QVERIFY(writeFile(d.filePath("b"), "B"));
        QVERIFY(!rename(d.filePath("a"), d.filePath("b")));
        QCOMPARE(readFile(d.filePath("a")), QByteArray("A"));
        QCOMPARE(readFile(d.filePath("b")), QByteArray("B"));

        QVERIFY(rename(d.filePath("a"), d.filePath("c")));
        QCOMPARE(readFile(d.filePath("c")), QByteArray("A"));
        QVERIFY(!QFile::exists(d.filePath("a")));

        // rename(2) would put a folder in the place of an empty one.
        QVERIFY(d.mkpath("album/sub"));
        QVERIFY(writeFile(d.filePath("album/sub/x"), "X"));
        QVERIFY(d.mkdir("empty"));
        QVERIFY(!rename(d.filePath("album"), d.filePath("empty")));
        QVERIFY(!rename(d.filePath("album"), d.filePath("c")));
        QVERIFY(!rename(d.filePath("c"), d.filePath("empty")));
        QCOMPARE(readFile(d.filePath("album/sub/x")), QByteArray("X"));
        QVERIFY(QFileInfo(d.filePath("empty")).isDir());

        QVERIFY(rename(d.filePath("album"), d.filePath("renamed")));
        QCOMPARE(readFile(d.filePath("renamed/sub/x")), QByteArray("X"));
        QVERIFY(!rename(d.filePath("gone"), d.filePath("other")));
        QVERIFY(!rename(d.filePath("renamed"), d.filePath("renamed/sub/inside")));
        QCOMPARE(readFile(d.filePath("renamed/sub/x")), QByteArray("X"));
    }
};

QTEST_GUILESS_MAIN(TestNameTemplate)
#include "tst_nametemplate.moc"
