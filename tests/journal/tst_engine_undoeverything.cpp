// Undo takes back everything a run changed: the scanner's gain tags, the covers put into the
// files, the gain tools' changes and the renames of files and folders, on real files of every
// kind made here. A file the user changed after the run is left as the user left it, and a
// file's own larger front cover is never replaced.

#include "audiofixtures.h"
#include "clirun.h"
#include "enginerun.h"
#include "journal/journalundo.h"
#include "journal/renamejournal.h"
#include "journal/undorun.h"
#include "run/sonvelrun.h"
#include "tagfixtures.h"
#include "testsupport.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Debian's python3, which has mutagen (the one on PATH may not).
const QString python = QStringLiteral("/usr/bin/python3");

// Tags any kind of file with artist, title, album and track: python3 -c tag PATH A T L N.
const char* const tagScript = R"(
import sys, mutagen
from mutagen import id3
path, artist, title, album, track = sys.argv[1:6]
f = mutagen.File(path, easy=True)
if f.tags is None:
    f.add_tags()
if path.endswith('.wav'):
    for frame, text in (('TPE1', artist), ('TIT2', title), ('TALB', album), ('TRCK', track)):
        f.tags.add(getattr(id3, frame)(encoding=3, text=[text]))
elif path.endswith('.wv'):
    f.tags.update({'Artist': artist, 'Title': title, 'Album': album, 'Track': track})
else:
    f['artist'], f['title'], f['album'], f['tracknumber'] = artist, title, album, track
f.save()
)";

// For each file after the cover, "yes" when one of its front covers is the cover byte for
// byte, else "no": python3 -c pictures COVER FILE...
const char* const pictureScript = R"(
import sys, base64, mutagen
import mutagen.apev2, mutagen.id3, mutagen.mp4
from mutagen.flac import Picture
cover = open(sys.argv[1], 'rb').read()
for path in sys.argv[2:]:
    f = mutagen.File(path)
    fronts = [p.data for p in getattr(f, 'pictures', []) if p.type == 3]
    tags = f.tags
    if isinstance(tags, mutagen.id3.ID3):
        fronts += [p.data for p in tags.getall('APIC') if p.type == 3]
    elif isinstance(tags, mutagen.mp4.MP4Tags):
        fronts += [bytes(p) for p in tags.get('covr', [])]
    elif isinstance(tags, mutagen.apev2.APEv2):
        if 'Cover Art (Front)' in tags:
            fronts.append(tags['Cover Art (Front)'].value.split(b'\0', 1)[1])
    elif tags is not None:
        for block in tags.get('metadata_block_picture', []):
            picture = Picture(base64.b64decode(block))
            if picture.type == 3:
                fronts.append(picture.data)
    print('yes' if cover in fronts else 'no')
)";

// Puts a picture into an MP3 as its front cover: python3 -c front FILE JPEG.
const char* const frontScript = R"(
import sys
from mutagen.id3 import ID3, APIC
path, picture = sys.argv[1:3]
tags = ID3(path)
tags.add(APIC(encoding=3, mime='image/jpeg', type=3, desc='', data=open(picture, 'rb').read()))
tags.save(path)
)";

bool python3(const char* script, const QStringList& arguments, QByteArray* output = nullptr) {
    return TagFixtures::run(
        python, QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + arguments, output);
}

QByteArray jpeg(int side, const QColor& colour) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    for (int y = 0; y < side; y += 8)
        for (int x = 0; x < side; ++x)
            image.setPixelColor(x, y, QColor(x % 256, y % 256, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size();
}

// A tone of the kind path's extension names: the fixtures' encoders, or opusenc, wavpack and
// a plain WAV from sox.
bool makeAudio(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    if (suffix != QLatin1String("opus") && suffix != QLatin1String("wv") &&
        suffix != QLatin1String("wav"))
        return AudioFixtures::makeAudio(path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    const QString wav = suffix == QLatin1String("wav") ? path : path + QStringLiteral(".tmp.wav");
    if (!TagFixtures::run(QStringLiteral("sox"),
                          {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                           QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                           QStringLiteral("16"), wav, QStringLiteral("synth"), QStringLiteral("1"),
                           QStringLiteral("sine"), QStringLiteral("440"), QStringLiteral("vol"),
                           QStringLiteral("0.5")}))
        return false;
    if (suffix == QLatin1String("wav"))
        return true;
    const bool made =
        suffix == QLatin1String("opus")
            ? TagFixtures::run(QStringLiteral("opusenc"), {QStringLiteral("--quiet"), wav, path})
            : TagFixtures::run(QStringLiteral("wavpack"),
                               {QStringLiteral("-q"), wav, QStringLiteral("-o"), path});
    QFile::remove(wav);
    return made;
}

// A tone tagged "Band", "Song <track>", "Album": by id3v2, metaflac and vorbiscomment where
// they write the kind (they start faster than python), else by mutagen.
bool makeTrack(const QString& path, int track) {
    const QString suffix = QFileInfo(path).suffix();
    const QString title = QStringLiteral("Song %1").arg(track);
    const QString number = QString::number(track);
    if (suffix == QLatin1String("mp3"))
        return QDir().mkpath(QFileInfo(path).absolutePath()) &&
               TagFixtures::makeMp3(path, {"Band", title, "Album", QString(), number},
                                    TagFixtures::Writer::V2Only);
    if (suffix == QLatin1String("flac"))
        return TagFixtures::makeTagged(path, "metaflac",
                                       {"--set-tag=ARTIST=Band", "--set-tag=TITLE=" + title,
                                        "--set-tag=ALBUM=Album",
                                        "--set-tag=TRACKNUMBER=" + number});
    if (suffix == QLatin1String("ogg"))
        return TagFixtures::makeTagged(path, "vorbiscomment",
                                       {"-w", "-t", "ARTIST=Band", "-t", "TITLE=" + title, "-t",
                                        "ALBUM=Album", "-t", "TRACKNUMBER=" + number});
    return makeAudio(path) && python3(tagScript, {path, "Band", title, "Album", number});
}

/// Every folder and every file with its hash below root: what undo must give back.
// The comments of a FLAC or Ogg Vorbis file, sorted, as metaflac or vorbiscomment read them.
QStringList comments(const QString& path) {
    QByteArray output;
    const bool flac = path.endsWith(QLatin1String(".flac"));
    if (!TagFixtures::run(flac ? QStringLiteral("metaflac") : QStringLiteral("vorbiscomment"),
                          flac ? QStringList{QStringLiteral("--export-tags-to=-"), path}
                               : QStringList{QStringLiteral("-l"), path},
                          &output))
        return {QStringLiteral("unreadable")};
    // A field's name is ASCII and its case does not count; TagLib writes it in capitals.
    QStringList lines;
    for (const QString& line :
         QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines << line.section(QLatin1Char('='), 0, 0).toUpper() + QLatin1Char('=') +
                     line.section(QLatin1Char('='), 1);
    lines.sort();
    return lines;
}

// A hash of the decoded audio, by the format's own decoder (FFmpeg takes ten times as long
// to start).
QByteArray audioDigest(const QString& path) {
    QByteArray output;
    const bool flac = path.endsWith(QLatin1String(".flac"));
    if (!TagFixtures::run(flac ? "flac" : "oggdec",
                          flac ? QStringList{"-d", "-s", "-c", path}
                               : QStringList{"-Q", "-o", "-", path},
                          &output) ||
        output.size() < 100000)
        return "undecodable";
    return QCryptographicHash::hash(output, QCryptographicHash::Sha1).toHex();
}

JournalUndo::UndoTools undoTools() {
    return {QStringLiteral("/usr/bin/mp3gain"), AudioFixtures::fake(QStringLiteral("aacgain")),
            QStringLiteral("/usr/bin/vorbisgain"), QStringLiteral("/usr/bin/metaflac")};
}

// The scanner's gain, the files and their folder renamed, the covers fetched and put into the
// files.
RunSettings everythingSettings() {
    RunSettings settings = EngineRun::toolSettings();
    settings.gainMethod = RunSettings::GainMethod::Scanner;
    settings.parallelJobs = 4;
    settings.renameFiles = settings.renameFolders = true;
    settings.downloadCovers = settings.embedCovers = true;
    return settings;
}

// The entries, a line each, for a comparison that shows them.
QString kindNames(const QList<LogEntry>& entries) {
    QStringList names;
    for (const LogEntry& entry : entries)
        names << QString::number(int(entry.kind)) + QLatin1Char(' ') + entry.path +
                     QLatin1Char(' ') + entry.detail;
    return names.join(QLatin1Char('\n'));
}

} // namespace

class TestUndoEverything : public QObject {
    Q_OBJECT
    QTemporaryDir config;
    std::unique_ptr<QTemporaryDir> root;

    QString at(const QString& relative) const { return root->filePath(relative); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(config.isValid());
        useSettingsFolder(config.path());
        QSettings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel")).clear();
        writeProgramSettings({});
        QVERIFY(qEnvironmentVariableIsSet("XDG_DATA_HOME"));
    }

    void init() {
        QDir(RenameJournal::folder()).removeRecursively();
        root = std::make_unique<QTemporaryDir>();
        QVERIFY(root->isValid());
    }

    // An album of every kind with its cover.jpg beside it: the scanner gains each file, the
    // files and the folder are renamed and the cover goes into every file. The list on the
    // command line tells of all of it; undo gives back every path and every byte.
    void everyKindUndone() {
        const QStringList suffixes{"mp3", "flac", "ogg", "opus", "m4a", "wv", "wav"};
        QStringList paths;
        for (int i = 0; i < suffixes.size(); ++i) {
            paths << at(QStringLiteral("in/album/%1.%2").arg(i + 1).arg(suffixes.at(i)));
            QVERIFY2(makeTrack(paths.last(), i + 1), qPrintable(paths.last()));
        }
        const QByteArray cover = jpeg(600, Qt::darkCyan);
        QVERIFY(writeFile(at("in/album/cover.jpg"), cover));
        const QStringList before = TagFixtures::snapshot(root->path());

        SonvelRun run;
        EngineRun::Recording* seen =
            EngineRun::runToEnd(run, everythingSettings(), {at("in/album")});
        QVERIFY(seen->ended());
        QCOMPARE(seen->summary->gained, int(suffixes.size()));
        QCOMPARE(seen->summary->failures, 0);
        QCOMPARE(seen->summary->filesRenamed, int(suffixes.size()));
        QCOMPARE(seen->summary->foldersRenamed, 1);
        QCOMPARE(seen->summary->coversSaved, 0);
        QCOMPARE(seen->summary->coversEmbedded, int(suffixes.size()));
        // The cover was there: nothing was fetched, and it went into the files all the same.
        QVERIFY(seen->phases.contains(SonvelRun::Phase::FetchingCovers));
        QVERIFY(seen->phases.contains(SonvelRun::Phase::EmbeddingCovers));
        QCOMPARE(TagFixtures::contents(at("in/Band - Album/cover.jpg")), cover);
        QStringList renamed{at("in/Band - Album/cover.jpg")};
        for (int i = 0; i < suffixes.size(); ++i)
            renamed << at(
                QStringLiteral("in/Band - Album/Band - Song %1.%2").arg(i + 1).arg(suffixes.at(i)));
        QByteArray carried;
        QVERIFY(python3(pictureScript, renamed, &carried));
        QCOMPARE(QString::fromLatin1(carried).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 QStringList(suffixes.size(), QStringLiteral("yes")));

        const QList<JournalUndo::RunInfo> runs = JournalUndo::listRuns();
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().fileRenames, int(suffixes.size()));
        QCOMPARE(runs.first().folderRenames, 1);
        QCOMPARE(runs.first().gainedFiles, int(suffixes.size()));
        QCOMPARE(runs.first().pictureFiles, int(suffixes.size()));
        QCOMPARE(runs.first().createdFiles, 0);
        const CliResult listed = runCli({QStringLiteral("--undo"), QStringLiteral("--list")},
                                        cliEnvironment(config.path()));
        QCOMPARE(listed.exitCode, 0);
        QVERIFY2(listed.out.trimmed().endsWith(
                     QStringLiteral("  8 renames, 7 gains, 7 pictures  can be undone")),
                 qPrintable(listed.out));

        const UndoRun::Result undone = UndoRun::undoLast(true, undoTools());
        QVERIFY(undone.found);
        QCOMPARE(kindNames(undone.problems), QString());
        QCOMPARE(undone.undone, 8 + 2 * int(suffixes.size()));
        QCOMPARE(TagFixtures::snapshot(root->path()), before);
        QVERIFY(JournalUndo::listRuns().first().undone);
        QVERIFY(!JournalUndo::lastRun());
        const CliResult after = runCli({QStringLiteral("--undo"), QStringLiteral("--list")},
                                       cliEnvironment(config.path()));
        QVERIFY2(after.out.trimmed().endsWith(QStringLiteral("  undone")), qPrintable(after.out));
    }

    // The gain tools, in track and in album mode: mp3gain takes back its own change (byte for
    // byte); metaflac's and vorbisgain's files get back the ReplayGain comments they had, with
    // the audio untouched: one that had none gets back its very bytes (the tool's own clean),
    // one with old values those values.
    void toolsUndone_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("track");
        QTest::addColumn<QStringList>("old"); // the second file's ReplayGain comments
        const QStringList oldTrack{"REPLAYGAIN_TRACK_GAIN=-7.50 dB",
                                   "REPLAYGAIN_TRACK_PEAK=0.500000"};
        const QStringList oldAlbum{"REPLAYGAIN_ALBUM_GAIN=+2.00 dB",
                                   "REPLAYGAIN_ALBUM_PEAK=0.250000"};
        QTest::newRow("mp3gain, track") << "mp3" << true << QStringList();
        QTest::newRow("mp3gain, album") << "mp3" << false << QStringList();
        QTest::newRow("metaflac, album, old track values") << "flac" << false << oldTrack;
        QTest::newRow("metaflac, track, old album values") << "flac" << true << oldAlbum;
        QTest::newRow("vorbisgain, album, old track values") << "ogg" << false << oldTrack;
        QTest::newRow("vorbisgain, track, old album values") << "ogg" << true << oldAlbum;
    }
    void toolsUndone() {
        QFETCH(QString, suffix);
        QFETCH(bool, track);
        QFETCH(QStringList, old);
        const QStringList paths{at("album/1." + suffix), at("album/2." + suffix)};
        for (int i = 0; i < paths.size(); ++i)
            QVERIFY(makeTrack(paths.at(i), i + 1));
        for (const QString& comment : old) {
            QVERIFY(suffix == "flac"
                        ? TagFixtures::run("metaflac", {"--set-tag=" + comment, paths.at(1)})
                        : TagFixtures::run("vorbiscomment", {"-a", "-t", comment, paths.at(1)}));
        }
        const QStringList before = TagFixtures::snapshot(root->path());
        const QByteArray firstBefore = TagFixtures::fileHashes(at("album")).value("1." + suffix);
        QList<QStringList> tagsBefore;
        QList<QByteArray> audioBefore;
        for (const QString& path : paths) {
            tagsBefore << comments(path);
            audioBefore << audioDigest(path);
        }

        RunSettings settings = EngineRun::toolSettings();
        settings.trackGainMode = track;
        SonvelRun run;
        EngineRun::Recording* seen = EngineRun::runToEnd(run, settings, {at("album")});
        QVERIFY(seen->ended());
        QCOMPARE(seen->summary->gained, 2);
        QVERIFY(TagFixtures::snapshot(root->path()) != before);
        QCOMPARE(JournalUndo::listRuns().value(0).gainedFiles, 2);

        const UndoRun::Result undone = UndoRun::undoLast(true, undoTools());
        QCOMPARE(kindNames(undone.problems), QString());
        QCOMPARE(undone.undone, 2);
        QVERIFY(!JournalUndo::lastRun());
        if (suffix == "mp3") {
            QCOMPARE(TagFixtures::snapshot(root->path()), before);
            return;
        }
        QCOMPARE(TagFixtures::fileHashes(at("album")).value("1." + suffix), firstBefore);
        for (int i = 0; i < paths.size(); ++i) {
            QCOMPARE(comments(paths.at(i)), tagsBefore.at(i));
            QCOMPARE(audioDigest(paths.at(i)), audioBefore.at(i));
        }
    }

    // Every way undo writes into a file gives it back its time with its bytes: the tools in
    // both modes (mp3gain -u sets the time of now, vorbisgain always does), the scanner's
    // tags and the covers put into the files. The files start with a time long past.
    void timesKept_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("scanner"); // else the tools
        QTest::addColumn<bool>("track");
        QTest::addColumn<bool>("runKeepsTime"); // the gain itself leaves the time as it was
        QTest::newRow("mp3gain, track") << "mp3" << false << true << true;
        QTest::newRow("mp3gain, album") << "mp3" << false << false << true;
        QTest::newRow("metaflac, track") << "flac" << false << true << true;
        QTest::newRow("vorbisgain, album") << "ogg" << false << false << false;
        QTest::newRow("scanner and covers, mp3") << "mp3" << true << false << false;
        QTest::newRow("scanner and covers, flac") << "flac" << true << true << false;
    }
    void timesKept() {
        QFETCH(QString, suffix);
        QFETCH(bool, scanner);
        QFETCH(bool, track);
        QFETCH(bool, runKeepsTime);
        const QStringList paths{at("album/1." + suffix), at("album/2." + suffix)};
        const qint64 past = 981173106; // 2001-02-03, with nanoseconds of its own below
        for (int i = 0; i < paths.size(); ++i) {
            QVERIFY(makeTrack(paths.at(i), i + 1));
            const struct timespec times[2] = {{past, 0}, {past + i, 123456789}};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(paths.at(i)).constData(), times, 0),
                     0);
        }
        if (scanner)
            QVERIFY(writeFile(at("album/cover.jpg"), jpeg(600, Qt::darkCyan)));
        auto timesOf = [&paths] {
            QList<qint64> times;
            for (const QString& path : paths) {
                struct stat info = {};
                ::stat(QFile::encodeName(path).constData(), &info);
                times << qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
            }
            return times;
        };
        const QStringList before = TagFixtures::snapshot(root->path());
        const QList<qint64> timesBefore = timesOf();

        RunSettings settings = scanner ? everythingSettings() : EngineRun::toolSettings();
        settings.renameFiles = settings.renameFolders = false;
        settings.trackGainMode = track;
        SonvelRun run;
        EngineRun::Recording* seen = EngineRun::runToEnd(run, settings, {at("album")});
        QVERIFY(seen->ended());
        QCOMPARE(seen->summary->gained, 2);
        QVERIFY(TagFixtures::snapshot(root->path()) != before);
        if (runKeepsTime) {
            // The tools keep it to the second (utime); undo gives back the nanoseconds too.
            for (int i = 0; i < paths.size(); ++i)
                QCOMPARE(timesOf().at(i) / 1000000000, timesBefore.at(i) / 1000000000);
        }

        const UndoRun::Result undone = UndoRun::undoLast(true, undoTools());
        QCOMPARE(kindNames(undone.problems), QString());
        QCOMPARE(undone.undone, scanner ? 4 : 2);
        // Files without ReplayGain comments before get back their very bytes from every tool.
        QCOMPARE(TagFixtures::snapshot(root->path()), before);
        QCOMPARE(timesOf(), timesBefore);
    }

    // A link in the given folder to a file outside it, gained by its tool: the journal keeps
    // what the tool was given, the link's target, beside the name the walk found, and the
    // folder the run was given. Undo takes the target back byte for byte.
    void linkTargetTakenBack() {
        QVERIFY(makeTrack(at("outside/real.mp3"), 1));
        QVERIFY(QDir().mkpath(at("in/album")));
        QVERIFY(QFile::link(at("outside/real.mp3"), at("in/album/1.mp3")));
        QVERIFY(makeTrack(at("in/album/2.mp3"), 2));
        const QStringList before = TagFixtures::snapshot(root->path());
        const QByteArray realBefore = TagFixtures::contents(at("outside/real.mp3"));

        SonvelRun run;
        EngineRun::Recording* seen =
            EngineRun::runToEnd(run, EngineRun::toolSettings(), {at("in/album")});
        QVERIFY(seen->ended());
        QCOMPARE(seen->summary->gained, 2);
        QVERIFY(TagFixtures::contents(at("outside/real.mp3")) != realBefore);
        QVERIFY(QFileInfo(at("in/album/1.mp3")).isSymLink());

        const QList<JournalUndo::RunInfo> runs = JournalUndo::listRuns();
        QCOMPARE(runs.size(), 1);
        const JournalUndo::Journal journal = JournalUndo::readJournal(runs.first().path);
        QVERIFY(journal.bounded);
        QCOMPARE(journal.damagedLines, QList<int>());
        QCOMPARE(journal.given.size(), 1);
        QCOMPARE(journal.given.first().path, at("in/album"));
        QVERIFY(journal.given.first().folder);
        QStringList tooled;
        for (const JournalUndo::Record& record : journal.records) {
            if (record.subject == JournalUndo::Subject::Tool)
                tooled << record.newPath + QLatin1Char('<') + record.listed;
        }
        tooled.sort();
        QCOMPARE(tooled, (QStringList{at("in/album/2.mp3") + "<",
                                      QFileInfo(at("outside/real.mp3")).canonicalFilePath() + "<" +
                                          at("in/album/1.mp3")}));

        const UndoRun::Result undone = UndoRun::undoLast(true, undoTools());
        QCOMPARE(kindNames(undone.problems), QString());
        QCOMPARE(undone.undone, 2);
        QCOMPARE(TagFixtures::contents(at("outside/real.mp3")), realBefore);
        QCOMPARE(TagFixtures::snapshot(root->path()), before);
        QVERIFY(!JournalUndo::lastRun());
    }

    // A file the user changed after the run (more bytes, or a tag of the user's) keeps the
    // user's change and is named in the problems; the other file and the folder are undone.
    void userChangeKept_data() {
        QTest::addColumn<bool>("retag"); // else bytes are appended
        QTest::newRow("bytes appended") << false;
        QTest::newRow("re-tagged with mutagen") << true;
    }
    void userChangeKept() {
        QFETCH(bool, retag);
        QVERIFY(makeTrack(at("in/album/1.mp3"), 1));
        QVERIFY(makeTrack(at("in/album/2.mp3"), 2));
        QVERIFY(writeFile(at("in/album/cover.jpg"), jpeg(600, Qt::darkRed)));
        const QMap<QString, QByteArray> before = TagFixtures::fileHashes(root->path());

        SonvelRun run;
        QVERIFY(EngineRun::runToEnd(run, everythingSettings(), {at("in/album")})->ended());
        const QString changed = at("in/Band - Album/Band - Song 1.mp3");
        if (retag) {
            QVERIFY(TagFixtures::tagWithMutagen(changed, {"id3:TIT2=Mine"}));
        } else {
            QFile file(changed);
            QVERIFY(file.open(QIODevice::Append));
            QVERIFY(file.write("the user's own") > 0);
        }
        const QByteArray userBytes = TagFixtures::contents(changed);

        const UndoRun::Result undone = UndoRun::undoLast(true, undoTools());
        // The folder has its old name back; the changed file keeps the name the run gave it
        // (it is not the file the run renamed), with the user's bytes.
        const QString kept = at("in/album/Band - Song 1.mp3");
        QCOMPARE(TagFixtures::contents(kept), userBytes);
        bool named = false;
        for (const LogEntry& entry : undone.problems) {
            QVERIFY2(entry.path == kept || entry.path == at("in/album/1.mp3"),
                     qPrintable(entry.path));
            named = named || (entry.kind == LogEntry::UndoWriteChanged && entry.path == kept);
        }
        QVERIFY2(named, qPrintable(kindNames(undone.problems)));
        const QMap<QString, QByteArray> now = TagFixtures::fileHashes(root->path());
        QCOMPARE(now.value("in/album/2.mp3"), before.value("in/album/2.mp3"));
        QCOMPARE(now.value("in/album/cover.jpg"), before.value("in/album/cover.jpg"));
        QCOMPARE(now.keys(), QStringList({"in/album/2.mp3", "in/album/Band - Song 1.mp3",
                                          "in/album/cover.jpg"}));
        // Not all of it is undone: the run stays offered.
        QVERIFY(JournalUndo::lastRun());
    }

    // A file whose own front cover is as large as the album's or larger keeps it, with one log
    // line; one with a smaller cover gets the album's. Undo takes the new cover out again.
    void largerOwnCoverKept_data() {
        QTest::addColumn<int>("side"); // of the file's own front cover
        QTest::addColumn<bool>("kept");
        QTest::newRow("larger") << 1000 << true;
        QTest::newRow("as large") << 600 << true;
        QTest::newRow("smaller") << 300 << false;
    }
    void largerOwnCoverKept() {
        QFETCH(int, side);
        QFETCH(bool, kept);
        const QString own = at("album/1.mp3");
        const QString other = at("album/2.mp3");
        QVERIFY(makeTrack(own, 1));
        QVERIFY(makeTrack(other, 2));
        QVERIFY(writeFile(at("own.jpg"), jpeg(side, Qt::yellow)));
        QVERIFY(python3(frontScript, {own, at("own.jpg")}));
        QVERIFY(QFile::remove(at("own.jpg")));
        const QByteArray cover = jpeg(600, Qt::darkBlue);
        QVERIFY(writeFile(at("album/cover.jpg"), cover));
        const QStringList before = TagFixtures::snapshot(root->path());
        const QByteArray ownBytes = TagFixtures::contents(own);

        RunSettings settings = EngineRun::toolSettings();
        settings.replayGainEnabled = false;
        settings.downloadCovers = settings.embedCovers = true;
        SonvelRun run;
        EngineRun::Recording* seen = EngineRun::runToEnd(run, settings, {at("album")});
        QVERIFY(seen->ended());
        const QList<LogEntry> keptEntries = seen->entriesOf(LogEntry::PictureKept);
        QCOMPARE(keptEntries.size(), kept ? 1 : 0);
        if (kept) {
            QCOMPARE(keptEntries.first().path, own);
            QCOMPARE(TagFixtures::contents(own), ownBytes);
        }
        QByteArray carried;
        QVERIFY(python3(pictureScript, {at("album/cover.jpg"), own, other}, &carried));
        QCOMPARE(carried, QByteArray(kept ? "no\nyes\n" : "yes\nyes\n"));
        QCOMPARE(JournalUndo::listRuns().value(0).pictureFiles, kept ? 1 : 2);

        const UndoRun::Result undone = UndoRun::undoLast(true, undoTools());
        QCOMPARE(kindNames(undone.problems), QString());
        QCOMPARE(TagFixtures::snapshot(root->path()), before);
    }

    // A run that only gains (nothing to rename or fetch, or the renames set and the run asked
    // to gain only) keeps a journal of the scanner's writes, and undo takes them back.
    void onlyGainUndone_data() {
        QTest::addColumn<bool>("gainOnly");
        QTest::newRow("nothing else set") << false;
        QTest::newRow("renames set, gain only") << true;
    }
    void onlyGainUndone() {
        QFETCH(bool, gainOnly);
        const QStringList suffixes{"mp3", "flac", "ogg"};
        for (int i = 0; i < suffixes.size(); ++i)
            QVERIFY(
                makeTrack(at(QStringLiteral("album/%1.%2").arg(i + 1).arg(suffixes.at(i))), i + 1));
        const QStringList before = TagFixtures::snapshot(root->path());

        RunSettings settings = gainOnly ? everythingSettings() : EngineRun::toolSettings();
        settings.gainMethod = RunSettings::GainMethod::Scanner;
        SonvelRun run;
        EngineRun::Recording seen(run);
        run.setSettings(settings);
        run.start({at("album")}, gainOnly);
        QVERIFY(seen.waitForEnd());
        QCOMPARE(seen.summary->gained, 3);
        QVERIFY(TagFixtures::snapshot(root->path()) != before);

        const QList<JournalUndo::RunInfo> runs = JournalUndo::listRuns();
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().gainedFiles, 3);
        QCOMPARE(runs.first().fileRenames + runs.first().folderRenames, 0);
        const UndoRun::Result undone = UndoRun::undoLast(true, undoTools());
        QCOMPARE(kindNames(undone.problems), QString());
        QCOMPARE(undone.undone, 3);
        QCOMPARE(TagFixtures::snapshot(root->path()), before);
        QVERIFY(!JournalUndo::lastRun());
    }

    // Two runs undone newest first: the second one's writes taken back give the file its
    // content of the first run's end under another inode, and the first run is undone all the
    // same.
    void twoRunsUndone_data() {
        QTest::addColumn<bool>("renameFirst"); // else the first run gains at another level
        QTest::newRow("renamed, then gained") << true;
        QTest::newRow("gained twice") << false;
    }
    void twoRunsUndone() {
        QFETCH(bool, renameFirst);
        QVERIFY(makeTrack(at("album/1.mp3"), 1));
        QVERIFY(makeTrack(at("album/2.flac"), 2));
        const QStringList before = TagFixtures::snapshot(root->path());

        RunSettings first = EngineRun::toolSettings();
        first.gainMethod = RunSettings::GainMethod::Scanner;
        first.replayGainEnabled = !renameFirst;
        first.renameFiles = renameFirst;
        first.targetVolume = 92;
        RunSettings second = EngineRun::toolSettings();
        second.gainMethod = RunSettings::GainMethod::Scanner;
        {
            SonvelRun run;
            QVERIFY(EngineRun::runToEnd(run, first, {at("album")})->ended());
        }
        const QStringList afterFirst = TagFixtures::snapshot(root->path());
        QVERIFY(afterFirst != before);
        {
            SonvelRun run;
            QVERIFY(EngineRun::runToEnd(run, second, {at("album")})->ended());
        }
        QVERIFY(TagFixtures::snapshot(root->path()) != afterFirst);
        QCOMPARE(JournalUndo::listRuns().size(), 2);

        QCOMPARE(kindNames(UndoRun::undoLast(true, undoTools()).problems), QString());
        QCOMPARE(TagFixtures::snapshot(root->path()), afterFirst);
        const UndoRun::Result firstUndone = UndoRun::undoLast(true, undoTools());
        // The later run's write (and the undo of it) gave the file another inode: the undo of
        // that run wrote down which, so the first run's rename still knows the file.
        QCOMPARE(kindNames(firstUndone.problems), QString());
        QCOMPARE(TagFixtures::snapshot(root->path()), before);
        QVERIFY(!JournalUndo::lastRun());
    }
};

QTEST_GUILESS_MAIN(TestUndoEverything)
#include "tst_engine_undoeverything.moc"
