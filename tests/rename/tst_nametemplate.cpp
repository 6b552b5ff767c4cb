/*
 * Checks the functions that turn audio tags into file and folder names, those that decide whether
 * the tags suffice for a template, and those that judge paths. Most slots come in pairs: the one
 * ending in _data fills a table, and Qt Test then runs its partner once for each row, which
 * fetches the columns by name, builds tags and compares results. Most tag tests start from
 * fullTags() and change a few fields, so a failure points at those fields. The Czech tests also
 * put a translator into the application object that the whole run shares, and take it out again
 * before they end.
 */
#include "base/catalogue.h"
#include "rename/nametemplate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

using namespace NameTemplate;

namespace {

// The text values all differ, so a value put in for the wrong placeholder shows in the resulting
// name. Track 7 has a single digit, which makes zero padding visible: 7 for %Track, 07 for
// %0Track. The disc, the album artist and the compilation flag are not set here; tests that need
// particular values for them assign them on their own copy.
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

} // namespace

// Qt Test calls the private slots in the order they are declared and pairs them by name, so
// renaming a slot means renaming its _data partner too. Slots without a partner, such as paths()
// and placeholderPrefix(), run once. A failed QCOMPARE or QVERIFY returns from the slot at once,
// so the checks after it do not run for that row.
class TestNameTemplate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tagCheck_data() {
        // Names the field that tagCheck() empties; the empty string empties none. The if chain
        // there ignores a word it does not know, so a misspelt value in a new row would quietly
        // test complete tags.
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("folderTemplate");
        QTest::addColumn<QString>("fileTemplate");
        QTest::addColumn<bool>("usable");
        QTest::newRow("all there") << ""
                                   << "%Artist - %Album"
                                   << "%Track %Genre %Song" << true;
        // Track 0 counts as no track, but that matters only when a template asks for it. Here
        // neither does, so the tags still suffice.
        QTest::newRow("track 0, no %Track") << "track"
                                            << "%Artist - %Album"
                                            << "%Artist - %Song" << true;
        QTest::newRow("track 0, %Track in file template") << "track"
                                                          << "%Artist"
                                                          << "%Track %Song" << false;
        // The check covers the folder template as well, even though folderName() leaves %Track
        // standing as plain text, as the folderNames rows show.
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
        // Year 0 is let through although both templates ask for the year. The name then carries
        // the digit 0, as the fileNames row for a missing year expects.
        QTest::newRow("no year is never tested") << "year"
                                                 << "%Year"
                                                 << "%Year" << true;
        // In small letters these words are plain text and not placeholders, so the emptied title
        // is not missed.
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
        // The folder template comes before the file template. Both are strings, so swapping them
        // compiles, and this table would not notice, since its verdicts do not depend on which of
        // the two asks for the field.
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
            // addRow() formats its text as printf does. The value "100%" is passed as an argument
            // and not as part of the format, so its percent sign is harmless. The bytes from
            // qPrintable() live until the end of the statement, which is long enough for the row
            // name to be built.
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
        // The conditional expression below names one of the four members itself and not a copy, so
        // the assignment writes straight into t. The last branch takes whatever is not title,
        // album or artist, so a new field name in the table would land in the genre unless it gets
        // a branch of its own.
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
        // The path the file has now. In these rows it supplies the extension of the new name and
        // nothing else; its folder and its base name do not show up in the result.
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("name");
        // With names kept to what every file system takes.
        QTest::addColumn<QString>("portableName");
        QTest::newRow("default") << "%Artist - %Song"
                                 << "Song" << 2001 << "a.mp3"
                                 << "Band - Song.mp3"
                                 << "Band - Song.mp3";
        // %Track stands at both ends, so replacing only its first occurrence would leave the last
        // word as it is.
        QTest::newRow("every placeholder, twice")
            << "%Track %Year %Song %Album %Artist %Genre %Track"
            << "Song" << 2001 << "a.mp3"
            << "7 2001 Song Live Band Rock 7.mp3"
            << "7 2001 Song Live Band Rock 7.mp3";
        QTest::newRow("no padding") << "%Track - %Song"
                                    << "Song" << 2001 << "a.mp3"
                                    << "7 - Song.mp3"
                                    << "7 - Song.mp3";
        QTest::newRow("missing year is 0") << "%Year %Song"
                                           << "Song" << 0 << "a.mp3"
                                           << "0 Song.mp3"
                                           << "0 Song.mp3";
        // Placeholders are replaced one after another in the same growing text, so a value can
        // bring in a placeholder whose turn is still to come. %Song first gives "Best of %Album",
        // then %Album gives "Best of Live".
        QTest::newRow("placeholder in a value put in earlier")
            << "%Song"
            << "Best of %Album" << 2001 << "a.mp3"
            << "Best of Live.mp3"
            << "Best of Live.mp3";
        // The counterpart of the row before: by the time %Song brings in "%Year", the year has had
        // its turn and the word stays. Together the two rows fix the order as year, then song,
        // then album; changing that order changes the names of such titles.
        QTest::newRow("placeholder in a value put in later stays")
            << "%Song"
            << "Year %Year" << 2001 << "a.mp3"
            << "Year %Year.mp3"
            << "Year %Year.mp3";
        QTest::newRow("unknown placeholder stays") << "%artist %Foo"
                                                   << "x" << 1 << "a.mp3"
                                                   << "%artist %Foo.mp3"
                                                   << "%artist %Foo.mp3";
        // Both kinds of slash from a value become underscores even when the portable form is not
        // asked for, since a slash left in the name would make it a path with a folder in it. A
        // backslash written in the template itself is treated differently, see the row for it
        // further down.
        QTest::newRow("slashes in a value") << "%Song"
                                            << "AC/DC\\live" << 1 << "a.mp3"
                                            << "AC_DC_live.mp3"
                                            << "AC_DC_live.mp3";
        // Control characters are dropped and not replaced, so nothing marks the place where they
        // stood. The literal is split after \x01 because a hex escape takes all the hex digits
        // that follow it and would swallow the d.
        QTest::newRow("control characters in a value") << "%Song"
                                                       << QString("a\tb\nc\x01"
                                                                  "d\x7f") +
                                                              QChar(0x1f)
                                                       << 1 << "a.mp3"
                                                       << "abcd.mp3"
                                                       << "abcd.mp3";
        QTest::newRow("Unicode beyond the control characters stays")
            << "%Song" << QString::fromUtf8("Café – ☂") << 1 << "a.mp3"
            << QString::fromUtf8("Café – ☂.mp3") << QString::fromUtf8("Café – ☂.mp3");
        // Leading dots and blanks go in both forms, but at the end the plain form drops only
        // blanks. " .. Song. . " becomes "Song. ." and with ".mp3" added "Song. ..mp3"; the
        // portable form strips the dots as well and gives "Song.mp3".
        QTest::newRow("leading and trailing spaces and dots") << "%Song"
                                                              << " .. Song. . " << 1 << "a.mp3"
                                                              << "Song. ..mp3"
                                                              << "Song.mp3";
        QTest::newRow("inner dots and spaces stay") << "%Song"
                                                    << "a. .b" << 1 << "a.mp3"
                                                    << "a. .b.mp3"
                                                    << "a. .b.mp3";
        // The trimming works on the filled-in text and not on the values alone: the dot comes from
        // the template and the portable form still drops it.
        QTest::newRow("trailing dot of the template") << "%Artist."
                                                      << "x" << 1 << "a.mp3"
                                                      << "Band..mp3"
                                                      << "Band.mp3";
        // An empty result is how fileName() says that there is no usable name. Taking the leading
        // dots off ".." leaves nothing, and that is reported before an extension could make it
        // look like a name.
        QTest::newRow("title .. is refused") << "%Song"
                                             << ".." << 1 << "a.mp3"
                                             << ""
                                             << "";
        // Slashes are turned into underscores and not removed, so this title leaves two characters
        // and is accepted, unlike the title of dots above.
        QTest::newRow("title of slashes is a name") << "%Song"
                                                    << "//" << 1 << "a.mp3"
                                                    << "__.mp3"
                                                    << "__.mp3";
        // With the extension simply added the result would be ".mp3", a hidden file and the same
        // name for whatever tags were given. The empty text has to be caught before the extension
        // goes on.
        QTest::newRow("empty template is refused, never .mp3") << ""
                                                               << "x" << 1 << "a.mp3"
                                                               << ""
                                                               << "";
        QTest::newRow("template of spaces and dots is refused") << " . "
                                                                << "x" << 1 << "a.mp3"
                                                                << ""
                                                                << "";
        // The extension keeps its letter case, and the folder part of the current path plays no
        // role.
        QTest::newRow("extension as written") << "%Song"
                                              << "Song" << 1 << "/m/OLD.MP3"
                                              << "Song.MP3"
                                              << "Song.MP3";
        // Just the part after the last dot counts as the extension, so "b" from "a.b.ogg" is lost
        // along with the old name.
        QTest::newRow("Ogg") << "%Song"
                             << "Song" << 1 << "a.b.ogg"
                             << "Song.ogg"
                             << "Song.ogg";
        QTest::newRow("M4A") << "%Song"
                             << "Song" << 1 << "a.m4a"
                             << "Song.m4a"
                             << "Song.m4a";
        // The dot belongs to the folder "a.b" and the file has no extension. A search for the last
        // dot in the whole path would find "b/file" and put a slash into the name.
        QTest::newRow("dot in the folder only") << "%Song"
                                                << "Song" << 1 << "/m/a.b/file"
                                                << "Song"
                                                << "Song";
        // The title keeps its three dots in the plain form and the extension adds a fourth. The
        // portable form trims the title before the extension goes on, so a single dot is left.
        QTest::newRow("trailing dots of a title") << "%Song"
                                                  << "Wait..." << 1 << "a.mp3"
                                                  << "Wait....mp3"
                                                  << "Wait.mp3";
        // With no extension behind them the dots would end the whole name, and that is what the
        // portable form avoids: "Wait..." becomes "Wait".
        QTest::newRow("trailing dots without an extension") << "%Song"
                                                            << "Wait..." << 1 << "/m/file"
                                                            << "Wait..."
                                                            << "Wait";
        QTest::newRow("leading dot would hide the file") << "%Song"
                                                         << ".hidden" << 1 << "a.mp3"
                                                         << "hidden.mp3"
                                                         << "hidden.mp3";
        QTest::newRow("question mark") << "%Song"
                                       << "In the Flesh?" << 1 << "a.mp3"
                                       << "In the Flesh?.mp3"
                                       << "In the Flesh_.mp3";
        QTest::newRow("quotes") << "%Song"
                                << "Symphony No. 9 \"From the New World\"" << 1 << "a.flac"
                                << "Symphony No. 9 \"From the New World\".flac"
                                << "Symphony No. 9 _From the New World_.flac";
        // Seven characters go in and seven underscores come out, one for one, so the length is
        // kept. The plain form leaves them alone; it is the portable flag that makes the
        // difference.
        QTest::newRow("every character FAT refuses") << "%Song"
                                                     << "<>:\"|?*" << 1 << "a.ogg"
                                                     << "<>:\"|?*.ogg"
                                                     << "_______.ogg";
        // Unlike a backslash in a value, one typed into the template survives in the plain form.
        // The portable form replaces it wherever it came from, so the two columns differ here
        // while they agree in the row for slashes in a value.
        QTest::newRow("backslash of the template") << "%Artist\\%Song"
                                                   << "Song" << 1 << "a.mp3"
                                                   << "Band\\Song.mp3"
                                                   << "Band_Song.mp3";
        QTest::newRow("colon of the template") << "%Artist: %Song"
                                               << "Song" << 1 << "a.mp3"
                                               << "Band: Song.mp3"
                                               << "Band_ Song.mp3";
        // Both ends of the trimming meet here: the plain form takes off the blank and stops at the
        // dot, giving "Wait." and then "Wait..mp3", while the portable form goes on through the
        // dot.
        QTest::newRow("trailing blank before a dot") << "%Song"
                                                     << "Wait. " << 1 << "a.mp3"
                                                     << "Wait..mp3"
                                                     << "Wait.mp3";
        // The direction marks make "evil\u202Egpj.mp3" read as "evilmp3.jpg".
        QTest::newRow("right-to-left override")
            << "%Song" << QString::fromUtf8("evil\u202Egpj") << 1 << "a.mp3"
            << "evilgpj.mp3"
            << "evilgpj.mp3";
        QTest::newRow("every direction mark and C1 control")
            << "%Song"
            << QString::fromUtf16(u"a\u061Cb\u200Ec\u200Fd\u202Ae\u202Bf\u202Cg\u202Dh\u202Ei"
                                  u"\u2066j\u2067k\u2068l\u2069m\u0080n\u0085o\u009Fp")
            << 1 << "a.mp3"
            << "abcdefghijklmnop.mp3"
            << "abcdefghijklmnop.mp3";
        // What shows nothing goes: the format characters, the line and paragraph separators
        // and the fillers that render blank.
        QTest::newRow("invisible characters")
            << "%Song"
            << QString::fromUtf16(u"\uFEFFa\u200Bb\u200Dc\u00ADd\u3164e\u2028f\u2029g\u2060h"
                                  u"\uFFA0i\U000E0041j\u180Ek")
            << 1 << "a.mp3"
            << "abcdefghijk.mp3"
            << "abcdefghijk.mp3";
        // The fillers are gone before the test for an empty name is made. In the other order this
        // title would pass as text and come out as a bare extension.
        QTest::newRow("a title of fillers alone gives no name")
            << "%Song" << QString::fromUtf16(u"\u3164\u200B\uFEFF") << 1 << "a.mp3"
            << ""
            << "";
        // The look-alikes of the dot and the slashes are taken for what they look like.
        QTest::newRow("fullwidth dot-dot-slash")
            << "%Song" << QString::fromUtf16(u"\uFF0E\uFF0E\uFF0Fetc\uFF0Fpasswd") << 1 << "a.mp3"
            << "_etc_passwd.mp3"
            << "_etc_passwd.mp3";
        // The look-alikes turn into ".." first and are then trimmed like ordinary leading dots, so
        // nothing remains. This fails if the trimming runs before the translation. The current
        // name has no extension here, so the result could otherwise be ".." itself.
        QTest::newRow("fullwidth dot-dot alone")
            << "%Song" << QString::fromUtf16(u"\uFF0E\uFF0E") << 1 << "a"
            << ""
            << "";
        // U+2025 shows two dots and becomes two, U+2024 becomes one, and the three other slashes
        // become underscores like the plain ones. Both forms of the name get this treatment.
        QTest::newRow("dot leaders and other slashes")
            << "%Song" << QString::fromUtf16(u"a\u2025b\u2024c\u2215d\u2044e\uFF3Cf") << 1
            << "a.mp3"
            << "a..b.c_d_e_f.mp3"
            << "a..b.c_d_e_f.mp3";
        // The translation of look-alikes stops at dots and slashes. The fullwidth question mark
        // U+FF1F stays even in the portable form, where the ordinary one becomes an underscore.
        QTest::newRow("other fullwidth forms stay")
            << "%Song" << QString::fromUtf16(u"\u6B4C\uFF01\uFF1F\uFF21") << 1 << "a.mp3"
            << QString::fromUtf16(u"\u6B4C\uFF01\uFF1F\uFF21.mp3")
            << QString::fromUtf16(u"\u6B4C\uFF01\uFF1F\uFF21.mp3");
        // The direction marks are removed, but letters that run right to left by themselves are
        // ordinary text and must survive.
        QTest::newRow("letters of right-to-left scripts stay")
            << "%Song" << QString::fromUtf8("שלום") << 1 << "a.mp3" << QString::fromUtf8("שלום.mp3")
            << QString::fromUtf8("שלום.mp3");
    }
    void fileNames() {
        QFETCH(QString, fileTemplate);
        QFETCH(QString, title);
        QFETCH(int, year);
        QFETCH(QString, current);
        QFETCH(QString, name);
        QFETCH(QString, portableName);
        ID3Tags t = fullTags();
        t.title = title;
        t.year = year;
        // The last argument selects the portable form. Both calls get the same tags and the same
        // current path, so a row whose last two columns differ shows exactly what that flag
        // changes.
        QCOMPARE(fileName(fileTemplate, t, current, false), name);
        QCOMPARE(fileName(fileTemplate, t, current, true), portableName);
    }

    void folderNames_data() {
        QTest::addColumn<QString>("folderTemplate");
        QTest::addColumn<QString>("genre");
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("portableName");
        QTest::newRow("default") << "%Artist - %Album"
                                 << "Rock" << 2001 << "Band - Live"
                                 << "Band - Live";
        // The genre "Soundtrack" takes the place of the artist in a folder name, so that the album
        // is not filed under one of its performers. Here the artist is still "Band", yet the name
        // begins with the genre. The next row shows that the comparison depends on letter case.
        QTest::newRow("Soundtrack") << "%Artist - %Album"
                                    << "Soundtrack" << 2001 << "Soundtrack - Live"
                                    << "Soundtrack - Live";
        QTest::newRow("soundtrack in small letters") << "%Artist - %Album"
                                                     << "soundtrack" << 2001 << "Band - Live"
                                                     << "Band - Live";
        // A folder holds many songs, so the placeholders of a single track have no value here and
        // remain as they were typed. unknownPlaceholders() reports them when it is asked about a
        // folder template.
        QTest::newRow("song and track stay") << "%Track %Song %Album"
                                             << "Rock" << 2001 << "%Track %Song Live"
                                             << "%Track %Song Live";
        QTest::newRow("year and genre") << "%Year %Genre %Artist"
                                        << "Rock" << 0 << "0 Rock Band"
                                        << "0 Rock Band";
        QTest::newRow("slash in the genre") << "%Genre - %Album"
                                            << "Rock/Pop" << 1 << "Rock_Pop - Live"
                                            << "Rock_Pop - Live";
        // Folder names follow the same trimming as file names: the plain form drops the final
        // blank and keeps the dots, and the portable form removes both.
        QTest::newRow("trailing dots and spaces") << "%Album ... "
                                                  << "Rock" << 1 << "Live ..."
                                                  << "Live";
        QTest::newRow("empty template is refused") << ""
                                                   << "Rock" << 1 << ""
                                                   << "";
        // As with files, the empty string means refusal. A folder called ".." would be the parent
        // folder and not a new name.
        QTest::newRow("genre .. alone is refused") << "%Genre"
                                                   << ".." << 1 << ""
                                                   << "";
    }
    void folderNames() {
        QFETCH(QString, folderTemplate);
        QFETCH(QString, genre);
        QFETCH(int, year);
        QFETCH(QString, name);
        QFETCH(QString, portableName);
        ID3Tags t = fullTags();
        t.genre = genre;
        t.year = year;
        QCOMPARE(folderName(folderTemplate, t, false), name);
        QCOMPARE(folderName(folderTemplate, t, true), portableName);
    }

    // The placeholders of the album's fields, and the longer ones kept whole beside the
    // shorter ones they begin with (%AlbumArtist, %Album; %0Track, %Track).
    void albumPlaceholders_data() {
        QTest::addColumn<QString>("fileTemplate");
        QTest::addColumn<int>("track");
        QTest::addColumn<int>("disc");
        QTest::addColumn<QString>("albumArtist");
        QTest::addColumn<QString>("name");
        QTest::newRow("album artist") << "%AlbumArtist - %Song" << 7 << 0 << "Various Artists"
                                      << "Various Artists - Song.mp3";
        // The template asks for the album artist, and with none in the tags the track's artist
        // stands in. The usability check follows the same fallback, see albumTagCheck.
        QTest::newRow("album artist falls back to the artist")
            << "%AlbumArtist - %Song" << 7 << 0 << ""
            << "Band - Song.mp3";
        // Were %Album replaced first, "%AlbumArtist" would turn into "LiveArtist". The final pair,
        // with no separator between the two placeholders, checks that the text after the long one
        // is still read as a placeholder: "VA" followed by "Live".
        QTest::newRow("album, album artist and artist side by side")
            << "%Album+%AlbumArtist+%Artist+%AlbumArtist%Album" << 7 << 0 << "VA"
            << "Live+VA+Band+VALive.mp3";
        QTest::newRow("two digits") << "%0Track %Song" << 7 << 0 << ""
                                    << "07 Song.mp3";
        // %0Track pads to at least two digits and cuts nothing off: 7 gives 07, 12 stays 12, and
        // the next row keeps 103 whole.
        QTest::newRow("two digits of 12 and of 103") << "%0Track" << 12 << 0 << ""
                                                     << "12.mp3";
        QTest::newRow("three digits stay three") << "%0Track" << 103 << 0 << ""
                                                 << "103.mp3";
        // %Track2 is %Track followed by a literal 2, so track 7 gives 72. A placeholder ends where
        // its own spelling ends and not at the end of the word.
        QTest::newRow("%Track keeps its meaning beside %0Track")
            << "%Track %0Track %Track2" << 7 << 0 << ""
            << "7 07 72.mp3";
        QTest::newRow("disc") << "%Disc-%0Track %Song" << 7 << 2 << ""
                              << "2-07 Song.mp3";
        QTest::newRow("no disc unless asked") << "%0Track %Song" << 7 << 2 << ""
                                              << "07 Song.mp3";
    }
    void albumPlaceholders() {
        QFETCH(QString, fileTemplate);
        QFETCH(int, track);
        QFETCH(int, disc);
        QFETCH(QString, albumArtist);
        QFETCH(QString, name);
        ID3Tags t = fullTags();
        t.track = track;
        t.disc = disc;
        t.albumArtist = albumArtist;
        // The current name is fixed here, so the expected names all end in ".mp3", and only the
        // portable form is tested.
        QCOMPARE(fileName(fileTemplate, t, "a.mp3", true), name);
    }

    // Which missing value the new placeholders ask for, for a file and for its folder.
    void albumTagCheck_data() {
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("albumArtist");
        QTest::addColumn<int>("track");
        QTest::addColumn<int>("disc");
        QTest::addColumn<QString>("folderTemplate");
        QTest::addColumn<QString>("fileTemplate");
        QTest::addColumn<bool>("fileUsable");
        QTest::addColumn<bool>("folderUsable");
        // Disc 0 counts as no disc, just as track 0 counts as no track, and %Disc in either
        // template then makes the tags insufficient for it.
        QTest::newRow("no disc, %Disc") << "Band"
                                        << "" << 7 << 0 << "%Album CD%Disc"
                                        << "%Disc-%Song" << false << false;
        QTest::newRow("no disc, not asked") << "Band"
                                            << "" << 7 << 0 << "%Album"
                                            << "%Song" << true << true;
        // %0Track needs a track number just as %Track does. The folder template does not ask for
        // it, so the folder can still be named when the file cannot.
        QTest::newRow("no track, %0Track") << "Band"
                                           << "" << 0 << 1 << "%Album"
                                           << "%0Track %Song" << false << true;
        // The same word is judged differently in the two templates. For a folder, %Artist is
        // satisfied by the album artist, which speaks for the whole album; for a file it means the
        // artist of that very track, and an album artist does not fill the gap.
        QTest::newRow("album artist only: the folder's %Artist, not the file's")
            << ""
            << "VA" << 7 << 1 << "%Artist - %Album"
            << "%Artist - %Song" << false << true;
        QTest::newRow("album artist only, %AlbumArtist in both")
            << ""
            << "VA" << 7 << 1 << "%AlbumArtist - %Album"
            << "%AlbumArtist - %Song" << true << true;
        QTest::newRow("artist only, %AlbumArtist falls back") << "Band"
                                                              << "" << 7 << 1 << "%AlbumArtist"
                                                              << "%AlbumArtist" << true << true;
        QTest::newRow("neither artist") << ""
                                        << "" << 7 << 1 << "%AlbumArtist"
                                        << "%AlbumArtist" << false << false;
    }
    void albumTagCheck() {
        QFETCH(QString, artist);
        QFETCH(QString, albumArtist);
        QFETCH(int, track);
        QFETCH(int, disc);
        QFETCH(QString, folderTemplate);
        QFETCH(QString, fileTemplate);
        QFETCH(bool, fileUsable);
        QFETCH(bool, folderUsable);
        ID3Tags t = fullTags();
        t.artist = artist;
        t.albumArtist = albumArtist;
        t.track = track;
        t.disc = disc;
        QCOMPARE(fileTagsUsable(t, fileTemplate), fileUsable);
        QCOMPARE(folderTagsUsable(t, folderTemplate), folderUsable);
        // The combined check has to equal both halves joined by "and". A rule added to one of the
        // single checks but not to tagsUsable() would show up here.
        QCOMPARE(tagsUsable(t, folderTemplate, fileTemplate), fileUsable && folderUsable);
    }

    // What a folder's files share names the folder and searches its cover. Each file is
    // "artist|album artist|album|year|genre|disc|compilation".
    void sharedTags_data() {
        // An empty folder column means that the shared tags must not suffice for the folder
        // template at all. An empty genre or a disc of 0 means that the files agree on none, and a
        // shared year of 0 appears as "(0)" in the folder name.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("coverArtist");
        QTest::addColumn<QString>("genre");
        QTest::addColumn<QString>("disc");
        QTest::addColumn<bool>("compilation");
        QTest::newRow("one album of one band")
            << QStringList{"Band||Live|2001|Rock|0|", "Band||Live|2001|Rock|0|"}
            << "Band - Live (2001)"
            << "Band"
            << "Rock"
            << "0" << false;
        // The album artist outranks the artists of the tracks, so the order of the files does not
        // decide the name. The genres differ, and the result is no genre, not the first one found.
        QTest::newRow("compilation with album artist, its first track's artist differs")
            << QStringList{"Guns N' Roses|Various Artists|Best of the 90s|1999|Rock|0|1",
                           "Nirvana|Various Artists|Best of the 90s|1999|Grunge|0|1"}
            << "Various Artists - Best of the 90s (1999)"
            << "Various Artists"
            << ""
            << "0" << true;
        // A single flagged file makes the whole folder a compilation; the second file has no flag.
        // The years 1999 and 2000 disagree, so the year falls to 0.
        QTest::newRow("compilation flag without album artist")
            << QStringList{"A||Hits|1999||0|1", "B||Hits|2000||0|"} << "Various Artists - Hits (0)"
            << "Various Artists"
            << ""
            << "0" << true;
        QTest::newRow("many artists, neither album artist nor flag: a compilation")
            << QStringList{"A||Hits|1999||0|", "B||Hits|1999||0|"}
            << "Various Artists - Hits (1999)"
            << "Various Artists"
            << ""
            << "0" << true;
        // One file names the album artist and the other leaves it blank, and a blank is no
        // objection. The track artists "A" and "Band feat. B" would not agree by themselves.
        QTest::newRow("album artist on some files only")
            << QStringList{"A|Band|Live|0||0|", "Band feat. B||Live|0||0|"} << "Band - Live (0)"
            << "Band"
            << ""
            << "0" << false;
        // Album artists that contradict each other cancel out, and the common track artist is used
        // instead.
        QTest::newRow("album artists differ, the artist agrees")
            << QStringList{"Band|X|Live|0||0|", "Band|Y|Live|0||0|"} << "Band - Live (0)"
            << "Band"
            << ""
            << "0" << false;
        // "Album" and "Album (Live)" are different titles, although one begins with the other.
        // Without a shared album the folder gets no name, but the artist is still shared and can
        // be used for the cover.
        QTest::newRow("studio and live album in one folder: no album")
            << QStringList{"Band||Album|2001||0|", "Band||Album (Live)|2001||0|"} << ""
            << "Band"
            << ""
            << "0" << false;
        // Differing artists would normally make this a compilation, but the shared genre takes
        // precedence: the flag stays off, there is no artist to search a cover by, and the folder
        // can still be named because the genre stands in for the artist.
        QTest::newRow("Soundtrack")
            << QStringList{"A||Film|2001|Soundtrack|0|", "B||Film|2001|Soundtrack|0|"}
            << "Soundtrack - Film (2001)"
            << ""
            << "Soundtrack"
            << "0" << false;
        // Discs 1 and 2 disagree, so no disc is shared, yet the folder is still one album. When
        // the files carry the same number, as in the next row, that number is kept.
        QTest::newRow("two discs")
            << QStringList{"Band||Wall|1979||1|", "Band||Wall|1979||2|"} << "Band - Wall (1979)"
            << "Band"
            << ""
            << "0" << false;
        QTest::newRow("one disc") << QStringList{"Band||Wall|1979||2|", "Band||Wall|1979||2|"}
                                  << "Band - Wall (1979)"
                                  << "Band"
                                  << ""
                                  << "2" << false;
        // A file that lacks a field, or names a guest beside the band, speaks against no one.
        QTest::newRow("one file without an artist")
            << QStringList{"Band||Live|2001|Rock|0|", "||Live|2001|Rock|0|",
                           "Band||Live|2001|Rock|0|"}
            << "Band - Live (2001)"
            << "Band"
            << "Rock"
            << "0" << false;
        QTest::newRow("one file without album, year or genre")
            << QStringList{"Band||Live|2001|Rock|0|", "Band|||0||0|"} << "Band - Live (2001)"
            << "Band"
            << "Rock"
            << "0" << false;
        // The guest part is cut off whether it is introduced by "feat.", "ft." or "featuring", and
        // also inside round or square brackets, where "with" counts too. Letter case does not
        // matter, as "band FT. Guest" shows, but the result keeps the spelling "Band".
        QTest::newRow("guest words") << QStringList{"Band||Live|0||0|",
                                                    "Band feat. Guest||Live|0||0|",
                                                    "Band ft. Guest||Live|0||0|",
                                                    "Band featuring Guest||Live|0||0|",
                                                    "Band (feat. Guest)||Live|0||0|",
                                                    "band FT. Guest||Live|0||0|",
                                                    "Band [with Guest]||Live|0||0|"}
                                     << "Band - Live (0)"
                                     << "Band"
                                     << ""
                                     << "0" << false;
        // The sign & alone does not say whether a guest follows. Here another file names "Band" by
        // itself, which settles that the part after & is a guest. In the row for the duo no file
        // names the first half alone, so the full name stays.
        QTest::newRow("a guest joined by &")
            << QStringList{"Band||Live|0||0|", "Band & Guest||Live|0||0|"} << "Band - Live (0)"
            << "Band"
            << ""
            << "0" << false;
        QTest::newRow("feat without a dot is a name's own")
            << QStringList{"Little Feat||Live|0||0|", "Little Feat & Guest||Live|0||0|"}
            << "Little Feat - Live (0)"
            << "Little Feat"
            << ""
            << "0" << false;
        QTest::newRow("a duo is not its first half")
            << QStringList{"Simon & Garfunkel||Live|0||0|", "Simon & Garfunkel||Live|0||0|"}
            << "Simon & Garfunkel - Live (0)"
            << "Simon & Garfunkel"
            << ""
            << "0" << false;
        // No file names "Band" alone here, but "feat." is clear enough without such evidence,
        // unlike the sign &.
        QTest::newRow("the guest on every track stays a guest")
            << QStringList{"Band feat. Guest||Live|0||0|", "Band feat. Other||Live|0||0|"}
            << "Band - Live (0)"
            << "Band"
            << ""
            << "0" << false;
        // "Bandana" starts with the letters of "Band", so a plain prefix test would take the first
        // as the lead of the second. The shorter name must be followed by a guest part and not
        // just by more letters.
        QTest::newRow("a band whose name begins another's is not its lead")
            << QStringList{"Band||Live|0||0|", "Bandana||Live|0||0|"}
            << "Various Artists - Live (0)"
            << "Various Artists"
            << ""
            << "0" << true;
        QTest::newRow("many artists of one album: a compilation")
            << QStringList{"A||Hits|1999||0|", "B||Hits|1999||0|", "C feat. A||Hits|1999||0|"}
            << "Various Artists - Hits (1999)"
            << "Various Artists"
            << ""
            << "0" << true;
        // Differing artists are taken for a compilation only when the files agree on an album. In
        // a folder of unrelated songs nothing is shared, and "Various Artists" would be a false
        // claim.
        QTest::newRow("many artists of no one album: nothing")
            << QStringList{"A||Hits|1999||0|", "B||Other|1999||0|"} << ""
            << ""
            << ""
            << "0" << false;
        // The name comes from the album artist in the tags, and the compilation flag stays off,
        // since no file sets it. Where the files carry no album artist at all, as in the rows of
        // many artists above, the flag is worked out and switched on.
        QTest::newRow("compilation by its album artist, one file without")
            << QStringList{"A|Various Artists|Hits|1999||0|", "B||Hits|1999||0|"}
            << "Various Artists - Hits (1999)"
            << "Various Artists"
            << ""
            << "0" << false;
        // Disc 0 says nothing, so the one number that is given holds for the folder.
        QTest::newRow("a disc without its number")
            << QStringList{"Band||Wall|1979||2|", "Band||Wall|1979||0|"} << "Band - Wall (1979)"
            << "Band"
            << ""
            << "2" << false;
        // An empty list has to give empty tags and must not reach for a first file.
        QTest::newRow("no files") << QStringList{} << ""
                                  << ""
                                  << ""
                                  << "0" << false;
    }
    void sharedTags() {
        QFETCH(QStringList, files);
        QFETCH(QString, folder);
        QFETCH(QString, coverArtist);
        QFETCH(QString, genre);
        QFETCH(QString, disc);
        QFETCH(bool, compilation);
        QList<ID3Tags> list;
        for (const QString& file : files) {
            // split() keeps empty parts, so the six bars of a row give seven fields even when the
            // last is blank. A row with fewer bars would make f.at(6) read past the end. toInt()
            // turns an empty number into 0, which is the value for none.
            const QStringList f = file.split('|');
            ID3Tags t;
            // The files all get the same track and title, yet the last two checks expect neither
            // in the result. These fields belong to a single song and are left out even when the
            // files happen to agree.
            t.track = 1;
            t.title = "Song";
            t.artist = f.at(0);
            t.albumArtist = f.at(1);
            t.album = f.at(2);
            t.year = f.at(3).toInt();
            t.genre = f.at(4);
            t.disc = f.at(5).toInt();
            t.compilation = f.at(6) == "1";
            list.append(t);
        }
        // The namespace has to be written out, because inside this class the bare name finds the
        // test slot sharedTags() first.
        const ID3Tags shared = NameTemplate::sharedTags(list);
        const QString folderTemplate = "%Artist - %Album (%Year)";
        QCOMPARE(folderTagsUsable(shared, folderTemplate), !folder.isEmpty());
        // Without usable tags there is no folder name to compare, so the row then rests on the
        // check above and on the remaining fields.
        if (!folder.isEmpty())
            QCOMPARE(folderName(folderTemplate, shared, true), folder);
        QCOMPARE(albumArtistOf(shared), coverArtist);
        QCOMPARE(shared.genre, genre);
        QCOMPARE(QString::number(shared.disc), disc);
        QCOMPARE(shared.compilation, compilation);
        QCOMPARE(shared.track, 0);
        QVERIFY(shared.title.isEmpty());
    }

    // Albums by tags. Each file is "album artist|album"; the keys are given as the index of
    // the first file of the same album, or -1 for a file of no album.
    void tagAlbumKeys_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QList<int>>("albums");
        // The files of the two albums alternate, so a key must depend on the tags and not on which
        // file came just before.
        QTest::newRow("two albums in one folder")
            << QStringList{"A|One", "B|Two", "A|One", "B|Two"} << QList<int>{0, 1, 0, 1};
        QTest::newRow("one album title, two album artists")
            << QStringList{"A|Hits", "B|Hits"} << QList<int>{0, 1};
        // The comparison ignores letter case and the blanks around both parts, so "band | live "
        // gives the same key as "Band|Live".
        QTest::newRow("letter case and blanks do not split")
            << QStringList{"Band|Live", "band | live ", "BAND|Live  "} << QList<int>{0, 0, 0};
        // A blank album artist is filled from the other files when exactly one of them fits the
        // title. In the next row A and B both fit, and instead of guessing, the third file gets a
        // key of its own, hence the index 2.
        QTest::newRow("a file without album artist joins its album's one")
            << QStringList{"Band|Live", "|Live"} << QList<int>{0, 0};
        QTest::newRow("without album artist, and two to choose from")
            << QStringList{"A|Hits", "B|Hits", "|Hits"} << QList<int>{0, 1, 2};
        // A file without an album is taken in when the folder holds one album. With several to
        // choose from, as in the row after this one, its key stays empty.
        QTest::newRow("a file without album joins the folder's one album")
            << QStringList{"Band|Live", "|", "Band|Live"} << QList<int>{0, 0, 0};
        QTest::newRow("without album among several albums: none")
            << QStringList{"A|One", "|", "B|Two", "|"} << QList<int>{0, -1, 2, -1};
        QTest::newRow("no tags at all") << QStringList{"|", "|"} << QList<int>{-1, -1};
    }
    void tagAlbumKeys() {
        QFETCH(QStringList, files);
        QFETCH(QList<int>, albums);
        QList<ID3Tags> list;
        for (const QString& file : files) {
            ID3Tags t;
            t.albumArtist = file.section('|', 0, 0);
            t.album = file.section('|', 1, 1);
            // The files all carry this artist, and still the last row expects no keys: a track
            // artist alone does not make an album. It also does not help a file without an album
            // artist to pick one of two albums.
            t.artist = "Someone";
            list.append(t);
        }
        const QStringList keys = NameTemplate::tagAlbumKeys(list);
        QCOMPARE(keys.size(), files.size());
        for (qsizetype i = 0; i < keys.size(); ++i) {
            // The text of a key is not fixed by this test, only which files share one. indexOf()
            // gives the first file with the same key, so for {0, 1, 0, 1} the third key must be
            // found at 0 and the fourth at 1. Two albums merged by mistake would give a smaller
            // index than expected.
            const int first = albums.at(i);
            if (first < 0)
                QVERIFY2(keys.at(i).isEmpty(), qPrintable(keys.at(i)));
            else
                QCOMPARE(keys.indexOf(keys.at(i)), first);
        }
    }

    void paths() {
        QCOMPARE(folderPath("/m/Old", "Band - Live"), QStringLiteral("/m/Band - Live"));
        // The parent is the root, whose path already ends in a slash; joining with another one
        // would give "//New".
        QCOMPARE(folderPath("/Old", "New"), QStringLiteral("/New"));

        QVERIFY(isSingleName("Band - Live"));
        // A bare extension is a valid single name by this test, although fileName() refuses to
        // produce one. The two functions answer different questions.
        QVERIFY(isSingleName(".mp3"));
        QVERIFY(!isSingleName(""));
        QVERIFY(!isSingleName("."));
        QVERIFY(!isSingleName(".."));
        QVERIFY(!isSingleName("AC/DC"));
        // The limit is 255 bytes. These letters take one byte each, so 255 of them fit and 256 do
        // not; letters that take more bytes reach the limit sooner.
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
        // Protection covers the home folder, its Desktop and what lies above them, but not what
        // lies inside: Music and an album on the Desktop may be renamed.
        QVERIFY(!isProtectedFolder("/home/user/Music", home));
        QVERIFY(!isProtectedFolder("/home/user/Desktop/Album", home));
        // "/home/us" is the beginning of the text "/home/user" but not a folder above it. The
        // comparison has to go by whole path parts.
        QVERIFY(!isProtectedFolder("/home/us", home));
    }

    // The README's English placeholders work under a translated catalogue, beside the
    // translated ones, and give the names English gives.
    void placeholderLanguages_data() {
        QTest::addColumn<QString>("folderTemplate");
        QTest::addColumn<QString>("fileTemplate");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");
        QTest::newRow("English") << "%Artist - %Album"
                                 << "%Artist - %Song"
                                 << "Band - Live"
                                 << "Band - Song.mp3";
        // %Album is spelt the same in both languages, so one spelling can stand for the
        // placeholder twice over and must still be replaced as usual.
        QTest::newRow("Czech") << QString::fromUtf8("%Umělec - %Album")
                               << QString::fromUtf8("%Umělec - %Píseň") << "Band - Live"
                               << "Band - Song.mp3";
        QTest::newRow("every English one") << "%Year %Genre %Artist %Album %Track %Song"
                                           << "%Track %Year %Song %Album %Artist %Genre"
                                           << "2001 Rock Band Live %Track %Song"
                                           << "7 2001 Song Live Band Rock.mp3";
        // In the folder template the Czech words for track and song stay exactly as typed, as the
        // English ones do in the row above.
        QTest::newRow("every Czech one")
            << QString::fromUtf8("%Rok %Žánr %Umělec %Album %Skladba %Píseň")
            << QString::fromUtf8("%Skladba %Rok %Píseň %Album %Umělec %Žánr")
            << QString::fromUtf8("2001 Rock Band Live %Skladba %Píseň")
            << "7 2001 Song Live Band Rock.mp3";
        // %UmělecAlba begins with %Umělec, so the longer one has to be handled first in Czech as
        // well. The tags carry no album artist, which is why it comes out as "Band".
        QTest::newRow("Czech album placeholders")
            << QString::fromUtf8("%UmělecAlba - %Album CD%Disk")
            << QString::fromUtf8("%0Skladba %Umělec - %Píseň (%UmělecAlba)") << "Band - Live CD2"
            << "07 Band - Song (Band).mp3";
        QTest::newRow("English album placeholders under Czech") << "%AlbumArtist - %Album CD%Disc"
                                                                << "%0Track %Disc %Track"
                                                                << "Band - Live CD2"
                                                                << "07 2 7.mp3";
        QTest::newRow("both in one template")
            << QString::fromUtf8("%Artist - %Umělec")
            << QString::fromUtf8("%Skladba %Track %Píseň %Song") << "Band - Band"
            << "7 7 Song Song.mp3";
    }
    void placeholderLanguages() {
        QFETCH(QString, folderTemplate);
        QFETCH(QString, fileTemplate);
        QFETCH(QString, folder);
        QFETCH(QString, file);
        QTranslator czech;
        QVERIFY(loadSonvelCatalogue(czech, "cs"));
        QVERIFY(QCoreApplication::installTranslator(&czech));
        // Proves that the Czech words are really in force. Without this check the English rows
        // would pass even if the translation had no effect. The local translator also leaves the
        // application when it is destroyed, so a check that fails and returns early does not carry
        // Czech into the slots that follow.
        QCOMPARE(Placeholders::translated().artist, QString::fromUtf8("%Umělec"));
        ID3Tags t = fullTags();
        // Some rows use %Disc, and the usability check below refuses a disc of 0.
        t.disc = 2;
        QCOMPARE(fileName(fileTemplate, t, "old.mp3", true), file);
        QCOMPARE(folderName(folderTemplate, t, true), folder);
        QVERIFY(tagsUsable(t, folderTemplate, fileTemplate));
        // A missing artist is seen whichever spelling the templates ask for it by.
        t.artist.clear();
        // This holds for the whole table because each row asks for the artist or the album artist
        // in at least one template, and the album artist is empty too. A new row without either
        // would fail here.
        QVERIFY(!tagsUsable(t, folderTemplate, fileTemplate));
        QCoreApplication::removeTranslator(&czech);
    }

    // The words of a template that read as placeholders and are none: what the dialog and the
    // command line refuse. English and the language loaded both count.
    void unknownPlaceholders_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("forFolder");
        QTest::addColumn<QStringList>("unknown");
        QTest::newRow("every file placeholder")
            << "%Artist %AlbumArtist %Album %Song %Track %0Track %Disc %Year %Genre" << false
            << QStringList();
        // A word that occurs twice is reported once, and the list follows the order in the text.
        QTest::newRow("a misspelt one, twice")
            << "%Titel - %Artist %Titel" << false << QStringList{"%Titel"};
        QTest::newRow("letter case counts") << "%artist" << false << QStringList{"%artist"};
        // A known placeholder followed by more text is accepted, in line with the replacement,
        // which turns %Track2 into 72 for track 7.
        QTest::newRow("text after a placeholder") << "%Songs %Track2" << false << QStringList();
        // A percent sign followed by a blank or by the end of the text begins no word, so it may
        // stand in a template.
        QTest::newRow("a percent before no word") << "100% - %Song %" << false << QStringList();
        // Digits count as the start of a word: %1 and %00 are reported, while %0Track is
        // recognised whole.
        QTest::newRow("digits") << "%1 %0Track %00" << false << QStringList{"%1", "%00"};
        // The same words are accepted for a file and refused for a folder, since a folder has no
        // single song or track number.
        QTest::newRow("a file's placeholders in a folder template")
            << "%Artist - %Song %0Track %Album" << true << QStringList{"%Song", "%0Track"};
        // %Umělkyně shares its first letters with %Umělec but does not contain it whole, so it is
        // not a placeholder followed by text.
        QTest::newRow("Czech") << QString::fromUtf8("%UmělecAlba %Píseň %Umělkyně") << false
                               << QStringList{QString::fromUtf8("%Umělkyně")};
    }
    void unknownPlaceholders() {
        QFETCH(QString, text);
        QFETCH(bool, forFolder);
        QFETCH(QStringList, unknown);
        QTranslator czech;
        QVERIFY(loadSonvelCatalogue(czech, "cs"));
        QVERIFY(QCoreApplication::installTranslator(&czech));
        QCOMPARE(NameTemplate::unknownPlaceholders(text, forFolder), unknown);
        QCoreApplication::removeTranslator(&czech);
    }

    // A translated placeholder that is the start of an English one ("%Al" of "%Album") does not
    // eat it, and is still found and replaced where it stands alone.
    void placeholderPrefix() {
        // The set is changed and handed over as the last argument, which lets the test build a
        // clash without needing a catalogue that contains one. In "%Albu" the longer %Album does
        // not match, so %Al does and "bu" is left over: "Songbu".
        Placeholders p = Placeholders::english();
        p.song = "%Al";
        ID3Tags t = fullTags();
        QCOMPARE(fileName("%Album %Al %Albu", t, "a.ogg", false, p),
                 QStringLiteral("Live Song Songbu.ogg"));
        // %Al now stands for the song, and a folder name leaves the song placeholder as typed.
        QCOMPARE(folderName("%Album %Al", t, false, p), QStringLiteral("Live %Al"));
        t.title.clear();
        // With the title gone, a search for "%Al" inside "%Album" would report a missing title by
        // mistake. The next line makes sure that a real %Al is still noticed.
        QVERIFY(tagsUsable(t, "%Album", "%Album", p));
        QVERIFY(!tagsUsable(t, "%Album", "%Al", p));
    }

    // Home, its Desktop and the folders above it are protected however they are reached. The
    // tree: real/home/{Desktop,Music}, link -> real, homelink -> real/home.
    void protectedThroughLinks_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("home");
        QTest::addColumn<bool>("protect");
        QTest::newRow("home by its real path, HOME through a link") << "real/home"
                                                                    << "link/home" << true;
        QTest::newRow("home through a link, HOME real") << "link/home"
                                                        << "real/home" << true;
        QTest::newRow("a link to home") << "homelink"
                                        << "real/home" << true;
        QTest::newRow("Desktop by its real path") << "real/home/Desktop"
                                                  << "link/home" << true;
        QTest::newRow("Desktop through the home link") << "homelink/Desktop"
                                                       << "real/home" << true;
        QTest::newRow("above the real home") << "real"
                                             << "link/home" << true;
        QTest::newRow("the link above home") << "link"
                                             << "real/home" << true;
        // The dots lead back from Music to home, so comparing the path as it is written would miss
        // it.
        QTest::newRow("another spelling") << "real/home/Music/../."
                                          << "real/home" << true;
        QTest::newRow("Music below home") << "link/home/Music"
                                          << "real/home" << false;
        QTest::newRow("Music through the home link") << "homelink/Music"
                                                     << "link/home" << false;
        QTest::newRow("a folder in Desktop") << "homelink/Desktop/Album"
                                             << "real/home" << false;
        // The folder "gone" is not in the tree, so the path cannot be followed on disk as written.
        // Shortened as text it is real/home, and that must still match the home reached through
        // the link.
        QTest::newRow("missing folder compared as text") << "real/home/gone/.."
                                                         << "link/home" << true;
        // A home that does not exist cannot be resolved, and its text does not match an existing
        // folder of another path. Here nothing is protected by accident.
        QTest::newRow("missing home compared as text") << "real/home"
                                                       << "nowhere/home" << false;
    }
    void protectedThroughLinks() {
        QFETCH(QString, folder);
        QFETCH(QString, home);
        QFETCH(bool, protect);
        // Each row builds a tree of its own, which is deleted with this object at the end of the
        // slot. Real folders are needed because links can only be followed on disk. Desktop/Album
        // and Music are created too, so the rows about them test existing folders and not the
        // comparison as text.
        QTemporaryDir dir;
        QDir root(dir.path());
        QVERIFY(root.mkpath("real/home/Desktop/Album"));
        QVERIFY(root.mkpath("real/home/Music"));
        // The first argument is the target and the second is the link to be made.
        QVERIFY(QFile::link(root.filePath("real"), root.filePath("link")));
        QVERIFY(QFile::link(root.filePath("real/home"), root.filePath("homelink")));
        QCOMPARE(isProtectedFolder(dir.path() + '/' + folder, dir.path() + '/' + home), protect);
    }

    void rootAlwaysProtected() {
        // The root stays protected even when home is empty, is the root itself or does not match
        // any folder, so the check for it must not depend on home. "//" and "/.." are other
        // spellings of the root.
        for (const QString& home : {QString(), QString("/"), QString("/nowhere/home")}) {
            QVERIFY(isProtectedFolder("/", home));
            QVERIFY(isProtectedFolder("//", home));
            QVERIFY(isProtectedFolder("/..", home));
        }
    }
};

// Creates an application object without a GUI, which is all that installing a translator needs, so
// the tests run without a display. The include below brings in the code that moc generates for a
// Q_OBJECT class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestNameTemplate)
#include "tst_nametemplate.moc"
