#include "../cover/coverfixture.h"
#include "audiofixtures.h"
#include "base/catalogue.h"
#include "cover/coverdownload.h"
#include "rename/renamefiles.h"
#include "tagfixtures.h"
#include "tagrenamerun.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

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

} // namespace

class TestRenamer : public QObject {
    Q_OBJECT
    QWidget window;
    QTemporaryDir config;
    std::unique_ptr<HttpTestServer> server;
    renameFiles* renamer = nullptr;

private Q_SLOTS:
    void initTestCase() {
        // The cover services are this loopback server; the downloader reads its hosts once.
        useSettingsFolder(config);
        server = std::make_unique<HttpTestServer>();
        QVERIFY(server->listen());
        pointCoverHostsAt(server->host());
        renamer = new renameFiles(&window);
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
        QCOMPARE(run.log, QStringList{"<font color='red'>No ID3-Tag found -> skipped</font> :: " +
                                      file.toHtmlEscaped() + "<br>"});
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
        QCOMPARE(run.log, QStringList{"<font color='red'>Could not rename file " +
                                      dir.filePath("&lt;i&gt;/x.mp3") +
                                      " to A&amp;B - &lt;b&gt;.mp3</font><br>"});
    }

    // Entries of other kinds are passed over but counted in the progress; the extensions are
    // recognised in any letter case.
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
        const QStringList list{untagged, folder + "/notes.txt", capitals, folder + "/b.mp3.bak",
                               named,    folder + "/d.wav",     ogg};

        const TagRenameOutcome run = runRenamer(*renamer, list);
        QCOMPARE(run.ends, 1);
        QCOMPARE(run.log.size(), 1); // the untagged file; the named ones keep their names
        QCOMPARE(entries(folder),
                 (QStringList{"Band - Other.mp3", "Band - Song.MP3", "Band - Third.OGG", "x.mp3"}));

        QCOMPARE(run.status.size(), 4);
        const QVariantList first{"Processing ID3-Tags...",
                                 "A Folder Name Longer Than Thir",
                                 "x.mp3",
                                 6,
                                 0,
                                 0,
                                 0,
                                 1,
                                 7,
                                 false};
        QCOMPARE(run.status.at(0), first);
        const QVariantList second{"Processing ID3-Tags...",
                                  "A Folder Name Longer Than Thir",
                                  "Band - Song.MP3",
                                  4,
                                  0,
                                  1,
                                  0,
                                  3,
                                  7,
                                  false};
        QCOMPARE(run.status.at(1), second);
        QCOMPARE(run.status.at(2).at(7).toInt(), 5);
        QCOMPARE(run.status.at(3).at(2).toString(), QStringLiteral("c.OGG"));
        QCOMPARE(run.status.at(3).at(7).toInt(), 7);
        QCOMPARE(renamer->skippedFiles, 0);
        QCOMPARE(renamer->fileIndex, 0);
        QVERIFY(renamer->tagFile.isEmpty());
    }

    void nothingToRead() {
        for (const QStringList& list :
             {QStringList{}, QStringList{"/nowhere/a.wav", "/nowhere/a.mp3.bak", "/nowhere/x"}}) {
            QSignalSpy end(renamer, &renameFiles::signal_allJobsFinished);
            QSignalSpy status(renamer, &renameFiles::signal_updateDownloadInfos);
            QList<QString> files = list;
            renamer->startRenaming(files, true, true, false, "%Artist", "%Song", 0);
            QCOMPARE(end.count(), 1); // at once, without reading anything
            QCOMPARE(status.count(), 0);
        }
    }

    // Covers alone: one file read per stretch of entries in one folder.
    void coversOnlyWalk_data() {
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("read");
        QTest::newRow("one stretch")
            << QStringList{"A/a1.mp3", "A/a2.mp3", "A/a3.mp3"} << QStringList{"a1.mp3"};
        QTest::newRow("folders interleaved")
            << QStringList{"A/a1.mp3", "B/b1.mp3", "A/a2.mp3", "A/x.ogg", "A/a3.mp3"}
            << QStringList{"a1.mp3", "b1.mp3", "a2.mp3"};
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
            list << path;
        }
        TagRenameSettings settings;
        settings.files = false;
        settings.covers = true;
        const TagRenameOutcome run = runRenamer(*renamer, list, settings);
        QCOMPARE(run.ends, 1);
        QCOMPARE(run.filesRead(), read);
    }

    // A folder gets its name from the first of its files whose tags pass.
    void oncePerFolder() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("old"));
        const QString f1 = dir.filePath("old/1.mp3");
        const QString f2 = dir.filePath("old/2.mp3");
        const QString f3 = dir.filePath("old/3.mp3");
        QVERIFY(makeMp3(f1, {"", "No Artist", "Live"}, Writer::V2Only));
        QVERIFY(makeMp3(f2, {"Band", "Ignored_Title", "Live"}, Writer::V2Only));
        QVERIFY(makeMp3(f3, {"Band", "Song", "Live"}, Writer::V2Only));
        QVERIFY(makeMp3(dir.filePath("old/4.mp3"), {"Other", "Song", "Else"}, Writer::V2Only));
        TagRenameSettings settings;
        settings.files = false;
        settings.folders = true;
        const TagRenameOutcome run =
            runRenamer(*renamer, {f1, f2, f3, dir.filePath("old/4.mp3")}, settings);
        QCOMPARE(run.ends, 1);
        QCOMPARE(run.log,
                 (QStringList{"<font color='red'>Not all ID3-Tags found or not all tags are valid "
                              "-> skipped</font> :: " +
                                  f1 + "<br>",
                              "<font color='red'>Found 'to ignore' pattern in ID3-Tags -> "
                              "skipped</font> :: " +
                                  f2 + "<br>"}));
        QCOMPARE(entries(dir.path()), QStringList{"Band - Live"});
        QCOMPARE(entries(dir.filePath("Band - Live")),
                 (QStringList{"1.mp3", "2.mp3", "3.mp3", "4.mp3"}));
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
            QVERIFY2(line.startsWith("<font color='red'>Could not rename folder '"),
                     qPrintable(line));
        QStringList found = TagFixtures::folders(dir.path());
        QCOMPARE(found, after);
    }

    // "%Song" and "%Track" stay in a folder name, but files without them are still skipped.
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
        QCOMPARE(run.log.size(), 1); // b has no track
        QCOMPARE(TagFixtures::folders(dir.path()), (QStringList{"%Track %Song Live 0", "b"}));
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

    // The downloader's three signals reach the renamer.
    void downloaderWiring() {
        CoverDownload* d = renamer->coverDownloader;
        QCOMPARE(d->parent(), renamer);
        QSignalSpy log(renamer, &renameFiles::signal_addToErrorlog);
        QSignalSpy status(renamer, &renameFiles::signal_updateDownloadInfos);
        QSignalSpy end(renamer, &renameFiles::signal_allJobsFinished);

        LogEntry entry;
        entry.kind = LogEntry::DownloadError;
        entry.detail = QStringLiteral("<line>");
        Q_EMIT d->signal_logEntry(entry);
        QCOMPARE(log.count(), 1);
        QCOMPARE(log.at(0).at(0).toString(), QStringLiteral("Download error: &lt;line&gt;"));

        const QList<DownloadJobClass> saved = d->downloadJobs;
        d->downloadJobs.clear();
        for (const char* name : {"Band - Live", "Band - Film", "Other - X"}) {
            DownloadJobClass job;
            job.displayName = name;
            d->downloadJobs << job;
        }
        d->currentJob = 1;
        d->coversNotFound = 1;
        d->coversAlreadyPresent = 2;
        Q_EMIT d->signal_updateDownloadInfos();
        d->currentJob = 3;
        Q_EMIT d->signal_updateDownloadInfos();
        QCOMPARE(status.count(), 2);
        QCOMPARE(status.at(0), (QVariantList{"Downloading Cover Artwork...", "Band - Film", "", 2,
                                             1, 2, 0, 1, 3, true}));
        QCOMPARE(status.at(1),
                 (QVariantList{"Downloading Cover Artwork...", "", "", 0, 1, 2, 0, 3, 3, true}));
        d->downloadJobs = saved;
        d->currentJob = 0;
        d->coversNotFound = 0;
        d->coversAlreadyPresent = 0;

        renamer->tagFile = "x";
        renamer->fileIndex = 4;
        Q_EMIT d->signal_allDownloadsFinished();
        QCOMPARE(end.count(), 1);
        QVERIFY(renamer->tagFile.isEmpty());
        QCOMPARE(renamer->fileIndex, 0);
    }

    // The cover job of a folder: display name, search text, the folder and the engine. Seen
    // in the downloader's queue; a downloader that queues nothing cannot show it.
    void coverJob() {
        CoverDownload* d = renamer->coverDownloader;
        QTemporaryDir dir;
        d->addDownloadJob("probe", "probe", dir.path(), 7);
        const bool queues = !d->downloadJobs.isEmpty();
        d->downloadJobs.clear();
        if (!queues)
            QSKIP("the cover downloader queues no jobs");

        QVERIFY(QDir(dir.path()).mkdir("a"));
        QVERIFY(makeMp3(dir.filePath("a/1.mp3"), {"Band", "Song", "Live", "", "", "Soundtrack"},
                        Writer::V2Only));
        QVERIFY(makeMp3(dir.filePath("a/2.mp3"), {"Band", "Song 2", "Live"}, Writer::V2Only));
        QList<DownloadJobClass> queued;
        // The queue as it stands when the downloads start. The engine index 7 names no
        // service, so nothing is ever requested.
        QMetaObject::Connection c =
            connect(renamer, &renameFiles::signal_updateDownloadInfos, this, [&] {
                if (queued.isEmpty())
                    queued = d->downloadJobs;
            });
        TagRenameSettings settings;
        settings.files = false;
        settings.covers = true;
        settings.searchEngine = 7;
        const TagRenameOutcome run =
            runRenamer(*renamer, {dir.filePath("a/1.mp3"), dir.filePath("a/2.mp3")}, settings);
        disconnect(c);
        QCOMPARE(run.ends, 1);
        QCOMPARE(queued.size(), 1);
        QCOMPARE(queued.at(0).displayName, QStringLiteral("Band - Live"));
        QCOMPARE(queued.at(0).folderPath, dir.filePath("a"));
        QCOMPARE(d->searchEngine, 7);
    }

    // A stop during the walk: the tool's later finish is ignored, no folder is renamed and
    // the run does not end by itself.
    void stopDuringWalk() {
        QTemporaryDir dir;
        QStringList list;
        for (const char* folder : {"a", "b", "c"}) {
            QVERIFY(QDir(dir.path()).mkdir(folder));
            for (const char* file : {"1.mp3", "2.mp3"}) {
                const QString path = dir.filePath(QString(folder) + "/" + file);
                QVERIFY(makeMp3(path, {"Band", QString(folder) + file, folder}, Writer::V2Only));
                list << path;
            }
        }
        QSignalSpy end(renamer, &renameFiles::signal_allJobsFinished);
        QSignalSpy status(renamer, &renameFiles::signal_updateDownloadInfos);
        QMetaObject::Connection c =
            connect(renamer, &renameFiles::signal_updateDownloadInfos, this,
                    [this] { QTimer::singleShot(0, renamer, &renameFiles::cancelAllOperations); });
        QList<QString> files = list;
        renamer->startRenaming(files, true, true, false, "%Artist - %Album", "%Artist - %Song", 0);
        QVERIFY(status.wait(10000));
        disconnect(c);
        QTest::qWait(1500);
        QCOMPARE(status.count(), 1);
        QCOMPARE(end.count(), 0);
        QVERIFY(renamer->cancelled);
        QVERIFY(renamer->tagFile.isEmpty());
        QCOMPARE(TagFixtures::folders(dir.path()), (QStringList{"a", "b", "c"}));
        QCOMPARE(entries(dir.filePath("b")), (QStringList{"1.mp3", "2.mp3"}));

        // The next run starts afresh.
        TagRenameSettings settings;
        settings.folders = true;
        settings.folderTemplate = "%Artist - %Album";
        const TagRenameOutcome run = runRenamer(*renamer, list.mid(2, 1), settings);
        QCOMPARE(run.ends, 1);
        QCOMPARE(TagFixtures::folders(dir.path()), (QStringList{"Band - b", "a", "c"}));
    }

    // Stop while reading or while a cover request is pending. Whatever the stopped run still
    // has in flight renames nothing and ends nothing, and the next run, started at once, fetches
    // its own covers and shows its own figures.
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
        HttpTestServer::Answer pending =
            stopAt == "never" ? HttpTestServer::never() : HttpTestServer::Answer();
        pending.body = imageSearchPage({});
        pending.delayMs = stopAt == "late" ? 600 : 0;
        server->serve(imageSearchTarget("Live+Band"), pending);
        server->serve(imageSearchTarget("Next+Other"), imageSearchPage({}));
        server->clearRequests();
        renamer->coverDownloader->setWatchdogInterval(500);

        QSignalSpy end(renamer, &renameFiles::signal_allJobsFinished);
        QMetaObject::Connection c;
        if (stopAt == "reading") {
            c = connect(renamer, &renameFiles::signal_updateDownloadInfos, this, [this] {
                QTimer::singleShot(0, renamer, &renameFiles::cancelAllOperations);
            });
        } else {
            c = connect(server.get(), &HttpTestServer::requestReceived, renamer,
                        [this] { renamer->cancelAllOperations(); });
        }
        QList<QString> files{root.filePath("b/t.mp3"), root.filePath("a/t.mp3")};
        renamer->startRenaming(files, false, true, true, "%Artist - %Album", "%Artist - %Song",
                               CoverPages::ImageSearch);
        QTRY_VERIFY(renamer->cancelled);
        disconnect(c);
        QCOMPARE(server->requests().size(), stopAt == "reading" ? 0 : 1);

        TagRenameSettings settings;
        settings.files = false;
        settings.folders = true;
        settings.covers = true;
        settings.searchEngine = CoverPages::ImageSearch;
        const TagRenameOutcome next = runRenamer(*renamer, {root.filePath("c/t.mp3")}, settings);
        QCOMPARE(next.ends, 1);
        QCOMPARE(server->count(imageSearchTarget("Next+Other")), 1);
        int downloads = 0;
        for (const QVariantList& figures : next.status) {
            if (figures.at(0).toString() == QLatin1String("Downloading Cover Artwork...")) {
                ++downloads;
                QCOMPARE(figures.at(5).toInt(), 0); // covers already there: none in this run
            }
        }
        QVERIFY(downloads > 0);

        // The stopped run's answer, or its watchdog, comes and goes.
        QTest::qWait(1200);
        QCOMPARE(end.count(), 1);
        QCOMPARE(TagFixtures::folders(dir.path()), (QStringList{"Other - Next", "a", "b"}));
        QVERIFY(!QFile::exists(root.filePath("a/cover.jpg")));
        renamer->coverDownloader->setWatchdogInterval(15000);
    }
};

QTEST_MAIN(TestRenamer)
#include "tst_renamer.moc"
