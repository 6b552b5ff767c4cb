/*
 * Checks the tag reader against real files that outside programs, or bytes put together here, have
 * tagged a moment before. A data row names a file, a source sound, a tagging tool with its
 * arguments and the expected fields; files() passes these to makeTagged, renames the result, reads
 * it back and compares both sides as text through describe. The string helpers near the top build
 * Python scripts and raw tag bytes that become tool arguments or file content. Two further tests
 * cover paths that are not plain files and the parsing of year, track and genre text. Each file
 * test works in its own temporary directory, so rows share no state, but the tools the rows name
 * must be installed.
 */
#include "audiofixtures.h"
#include "media/tagreader.h"
#include "tagfixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>

using namespace TagReader;

// Lets an ID3Tags value travel inside a QVariant, which is how QtTest stores the "expected" column
// and how QFETCH gets it back.
Q_DECLARE_METATYPE(ID3Tags)

namespace {

// Sets six fields and leaves the album artist, disc and compilation as ID3Tags initialises them. A
// row using this form therefore also checks that those three come back untouched, since describe
// prints them too.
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

// The same with the album's fields: album artist, disc, compilation.
ID3Tags tags(int track, int year, const QString& title, const QString& album, const QString& artist,
             const QString& genre, const QString& albumArtist, int disc, bool compilation) {
    // Builds on the shorter overload, so a field added there reaches both forms.
    ID3Tags t = tags(track, year, title, album, artist, genre);
    t.albumArtist = albumArtist;
    t.disc = disc;
    t.compilation = compilation;
    return t;
}

// Turns all nine compared fields into one line, so a failing QCOMPARE shows the whole tag instead
// of one field. The row with track 4, album artist Band and disc 2 gives
// "4|0|Tit|Alb|Band||Band|2|-". A null and an empty string both print as nothing, so the
// comparison does not tell them apart. The five texts go into a single arg call, which keeps a
// percent sign in one of them from being filled by another of the five.
QString describe(const ID3Tags& t) {
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
        .arg(t.track)
        .arg(t.year)
        .arg(t.title, t.album, t.artist, t.genre, t.albumArtist)
        .arg(t.disc)
        .arg(t.compilation ? "compilation" : "-");
}

// A mutagen script for python3 -c, tagging the file named by its first argument (Debian's
// python3: the one on PATH may lack mutagen).
QStringList mutagenScript(const QString& body) {
    // With -c, Python puts the first argument after the script into sys.argv[1], so the file's
    // path must follow the script directly. The body can use path, id3 and mp4 without importing
    // them.
    return {"-c", "import sys\nfrom mutagen import id3, mp4\npath = sys.argv[1]\n" + body};
}

// An ID3v1 tag appended by the byte (title, artist, album, year, genre number), after
// whatever ID3v2 tag the file holds.
QString appendId3v1(const QString& title, const QString& artist, const QString& album,
                    const QString& year, int genre) {
    // The pieces must add up to the 128 bytes of an ID3v1 tag, which readers look for at the very
    // end of a file: 3 for TAG, three texts of 30, 4 for the year, 30 zero bytes of comment and 1
    // for the genre. ljust pads but does not cut, so texts may have at most 30 bytes and the year
    // needs exactly 4. The texts land inside Python b'' literals, so they must be ASCII without
    // single quotes. The zeroed comment also means that no track number is stored. Append it after
    // t.save, so that it stays last.
    return QStringLiteral("open(path, 'ab').write(b'TAG' + b'%1'.ljust(30, b'\\0') + "
                          "b'%2'.ljust(30, b'\\0') + b'%3'.ljust(30, b'\\0') + b'%4' + "
                          "bytes(30) + bytes([%5]))\n")
        .arg(title, artist, album, year)
        .arg(genre);
}

// No tool at hand writes ID3v2.2 any more: its frames are built here by the byte, as the
// format lays them out (three-letter IDs, three-byte sizes, Latin-1 text).
QByteArray id3v22(const QStringList& frames) {
    // Each entry is "ID=text", split at the first equals sign, so the text may hold further ones.
    // "TT2=Song" becomes TT2, the size bytes 0 0 5, a zero byte and Song: 11 bytes in all.
    QByteArray body;
    for (const QString& frame : frames) {
        // The leading zero byte marks the text as Latin-1 and counts towards the frame's size,
        // hence 5 for the four letters of Song.
        const QByteArray text = '\0' + frame.section('=', 1).toLatin1();
        body += frame.section('=', 0, 0).toLatin1();
        // The size goes high byte first with all 8 bits of each byte in use. The bytes are wrapped
        // in QByteArray because adding two plain chars would sum them as integers instead of
        // joining them.
        body += char(text.size() >> 16) + QByteArray(1, char(text.size() >> 8)) +
                QByteArray(1, char(text.size()));
        body += text;
    }
    // The length 6 is given because the literal holds zero bytes, at which a plain C string would
    // end. After ID3 come the major version 2, the revision 0 and the flags 0.
    QByteArray header("ID3\x02\0\0", 6);
    // Unlike the frame sizes, the tag's size uses 7 bits per byte, so that no size byte has its
    // top bit set. The six frames of the ID3v2.2 row make 64 bytes, written 0 0 0 64; a body of
    // 200 bytes would be 0 0 1 72. The ten bytes of the header itself are not counted.
    for (int shift : {21, 14, 7, 0})
        header += char((body.size() >> shift) & 0x7f);
    return header + body;
}

// Makes the file named by source ("mp3", "ogg", "flac", "m4a": a short tone; "empty": zero
// bytes; "text": a few words) at path, then lets tool tag it with arguments before the path.
bool makeTagged(const QString& path, const QString& source, const QString& tool,
                const QStringList& arguments) {
    // The two sources that are not audio return before tool is looked at, so their rows can leave
    // the tool and its arguments empty.
    if (source == QLatin1String("empty"))
        return AudioFixtures::writeText(path, QByteArray());
    // The text starts with the four letters that open a real FLAC stream, so looking at the marker
    // alone would take the file for FLAC; no valid metadata follows it.
    if (source == QLatin1String("text"))
        return AudioFixtures::writeText(path, "fLaC is not what this is\n");
    if (tool == QLatin1String("ffmpeg")) {
        // ffmpeg writes a new file: the tone is made beside it, then copied with the tags.
        const QString tone = path + QStringLiteral(".tone.") + QFileInfo(path).suffix();
        // The chain stops at the first failure, so ffmpeg runs only on a finished tone. Mapping
        // all streams with "-c copy" keeps the audio as it is and changes just the tags, and -y
        // lets ffmpeg overwrite without asking.
        return AudioFixtures::makeAudio(tone) &&
               TagFixtures::run("ffmpeg", QStringList{"-v", "error", "-y", "-i", tone, "-map", "0",
                                                      "-c", "copy"} +
                                              arguments + QStringList{path}) &&
               QFile::remove(tone);
    }
    if (tool == QLatin1String("flac --ogg") || tool == QLatin1String("opusenc")) {
        // Encoded and tagged at once: Ogg FLAC (flac -T) or Opus (opusenc --artist ...) under
        // an ".ogg" name.
        const QString wav = path + QStringLiteral(".wav");
        // sox makes half a second of a 440 Hz sine. The encoders then differ in argument order:
        // opusenc wants the input before the output, while flac takes the output after -o and the
        // input last.
        const bool made =
            TagFixtures::run("sox", {"-n", "-r", "48000", "-c", "2", "-b", "16", wav, "synth",
                                     "0.5", "sine", "440"}) &&
            (tool == QLatin1String("opusenc")
                 ? TagFixtures::run("opusenc",
                                    QStringList{"--quiet"} + arguments + QStringList{wav, path})
                 : TagFixtures::run("flac", QStringList{"-s", "-f", "--ogg"} + arguments +
                                                QStringList{"-o", path, wav}));
        // The WAV goes whether or not encoding worked; made alone decides the result.
        QFile::remove(wav);
        return made;
    }
    if (tool == QLatin1String("ID3v2.2")) {
        // The tone must exist before the open. ReadWrite does not truncate, so the audio can be
        // read whole, the position set back to 0 and the tag plus the same audio written over it.
        // As the new content is longer, nothing of the old is left behind it.
        QFile file(path);
        if (!AudioFixtures::makeAudio(path) || !file.open(QIODevice::ReadWrite))
            return false;
        const QByteArray audio = file.readAll();
        // A failed write returns -1 and so fails the comparison; a good one returns the audio's
        // size plus that of the tag.
        return file.seek(0) && file.write(id3v22(arguments) + audio) > audio.size();
    }
    // Everything else goes to the shared fixture, including the empty tool of the untagged MP3
    // row.
    return TagFixtures::makeTagged(path, tool, arguments);
}

} // namespace

// QtTest runs each private slot as a test and calls the matching _data slot first to fill its
// table, so files_data and files, or textRules_data and textRules, must keep their paired names.
class TestTagReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row: a file made now, tagged by a tool other than TagLib, and what reading it gives.
    void files_data() {
        // The order here must match the order of the << values in every row, and the names and
        // types must match the QFETCH lines in files(). The name is a QByteArray because some rows
        // hold bytes that a QString could not carry.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("found");
        QTest::addColumn<ID3Tags>("expected");

        const QString cyrillic = QString::fromUtf8("Кино");
        // 25 characters plus 35 letters x make 60, well past the 30 bytes ID3v1 has for a title. A
        // title taken from the v1 copy would come back cut and fail the row.
        const QString longTitle = QString::fromUtf8("Звезда по имени Солнце — ") + QString(35, 'x');
        QTest::newRow("mutagen ID3v2.4, UTF-8 frames")
            << QByteArray("a.mp3") << "mp3"
            << "mutagen" << QStringList{"id3:TIT2=Tit",
                                        "id3:TALB=Alb",
                                        QString::fromUtf8("id3:TPE1=Mötley"),
                                        "id3:TDRC=2004-05-06",
                                        "id3:TRCK=4/12",
                                        "id3:TCON=(17)"}
            << true << tags(4, 2004, "Tit", "Alb", QString::fromUtf8("Mötley"), "Rock");
        QTest::newRow("mutagen ID3v2.4 and ID3v1: the v2 values, not the cut v1 copy")
            << QByteArray("a.mp3") << "mp3"
            << "mutagen"
            << QStringList{"id3:TIT2=" + longTitle, "id3:TPE1=" + cyrillic, "id3:TALB=Alb",
                           "id3:TDRC=1988",         "id3:TCON=Post-Punk",   "v1"}
            << true << tags(0, 1988, longTitle, "Alb", cyrillic, "Post-Punk");
        // The artist stands in both ID3v2 and APE, and ID3v2 wins. Album and year are missing from
        // ID3v2, so they come from APE.
        QTest::newRow("MP3 fields taken from ID3v2, then APE, then ID3v1")
            << QByteArray("a.mp3") << "mp3"
            << "mutagen"
            << QStringList{"id3:TIT2=V2 title",   "id3:TPE1=V2 artist", "ape:Artist=APE artist",
                           "ape:Album=APE album", "ape:Year=1999",      "v1"}
            << true << tags(0, 1999, "V2 title", "APE album", "V2 artist", QString());
        QTest::newRow("mutagen ID3v2.3, values with slash, tab and 300 letters as they are")
            << QByteArray("a.mp3") << "mp3"
            << "mutagen"
            << QStringList{"id3:TIT2=AC/DC\tlive", "id3:TALB=" + QString(300, 'a'), "id3:TDRC=1977",
                           "id3:TRCK=07", "v23"}
            << true << tags(7, 1977, "AC/DC\tlive", QString(300, 'a'), QString(), QString());
        QTest::newRow("ID3v2.2 with TYE, built by the byte")
            << QByteArray("a.mp3") << "mp3"
            << "ID3v2.2"
            << QStringList{"TT2=Song", "TP1=Band", "TAL=Live", "TYE=1972", "TRK=2/8", "TCO=(8)"}
            << true << tags(2, 1972, "Song", "Live", "Band", "Jazz");
        QTest::newRow("id3v2 tool, ID3v1 only")
            << QByteArray("a.mp3") << "mp3"
            << "id3v2" << QStringList{"-1", "-a",   "Band", "-t", "Song", "-A", "Live",
                                      "-y", "2001", "-T",   "5",  "-g",   "17"}
            << true << tags(5, 2001, "Song", "Live", "Band", "Rock");
        QTest::newRow("id3v2 tool, ID3v2.3 with TYER and a numbered genre")
            << QByteArray("a.mp3") << "mp3"
            << "id3v2" << QStringList{"-2", "-a",   "Band", "-t",  "Song",   "-A",      "Live",
                                      "-y", "1999", "-T",   "3/9", "--TCON", "(17)Rock"}
            << true << tags(3, 1999, "Song", "Live", "Band", "Rock");
        QTest::newRow("MP4 tagged by mutagen")
            << QByteArray("a.m4a") << "m4a"
            << "mutagen" << QStringList{QString::fromUtf8("mp4:©nam=Tit"),
                                        QString::fromUtf8("mp4:©alb=Alb"),
                                        QString::fromUtf8("mp4:©ART=") + cyrillic,
                                        QString::fromUtf8("mp4:©day=2010-01-01T00:00:00Z"),
                                        QString::fromUtf8("mp4:©gen=Jazz"),
                                        "mp4:trkn=3/9"}
            << true << tags(3, 2010, "Tit", "Alb", cyrillic, "Jazz");
        // The file is made as "made.flac" and gets its capitals in the rename, so only the reader
        // has to cope with them.
        QTest::newRow("FLAC by metaflac, extension in capitals")
            << QByteArray("a.FLAC") << "flac"
            << "metaflac" << QStringList{"--set-tag=TITLE=Tit",
                                         "--set-tag=ALBUM=Alb",
                                         QString::fromUtf8("--set-tag=ARTIST=Björk"),
                                         "--set-tag=DATE=1997",
                                         "--set-tag=TRACKNUMBER=2/10",
                                         "--set-tag=GENRE=Electronic"}
            << true << tags(2, 1997, "Tit", "Alb", QString::fromUtf8("Björk"), "Electronic");
        QTest::newRow("FLAC: an ID3v2 tag only when the Vorbis comment holds nothing")
            << QByteArray("a.flac") << "flac"
            << "mutagen" << QStringList{"id3:TIT2=From ID3", "id3:TPE1=Band"} << true
            << tags(0, 0, "From ID3", QString(), "Band", QString());
        QTest::newRow("Ogg Vorbis by vorbiscomment -w")
            << QByteArray("a.ogg") << "ogg"
            << "vorbiscomment" << QStringList{"-w",           "-t", "TITLE=Tit",          "-t",
                                              "ALBUM=Alb",    "-t", "ARTIST=" + cyrillic, "-t",
                                              "DATE=2003-02", "-t", "TRACKNUMBER=11",     "-t",
                                              "GENRE=Lo-Fi"}
            << true << tags(11, 2003, "Tit", "Alb", cyrillic, "Lo-Fi");
        // This row and the Opus one put other codecs under the extension used for Vorbis, so the
        // reader cannot conclude from ".ogg" which codec is inside.
        QTest::newRow("Ogg FLAC by flac --ogg -T")
            << QByteArray("a.ogg") << "ogg"
            << "flac --ogg"
            << QStringList{"-T", "TITLE=Tit",        "-T", "ALBUM=Alb",    "-T", "ARTIST=Band",
                           "-T", "ALBUMARTIST=Band", "-T", "DISCNUMBER=2", "-T", "TRACKNUMBER=4"}
            << true << tags(4, 0, "Tit", "Alb", "Band", QString(), "Band", 2, false);
        QTest::newRow("Opus under an .ogg name")
            << QByteArray("a.ogg") << "ogg"
            << "opusenc" << QStringList{"--title", "Tit", "--artist", "Band", "--album", "Alb"}
            << true << tags(0, 0, "Tit", "Alb", "Band", QString());
        // Each tag read through its own class: the first of several values names, and a
        // field of the ID3v2 tag is never taken from the ID3v1 tag.
        QTest::newRow("ID3v2.3 TYER 2004 beats ID3v1 1337, v1 fills only what v2 lacks")
            << QByteArray("a.mp3") << "mp3"
            << "/usr/bin/python3"
            << mutagenScript("t = id3.ID3()\n"
                             "t.add(id3.TIT2(encoding=1, text=['V2 title']))\n"
                             "t.add(id3.TPE1(encoding=1, text=['V2 artist']))\n"
                             "t.add(id3.TDRC(encoding=1, text=['2004']))\n"
                             "t.add(id3.TPE2(encoding=1, text=['Various Artists']))\n"
                             "t.add(id3.TPOS(encoding=1, text=['2/3']))\n"
                             "t.add(id3.TCMP(encoding=1, text=['1']))\n"
                             "t.save(path, v2_version=3)\n" +
                             appendId3v1("V1 title", "V1 artist", "V1 album", "1337", 17))
            << true
            << tags(0, 2004, "V2 title", "V1 album", "V2 artist", "Rock", "Various Artists", 2,
                    true);
        // Saving with v1=2 makes mutagen write an ID3v1 tag as well, so the first values must come
        // from the ID3v2 frames with a second tag present. TCMP is there but holds 0, which must
        // read as no compilation.
        QTest::newRow("ID3v2.4 frames of several values give their first")
            << QByteArray("a.mp3") << "mp3"
            << "/usr/bin/python3"
            << mutagenScript("t = id3.ID3()\n"
                             "t.add(id3.TIT2(encoding=3, text=['One', 'Two']))\n"
                             "t.add(id3.TPE1(encoding=3, text=['Alpha', 'Beta']))\n"
                             "t.add(id3.TALB(encoding=3, text=['Album', 'Other']))\n"
                             "t.add(id3.TPE2(encoding=3, text=['Band', 'Guest']))\n"
                             "t.add(id3.TCON(encoding=3, text=['Rock', 'Pop']))\n"
                             "t.add(id3.TPOS(encoding=3, text=['1/2']))\n"
                             "t.add(id3.TCMP(encoding=3, text=['0']))\n"
                             "t.save(path, v1=2)\n")
            << true << tags(0, 0, "One", "Album", "Alpha", "Rock", "Band", 1, false);
        QTest::newRow("APE album artist and disc where the ID3v2 tag has none")
            << QByteArray("a.mp3") << "mp3"
            << "mutagen"
            << QStringList{"id3:TIT2=Song", "id3:TPE1=Band", "ape:Album Artist=Orchestra",
                           "ape:Disc=3/4"}
            << true << tags(0, 0, "Song", QString(), "Band", QString(), "Orchestra", 3, false);
        QTest::newRow("FLAC artist=piman, artist=jzig is piman")
            << QByteArray("a.flac") << "flac"
            << "metaflac"
            << QStringList{"--set-tag=ARTIST=piman",      "--set-tag=ARTIST=jzig",
                           "--set-tag=TITLE=Silence",     "--set-tag=ALBUMARTIST=Various",
                           "--set-tag=ALBUMARTIST=Other", "--set-tag=DISCNUMBER=2/2",
                           "--set-tag=COMPILATION=1"}
            << true << tags(0, 0, "Silence", QString(), "piman", QString(), "Various", 2, true);
        QTest::newRow("FLAC ALBUM ARTIST with a blank")
            << QByteArray("a.flac") << "flac"
            << "metaflac" << QStringList{"--set-tag=ALBUM ARTIST=Spaced", "--set-tag=TITLE=T"}
            << true << tags(0, 0, "T", QString(), QString(), QString(), "Spaced", 0, false);
        // COMPILATION=0 checks that the value counts, not the mere presence of the field.
        QTest::newRow("Ogg of several artists, album artist, disc, compilation 0")
            << QByteArray("a.ogg") << "ogg"
            << "vorbiscomment" << QStringList{"-w",
                                              "-t",
                                              "ARTIST=First",
                                              "-t",
                                              "ARTIST=Second",
                                              "-t",
                                              "ALBUMARTIST=The Band",
                                              "-t",
                                              "DISCNUMBER=3",
                                              "-t",
                                              "COMPILATION=0",
                                              "-t",
                                              "ALBUM=Live"}
            << true << tags(0, 0, QString(), "Live", "First", QString(), "The Band", 3, false);
        QTest::newRow("M4A tagged by ffmpeg: aART, disk, cpil")
            << QByteArray("a.m4a") << "m4a"
            << "ffmpeg" << QStringList{"-metadata", "title=Civil War",
                                       "-metadata", "artist=Guns N' Roses",
                                       "-metadata", "album_artist=Various Artists",
                                       "-metadata", "album=Best of the 90s",
                                       "-metadata", "date=1999",
                                       "-metadata", "track=4/18",
                                       "-metadata", "disc=2/3",
                                       "-metadata", "compilation=1"}
            << true
            << tags(4, 1999, "Civil War", "Best of the 90s", "Guns N' Roses", QString(),
                    "Various Artists", 2, true);
        QTest::newRow("M4A of several artists tagged by mutagen")
            << QByteArray("a.m4a") << "m4a"
            << "/usr/bin/python3"
            << mutagenScript(QString::fromUtf8("m = mp4.MP4(path)\n"
                                               "m['\\xa9ART'] = ['Alpha', 'Beta']\n"
                                               "m['\\xa9nam'] = ['Song']\n"
                                               "m['aART'] = ['Band', 'Guest']\n"
                                               "m['disk'] = [(1, 2)]\n"
                                               "m['cpil'] = True\n"
                                               "m.save()\n"))
            << true << tags(0, 0, "Song", QString(), "Alpha", QString(), "Band", 1, true);
        // With found false, files() checks just that nothing was returned; the ID3Tags() here
        // merely fills the column.
        QTest::newRow("MP3 without a tag")
            << QByteArray("a.mp3") << "mp3" << QString() << QStringList{} << false << ID3Tags();
        QTest::newRow("only a comment is no tag")
            << QByteArray("a.ogg") << "ogg"
            << "vorbiscomment" << QStringList{"-w", "-t", "COMMENT=hello"} << false << ID3Tags();
        QTest::newRow("zero-byte mp3")
            << QByteArray("a.mp3") << "empty" << QString() << QStringList{} << false << ID3Tags();
        QTest::newRow("text file named flac")
            << QByteArray("a.flac") << "text" << QString() << QStringList{} << false << ID3Tags();
        // The content is a properly tagged MP3, so the name alone must make the reader return
        // nothing.
        QTest::newRow("kind not read by its extension")
            << QByteArray("a.wav") << "mp3"
            << "id3v2" << QStringList{"-2", "-t", "Song"} << false << ID3Tags();
        // The bytes e9 and ff do not form valid UTF-8 here, which sends this row through
        // readTagsAt instead of readTags.
        QTest::newRow("name that is not UTF-8")
            << QByteArray("caf\xe9 \xff.mp3") << "mp3"
            << "id3v2" << QStringList{"-2", "-t", "Song", "-a", "Band"} << true
            << tags(0, 0, "Song", QString(), "Band", QString());
        // The newline stands before the dot, so the extension is still "ogg".
        QTest::newRow("name with quotes, a leading dash, # and a newline")
            << QByteArray("-\"it's\" #1\n.ogg") << "ogg"
            << "vorbiscomment" << QStringList{"-w", "-t", "TITLE=Song"} << true
            << tags(0, 0, "Song", QString(), QString(), QString());
    }
    void files() {
        QFETCH(QByteArray, name);
        QFETCH(QString, source);
        QFETCH(QString, tool);
        QFETCH(QStringList, arguments);
        QFETCH(bool, found);
        QFETCH(ID3Tags, expected);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Made and tagged under a plain name (the tools take their arguments as text), then
        // given the row's name byte for byte.
        const bool audio = source != QLatin1String("empty") && source != QLatin1String("text");
        // For audio the source doubles as the suffix, which is all makeAudio has to go by. The
        // empty and text files get "bin", as their content does not depend on the name.
        const QString made = dir.filePath(QStringLiteral("made.") + (audio ? source : "bin"));
        QVERIFY(makeTagged(made, source, tool, arguments));
        // Joined as bytes, since passing the name through a QString would change the one that is
        // not UTF-8.
        const QByteArray path = QFile::encodeName(dir.path()) + '/' + name;
        // std::rename takes raw bytes where QFile::rename takes a QString. Both names lie in the
        // same directory, so no move between file systems can make it fail.
        QCOMPARE(std::rename(QFile::encodeName(made).constData(), path.constData()), 0);

        // A name survives decoding and encoding only if it is valid text. "caf\xe9" does not come
        // back as the same bytes, so a QString path would point to a file that does not exist.
        const bool utf8 = QFile::encodeName(QFile::decodeName(path)) == path;
        const std::optional<ID3Tags> read =
            utf8 ? readTags(QFile::decodeName(path)) : readTagsAt(path);
        // QTemporaryDir cannot see a name that is not UTF-8, so it could not remove it.
        std::remove(path.constData());
        // Stands after the removal because a failing QCOMPARE leaves the slot at once and would
        // skip it.
        QCOMPARE(read.has_value(), found);
        // Without a result there is nothing to dereference, so the fields are compared only where
        // a tag was expected and the check above has passed.
        if (found)
            QCOMPARE(describe(*read), describe(expected));
    }

    // Only regular files are opened; a read-only one is read all the same.
    void notPlainFiles() {
        QTemporaryDir dir;
        const QString fifo = dir.filePath("pipe.mp3");
        // Opening a pipe for reading normally blocks until a writer comes. A reader that opened it
        // before checking its type would hang this test instead of failing it.
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
        QVERIFY(!readTags(fifo));
        // The folder has an extension that is read for files, so the name cannot be the reason for
        // refusing it.
        QVERIFY(QDir(dir.path()).mkdir("folder.flac"));
        QVERIFY(!readTags(dir.filePath("folder.flac")));
        QVERIFY(!readTags(dir.filePath("missing.mp3")));

        const QString readOnly = dir.filePath("ro.mp3");
        QVERIFY(TagFixtures::makeMp3(readOnly, TagFixtures::Tags("Band", "Song"),
                                     TagFixtures::Writer::V2Only));
        // Must follow the tagging, which needs write access. It then shows that reading does not
        // depend on being able to write.
        QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner));
        const QString link = dir.filePath("link.mp3");
        // QFile::link takes the target first and the link's name second. The loop below expects
        // the link to be followed to the regular file behind it.
        QVERIFY(QFile::link(readOnly, link));
        for (const QString& path : {readOnly, link}) {
            const std::optional<ID3Tags> read = readTags(path);
            // Ends the test before the next line could dereference an empty optional.
            QVERIFY(read);
            QCOMPARE(read->artist, QStringLiteral("Band"));
        }
    }

    // Values are kept as text, so one table serves the two rules that give numbers and the one
    // that gives a string.
    void textRules_data() {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        QTest::newRow("year of a full date") << "year"
                                             << "2004-05-06"
                                             << "2004";
        QTest::newRow("year after words") << "year"
                                          << "c. 1999"
                                          << "1999";
        // The first four digits of the run are taken, so month and day do not end up in the year.
        QTest::newRow("year of digits run together") << "year"
                                                     << "20040506"
                                                     << "2004";
        // Four digits are needed; the short form is not completed to a century but gives 0, the
        // same as no year at all.
        QTest::newRow("two digits are no year") << "year"
                                                << "99"
                                                << "0";
        QTest::newRow("no year") << "year"
                                 << ""
                                 << "0";
        QTest::newRow("track of N/M") << "track"
                                      << "4/12"
                                      << "4";
        QTest::newRow("track padded") << "track"
                                      << " 07 "
                                      << "7";
        // Nothing stands before the slash, and the total must not be taken for the track.
        QTest::newRow("track only a total") << "track"
                                            << "/12"
                                            << "0";
        QTest::newRow("track of words") << "track"
                                        << "four"
                                        << "0";
        QTest::newRow("negative track") << "track"
                                        << "-3"
                                        << "0";
        QTest::newRow("genre (17)") << "genre"
                                    << "(17)"
                                    << "Rock";
        QTest::newRow("genre 17") << "genre"
                                  << "17"
                                  << "Rock";
        QTest::newRow("genre (17)Rock") << "genre"
                                        << "(17)Rock"
                                        << "Rock";
        QTest::newRow("genre number past the list, with text") << "genre"
                                                               << "(200)My Own"
                                                               << "My Own";
        // With no name for the number and no text after it, the input comes back unchanged,
        // brackets included, so the field is not lost.
        QTest::newRow("genre number past the list alone") << "genre"
                                                          << "(200)"
                                                          << "(200)";
        QTest::newRow("genre name") << "genre"
                                    << "Rock"
                                    << "Rock";
        // A bare number is looked up as in the "17" row, but 1984 lies past the list and so stays
        // as text.
        QTest::newRow("genre year-like number") << "genre"
                                                << "1984"
                                                << "1984";
        // Leading digits count as a genre number only when the whole text is a number or they
        // stand in brackets.
        QTest::newRow("genre starting with a number") << "genre"
                                                      << "80s Pop"
                                                      << "80s Pop";
    }
    void textRules() {
        QFETCH(QString, rule);
        QFETCH(QString, text);
        QFETCH(QString, value);
        // Any rule other than "year" or "track" falls through to genreOf, so a new rule needs its
        // own branch here as well as its rows.
        const QString got = rule == "year"    ? QString::number(yearOf(text))
                            : rule == "track" ? QString::number(trackOf(text))
                                              : genreOf(text);
        QCOMPARE(got, value);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestTagReader)
#include "tst_tagreader.moc"
