/*
 * Runs the tag writer on real audio files and reads the results back with other programs, so that
 * an error shared by the scanner's writer and reader cannot hide. initTestCase() makes one file
 * per kind and hashes its decoded audio; everyKindReadsBack() writes an album's and then a track's
 * gains into each, and trackRunAfterAlbumRun() judges what those writes left. Other tests use
 * files of their own for refused writes, damaged comment blocks, links and copies lying beside a
 * file. The last one holds the quick look at a file's tags against TagLib's reading.
 */
#include "media/gaintags.h"
#include "scan/scantags.h"
#include "scanfixtures.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace ScanFixtures;

namespace {

// Gives path a title (and a stale ReplayGain tag where extra asks for it) with mutagen.
bool setTitle(const QString& path, bool staleGain) {
    // The path and the flag reach Python through sys.argv, so no file name has to be quoted inside
    // the script. The stale gain goes only into the kinds of the last branch; initTestCase() asks
    // for it in the Opus file, where the writer has to clear it.
    static const char* script = R"(
import sys, mutagen
from mutagen import id3
p, stale = sys.argv[1], sys.argv[2] == '1'
f = mutagen.File(p)
name = type(f).__name__
if name in ('WAVE', 'AIFF', 'MP3'):
    if f.tags is None:
        f.add_tags()
    f.tags.add(id3.TIT2(encoding=3, text='Sonvel Title'))
elif name == 'MP4':
    f['\xa9nam'] = 'Sonvel Title'
elif name == 'WavPack':
    if f.tags is None:
        f.add_tags()
    f['Title'] = 'Sonvel Title'
else:
    f['title'] = 'Sonvel Title'
    if stale:
        f['replaygain_track_gain'] = '+1.00 dB'
f.save()
)";
    return ran(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"), QString::fromLatin1(script), path,
                staleGain ? QStringLiteral("1") : QStringLiteral("0")});
}

// -3.5 and -4.25 dB are whole numbers of 1/256 dB, so the Opus tags can be checked without
// rounding. Resetting the two album fields turns these into a track run's values.
ScanTags::Values albumValues() {
    ScanTags::Values values;
    values.trackGain = -3.5;
    values.trackPeak = 0.5;
    values.albumGain = -4.25;
    values.albumPeak = 0.7;
    return values;
}

// Time and mode are what a write must keep. The inode tells whether the file was written in place
// or another one took its name.
struct FileTimes {
    timespec mtime;
    mode_t mode;
    ino_t inode;
    off_t size;
};
FileTimes timesOf(const QString& path) {
    // st_mtim holds nanoseconds, so a time restored only to the second or millisecond would show.
    struct stat st = {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return {st.st_mtim, st.st_mode, st.st_ino, st.st_size};
}

QStringList entriesOf(const QString& folder) {
    // Hidden entries count too: the writer's own copies start with a dot, and a forgotten one
    // would go unseen without QDir::Hidden.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Tags a copy of an MP3 with mutagen: "v3" or "v4", "enc=N" (the ID3v2 text encoding of the
// frames after it), "txxx=DESC=VALUE", "apic=BYTES" (a cover of that size), "long" (the tag's
// size made larger than the file).
bool tagMp3(const QString& path, const QStringList& ops) {
    // The ops are taken in order, so enc=N has to stand before the frames it is for, while v3 or
    // v4 counts at the save, wherever it stands. For "long" the four size bytes at offset 6 are
    // overwritten: they carry seven bits each, and all bits set claim 268435455 bytes.
    static const char* script = R"(
import sys
from mutagen import id3
path, ops = sys.argv[1], sys.argv[2:]
tag, version, encoding, long = id3.ID3(), 4, 3, False
for op in ops:
    key, _, rest = op.partition('=')
    if key in ('v3', 'v4'):
        version = int(key[1])
    elif key == 'enc':
        encoding = int(rest)
    elif key == 'txxx':
        desc, _, value = rest.partition('=')
        tag.add(id3.TXXX(encoding=encoding, desc=desc, text=[value]))
    elif key == 'apic':
        tag.add(id3.APIC(encoding=3, mime='image/png', type=3, desc='', data=b'\x89' * int(rest)))
    elif key == 'long':
        long = True
tag.save(path, v2_version=version)
if long:
    with open(path, 'r+b') as f:
        f.seek(6)
        f.write(bytes([0x7f, 0x7f, 0x7f, 0x7f]))
)";
    return ran(QStringLiteral("/usr/bin/python3"),
               QStringList{QStringLiteral("-c"), QString::fromLatin1(script), path} + ops);
}

// Tags a copy of a FLAC or Ogg file: "KEY=VALUE" items by metaflac or vorbiscomment, in that
// order; "id3" puts a small ID3v2 tag before a FLAC file's "fLaC".
bool tagXiph(const QString& path, const QStringList& ops) {
    // The extension picks the tool and the form of its arguments. The "id3" item is for neither
    // tool and is only remembered for the end.
    const bool flac = path.endsWith(QLatin1String(".flac"));
    QStringList arguments;
    bool id3 = false;
    for (const QString& op : ops) {
        if (op == QLatin1String("id3"))
            id3 = true;
        else
            arguments << (flac ? QStringLiteral("--set-tag=") : QStringLiteral("-t")) + op;
    }
    if (flac && !ran(QStringLiteral("metaflac"), arguments << path))
        return false;
    // With -a the items are added to the comments in the file; -w would replace them.
    if (!flac && !ran(QStringLiteral("vorbiscomment"),
                      QStringList{QStringLiteral("-a")} + arguments << path))
        return false;
    if (!id3)
        return true;
    // The ID3v2 tag goes on last, after metaflac is done, by writing the whole file again behind
    // it. The header literal is given its length of 10 because it contains zero bytes, at which a
    // plain C string would end.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray audio = file.readAll();
    file.close();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // An empty ID3v2.4 tag with 16 bytes of padding.
    file.write(QByteArray("ID3\x04\x00\x00\x00\x00\x00\x10", 10) + QByteArray(16, '\0') + audio);
    // A write can sit in the buffer without an error; flush() brings a failure out while it can
    // still be returned.
    return file.flush();
}
} // namespace

// Qt Test runs the slots in the order declared here. trackRunAfterAlbumRun() has to stay behind
// everyKindReadsBack(), whose two writes it checks; the tests between them work in other folders
// and leave kinds alone.
class TestScanTags : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void everyKindReadsBack_data();
    void everyKindReadsBack();
    void refusedWritesLeaveTheFile_data();
    void refusedWritesLeaveTheFile();
    void brokenCommentBlock_data();
    void brokenCommentBlock();
    void fullDisk();
    void linkIsFollowed();
    void freshCopyBesideStays();
    void flacToolsSkip();
    void trackRunAfterAlbumRun();
    void quickLookAgreesWithTagLib_data();
    void quickLookAgreesWithTagLib();

private:
    // Goes with all its files when the test object is destroyed, so a test must leave its folders
    // writable and unmounted.
    QTemporaryDir m_dir;
    // File names in the folder kinds. The tests derive the expected tags from the name and its
    // ending, so a new kind may need a case in everyKindReadsBack() as well.
    QStringList m_kinds;
    /// The decoded audio of each kind's file before the tags were written.
    QHash<QString, QString> m_audio;
    /// Untagged sources for the rerun's quick look, by extension.
    QHash<QString, QString> m_plain;
};

void TestScanTags::initTestCase() {
    QVERIFY(m_dir.isValid());
    // One file per kind, made side by side: name, how it is tagged first.
    m_kinds = {QStringLiteral("v23.mp3"), QStringLiteral("v24.mp3"),    QStringLiteral("bare.mp3"),
               QStringLiteral("aac.m4a"), QStringLiteral("a.alac.m4a"), QStringLiteral("a.flac"),
               QStringLiteral("a.ogg"),   QStringLiteral("a.oga.ogg"),  QStringLiteral("a.opus"),
               QStringLiteral("a.wav"),   QStringLiteral("a.aiff"),     QStringLiteral("a.wv")};
    // The jobs run side by side, so each touches only its own file. A check inside a job could not
    // end the test; a file that was not made shows in everyKindReadsBack(), which first looks
    // whether it exists.
    QList<std::function<void()>> jobs;
    for (const QString& name : std::as_const(m_kinds)) {
        jobs << [this, name] {
            const QString path = m_dir.filePath(QStringLiteral("kinds/") + name);
            if (!makeAudio(path, QStringLiteral("synth 1 pinknoise vol 0.3")))
                return;
            // The id3v2 tool gives v23.mp3 a version 2.3 tag, while mutagen saves version 2.4, so
            // the writer meets both. bare.mp3 keeps no title, for the case of a file without tags.
            if (name == QLatin1String("v23.mp3"))
                ran(QStringLiteral("id3v2"),
                    {QStringLiteral("-t"), QStringLiteral("Sonvel Title"), path});
            else if (name != QLatin1String("bare.mp3"))
                setTitle(path, name.endsWith(QLatin1String(".opus")));
        };
    }
    for (const QString& extension :
         {QStringLiteral("mp3"), QStringLiteral("flac"), QStringLiteral("ogg")}) {
        m_plain.insert(extension, m_dir.filePath(QStringLiteral("plain/a.") + extension));
        // The path is captured by value: the job runs after the loop, when the loop's extension is
        // gone.
        jobs << [path = m_plain.value(extension)] {
            makeAudio(path, QStringLiteral("synth 0.5 sine 440 vol 0.1"));
        };
    }
    parallel(jobs);
    // ffmpeg takes a third of a second to start: the hashes are taken side by side.
    QList<QString> hashes(m_kinds.size());
    jobs.clear();
    // The list has its full length before the jobs start, and each job writes only its own
    // element. m_audio is filled afterwards, by this thread alone, because inserting into a hash
    // from several threads would corrupt it.
    for (qsizetype i = 0; i < m_kinds.size(); ++i) {
        jobs << [this, i, &hashes] {
            hashes[i] = audioMd5(m_dir.filePath(QStringLiteral("kinds/") + m_kinds.at(i)));
        };
    }
    parallel(jobs);
    for (qsizetype i = 0; i < m_kinds.size(); ++i)
        m_audio.insert(m_kinds.at(i), hashes.at(i));
}

// The ID3v2 version expected after the write: a 2.3 tag stays 2.3, and the other kinds with ID3
// tags, bare.mp3 among them, have 2.4. For the rest the version stays empty, meaning that no ID3
// tag may turn up.
void TestScanTags::everyKindReadsBack_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("id3version");
    for (const QString& name : std::as_const(m_kinds)) {
        QString version;
        if (name == QLatin1String("v23.mp3"))
            version = QStringLiteral("3");
        else if (name.endsWith(QLatin1String(".mp3")) || name.endsWith(QLatin1String(".wav")) ||
                 name.endsWith(QLatin1String(".aiff")))
            version = QStringLiteral("4");
        QTest::newRow(qPrintable(name)) << name << version;
    }
}

// Takes one kind through an album write and looks at it from three sides: what mutagen reads, what
// the file system shows and whether a rerun would know the result. It ends with a second write as
// a track run, which leaves the files in the state trackRunAfterAlbumRun() expects.
void TestScanTags::everyKindReadsBack() {
    QFETCH(QString, name);
    QFETCH(QString, id3version);
    const QString folder = m_dir.filePath(QStringLiteral("kinds"));
    const QString path = folder + QLatin1Char('/') + name;
    QVERIFY(QFileInfo::exists(path));
    // Mode 0640 is not what a new file commonly gets, so a replacement that did not take over the
    // old mode would be noticed.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadGroup));
    const FileTimes before = timesOf(path);
    const QStringList entries = entriesOf(folder);

    const ScanTags::WriteResult result = ScanTags::write(path, albumValues());
    QVERIFY2(result.written, qPrintable(result.why));

    const QHash<QString, QString> tags = mutagenTags(path);
    const bool opus = name.endsWith(QLatin1String(".opus"));
    if (opus) {
        // -3.5 dB for -18 LUFS is -8.5 dB for -23 LUFS: -2176 in 1/256 dB.
        QCOMPARE(tags.value(QStringLiteral("r128_track_gain")), QStringLiteral("-2176"));
        // -4.25 - 5 is -9.25 dB, and times 256 that is -2368.
        QCOMPARE(tags.value(QStringLiteral("r128_album_gain")), QStringLiteral("-2368"));
        // setTitle() put a replaygain_track_gain into the Opus file. It has to be gone, or a
        // player could find two gains that contradict each other.
        for (auto it = tags.begin(); it != tags.end(); ++it)
            QVERIFY2(!it.key().startsWith(QLatin1String("replaygain_")), qPrintable(it.key()));
    } else {
        QCOMPARE(tags.value(QStringLiteral("replaygain_track_gain")), QStringLiteral("-3.50 dB"));
        QCOMPARE(tags.value(QStringLiteral("replaygain_track_peak")), QStringLiteral("0.500000"));
        QCOMPARE(tags.value(QStringLiteral("replaygain_album_gain")), QStringLiteral("-4.25 dB"));
        QCOMPARE(tags.value(QStringLiteral("replaygain_album_peak")), QStringLiteral("0.700000"));
        // GStreamer reads it as a level in dB and drops the gain: the marker holds it.
        QVERIFY(!tags.contains(QStringLiteral("replaygain_reference_loudness")));
    }
    // The marker reads the same in each kind, Opus included: it names the target of the run, -18
    // LUFS, not the -23 LUFS that the R128 tags are written for.
    QCOMPARE(tags.value(QStringLiteral("sonvel_replaygain")),
             QStringLiteral("-18.00 LUFS album sample-peak"));
    // Tags that are not the scanner's have to outlive the write; bare.mp3 had no title to lose.
    if (name != QLatin1String("bare.mp3"))
        QVERIFY2(tags.values().contains(QStringLiteral("Sonvel Title")), "the title is gone");
    QCOMPARE(tags.value(QStringLiteral("id3version")), id3version);
    // What the scanner writes into an MP3 (either ID3v2 version) or a FLAC file, a rerun
    // knows without TagLib.
    if (name.endsWith(QLatin1String(".mp3")) || name == QLatin1String("a.flac"))
        QVERIFY(ScanTags::carriesResultQuickly(path, -18, true, false));

    const FileTimes after = timesOf(path);
    QCOMPARE(after.mode, before.mode);
    QCOMPARE(after.mtime.tv_sec, before.mtime.tv_sec);
    QCOMPARE(after.mtime.tv_nsec, before.mtime.tv_nsec);
    QCOMPARE(entriesOf(folder), entries); // no copy left behind
    // FLAC's padding takes the tags: the file is written where it is, at its size.
    if (name == QLatin1String("a.flac")) {
        QCOMPARE(after.inode, before.inode);
        QCOMPARE(after.size, before.size);
    } else {
        // A new inode shows that a finished copy took the place of the original, rather than the
        // original being rewritten piece by piece.
        QVERIFY(after.inode != before.inode);
    }

    // The marker says album at -18 LUFS. A track run and a run for -12 LUFS both have to measure
    // again, although a track gain is there.
    QVERIFY(ScanTags::carriesResult(path, -18, true, false));
    QVERIFY(!ScanTags::carriesResult(path, -18, false, false));
    QVERIFY(!ScanTags::carriesResult(path, -12, true, false));

    // A track run afterwards drops the album's gain, which no longer belongs to the file.
    ScanTags::Values track = albumValues();
    // An empty album gain has to make write() remove the album tags of the first write, not leave
    // them as they are.
    track.albumGain.reset();
    track.albumPeak.reset();
    QVERIFY(ScanTags::write(path, track).written);
    QVERIFY(ScanTags::carriesResult(path, -18, false, false));
}

// After both writes of everyKindReadsBack (the album's, then a track run's), every kind holds
// the track run's tags, in its ID3v2 version, and decodes to the samples it had.
void TestScanTags::trackRunAfterAlbumRun() {
    QList<QString> hashes(m_kinds.size());
    QList<QHash<QString, QString>> tags(m_kinds.size());
    QList<std::function<void()>> jobs;
    for (qsizetype i = 0; i < m_kinds.size(); ++i) {
        jobs << [this, i, &hashes, &tags] {
            const QString path = m_dir.filePath(QStringLiteral("kinds/") + m_kinds.at(i));
            hashes[i] = audioMd5(path);
            tags[i] = mutagenTags(path);
        };
    }
    parallel(jobs);
    for (qsizetype i = 0; i < m_kinds.size(); ++i) {
        const QString& name = m_kinds.at(i);
        // The album's gain no longer belongs to a file gained on its own.
        QVERIFY2(!tags.at(i).contains(QStringLiteral("replaygain_album_gain")), qPrintable(name));
        // Opus keeps its album gain under the R128 name, so both names are looked for in each
        // kind.
        QVERIFY2(!tags.at(i).contains(QStringLiteral("r128_album_gain")), qPrintable(name));
        QCOMPARE(tags.at(i).value(QStringLiteral("sonvel_replaygain")),
                 QStringLiteral("-18.00 LUFS track sample-peak"));
        // A kind without an ID3 tag has no id3version, and value() then returns the same null
        // string that is expected here.
        const QString version = name == QLatin1String("v23.mp3") ? QStringLiteral("3")
                                : tags.at(i).contains(QStringLiteral("id3version"))
                                    ? QStringLiteral("4")
                                    : QString();
        QCOMPARE(tags.at(i).value(QStringLiteral("id3version")), version);
        // If ffmpeg failed both times, two empty hashes would be equal. The prefix proves that the
        // first one was really taken.
        QVERIFY2(m_audio.value(m_kinds.at(i)).startsWith(QLatin1String("MD5=")),
                 qPrintable(m_kinds.at(i)));
        // The hash covers the decoded samples, so the changed tags do not count, but audio lost or
        // damaged in the rewriting would.
        QVERIFY2(hashes.at(i) == m_audio.value(m_kinds.at(i)), qPrintable(m_kinds.at(i)));
    }
}

// One row takes the write permission from the file, the other from its folder while the file
// itself stays writable. Both have to be refused.
void TestScanTags::refusedWritesLeaveTheFile_data() {
    QTest::addColumn<bool>("folderReadOnly");
    QTest::newRow("read-only file") << false;
    QTest::newRow("read-only folder") << true;
}

void TestScanTags::refusedWritesLeaveTheFile() {
    QFETCH(bool, folderReadOnly);
    const QString folder =
        m_dir.filePath(folderReadOnly ? QStringLiteral("rofolder") : QStringLiteral("rofile"));
    const QString path = folder + QStringLiteral("/a.flac");
    QVERIFY(makeAudio(path, QStringLiteral("synth 1 pinknoise vol 0.3")));
    const QByteArray bytes = fileMd5(path);
    // The execute bit is there for the folder: without it the file inside could not even be
    // reached, and the write would fail for a different reason.
    const QFile::Permissions readOnly =
        QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(folderReadOnly ? folder : path, readOnly));

    const ScanTags::WriteResult result = ScanTags::write(path, albumValues());
    // Comes before the first check, since a failing QVERIFY leaves the function at once, and
    // QTemporaryDir cannot delete a file from a folder without write permission.
    QFile::setPermissions(folder, readOnly | QFileDevice::WriteOwner);
    QVERIFY(!result.written);
    QVERIFY(!result.why.isEmpty());
    // A refused write must leave no trace: the same bytes in the file and no copy beside it.
    QCOMPARE(fileMd5(path), bytes);
    QCOMPARE(entriesOf(folder), QStringList{QStringLiteral("a.flac")});
}

// An empty damage is the counter-check: the same file unharmed, whose write has to succeed. The
// other words are passed on to damageComments().
void TestScanTags::brokenCommentBlock_data() {
    QTest::addColumn<bool>("id3");
    QTest::addColumn<QString>("damage");
    QTest::newRow("whole block") << false << QString();
    QTest::newRow("whole block behind an ID3v2 tag") << true << QString();
    QTest::newRow("one comment more than it holds") << false << "more";
    QTest::newRow("a thousand more than it holds") << false << "many";
    QTest::newRow("a length past the block's end") << false << "long";
    QTest::newRow("behind an ID3v2 tag, more than it holds") << true << "many";
}

// TagLib reads what it can of a comment block that lies and a save keeps that alone: such a
// file fails as it is, and its five tags stay for the readers that take them all.
void TestScanTags::brokenCommentBlock() {
    QFETCH(bool, id3);
    QFETCH(QString, damage);
    // The row's name becomes the file's name, so no row meets a file that another one has damaged.
    const QString path =
        m_dir.filePath(QStringLiteral("comments/%1.flac").arg(QTest::currentDataTag()));
    QVERIFY(makeAudio(path, QStringLiteral("synth 1 pinknoise vol 0.3")));
    // TRACKNUMBER stands last, which makes it the comment that a wrong length cuts off.
    QStringList ops{QStringLiteral("TITLE=Sonvel Title"), QStringLiteral("ARTIST=Sonvel Artist"),
                    QStringLiteral("ALBUM=Sonvel Album"), QStringLiteral("DATE=1997"),
                    QStringLiteral("TRACKNUMBER=3")};
    if (id3)
        ops << QStringLiteral("id3");
    QVERIFY(tagXiph(path, ops));
    if (!damage.isEmpty())
        QVERIFY(damageComments(path, damage));
    const QByteArray bytes = fileMd5(path);

    // A fault is reported exactly where damage was done; an ID3v2 tag in front of the FLAC data is
    // none.
    QCOMPARE(GainTags::flacCommentFault(path).isEmpty(), damage.isEmpty());
    const ScanTags::WriteResult result = ScanTags::write(path, albumValues());
    QCOMPARE(result.written, damage.isEmpty());
    if (damage.isEmpty()) {
        QCOMPARE(mutagenTags(path).value(QStringLiteral("replaygain_album_gain")),
                 QStringLiteral("-4.25 dB"));
    } else {
        // The reason has to name the tag block, so that a write failing for some other cause does
        // not pass for this refusal.
        QVERIFY(result.why.contains(QLatin1String("tag block")));
        QCOMPARE(fileMd5(path), bytes);
    }
    // What ffprobe reads of the tags: all five (the four before the one cut off), whichever
    // way the write went.
    const QString probed =
        run(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
             QStringLiteral("format_tags"), QStringLiteral("-of"), QStringLiteral("flat"), path});
    // ffprobe gives TRACKNUMBER the name track. Its lower-case t is what the test of tag[0] looks
    // for: with the "long" damage the track number may be missing, but TITLE, with a capital T,
    // may not.
    for (const char* tag : {"TITLE=\"Sonvel Title\"", "ARTIST=\"Sonvel Artist\"",
                            "ALBUM=\"Sonvel Album\"", "DATE=\"1997\"", "track=\"3\""})
        QVERIFY2(probed.contains(QLatin1String(tag), Qt::CaseInsensitive) ||
                     (damage == QLatin1String("long") && tag[0] == 't'),
                 qPrintable(probed));
}

void TestScanTags::fullDisk() {
    // A small tmpfs of its own; only where the test may mount one.
    const QString mount = m_dir.filePath(QStringLiteral("full"));
    QDir().mkpath(mount);
    // The user is checked first, so mount is not tried without root. A mount refused to root, as
    // in some containers, skips the test as well.
    if (::geteuid() != 0 ||
        !ran(QStringLiteral("mount"),
             {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
              QStringLiteral("size=1m"), QStringLiteral("tmpfs"), mount}))
        QSKIP("no tmpfs can be mounted here");
    const QString path = mount + QStringLiteral("/a.wav");
    const bool made = makeAudio(path, QStringLiteral("synth 4 pinknoise vol 0.3"), 8000, 1, 16);
    // Nothing may return between here and the umount: a failing QVERIFY would leave the tmpfs
    // mounted inside m_dir. The results are therefore collected in variables and judged once it is
    // unmounted.
    const QByteArray bytes = fileMd5(path);
    const ScanTags::WriteResult result = ScanTags::write(path, albumValues());
    const QStringList entries = entriesOf(mount);
    const QByteArray after = fileMd5(path);
    ran(QStringLiteral("umount"), {mount});
    QVERIFY(made);
    QVERIFY(!result.written);
    QVERIFY(!result.why.isEmpty());
    QCOMPARE(after, bytes);
    QCOMPARE(entries, QStringList{QStringLiteral("a.wav")});
}

void TestScanTags::freshCopyBesideStays() {
    // A copy named as the writer names its own may be another write's under way: a write
    // removes only those untouched for an hour (a killed run's), never a fresh one.
    const QString path = m_dir.filePath(QStringLiteral("beside/a.flac"));
    QVERIFY(makeAudio(path, QStringLiteral("synth 1 pinknoise vol 0.3")));
    // The name is a dot, the file's name, ".sonvel-", eight hex digits and ".tmp". It has to
    // follow the writer's own pattern, or the clean-up would pass it by and the test would prove
    // nothing.
    const QString copy = m_dir.filePath(QStringLiteral("beside/.a.flac.sonvel-1a2b3c4d.tmp"));
    QVERIFY(QFile::copy(path, copy));
    QVERIFY(ScanTags::write(path, albumValues()).written);
    QCOMPARE(
        entriesOf(m_dir.filePath(QStringLiteral("beside"))),
        (QStringList{QStringLiteral(".a.flac.sonvel-1a2b3c4d.tmp"), QStringLiteral("a.flac")}));
}

void TestScanTags::linkIsFollowed() {
    const QString path = m_dir.filePath(QStringLiteral("link/a.flac"));
    const QString link = m_dir.filePath(QStringLiteral("link/b.flac"));
    QVERIFY(makeAudio(path, QStringLiteral("synth 1 pinknoise vol 0.3")));
    // b.flac points to a.flac. A copy renamed over the link itself would turn b.flac into a
    // separate file and leave a.flac without tags, so the checks are that the link is still one
    // and that its target carries the result.
    QVERIFY(QFile::link(path, link));
    QVERIFY(ScanTags::write(link, albumValues()).written);
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(ScanTags::carriesResult(path, -18, true, false));
}

// Sets two questions apart: whether a FLAC file has ReplayGain tags from any program, and whether
// it carries a result of this scanner, which needs the marker too.
void TestScanTags::flacToolsSkip() {
    const QString folder = m_dir.filePath(QStringLiteral("tools"));
    const QString gained = folder + QStringLiteral("/gained.flac");
    const QString trackOnly = folder + QStringLiteral("/track.flac");
    const QString bare = folder + QStringLiteral("/bare.flac");
    parallel({[gained] { makeAudio(gained, QStringLiteral("synth 1 pinknoise vol 0.3")); },
              [trackOnly] { makeAudio(trackOnly, QStringLiteral("synth 1 pinknoise vol 0.3")); },
              [bare] { makeAudio(bare, QStringLiteral("synth 1 pinknoise vol 0.3")); }});
    QVERIFY(ran(QStringLiteral("metaflac"), {QStringLiteral("--add-replay-gain"), gained}));
    // Only the two track tags are set by hand, so this file has a track gain and no album gain.
    QVERIFY(ran(QStringLiteral("metaflac"),
                {QStringLiteral("--set-tag=REPLAYGAIN_TRACK_GAIN=-1.00 dB"),
                 QStringLiteral("--set-tag=REPLAYGAIN_TRACK_PEAK=0.5"), trackOnly}));
    // The second argument asks for the album gain as well: the file with a track gain alone passes
    // without it and fails with it. A file that does not exist counts as not gained.
    QVERIFY(GainTags::flacCarriesReplayGain(gained, false));
    QVERIFY(GainTags::flacCarriesReplayGain(gained, true));
    QVERIFY(GainTags::flacCarriesReplayGain(trackOnly, false));
    QVERIFY(!GainTags::flacCarriesReplayGain(trackOnly, true));
    QVERIFY(!GainTags::flacCarriesReplayGain(bare, false));
    QVERIFY(!GainTags::flacCarriesReplayGain(folder + QStringLiteral("/none.flac"), false));
    // metaflac's tags are not the scanner's: a scan measures such a file again.
    QVERIFY(!ScanTags::carriesResult(gained, -18, true, false));
}

// Each row tags an untagged copy and gives the answers expected from TagLib and from the quick
// look. Rows with -1 are not empty: the test still demands that a quick yes is confirmed by
// TagLib.
void TestScanTags::quickLookAgreesWithTagLib_data() {
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QStringList>("ops");
    QTest::addColumn<bool>("albumMode");
    // 1 or 0: what the tags hold; -1: whatever TagLib reads in them.
    QTest::addColumn<int>("carries");
    // 1: the quick look says so itself; 0: it leaves the file to TagLib; -1: either.
    QTest::addColumn<int>("quick");
    const QString track = QStringLiteral("-18.00 LUFS track sample-peak");
    const QString album = QStringLiteral("-18.00 LUFS album sample-peak");
    const QString marker = QStringLiteral("txxx=SONVEL_REPLAYGAIN=");
    const QString gain = QStringLiteral("txxx=replaygain_track_gain=-1.00 dB");
    const QString albumGain = QStringLiteral("txxx=REPLAYGAIN_ALBUM_GAIN=-2.00 dB");
    // The MP3 rows choose between a track and an album run; the Xiph rows further down all ask for
    // a track run.
    const auto mp3 = [](const char* row, const QStringList& ops, bool albumMode, int carries,
                        int quick) {
        QTest::newRow(row) << QStringLiteral("mp3") << ops << albumMode << carries << quick;
    };
    mp3("v2.4 UTF-8", {marker + track, gain}, false, 1, 1);
    // In UTF-16 each character of the key comes with a zero byte, so a search for the plain ASCII
    // bytes would miss the marker.
    mp3("v2.3 UTF-16", {QStringLiteral("v3"), QStringLiteral("enc=1"), marker + track, gain}, false,
        1, 1);
    mp3("v2.4 UTF-16BE", {QStringLiteral("enc=2"), marker + track, gain}, false, 1, 1);
    mp3("Latin-1, lower-case key",
        {QStringLiteral("enc=0"), QStringLiteral("txxx=sonvel_replaygain=") + track, gain}, false,
        1, 1);
    // The marker has to be found even in a tag that one large frame makes longer than 200 kB.
    mp3("a cover of 200 kB first", {QStringLiteral("apic=200000"), marker + track, gain}, false, 1,
        1);
    mp3("another frame not ASCII",
        {QStringLiteral("v3"), QStringLiteral("enc=1"),
         QStringLiteral("txxx=ALBUMARTISTSORT=Dvo\u0159\u00e1k"), marker + track, gain},
        false, 1, 1);
    // A false from the quick look is not a final no: it only hands the file on to TagLib, which
    // then finds the other target.
    mp3("another target", {marker + QStringLiteral("-17.00 LUFS track sample-peak"), gain}, false,
        0, 0);
    mp3("no track gain", {marker + track}, false, 0, 0);
    mp3("album run, no album gain", {marker + album, gain}, true, 0, 0);
    mp3("album run, track marker", {marker + track, gain, albumGain}, true, 0, 0);
    mp3("album run", {marker + album, gain, albumGain}, true, 1, 1);
    // The two keys differ only in case, so mutagen stores both frames. Which of them TagLib takes
    // is left open, as long as the quick look does not say yes against it.
    mp3("two markers", {marker + album, QStringLiteral("txxx=sonvel_replaygain=") + track, gain},
        false, -1, -1);
    // The tag claims far more bytes than the file has. What TagLib makes of it is left open, but
    // the quick look must not judge by such a tag.
    mp3("tag longer than the file", {marker + track, gain, QStringLiteral("long")}, false, -1, 0);

    const QString xmarker = QStringLiteral("SONVEL_REPLAYGAIN=");
    const QString xgain = QStringLiteral("REPLAYGAIN_TRACK_GAIN=-1.00 dB");
    const auto xiph = [](const char* row, const char* extension, const QStringList& ops,
                         int carries, int quick) {
        QTest::newRow(row) << QString::fromLatin1(extension) << ops << false << carries << quick;
    };
    xiph("flac", "flac", {xmarker + track, xgain}, 1, 1);
    xiph("flac, lower-case keys", "flac",
         {QStringLiteral("sonvel_replaygain=") + track,
          QStringLiteral("replaygain_track_gain=-1 dB")},
         1, 1);
    // The order of the comments decides: the album marker comes first and counts, so a track run
    // gets a no although the second marker would suit it.
    xiph("flac, the first marker is another", "flac", {xmarker + album, xmarker + track, xgain}, 0,
         0);
    xiph("flac, no track gain", "flac", {xmarker + track}, 0, 0);
    // The key is there with nothing behind it. Whether that counts as a gain is for TagLib to say,
    // so the quick look has to step back.
    xiph("flac, empty track gain", "flac",
         {xmarker + track, QStringLiteral("REPLAYGAIN_TRACK_GAIN=")}, -1, 0);
    xiph("flac behind an ID3v2 tag", "flac", {xmarker + track, xgain, QStringLiteral("id3")}, -1,
         0);
    // The file does carry the result, so a missing quick yes costs only time, not a second scan.
    xiph("ogg is left to TagLib", "ogg", {xmarker + track, xgain}, 1, 0);
}

void TestScanTags::quickLookAgreesWithTagLib() {
    QFETCH(QString, extension);
    QFETCH(QStringList, ops);
    QFETCH(bool, albumMode);
    QFETCH(int, carries);
    QFETCH(int, quick);
    // Each run of characters other than small letters and digits becomes one dash: "v2.3 UTF-16"
    // gives v2-3-16.mp3. QFile::copy() does not overwrite, so two rows of one extension must not
    // shrink to the same name.
    const QString path =
        m_dir.filePath(QStringLiteral("quick/%1.%2")
                           .arg(QString::fromLatin1(QTest::currentDataTag())
                                    .replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")),
                                             QStringLiteral("-")),
                                extension));
    QDir().mkpath(QFileInfo(path).path());
    QVERIFY(QFile::copy(m_plain.value(extension), path));
    QVERIFY(extension == QLatin1String("mp3") ? tagMp3(path, ops) : tagXiph(path, ops));

    // Reading the tags and applying the rule in two open steps gives the answer the others are
    // held against. A file whose tags cannot be read counts as carrying no result.
    const std::optional<ScanRules::StoredTags> stored = ScanTags::readStored(path);
    const bool byTagLib = stored && ScanRules::carriesResult(*stored, -18, albumMode, false);
    const bool quickly = ScanTags::carriesResultQuickly(path, -18, albumMode, false);
    if (carries >= 0)
        QCOMPARE(byTagLib, carries == 1);
    if (quick >= 0)
        QCOMPARE(quickly, quick == 1);
    // The quick look never says yes where TagLib says no, and the answer is TagLib's.
    QVERIFY(!quickly || byTagLib);
    QCOMPARE(ScanTags::carriesResult(path, -18, albumMode, false), byTagLib);
}

QTEST_GUILESS_MAIN(TestScanTags)
#include "tst_engine_scantags.moc"
