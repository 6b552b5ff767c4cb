// The renamer inside a whole run without gain: tags written by other tools, real renames in a
// temporary tree, the covers of the albums it finds asked of a loopback server.

#include "../cover/testclock.h"
#include "audiofixtures.h"
#include "base/catalogue.h"
#include "base/job.h"
#include "cover/coverfetcher.h"
#include "cover/coverpages.h"
#include "enginerun.h"
#include "httptestserver.h"
#include "rename/tagrenamer.h"
#include "tagfixtures.h"
#include "tagrenamerun.h"
#include "testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <atomic>

using TagFixtures::makeMp3;
using TagFixtures::Tags;
using TagFixtures::Writer;

Q_DECLARE_METATYPE(TagFixtures::Tags)
Q_DECLARE_METATYPE(TagFixtures::Writer)

namespace {

const QString everyField = QStringLiteral("%Track|%Year|%Song|%Album|%Artist|%Genre");

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

// The image search service, played by the loopback server.
void pointCoverHostsAt(const QString& host) {
    QSettings settings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel"));
    for (const char* key : {"CoverHosts/store", "CoverHosts/storeImages", "CoverHosts/imageSearch"})
        settings.setValue(QLatin1String(key), host);
    settings.sync();
}

QByteArray imageSearchTarget(const QByteArray& cleaned) {
    return "/images?as_q=" + cleaned +
           "&safe=images&as_st=y&tbs=isch:1,isz:ex,iszw:300,iszh:300,ift:jpg";
}

QByteArray imageSearchPage(const QStringList& pictureUrls) {
    QByteArray page = "<html><script>var d=[";
    for (const QString& url : pictureUrls)
        page += "\"/imgres?imgurl\\x3d" + url.toLatin1() + "\\x26imgrefurl\\x3dhttp://x/\",";
    return page + "];</script></html>\n";
}

QByteArray jpeg(const QColor& colour) {
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    // Past the size below which a picture counts as none.
    return bytes + QByteArray(6000, '\0');
}

bool writeCover(const QString& folder, const QByteArray& bytes) {
    QFile file(folder + QStringLiteral("/cover.jpg"));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The paths of the entries of kind, in order.
QStringList pathsOf(const EngineRun::Recording& seen, LogEntry::Kind kind) {
    QStringList paths;
    for (const LogEntry& entry : seen.entriesOf(kind))
        paths << entry.path;
    return paths;
}

QList<PanelFigures> withStatus(const EngineRun::Recording& seen, const char* status) {
    QList<PanelFigures> list;
    for (const PanelFigures& f : seen.figures)
        if (f.status == QLatin1String(status))
            list << f;
    return list;
}

// Holds the run's tag walk before its nth file until Stop, pressed from the event loop, comes:
// the files before it are done, no other. For as long as it lives.
class StopBeforeFile {
public:
    StopBeforeFile(SonvelRun& run, int n)
        : run(run) {
        run.setTagHook([this, n](Job& job, const QString&) {
            if (++reached != n)
                return;
            QMetaObject::invokeMethod(
                &this->run, [this] { this->run.stop(); }, Qt::QueuedConnection);
            QVERIFY(job.waitForStop(60000));
        });
    }
    ~StopBeforeFile() { run.setTagHook({}); }
    StopBeforeFile(const StopBeforeFile&) = delete;
    StopBeforeFile& operator=(const StopBeforeFile&) = delete;

private:
    SonvelRun& run;
    std::atomic_int reached{0};
};

/// Runs a tag walk to its end on a thread of its own; its reports are collected here.
struct TagWalk {
    QList<JobProgress> progress;
    QList<LogEntry> log;
    int ends = 0;
    bool stopped = false;

    bool run(TagRenamer* tags) {
        QObject context;
        QObject::connect(tags, &Job::progressed, &context,
                         [this](const JobProgress& p) { progress << p; });
        QObject::connect(tags, &Job::logEntry, &context, [this](const LogEntry& e) { log << e; });
        QObject::connect(tags, &Job::ended, &context, [this](bool s) {
            ++ends;
            stopped = s;
        });
        JobThread thread(tags);
        return QTest::qWaitFor([this] { return ends > 0; }, 20000);
    }
};

} // namespace

class TestRenamer : public QObject {
    Q_OBJECT
    QTemporaryDir config;
    std::unique_ptr<HttpTestServer> server;
    std::unique_ptr<SonvelRun> renamer;

private Q_SLOTS:
    void initTestCase() {
        // The cover services are this loopback server; the downloader reads its hosts once.
        useSettingsFolder(config.path());
        server = std::make_unique<HttpTestServer>();
        QVERIFY(server->listen());
        pointCoverHostsAt(server->host());
        // One run for the whole test, as the window keeps one: each run must start afresh.
        renamer = std::make_unique<SonvelRun>();
    }

    // Files tagged by other tools at test time, and the names a real run gives them.
    void tagTable_data() {
        QTest::addColumn<QString>("name"); // the file made, its kind after the extension
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("fileTemplate");
        QTest::addColumn<QString>("renamed");

        const QString kino = QString::fromUtf8("Кино");
        // 60 characters: an ID3v1 copy holds 30 bytes of Latin-1 and no Cyrillic at all.
        const QString longTitle =
            QString::fromUtf8("Звезда по имени Солнце, песня длиной в шестьдесят знаков");
        QTest::newRow("mutagen ID3v2.4, UTF-8 frames, TDRC and a genre number")
            << "in.mp3"
            << "mutagen"
            << QStringList{QString::fromUtf8("id3:TPE1=Mötley Crüe"),
                           "id3:TIT2=Kickstart",
                           "id3:TALB=Theatre",
                           "id3:TDRC=1985-10-04",
                           "id3:TRCK=4/12",
                           "id3:TCON=(17)"}
            << everyField << QString::fromUtf8("4|1985|Kickstart|Theatre|Mötley Crüe|Rock.mp3");
        QTest::newRow("mutagen ID3v2.4 and ID3v1: the whole v2 title, the Cyrillic kept")
            << "in.mp3"
            << "mutagen"
            << QStringList{"id3:TPE1=" + kino, "id3:TIT2=" + longTitle, "id3:TALB=Alb",
                           "id3:TCON=Post-Punk", "v1"}
            << "%Artist - %Song|%Genre" << kino + " - " + longTitle + "|Post-Punk.mp3";
        QTest::newRow("mutagen ID3v2.3, UTF-16 frames")
            << "in.mp3"
            << "mutagen"
            << QStringList{QString::fromUtf8("id3:TPE1=Björk"), QString::fromUtf8("id3:TIT2=Jóga"),
                           "id3:TALB=Homogenic", "v23"}
            << "%Artist - %Song" << QString::fromUtf8("Björk - Jóga.mp3");
        QTest::newRow("mutagen MP4 atoms")
            << "in.m4a"
            << "mutagen" << QStringList{QString::fromUtf8("mp4:©nam=Tit"),
                                        QString::fromUtf8("mp4:©alb=Alb"),
                                        QString::fromUtf8("mp4:©ART=") + kino,
                                        QString::fromUtf8("mp4:©day=2010-01-01T00:00:00Z"),
                                        QString::fromUtf8("mp4:©gen=Jazz"),
                                        "mp4:trkn=3/9"}
            << everyField << "3|2010|Tit|Alb|" + kino + "|Jazz.m4a";
        QTest::newRow("id3v2, ID3v1 only")
            << "in.mp3"
            << "id3v2" << QStringList{"-1", "-a",   "Band", "-t", "Song", "-A", "Live",
                                      "-y", "2001", "-T",   "7",  "-g",   "17"}
            << everyField << "7|2001|Song|Live|Band|Rock.mp3";
        QTest::newRow("id3v2, ID3v2.3 with TYER, 4/9 and a title holding a colon")
            << "in.mp3"
            << "id3v2"
            << QStringList{"-2", "-a",   "Band", "-t",  "Suite: Part 2", "-A",      "Live",
                           "-y", "1999", "-T",   "4/9", "--TCON",        "(17)Rock"}
            << everyField << "4|1999|Suite: Part 2|Live|Band|Rock.mp3";
        QTest::newRow("metaflac --set-tag, the extension as written")
            << "in.FLAC"
            << "metaflac" << QStringList{"--set-tag=TITLE=Tit",
                                         "--set-tag=ALBUM=Alb",
                                         QString::fromUtf8("--set-tag=ARTIST=Björk"),
                                         "--set-tag=DATE=1997",
                                         "--set-tag=TRACKNUMBER=2/10",
                                         "--set-tag=GENRE=Electronic"}
            << everyField << QString::fromUtf8("2|1997|Tit|Alb|Björk|Electronic.FLAC");
        QTest::newRow("vorbiscomment -w")
            << "in.ogg"
            << "vorbiscomment" << QStringList{"-w",           "-t", "TITLE=Tit",      "-t",
                                              "ALBUM=Alb",    "-t", "ARTIST=" + kino, "-t",
                                              "DATE=2003-02", "-t", "TRACKNUMBER=11", "-t",
                                              "GENRE=Lo-Fi"}
            << everyField << "11|2003|Tit|Alb|" + kino + "|Lo-Fi.ogg";
        QTest::newRow("slash, backslash and control characters in the values")
            << "in.mp3"
            << "mutagen"
            << QStringList{"id3:TPE1=AC/DC", "id3:TALB=Live",
                           QString::fromUtf8("id3:TIT2=Back\\in\t\x01"
                                             "Black\x7f")}
            << "%Artist - %Song"
            << "AC_DC - Back_inBlack.mp3";
    }
    void tagTable() {
        QFETCH(QString, name);
        QFETCH(QString, tool);
        QFETCH(QStringList, arguments);
        QFETCH(QString, fileTemplate);
        QFETCH(QString, renamed);
        QTemporaryDir dir;
        const QString file = dir.filePath(name);
        QVERIFY(TagFixtures::makeTagged(file, tool, arguments));
        const QByteArray before = TagFixtures::fileHashes(dir.path()).value(name);

        TagRenameSettings settings;
        settings.fileTemplate = fileTemplate;
        const TagRenameOutcome run = runRenamer(*renamer, {file}, settings);
        QCOMPARE(run.ends, 1);
        QCOMPARE(run.log, QStringList());
        QCOMPARE(entries(dir.path()), QStringList{renamed});
        QCOMPARE(TagFixtures::fileHashes(dir.path()).value(renamed), before);
    }

    // What cannot be read as its kind is logged as untagged and left as it is; the run goes on.
    void noTag_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contents"); // empty: a real file without tags
        QTest::newRow("MP3 without a tag") << "a<b>.mp3" << QByteArray();
        QTest::newRow("Ogg without a comment value") << "a.ogg" << QByteArray();
        QTest::newRow("text named .flac") << "a.flac" << QByteArray("fLaC is not what this is\n");
        QTest::newRow("empty .m4a") << "a.m4a" << QByteArray("\0", 1);
    }
    void noTag() {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        QTemporaryDir dir;
        const QString file = dir.filePath(name);
        if (contents.isEmpty())
            QVERIFY(TagFixtures::makeTagged(file, QString(), {}));
        else
            QVERIFY(AudioFixtures::writeText(file, contents));
        const QString tagged = dir.filePath("t.mp3");
        QVERIFY(makeMp3(tagged, {"Band", "Song", "Live"}, Writer::V2Only));
        const TagRenameOutcome run = runRenamer(*renamer, {file, tagged});
        QCOMPARE(run.ends, 1);
        // Only MP3 files speak of ID3 tags.
        const QString missing = name.endsWith(".mp3") ? "No ID3-Tag found" : "No tags found";
        QCOMPARE(run.log, QStringList{missing + " -> skipped :: " + file});
        QCOMPARE(entries(dir.path()), (QStringList{"Band - Song.mp3", name}));
    }

    // The tags are read in the program: the locale of the environment changes nothing.
    void cLocale() {
        QTemporaryDir dir;
        const QString file = dir.filePath("x.mp3");
        QVERIFY(makeMp3(file, {QString::fromUtf8("Café"), QString::fromUtf8("Sông Ünï"), "Live"},
                        Writer::Utf16));
        const QByteArray saved = qgetenv("LC_ALL");
        qputenv("LC_ALL", "C");
        const TagRenameOutcome run = runRenamer(*renamer, {file});
        qputenv("LC_ALL", saved);
        QCOMPARE(run.log, QStringList());
        QCOMPARE(entries(dir.path()), QStringList{QString::fromUtf8("Café - Sông Ünï.mp3")});
    }

    // Under the Czech catalogue a template of English placeholders names the files as it does
    // without one, and the Czech placeholders do the same.
    void czechLocale_data() {
        QTest::addColumn<QString>("fileTemplate");
        QTest::addColumn<QString>("folderTemplate");
        QTest::newRow("English placeholders") << "%Track %Artist - %Song (%Year, %Genre)"
                                              << "%Artist - %Album";
        QTest::newRow("Czech placeholders")
            << QString::fromUtf8("%Skladba %Umělec - %Píseň (%Rok, %Žánr)")
            << QString::fromUtf8("%Umělec - %Album");
    }
    void czechLocale() {
        QFETCH(QString, fileTemplate);
        QFETCH(QString, folderTemplate);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("old"));
        const QString file = dir.filePath("old/x.ogg");
        QVERIFY(TagFixtures::makeTagged(file, "vorbiscomment",
                                        {"-w", "-t", "TITLE=Song", "-t", "ALBUM=Live", "-t",
                                         "ARTIST=Band", "-t", "DATE=2001", "-t", "TRACKNUMBER=3",
                                         "-t", "GENRE=Rock"}));
        QTranslator czech;
        QVERIFY(loadSonvelCatalogue(czech, "cs"));
        QVERIFY(QCoreApplication::installTranslator(&czech));
        TagRenameSettings settings;
        settings.folders = true;
        settings.fileTemplate = fileTemplate;
        settings.folderTemplate = folderTemplate;
        const TagRenameOutcome run = runRenamer(*renamer, {file}, settings);
        QCoreApplication::removeTranslator(&czech);
        QCOMPARE(run.log, QStringList());
        QCOMPARE(entries(dir.path()), QStringList{"Band - Live"});
        QCOMPARE(entries(dir.filePath("Band - Live")),
                 QStringList{"3 Band - Song (2001, Rock).ogg"});
    }

    // Tag values and paths reach the rich-text log escaped.
    void logEscaped() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("<i>"));
        const QString taken = dir.filePath("<i>/A&B - <b>.mp3");
        const QString file = dir.filePath("<i>/x.mp3");
        QVERIFY(makeMp3(taken, {"A&B", "<b>", "Live"}, Writer::V2Only));
        QVERIFY(makeMp3(file, {"A&B", "<b>", "Live"}, Writer::V2Only));
        const TagRenameOutcome run = runRenamer(*renamer, {taken, file});
        QCOMPARE(run.log,
                 QStringList{"Could not rename file " + dir.filePath("<i>/x.mp3") +
                             ": the name is taken by " + dir.filePath("<i>/A&B - <b>.mp3")});
    }

    // Entries of other kinds are passed over but counted in the progress; the extensions are
    // recognised in any letter case. A second walk over the same files counts afresh.
    void walkAndProgress() {
        QTemporaryDir dir;
        const QString folder = dir.filePath("A Folder Name Longer Than Thirty Letters");
        QVERIFY(QDir().mkpath(folder));
        const QString untagged = folder + "/x.mp3";
        const QString capitals = folder + "/Band - Song.MP3";
        const QString named = folder + "/Band - Other.mp3";
        QVERIFY(makeMp3(untagged, {}, Writer::None));
        QVERIFY(makeMp3(capitals, {"Band", "Song", "Live"}, Writer::V2Only));
        QVERIFY(makeMp3(named, {"Band", "Other", "Live"}, Writer::V2Only));
        const QString ogg = folder + "/c.OGG";
        QVERIFY(TagFixtures::makeTagged(
            ogg, "vorbiscomment",
            {"-w", "-t", "ARTIST=Band", "-t", "TITLE=Third", "-t", "ALBUM=Live"}));
        QStringList list{untagged, folder + "/notes.txt", capitals, folder + "/b.mp3.bak",
                         named,    folder + "/d.aac",     ogg};

        // The renamer alone: the run's walk would not hand it the other kinds.
        RunSettings settings;
        settings.renameFiles = true;
        settings.fileTemplate = "%Artist - %Song";
        settings.folderTemplate = "%Artist - %Album";
        for (int walk = 1; walk <= 2; ++walk) {
            TagWalk tags;
            QVERIFY(tags.run(new TagRenamer(settings, list)));
            // Whatever the walk left queued is delivered: no second end comes of it.
            QCoreApplication::processEvents();
            QCOMPARE(tags.ends, 1);
            QVERIFY(!tags.stopped);
            // The untagged file; the named ones keep their names.
            QCOMPARE(tags.log.size(), 1);
            QCOMPARE(tags.log.at(0).kind, LogEntry::NoTag);
            QCOMPARE(tags.log.at(0).path, untagged);
            QCOMPARE(entries(folder), (QStringList{"Band - Other.mp3", "Band - Song.MP3",
                                                   "Band - Third.OGG", "x.mp3"}));

            // The figures count the other kinds passed over too; the first file read is told
            // at once, and the last figure comes after the last file.
            QVERIFY(!tags.progress.isEmpty());
            QCOMPARE(tags.progress.first().done, 1);
            int before = 0;
            for (const JobProgress& p : std::as_const(tags.progress)) {
                QCOMPARE(p.kind,
                         p.file.endsWith(".OGG") ? MediaKind::Kind::Ogg : MediaKind::Kind::Mp3);
                QCOMPARE(p.folder, folder);
                QCOMPARE(p.total, 7);
                QVERIFY(!p.busy);
                QVERIFY(p.done > before);
                before = p.done;
            }
            QCOMPARE(before, 7);
            const JobProgress& last = tags.progress.last();
            QCOMPARE(last.file, walk == 1 ? QStringLiteral("c.OGG") : "Band - Third.OGG");
            QCOMPARE(last.skipped, 1); // not 2: the second walk counts its own
            list.last() = folder + "/Band - Third.OGG";
        }
    }

    void nothingToRead() {
        for (const QStringList& list :
             {QStringList{}, QStringList{"/nowhere/a.aac", "/nowhere/a.mp3.bak", "/nowhere/x"}}) {
            RunSettings settings;
            settings.renameFiles = settings.renameFolders = true;
            TagWalk tags;
            QVERIFY(tags.run(new TagRenamer(settings, list)));
            QCOMPARE(tags.ends, 1); // without reading anything
            QVERIFY(!tags.stopped);
            QCOMPARE(tags.progress.size(), 0);
        }
        // A run given nothing ends at once, once, and never reads tags.
        EngineRun::Recording seen(*renamer);
        QSignalSpy ended(renamer.get(), &SonvelRun::ended);
        RunSettings settings;
        settings.replayGainEnabled = false;
        settings.renameFiles = true;
        renamer->setSettings(settings);
        renamer->start({});
        QVERIFY(!ended.isEmpty() || ended.wait(20000));
        QCOMPARE(ended.count(), 1);
        QVERIFY(seen.summary->noMediaFound);
        QVERIFY(!seen.sawStatus("Processing ID3-Tags..."));
        QVERIFY(!seen.phases.contains(SonvelRun::Phase::ReadingTags));
    }

    // Covers alone: every file is read, so that the album's cover is searched for by what
    // its files share and a folder whose first file has no usable tags still gets one. The
    // files here have no tags: each is logged, every folder is logged as having nothing to
    // search by, and no cover is asked for.
    void coversOnlyWalk_data() {
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("read");
        QTest::newRow("one stretch") << QStringList{"A/a1.mp3", "A/a2.mp3", "A/a3.mp3"}
                                     << QStringList{"A/a1.mp3", "A/a2.mp3", "A/a3.mp3"};
        QTest::newRow("folders interleaved")
            << QStringList{"A/a1.mp3", "B/b1.mp3", "A/a2.mp3", "A/x.ogg", "A/a3.mp3"}
            << QStringList{"A/a1.mp3", "B/b1.mp3", "A/a2.mp3", "A/a3.mp3"};
    }
    void coversOnlyWalk() {
        QFETCH(QStringList, order);
        QFETCH(QStringList, read);
        QTemporaryDir dir;
        QStringList list;
        for (const QString& entry : order) {
            const QString path = dir.filePath(entry);
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            // Unusable tags: no cover job comes of them.
            if (entry.endsWith(".mp3"))
                QVERIFY(makeMp3(path, {}, Writer::None));
            else
                QVERIFY(TagFixtures::makeTagged(path, QString(), {}));
            list << path;
        }
        server->clearRequests();
        EngineRun::Recording seen(*renamer);
        TagRenameSettings settings;
        settings.files = false;
        settings.covers = true;
        const TagRenameOutcome run = runRenamer(*renamer, list, settings);
        QCOMPARE(run.ends, 1);
        QStringList expected;
        for (const QString& entry : read)
            expected << dir.filePath(entry);
        QCOMPARE(pathsOf(seen, LogEntry::NoTag), expected);
        QCOMPARE(pathsOf(seen, LogEntry::NoTagFound).size(), order.size() - read.size());
        QCOMPARE(server->requests().size(), 0);
    }

    // Covers alone, the first file of a folder without usable tags: the next files serve the
    // search; a folder none of whose files names artist and album is logged.
    void coversOnlyFirstFileUntagged() {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("A")) && QDir().mkpath(dir.filePath("B")));
        QVERIFY(makeMp3(dir.filePath("A/1.mp3"), {}, Writer::None));
        QVERIFY(makeMp3(dir.filePath("A/2.mp3"), {"Band", "Two", "Live"}, Writer::V2Only));
        QVERIFY(makeMp3(dir.filePath("B/1.mp3"), {"Band", "Two", ""}, Writer::V2Only));
        server->clearRequests();
        server->serve(imageSearchTarget("Live+Band"), imageSearchPage({}));
        EngineRun::Recording seen(*renamer);
        TagRenameSettings settings;
        settings.files = false;
        settings.covers = true;
        settings.coverFallback = false;
        settings.searchEngine = CoverPages::ImageSearch;
        const TagRenameOutcome run = runRenamer(
            *renamer, {dir.filePath("A/1.mp3"), dir.filePath("A/2.mp3"), dir.filePath("B/1.mp3")},
            settings);
        QCOMPARE(run.ends, 1);
        QCOMPARE(server->count(imageSearchTarget("Live+Band")), 1);
        QCOMPARE(pathsOf(seen, LogEntry::NoCoverTags), QStringList{dir.filePath("B")});
    }

    // The album folder's name comes from what its files agree on: a file that lacks a tag, or
    // names a guest, does not keep the folder from its name and cover; a folder its files
    // cannot name is logged for what it is and counted when something was not done. Each file
    // is "artist|album".
    void folderFromWhatFilesAgree_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("folder");    // the folder's name after the run
        QTest::addColumn<QByteArray>("search"); // the cover's search words, or none
        QTest::addColumn<QList<LogEntry::Kind>>("kinds");
        QTest::addColumn<int>("errors");
        QTest::newRow("one file without an artist")
            << QStringList{"Band|Live", "|Live", "Band|Live"} << "Band - Live"
            << QByteArray("Live+Band") << QList<LogEntry::Kind>{} << 0;
        QTest::newRow("a guest on one track")
            << QStringList{"Band|Live", "Band feat. Guest|Live", "Band ft. Other|Live"}
            << "Band - Live" << QByteArray("Live+Band") << QList<LogEntry::Kind>{} << 0;
        QTest::newRow("many artists of one album")
            << QStringList{"A|Hits", "B|Hits", "C|Hits"} << "Various Artists - Hits"
            << QByteArray("Hits+Various+Artists") << QList<LogEntry::Kind>{} << 0;
        QTest::newRow("two albums in one folder")
            << QStringList{"Band|Live", "Other|Else"} << "album" << QByteArray()
            << QList<LogEntry::Kind>{LogEntry::FolderAlbumsDiffer} << 1;
        QTest::newRow("one file names the artist, another the album")
            << QStringList{"Band|", "|Live"} << "Band - Live" << QByteArray("Live+Band")
            << QList<LogEntry::Kind>{} << 0;
        QTest::newRow("no file names an album")
            << QStringList{"Band|", "Band|"} << "album" << QByteArray()
            << QList<LogEntry::Kind>{LogEntry::FolderTagsDiffer, LogEntry::NoCoverTags} << 0;
    }
    void folderFromWhatFilesAgree() {
        QFETCH(QStringList, files);
        QFETCH(QString, folder);
        QFETCH(QByteArray, search);
        QFETCH(QList<LogEntry::Kind>, kinds);
        QFETCH(int, errors);
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("album")));
        QStringList paths;
        for (const QString& file : files) {
            paths << dir.filePath(QStringLiteral("album/%1.mp3").arg(paths.size() + 1));
            QVERIFY(makeMp3(paths.last(), {file.section('|', 0, 0), "Song", file.section('|', 1)},
                            Writer::V2Only));
        }
        server->clearRequests();
        if (!search.isEmpty())
            server->serve(imageSearchTarget(search), imageSearchPage({}));
        EngineRun::Recording seen(*renamer);
        TagRenameSettings settings;
        settings.files = false;
        settings.folders = true;
        settings.covers = true;
        settings.coverFallback = false;
        settings.searchEngine = CoverPages::ImageSearch;
        const TagRenameOutcome run = runRenamer(*renamer, paths, settings);
        QCOMPARE(run.ends, 1);
        QCOMPARE(entries(dir.path()), QStringList{folder});
        QCOMPARE(server->requests().size(), search.isEmpty() ? 0 : 1);
        if (!search.isEmpty())
            QCOMPARE(server->count(imageSearchTarget(search)), 1);
        QList<LogEntry::Kind> logged = seen.kinds();
        logged.removeAll(LogEntry::SearchFoundNothing);
        QCOMPARE(logged, kinds);
        QVERIFY(seen.summary);
        QCOMPARE(seen.summary->errors, errors);
    }

    // A folder is named once, from what its files share (a file with the ignore pattern
    // has no say); a folder of two albums shares no album and keeps its name, logged with the
    // albums its files name.
    void oncePerFolder() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("old") && QDir(dir.path()).mkdir("mixed"));
        const QString f1 = dir.filePath("old/1.mp3");
        const QString f2 = dir.filePath("old/2.mp3");
        const QString f3 = dir.filePath("old/3.mp3");
        QVERIFY(makeMp3(f1, {"Band", "One", "Live"}, Writer::V2Only));
        QVERIFY(makeMp3(f2, {"Other", "Ignored_Title", "Else"}, Writer::V2Only));
        QVERIFY(makeMp3(f3, {"Band", "Song", "Live"}, Writer::V2Only));
        const QString m1 = dir.filePath("mixed/1.mp3");
        const QString m2 = dir.filePath("mixed/2.mp3");
        QVERIFY(makeMp3(m1, {"Band", "Song", "Live"}, Writer::V2Only));
        QVERIFY(makeMp3(m2, {"Other", "Song", "Else"}, Writer::V2Only));
        TagRenameSettings settings;
        settings.files = false;
        settings.folders = true;
        const TagRenameOutcome run = runRenamer(*renamer, {f1, f2, f3, m1, m2}, settings);
        QCOMPARE(run.ends, 1);
        QCOMPARE(run.log,
                 (QStringList{"Found 'to ignore' pattern in ID3-Tags -> "
                              "skipped :: " +
                                  f2,
                              "The files of this folder name different "
                              "albums (Band - Live; Other - Else) -> not named after one, no "
                              "cover searched :: " +
                                  dir.filePath("mixed")}));
        QCOMPARE(entries(dir.path()), (QStringList{"Band - Live", "mixed"}));
        QCOMPARE(entries(dir.filePath("Band - Live")), (QStringList{"1.mp3", "2.mp3", "3.mp3"}));
    }

    void folderRenaming_data() {
        QTest::addColumn<QStringList>("albums"); // folder:artist:album:genre
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("logLines");
        QTest::newRow("plain and Soundtrack")
            << QStringList{"a:Band:Live:Rock", "b:Band:Film:Soundtrack", "c:Band:Low:soundtrack"}
            << QStringList{"Band - Live", "Band - Low", "Soundtrack - Film"} << 0;
        QTest::newRow("already named")
            << QStringList{"Band - Live:Band:Live:Rock"} << QStringList{"Band - Live"} << 0;
        QTest::newRow("two albums, one name") << QStringList{"a:Band:Live:Rock", "b:Band:Live:Rock"}
                                              << QStringList{"Band - Live", "b"} << 1;
        QTest::newRow("slash in the album becomes _")
            << QStringList{"a:AC:DC/Live:Rock"} << QStringList{"AC - DC_Live"} << 0;
        QTest::newRow("parent and subfolder")
            << QStringList{"p:Band:Live:Rock", "p/s:Other:Bonus:Rock"}
            << QStringList{"Band - Live", "Band - Live/Other - Bonus"} << 0;
    }
    void folderRenaming() {
        QFETCH(QStringList, albums);
        QFETCH(QStringList, after);
        QFETCH(int, logLines);
        QTemporaryDir dir;
        QStringList list;
        for (const QString& album : albums) {
            const QStringList f = album.split(':');
            const QString folder = dir.filePath(f.at(0));
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(makeMp3(folder + "/t.mp3", {f.at(1), "Song", f.at(2), "", "", f.at(3)},
                            Writer::V2Only));
            list << folder + "/t.mp3";
        }
        TagRenameSettings settings;
        settings.files = false;
        settings.folders = true;
        const TagRenameOutcome run = runRenamer(*renamer, list, settings);
        QCOMPARE(run.ends, 1);
        QCOMPARE(run.log.size(), logLines);
        for (const QString& line : run.log)
            QVERIFY2(line.startsWith("Could not rename folder '"), qPrintable(line));
        QStringList found = TagFixtures::folders(dir.path());
        QCOMPARE(found, after);
    }

    // "%Song" and "%Track" are a file's, not a folder's: they stay in a folder name as
    // written, and a folder is named whether its files have a track or not.
    void folderTemplateWithSongAndTrack() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("a"));
        QVERIFY(QDir(dir.path()).mkdir("b"));
        QVERIFY(
            makeMp3(dir.filePath("a/t.mp3"), {"Band", "Song", "Live", "", "3"}, Writer::V2Only));
        QVERIFY(makeMp3(dir.filePath("b/t.mp3"), {"Band", "Song", "Other"}, Writer::V2Only));
        TagRenameSettings settings;
        settings.files = false;
        settings.folders = true;
        settings.folderTemplate = "%Track %Song %Album %Year";
        const TagRenameOutcome run =
            runRenamer(*renamer, {dir.filePath("a/t.mp3"), dir.filePath("b/t.mp3")}, settings);
        QCOMPARE(run.log.size(), 0);
        QCOMPARE(TagFixtures::folders(dir.path()),
                 (QStringList{"%Track %Song Live 0", "%Track %Song Other 0"}));
    }

    // Folder renaming off: nothing is renamed and nothing logged for folders.
    void foldersOff() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("a"));
        QVERIFY(makeMp3(dir.filePath("a/t.mp3"), {"Band", "Song", "Live"}, Writer::V2Only));
        const TagRenameOutcome run = runRenamer(*renamer, {dir.filePath("a/t.mp3")});
        QCOMPARE(run.ends, 1);
        QCOMPARE(run.log, QStringList());
        QCOMPARE(TagFixtures::folders(dir.path()), QStringList{"a"});
        QCOMPARE(entries(dir.filePath("a")), QStringList{"Band - Song.mp3"});
    }

    // The covers of three albums: one there already, one the service does not find, one it
    // finds (its folder holds two files, one search). The figures count them, the log tells
    // of the one not found, an entry of the fetcher reaches the run's log, and the run ends
    // once.
    void coverFiguresAndEnd() {
        QTemporaryDir dir;
        QDir root(dir.path());
        for (const char* folder : {"a", "b", "c"})
            QVERIFY(root.mkdir(folder));
        QVERIFY(makeMp3(root.filePath("a/t.mp3"), {"Band", "Song", "Live"}, Writer::V2Only));
        QVERIFY(writeCover(root.filePath("a"), "present"));
        QVERIFY(makeMp3(root.filePath("b/t.mp3"), {"Band", "Song", "Film"}, Writer::V2Only));
        QVERIFY(makeMp3(root.filePath("c/1.mp3"), {"Other", "Song", "X", "", "", "Soundtrack"},
                        Writer::V2Only));
        QVERIFY(makeMp3(root.filePath("c/2.mp3"), {"Other", "Song 2", "X"}, Writer::V2Only));
        const QByteArray picture = jpeg(Qt::red);
        server->serve("/pics/x.jpg", picture);
        server->serve(imageSearchTarget("Film+Band"), imageSearchPage({}));
        server->serve(imageSearchTarget("X+Other"), imageSearchPage({server->url("/pics/x.jpg")}));
        server->clearRequests();

        EngineRun::Recording seen(*renamer);
        QSignalSpy ended(renamer.get(), &SonvelRun::ended);
        TagRenameSettings settings;
        settings.files = false;
        settings.covers = true;
        settings.coverFallback = false;
        settings.searchEngine = CoverPages::ImageSearch;
        const TagRenameOutcome run =
            runRenamer(*renamer,
                       {root.filePath("a/t.mp3"), root.filePath("b/t.mp3"),
                        root.filePath("c/1.mp3"), root.filePath("c/2.mp3")},
                       settings);
        QCOMPARE(run.ends, 1);
        // An entry of the fetcher's own reaches the run's log as the fetcher gave it.
        QCOMPARE(seen.entriesOf(LogEntry::SearchFoundNothing).size(), 1);
        QCOMPARE(seen.entriesOf(LogEntry::SearchFoundNothing).first().detail,
                 QStringLiteral("Band - Film"));
        QVERIFY(run.log.contains(
            LogFormat::plain(seen.entriesOf(LogEntry::SearchFoundNothing).first())));

        // One search for each album without a cover, on the service chosen, and the picture.
        QCOMPARE(server->count(imageSearchTarget("Film+Band")), 1);
        QCOMPARE(server->count(imageSearchTarget("X+Other")), 1);
        QCOMPARE(server->count("/pics/x.jpg"), 1);
        QCOMPARE(server->requests().size(), 3);
        QCOMPARE(TagFixtures::contents(root.filePath("c/cover.jpg")), picture);
        QCOMPARE(TagFixtures::contents(root.filePath("a/cover.jpg")), QByteArray("present"));
        QVERIFY(!QFile::exists(root.filePath("b/cover.jpg")));

        // A figure as each album's turn comes: its name, the albums left, the one passed over
        // for its cover and, for the second, the one not found.
        const QList<PanelFigures> downloads = withStatus(seen, "Downloading Cover Artwork...");
        QList<QVariantList> shown;
        for (const PanelFigures& f : downloads) {
            QVERIFY(f.download);
            QVERIFY(f.file.isEmpty());
            QCOMPARE(f.gained, 0);
            // The album with its cover is passed over before it is queued.
            QCOMPARE(f.maximum, 2);
            shown << QVariantList{f.folder, f.toDo, f.value, f.errors, f.skipped};
        }
        QCOMPARE(shown,
                 (QList<QVariantList>{{"Band - Film", 2, 0, 0, 1}, {"Other - X", 1, 1, 1, 1}}));

        // Whatever the fetcher still had queued after its end starts nothing and ends nothing.
        QCoreApplication::processEvents();
        QCOMPARE(ended.count(), 1);
        QCOMPARE(renamer->phase(), SonvelRun::Phase::Ended);
    }

    // A stop between two files of the walk: the files read so far keep their new names, no
    // other file and no folder is renamed, what the stopped walk still had queued changes
    // nothing, and the run ends once. The next run starts afresh.
    void stopDuringWalk() {
        QTemporaryDir dir;
        const QStringList list = TagFixtures::makeManyMp3(dir.path(), 12, 4);
        QCOMPARE(list.size(), 12);
        const QMap<QString, QByteArray> before = TagFixtures::fileHashes(dir.path());
        // The stop comes from the event loop while the walk is held before its ninth file.
        const StopBeforeFile stop(*renamer, 9);
        EngineRun::Recording seen(*renamer);
        TagRenameSettings settings;
        settings.folders = true;
        const TagRenameOutcome run = runRenamer(*renamer, list, settings);
        QCOMPARE(run.ends, 1);
        QVERIFY(seen.summary->stopped);
        QCOMPARE(seen.phases.last(), SonvelRun::Phase::Ended);
        QVERIFY(!seen.phases.contains(SonvelRun::Phase::RenamingFolders));
        // A figure for each file read before the stop, and none after.
        QStringList read;
        for (int i = 0; i < 8; ++i)
            read << QFileInfo(list.at(i)).fileName();
        QCOMPARE(run.filesRead(), read);

        // What the stopped walk had queued is delivered, and reads nothing.
        QCoreApplication::processEvents();
        const QMap<QString, QByteArray> after = TagFixtures::fileHashes(dir.path());
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < list.size(); ++i) {
            const QString folder = QStringLiteral("album %1/").arg(i / 4 + 1);
            const QString old = folder + QFileInfo(list.at(i)).fileName();
            const QString now =
                i < 8 ? folder + QStringLiteral("Band %1 - Song %2.mp3").arg(i / 4 + 1).arg(i)
                      : old;
            QVERIFY2(after.contains(now), qPrintable(now));
            QCOMPARE(after.value(now), before.value(old));
        }
        QCOMPARE(TagFixtures::folders(dir.path()), (QStringList{"album 1", "album 2", "album 3"}));

        // The next run starts afresh.
        settings.files = false;
        const TagRenameOutcome next = runRenamer(*renamer, {list.at(8)}, settings);
        QCOMPARE(next.ends, 1);
        QCOMPARE(TagFixtures::folders(dir.path()),
                 (QStringList{"Band 3 - Album 3", "album 1", "album 2"}));
    }

    // The review is a request the run waits on: nothing is renamed while it is open, the run
    // goes on when the answer comes later from the event loop, with what was unticked left
    // alone, and an answer the run no longer waits for changes nothing.
    void reviewAnsweredLater() {
        QTemporaryDir dir;
        const QStringList list = TagFixtures::makeManyMp3(dir.path(), 4, 2);
        QCOMPARE(list.size(), 4);
        const QStringList before = TagFixtures::tree(dir.path());
        SonvelRun run;
        run.setRenamesReviewed(true);
        QList<PlannedRename> asked;
        QStringList treeWhileOpen;
        QList<SonvelRun::Phase> phaseWhileOpen;
        connect(&run, &SonvelRun::renameReviewRequested, this,
                [&](const QList<PlannedRename>& plan) {
                    asked = plan;
                    QTimer::singleShot(0, this, [&] {
                        treeWhileOpen = TagFixtures::tree(dir.path());
                        phaseWhileOpen << run.phase();
                        QList<PlannedRename> answer = asked;
                        for (PlannedRename& rename : answer)
                            rename.chosen = rename.oldPath != list.at(0);
                        run.answerRenameReview(answer, true);
                    });
                });
        EngineRun::Recording seen(run);
        TagRenameSettings settings;
        settings.preview = true;
        const TagRenameOutcome outcome = runRenamer(run, list, settings);
        QCOMPARE(outcome.ends, 1);
        QVERIFY(!seen.summary->stopped);
        QCOMPARE(asked.size(), 4);
        QCOMPARE(phaseWhileOpen, QList<SonvelRun::Phase>{SonvelRun::Phase::ReviewingRenames});
        QCOMPARE(treeWhileOpen, before);
        const QStringList renamed{"album 1",
                                  "album 1/" + QFileInfo(list.at(0)).fileName(),
                                  "album 1/Band 1 - Song 1.mp3",
                                  "album 2",
                                  "album 2/Band 2 - Song 2.mp3",
                                  "album 2/Band 2 - Song 3.mp3"};
        QCOMPARE(TagFixtures::tree(dir.path()), renamed);
        QCOMPARE(seen.summary->filesRenamed, 3);

        run.answerRenameReview(asked, true);
        run.answerRenameReview(asked, false);
        QCoreApplication::processEvents();
        QCOMPARE(TagFixtures::tree(dir.path()), renamed);
        QCOMPARE(run.phase(), SonvelRun::Phase::Ended);
    }

    // Stop from a listener the moment the run says it reads tags, or shows the first file
    // read: nothing is renamed and the run ends once.
    void stopFromAListener_data() {
        QTest::addColumn<bool>("atPhase");
        QTest::newRow("on the phase") << true;
        QTest::newRow("on the first file's figures") << false;
    }
    void stopFromAListener() {
        QFETCH(bool, atPhase);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("a"));
        QStringList list;
        for (const char* title : {"One", "Two", "Three"}) {
            list << dir.filePath(QStringLiteral("a/%1.mp3").arg(list.size()));
            QVERIFY(makeMp3(list.last(), {"Band", title, "Live"}, Writer::V2Only));
        }
        const QMap<QString, QByteArray> before = TagFixtures::fileHashes(dir.path());
        QObject context;
        if (atPhase) {
            connect(renamer.get(), &SonvelRun::phaseChanged, &context, [this](SonvelRun::Phase p) {
                if (p == SonvelRun::Phase::ReadingTags)
                    renamer->stop();
            });
        } else {
            connect(renamer.get(), &SonvelRun::figuresChanged, &context,
                    [this](const PanelFigures& f) {
                        if (f.status == QLatin1String("Processing ID3-Tags..."))
                            renamer->stop();
                    });
        }
        EngineRun::Recording seen(*renamer);
        TagRenameSettings settings;
        settings.folders = true;
        const TagRenameOutcome run = runRenamer(*renamer, list, settings);
        // Whatever the stopped run left queued is delivered, and does nothing.
        QCoreApplication::processEvents();
        QCOMPARE(run.ends, 1);
        QVERIFY(seen.summary->stopped);
        QCOMPARE(TagFixtures::fileHashes(dir.path()), before);
        QCOMPARE(run.log, QStringList());
    }

    // Stop while reading or while a cover request is pending. The stopped run's request is cut
    // at once: its answer, sent after the stop, or none at all, renames nothing and ends
    // nothing, and the next run, started at once, fetches its own covers and shows its own
    // figures.
    void stopDuringCovers_data() {
        QTest::addColumn<QString>("stopAt");
        QTest::newRow("while reading") << "reading";
        QTest::newRow("request answered after the stop") << "late";
        QTest::newRow("request never answered") << "never";
    }
    void stopDuringCovers() {
        QFETCH(QString, stopAt);
        QTemporaryDir dir;
        QDir root(dir.path());
        for (const char* folder : {"a", "b", "c"})
            QVERIFY(root.mkdir(folder));
        // b has its cover already: the stopped run counts it as passed over.
        QVERIFY(makeMp3(root.filePath("b/t.mp3"), {"Band", "Song", "Kept"}, Writer::V2Only));
        QVERIFY(writeCover(root.filePath("b"), "present"));
        QVERIFY(makeMp3(root.filePath("a/t.mp3"), {"Band", "Song", "Live"}, Writer::V2Only));
        QVERIFY(makeMp3(root.filePath("c/t.mp3"), {"Other", "Song", "Next"}, Writer::V2Only));
        // "late": the answer is held until the run has been stopped, then sent.
        HttpTestServer::Answer pending =
            stopAt == "never" ? HttpTestServer::never() : HttpTestServer::Answer();
        pending.body = imageSearchPage({});
        if (stopAt == "late")
            pending = HttpTestServer::heldBack(pending);
        server->serve(imageSearchTarget("Live+Band"), pending);
        server->serve(imageSearchTarget("Next+Other"), imageSearchPage({}));
        server->clearRequests();

        // The request's time limit and the paces run on a clock of the test's, so that what
        // a stopped run left running can be seen and made due.
        TestClock clock;
        renamer->setCoverClock(&clock);
        const auto systemClock = qScopeGuard([this] { renamer->setCoverClock(nullptr); });
        QSignalSpy end(renamer.get(), &SonvelRun::ended);
        QMetaObject::Connection c;
        if (stopAt == "reading") {
            // The figures of the first file read: the stop comes inside the walk.
            c = connect(renamer.get(), &SonvelRun::figuresChanged, this,
                        [this](const PanelFigures& f) {
                            if (!f.file.isEmpty())
                                renamer->stop();
                        });
        } else {
            c = connect(server.get(), &HttpTestServer::requestReceived, renamer.get(),
                        [this] { renamer->stop(); });
        }
        RunSettings settings;
        settings.replayGainEnabled = false;
        settings.renameFolders = true;
        settings.downloadCovers = true;
        settings.folderTemplate = "%Artist - %Album";
        settings.fileTemplate = "%Artist - %Song";
        settings.searchEngine = CoverPages::ImageSearch;
        settings.coverHosts = storedCoverHosts();
        settings.tools.mp3gainFound = true;
        renamer->setSettings(settings);
        renamer->start({root.filePath("b/t.mp3"), root.filePath("a/t.mp3")});
        QTRY_COMPARE_WITH_TIMEOUT(end.count(), 1, 10000);
        disconnect(c);
        QVERIFY(end.at(0).at(0).value<RunSummary>().stopped);
        QCOMPARE(server->requests().size(), stopAt == "reading" ? 0 : 1);
        // The stopped run keeps no time limit or pace running; an answer that comes after the
        // stop, and any wait made due, find nothing to act on.
        QCOMPARE(clock.running(), 0);
        if (stopAt == "late") {
            QSignalSpy sent(server.get(), &HttpTestServer::answerSent);
            QCOMPARE(server->release(imageSearchTarget("Live+Band")), 1);
            // The stopped fetch's thread has ended and its connection with it: the server may
            // have seen it close already, and then tells at once.
            QVERIFY(!sent.isEmpty() || sent.wait(20000));
        }
        clock.advance(10 * 60 * 1000);
        QCoreApplication::processEvents();
        QCOMPARE(end.count(), 1);

        TagRenameSettings next;
        next.files = false;
        next.folders = true;
        next.covers = true;
        next.searchEngine = CoverPages::ImageSearch;
        const TagRenameOutcome run = runRenamer(*renamer, {root.filePath("c/t.mp3")}, next);
        QCOMPARE(run.ends, 1);
        QCOMPARE(server->count(imageSearchTarget("Next+Other")), 1);
        int downloads = 0;
        for (const QVariantList& figures : run.status) {
            if (figures.at(0).toString() == QLatin1String("Downloading Cover Artwork...")) {
                ++downloads;
                QCOMPARE(figures.at(5).toInt(), 0); // covers already there: none in this run
            }
        }
        QVERIFY(downloads > 0);

        // Whatever the stopped run left queued is delivered, and does nothing.
        QCoreApplication::processEvents();
        QCOMPARE(end.count(), 2);
        QCOMPARE(TagFixtures::folders(dir.path()), (QStringList{"Other - Next", "a", "b"}));
        QVERIFY(!QFile::exists(root.filePath("a/cover.jpg")));
    }
};

QTEST_GUILESS_MAIN(TestRenamer)
#include "tst_engine_renamer.moc"
