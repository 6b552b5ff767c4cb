/*
 * Runs the renamer on MP3 files written into temporary folders, then compares the names on disk,
 * the log lines and the emitted signals with what the tags call for. Most tests build their files
 * with makeMp3, pass the paths and a TagRenameSettings to runRenamer, and read the outcome next to
 * a folder listing. Others call startRenaming or emit the cover downloader's signals themselves,
 * to see one step alone or to stop a run midway. The tests share one renamer, created in
 * initTestCase, so the state one test leaves in it is there when the next begins.
 */
#include "cover/coverdownload.h"
#include "rename/renamefiles.h"
#include "tagfixtures.h"
#include "tagrenamerun.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using TagFixtures::makeMp3;
using TagFixtures::Tags;
using TagFixtures::Writer;

// tagTable uses both types as data columns, and Qt Test stores column values by metatype, so
// addColumn and QFETCH need these declarations. They have to stand at global scope, outside any
// namespace.
Q_DECLARE_METATYPE(TagFixtures::Tags)
Q_DECLARE_METATYPE(TagFixtures::Writer)

namespace {

// The bars keep neighbouring values apart, so a swapped or empty field shows in the resulting
// name. The order differs on purpose from a Tags initialiser, which runs artist, title, album,
// year, track, genre.
const QString everyField = QStringLiteral("%Track|%Year|%Song|%Album|%Artist|%Genre");

// Lists files and folders sorted by name, so a test can compare the whole listing and notice a
// stray or missing entry. A folder that does not exist gives an empty list.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestRenamer : public QObject {
    Q_OBJECT
    QWidget window;
    // Created once, before the first test function. Counters, the cover queue and flags live in
    // this object, so a test that sets them by hand has to put them back.
    renameFiles* renamer = nullptr;

private Q_SLOTS:
    void initTestCase() { renamer = new renameFiles(&window); }

    // Real id3v2 on files tagged by the real taggers.
    void tagTable_data() {
        // The values streamed into a row must follow these columns in order and type, as Qt Test
        // checks each one against its column.
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<Tags>("tags");
        QTest::addColumn<QString>("fileTemplate");
        QTest::addColumn<QString>("name");

        // The track goes in as "07" and is expected as "7", so the leading zero must be dropped.
        // An ID3v1 tag keeps the track as one number, so there the zero is already lost in the
        // file.
        const Tags plain{"Band", "Song", "Live", "2001", "07", "Rock"};
        QTest::newRow("ID3v2") << Writer::V2Only << plain << everyField
                               << "7|2001|Song|Live|Band|Rock.mp3";
        QTest::newRow("ID3v1") << Writer::V1Only << plain << everyField
                               << "7|2001|Song|Live|Band|Rock.mp3";
        // The ID3v1 title holds 30 characters: the whole title shows the ID3v2 tag is read.
        QTest::newRow("both, ID3v2 read, track 4/9 before the year")
            << Writer::Both
            << Tags{"Band",      "A Title Longer Than Thirty Characters", "Live", "2001", "4/9",
                    "Soundtrack"}
            << everyField
            << "4|2001|A Title Longer Than Thirty Characters|Live|Band|Soundtrack.mp3";
        // The accented letters in these values all exist in Latin-1, so the same tags can also be
        // written to ID3v1, at one byte a letter.
        const Tags unicode{QString::fromUtf8("Café Ünïcode"),
                           "Song",
                           QString::fromUtf8("Älbum"),
                           "1999",
                           "3",
                           "Pop"};
        QTest::newRow("both, non-ASCII") << Writer::Both << unicode << "%Artist - %Song"
                                         << QString::fromUtf8("Café Ünïcode - Song.mp3");
        QTest::newRow("ID3v1, non-ASCII (Latin-1 bytes)")
            << Writer::V1Only << unicode << "%Artist - %Album"
            << QString::fromUtf8("Café Ünïcode - Älbum.mp3");
        // The track "4/9" must come out as 4, with nothing of the total or of the frame after it.
        // The genre is free text, not an entry of the numbered ID3v1 list, and must pass through
        // unchanged.
        QTest::newRow("UTF-16 frames, 4/9 with a length frame after it")
            << Writer::Utf16
            << Tags{QString::fromUtf8("Café Ünïcode"),
                    QString::fromUtf8("Sông"),
                    QString::fromUtf8("Älbum"),
                    "2001",
                    "4/9",
                    "Free Text"}
            << everyField << QString::fromUtf8("4|2001|Sông|Älbum|Café Ünïcode|Free Text.mp3");
        // The title has to survive its own colon: cutting the value there would leave "Suite" or
        // "Part 2" instead of the full "1 Suite: Part 2.mp3".
        QTest::newRow("title holding a colon")
            << Writer::V2Only << Tags{"Band", "Suite: Part 2", "Live", "2001", "1", "Rock"}
            << "%Track %Song"
            << "1 Suite: Part 2.mp3";
    }
    void tagTable() {
        QFETCH(Writer, writer);
        QFETCH(Tags, tags);
        QFETCH(QString, fileTemplate);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString file = dir.filePath("input.mp3");
        QVERIFY(makeMp3(file, tags, writer));

        // Only the template is set here. The other settings keep their defaults, under which files
        // are renamed and folders are not.
        TagRenameSettings settings;
        settings.fileTemplate = fileTemplate;
        const TagRenameOutcome run = runRenamer(*renamer, {file}, settings);
        QCOMPARE(run.ends, 1);
        QCOMPARE(run.log, QStringList());
        QCOMPARE(entries(dir.path()), QStringList{name});
    }

    // A file without a tag keeps its name and leaves one log line. The angle brackets in the name
    // must be escaped in that line, yet stay as they are on disk.
    void noTag() {
        QTemporaryDir dir;
        const QString file = dir.filePath("a<b>.mp3");
        QVERIFY(makeMp3(file, {}, Writer::None));
        const TagRenameOutcome run = runRenamer(*renamer, {file});
        QCOMPARE(run.ends, 1);
        QCOMPARE(run.log, QStringList{"<font color='red'>No ID3-Tag found -> skipped</font> :: " +
                                      file.toHtmlEscaped() + "<br>"});
        QCOMPARE(entries(dir.path()), QStringList{"a<b>.mp3"});
    }

    // id3v2 prints UTF-8 only under a UTF-8 locale; the user's locale may be "C".
    void cLocale() {
        QTemporaryDir dir;
        const QString file = dir.filePath("x.mp3");
        QVERIFY(makeMp3(file, {QString::fromUtf8("Café"), QString::fromUtf8("Sông Ünï"), "Live"},
                        Writer::Utf16));
        // The locale is put back before the checks, because a failing QCOMPARE returns from the
        // function and would leave "C" set for the tests after it. If LC_ALL was unset, it comes
        // back as an empty value, which locale lookup treats like an unset one.
        const QByteArray saved = qgetenv("LC_ALL");
        qputenv("LC_ALL", "C");
        const TagRenameOutcome run = runRenamer(*renamer, {file});
        qputenv("LC_ALL", saved);
        QCOMPARE(run.log, QStringList());
        QCOMPARE(entries(dir.path()), QStringList{QString::fromUtf8("Café - Sông Ünï.mp3")});
    }

    // Tag values and paths reach the rich-text log escaped.
    void logEscaped() {
        QTemporaryDir dir;
        // The folder name holds markup too, so escaping only the file name would not be enough.
        QVERIFY(QDir(dir.path()).mkdir("<i>"));
        // This file already bears the name its tags ask for, so it needs no rename itself and
        // blocks the one wanted for x.mp3.
        const QString taken = dir.filePath("<i>/A&B - <b>.mp3");
        const QString file = dir.filePath("<i>/x.mp3");
        QVERIFY(makeMp3(taken, {"A&B", "<b>", "Live"}, Writer::V2Only));
        QVERIFY(makeMp3(file, {"A&B", "<b>", "Live"}, Writer::V2Only));
        const TagRenameOutcome run = runRenamer(*renamer, {taken, file});
        // filePath only joins strings, so the escaped spelling can be built with it although no
        // such folder exists. The source appears with its full path, the target as a bare name.
        QCOMPARE(run.log, QStringList{"<font color='red'>Could not rename file " +
                                      dir.filePath("&lt;i&gt;/x.mp3") +
                                      " to A&amp;B - &lt;b&gt;.mp3</font><br>"});
    }

    // Non-MP3 entries are passed over but counted in the progress; .MP3 is an MP3.
    void walkAndProgress() {
        QTemporaryDir dir;
        // The name is longer than the 30 characters the progress report shows, so the expected
        // rows below hold the cut form "A Folder Name Longer Than Thir".
        const QString folder = dir.filePath("A Folder Name Longer Than Thirty Letters");
        QVERIFY(QDir().mkpath(folder));
        const QString untagged = folder + "/x.mp3";
        // Only the case of the extension is off here: the file must be accepted as an MP3 and end
        // up as "Band - Song.mp3".
        const QString capitals = folder + "/Band - Song.MP3";
        const QString named = folder + "/Band - Other.mp3";
        QVERIFY(makeMp3(untagged, {}, Writer::None));
        QVERIFY(makeMp3(capitals, {"Band", "Song", "Live"}, Writer::V2Only));
        QVERIFY(makeMp3(named, {"Band", "Other", "Live"}, Writer::V2Only));
        // The MP3s stand at positions 1, 3 and 5 of 6, which are the positions the three progress
        // reports must give. The other entries are never created on disk; their names alone rule
        // them out.
        const QStringList list{untagged, folder + "/notes.txt", capitals, folder + "/b.mp3.bak",
                               named,    folder + "/c.ogg"};

        const TagRenameOutcome run = runRenamer(*renamer, list);
        QCOMPARE(run.ends, 1);
        QCOMPARE(run.log.size(), 1); // the untagged file; the named one needs no rename
        QCOMPARE(entries(folder), (QStringList{"Band - Other.mp3", "Band - Song.mp3", "x.mp3"}));

        QCOMPARE(run.status.size(), 3);
        // Entry 1 of 6 leaves 5 to go, and nothing has been skipped so far.
        const QVariantList first{"Processing ID3-Tags...",
                                 "A Folder Name Longer Than Thir",
                                 "x.mp3",
                                 5,
                                 0,
                                 0,
                                 0,
                                 1,
                                 6,
                                 false};
        QCOMPARE(run.status.at(0), first);
        // notes.txt used up position 2 without a report of its own, so this one says 3 of 6 with 3
        // left. The 1 counts x.mp3, skipped in between. The file is shown under the name it had
        // before its rename.
        const QVariantList second{"Processing ID3-Tags...",
                                  "A Folder Name Longer Than Thir",
                                  "Band - Song.MP3",
                                  3,
                                  0,
                                  1,
                                  0,
                                  3,
                                  6,
                                  false};
        QCOMPARE(run.status.at(1), second);
        // b.mp3.bak took position 4 in the same silent way.
        QCOMPARE(run.status.at(2).at(7).toInt(), 5);
        // The counters and the current file must be cleared by the end of a run, or the next run
        // on the same object would report wrong positions.
        QCOMPARE(renamer->skippedFiles, 0);
        QCOMPARE(renamer->fileIndex, 0);
        QVERIFY(renamer->tagFile.isEmpty());
    }

    void nothingToRead() {
        for (const QStringList& list : {QStringList{}, QStringList{"/nowhere/a.ogg"}}) {
            // The spies are made anew for each list, so both counts start from zero.
            QSignalSpy end(renamer, &renameFiles::signal_allJobsFinished);
            QSignalSpy status(renamer, &renameFiles::signal_updateDownloadInfos);
            QList<QString> files = list;
            // No event loop turns between this call and the checks, so the end signal has to be
            // emitted from inside startRenaming.
            renamer->startRenaming(files, true, true, false, "%Artist", "%Song", 0);
            QCOMPARE(end.count(), 1); // at once, without a tool run
            QCOMPARE(status.count(), 0);
        }
    }

    // Covers alone: one tool run per stretch of entries in one folder.
    void coversOnlyWalk_data() {
        QTest::addColumn<QStringList>("order");
        // "order" is the list given to the run; "read" holds the bare names of the files the tool
        // must be started on, in that order.
        QTest::addColumn<QStringList>("read");
        QTest::newRow("one stretch")
            << QStringList{"A/a1.mp3", "A/a2.mp3", "A/a3.mp3"} << QStringList{"a1.mp3"};
        // Coming back to A after B starts a new stretch, so a2 is read although a1 already was.
        // x.ogg lies in the same folder and does not break the stretch, so a3 is not read.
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
            // Several entries share a folder; mkpath also succeeds when the folder is already
            // there.
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            // Unusable tags: no cover job comes of them.
            if (entry.endsWith(".mp3"))
                QVERIFY(makeMp3(path, {}, Writer::None));
            list << path;
        }
        TagRenameSettings settings;
        // File renaming is on by default and needs the tags of each MP3, which would hide the
        // one-read-per-stretch behaviour.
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
        // The four files are tried in list order: 1 lacks an artist, 2 is turned down for its
        // title, and 3 passes and settles the name "Band - Live".
        QVERIFY(makeMp3(f1, {"", "No Artist", "Live"}, Writer::V2Only));
        QVERIFY(makeMp3(f2, {"Band", "Ignored_Title", "Live"}, Writer::V2Only));
        QVERIFY(makeMp3(f3, {"Band", "Song", "Live"}, Writer::V2Only));
        // These tags would give "Other - Else". They must have no effect and leave no log line,
        // since the name is settled by then.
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
        // The files move along with their folder and keep their own names, as file renaming is
        // off.
        QCOMPARE(entries(dir.filePath("Band - Live")),
                 (QStringList{"1.mp3", "2.mp3", "3.mp3", "4.mp3"}));
    }

    void folderRenaming_data() {
        QTest::addColumn<QStringList>("albums"); // folder:artist:album:genre
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("logLines");
        // The genre "Soundtrack" puts that word in place of the artist, so album Film becomes
        // "Soundtrack - Film". The match is case-sensitive: with "soundtrack" the artist stays,
        // giving "Band - Low".
        QTest::newRow("plain and Soundtrack")
            << QStringList{"a:Band:Live:Rock", "b:Band:Film:Soundtrack", "c:Band:Low:soundtrack"}
            << QStringList{"Band - Live", "Band - Low", "Soundtrack - Film"} << 0;
        QTest::newRow("already named")
            << QStringList{"Band - Live:Band:Live:Rock"} << QStringList{"Band - Live"} << 0;
        // Folder a takes the name first. Folder b then finds it in use, keeps its old name and
        // accounts for the one log line.
        QTest::newRow("two albums, one name") << QStringList{"a:Band:Live:Rock", "b:Band:Live:Rock"}
                                              << QStringList{"Band - Live", "b"} << 1;
        // The row is split at its colons, so the artist here is "AC" and the album "DC/Live". An
        // unreplaced slash would make the new name a path into another folder.
        QTest::newRow("slash in the album becomes _")
            << QStringList{"a:AC:DC/Live:Rock"} << QStringList{"AC - DC_Live"} << 0;
        // Once p is renamed, the path p/s no longer exists, so the order of the two renames
        // matters. Both must succeed without a log line.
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
            // The parts are folder, artist, album and genre, so none of them can itself hold a
            // colon. Year and track are left empty in the tags.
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
        // The list reaches into subfolders and gives their paths relative to the root, as in "Band
        // - Live/Other - Bonus".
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
        // Album and year are filled in while the song and track placeholders stay as text. The
        // empty year turns into 0, so folder a becomes "%Track %Song Live 0".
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
        // Called without settings, so the defaults apply: the file gets its new name and the
        // folder keeps the old one.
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
        // The downloader's signals are emitted by hand, so the connections are checked without a
        // download. The results are compared straight after each emission, with no event loop in
        // between.
        Q_EMIT d->signal_logEntry(entry);
        QCOMPARE(log.count(), 1);
        QCOMPARE(log.at(0).at(0).toString(), QStringLiteral("Download error: &lt;line&gt;"));

        // The made-up jobs below must not stay in the shared downloader, where a later cover run
        // would find them.
        const QList<DownloadJobClass> saved = d->downloadJobs;
        d->downloadJobs.clear();
        for (const char* name : {"Band - Live", "Band - Film", "Other - X"}) {
            DownloadJobClass job;
            job.displayName = name;
            d->downloadJobs << job;
        }
        // The job index counts from zero: 1 picks "Band - Film", and 3 - 1 leaves 2 to go. The 1
        // and 2 that follow in the report are the covers not found and those already present.
        d->currentJob = 1;
        d->coversNotFound = 1;
        d->coversAlreadyPresent = 2;
        Q_EMIT d->signal_updateDownloadInfos();
        // The index now equals the number of jobs, one past the last. The report must show an
        // empty name and 0 left instead of reaching beyond the list.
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

        // Both fields get values other than their cleared state, so the checks can tell that the
        // finish signal really resets them.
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
        // A trial job shows whether the downloader queues anything. It is cleared before the
        // possible skip, so it stays behind in neither case.
        d->addDownloadJob("probe", "probe", dir.path(), 7);
        const bool queues = !d->downloadJobs.isEmpty();
        d->downloadJobs.clear();
        if (!queues)
            QSKIP("the cover downloader queues no jobs");

        QVERIFY(QDir(dir.path()).mkdir("a"));
        // The genre does not affect the cover job: its display name is still expected to be "Band
        // - Live", unlike a folder name. The second file lies in the same folder and must not add
        // a second job.
        QVERIFY(makeMp3(dir.filePath("a/1.mp3"), {"Band", "Song", "Live", "", "", "Soundtrack"},
                        Writer::V2Only));
        QVERIFY(makeMp3(dir.filePath("a/2.mp3"), {"Band", "Song 2", "Live"}, Writer::V2Only));
        QList<DownloadJobClass> queued;
        // The queue as it stands when the downloads start. The engine index 7 names no
        // service, so nothing is ever requested.
        QMetaObject::Connection c =
            connect(renamer, &renameFiles::signal_updateDownloadInfos, this, [&] {
                // Reports that find the queue empty are passed over, and once a copy is held later
                // ones leave it alone, so changes made during the downloads do not reach it.
                if (queued.isEmpty())
                    queued = d->downloadJobs;
            });
        TagRenameSettings settings;
        settings.files = false;
        settings.covers = true;
        settings.searchEngine = 7;
        const TagRenameOutcome run =
            runRenamer(*renamer, {dir.filePath("a/1.mp3"), dir.filePath("a/2.mp3")}, settings);
        // The lambda refers to local variables of this test, so the connection must not outlive
        // the function.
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
                // The album equals the folder's own name, so a finished run would turn b into
                // "Band - b". A folder renamed despite the stop would be easy to spot.
                QVERIFY(makeMp3(path, {"Band", QString(folder) + file, folder}, Writer::V2Only));
                list << path;
            }
        }
        QSignalSpy end(renamer, &renameFiles::signal_allJobsFinished);
        QSignalSpy status(renamer, &renameFiles::signal_updateDownloadInfos);
        // The zero timer puts the stop off until control is back in the event loop, so
        // cancelAllOperations is not called from within the renamer's own emission.
        QMetaObject::Connection c =
            connect(renamer, &renameFiles::signal_updateDownloadInfos, this,
                    [this] { QTimer::singleShot(0, renamer, &renameFiles::cancelAllOperations); });
        QList<QString> files = list;
        renamer->startRenaming(files, true, true, false, "%Artist - %Album", "%Artist - %Song", 0);
        // wait() counts only signals that arrive while it is waiting, so the first report has to
        // come after startRenaming has returned.
        QVERIFY(status.wait(10000));
        // Left connected, the lambda would also cancel the second run further down, which emits
        // the same signal.
        disconnect(c);
        // The checks that follow are about things that must not happen, so the tool gets time to
        // finish and a late reaction gets the chance to show.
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
        // The single entry taken here is b/1.mp3. Only b may change its name; a and c staying put
        // shows that nothing collected by the stopped run is carried over.
        const TagRenameOutcome run = runRenamer(*renamer, list.mid(2, 1), settings);
        QCOMPARE(run.ends, 1);
        QCOMPARE(TagFixtures::folders(dir.path()), (QStringList{"Band - b", "a", "c"}));
    }

    // id3v2 missing from the search path: one line naming it, and the run ends.
    void toolMissing() {
        QTemporaryDir dir;
        const QString file = dir.filePath("t.mp3");
        QVERIFY(makeMp3(file, {"Band", "Song", "Live"}, Writer::V2Only));
        const QByteArray path = qgetenv("PATH");
        // The search path now holds just the temporary folder, where no program called id3v2 lies.
        qputenv("PATH", QFile::encodeName(dir.path()));
        // The same file is given twice, so the single log line shows that the missing tool is
        // reported once for the run and not once per file.
        const TagRenameOutcome run = runRenamer(*renamer, {file, file});
        // Put back before the checks, since a failing one would return and leave later tests
        // without the tool.
        qputenv("PATH", path);
        QCOMPARE(run.ends, 1);
        QCOMPARE(run.log.size(), 1);
        QVERIFY(run.log.at(0).contains("id3v2"));
        QVERIFY(run.log.at(0).startsWith("<font color='red'>"));
        QCOMPARE(entries(dir.path()), QStringList{"t.mp3"});

        // With the tool back the renamer works again.
        QCOMPARE(runRenamer(*renamer, {file}).ends, 1);
        QCOMPARE(entries(dir.path()), QStringList{"Band - Song.mp3"});
    }
};

// The macro creates the application object before the test object, which the QWidget member
// depends on. The .moc file is included because a class with Q_OBJECT is defined in this source
// file.
QTEST_MAIN(TestRenamer)
#include "tst_renamer.moc"
