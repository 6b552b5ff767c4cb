// Renames that must lose and overwrite nothing, driven through whole runs without gain.

#include "run/sonvelrun.h"
#include "tagfixtures.h"
#include "tagrenamerun.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using TagFixtures::makeMp3;
using TagFixtures::Writer;

namespace {

// Succeeds only if the file opened and took every byte. WriteOnly empties an existing file first,
// and the closing on return puts the bytes on disk before a run can read them.
bool writeFile(const QString& path, const QByteArray& contents) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// The contents of every file below root, whatever their names have become.
QStringList contents(const QString& root) {
    // A list and not a set: two files with equal bytes count twice, so losing one of them still
    // shows. Latin-1 maps each byte to one character, so no two hashes can become the same string.
    QStringList hashes;
    for (const QByteArray& hash : TagFixtures::fileHashes(root))
        hashes << QString::fromLatin1(hash);
    // The hashes come in the order of the paths, which a rename changes. Sorted, the list depends
    // on the bytes alone.
    hashes.sort();
    return hashes;
}

int countStarting(const QStringList& log, const QString& start) {
    int n = 0;
    for (const QString& line : log)
        n += line.startsWith(start) ? 1 : 0;
    return n;
}

} // namespace

// The tests share one run object, so what a test connects to it or changes in the process, such as
// $HOME, must be undone before the next. Files and settings are made anew in each test.
class TestRenameSafety : public QObject {
    Q_OBJECT
    std::unique_ptr<SonvelRun> renamer;

private Q_SLOTS:
    // One run for the whole test, as the window keeps one.
    void initTestCase() { renamer = std::make_unique<SonvelRun>(); }

    // A run full of collisions and bad tags loses and overwrites nothing.
    void nothingLost() {
        QTemporaryDir dir;
        QDir root(dir.path());
        QStringList list;
        // folder, file, title, album
        const QList<QStringList> files{
            {"Collide", "1.mp3", "Song", "Collide"},
            {"Collide", "2.mp3", "Song", "Collide"},  // the same name as 1
            {"Collide", "3.mp3", "Taken", "Collide"}, // "Taken.mp3" is another file
            {"Collide", "4.mp3", "Sub", "Collide"},   // "Sub.mp3" is a folder
            {"Slash", "1.mp3", "AC/DC", "x/y"},
            {"Long", "1.mp3", QString(300, 'a'), QString(300, 'b')},
            {"Twin1", "1.mp3", "t1", "Same"},
            {"Twin2", "1.mp3", "t2", "Same"},
            {"EmptyTarget", "1.mp3", "e", "Empty"}, // "Empty" is an empty folder
            {"FullTarget", "1.mp3", "f", "Full"},
            {"FileTarget", "1.mp3", "g", "File"},
            {"Dots", "1.mp3", "d", ".."},
            {"Parent", "1.mp3", "p", "P"},
            {"Parent/Child", "1.mp3", "c", "C"},
            {"Bad", "1.mp3", "", "Bad"},     // no title
            {"Bad", "2.mp3", "x_y", "Bad"},  // ignored
            {"Bad", "3.mp3", "Bad", "Bad"}}; // untagged
        // The order of the table is the order of the run, and it decides who wins a wanted name:
        // Collide/1 gets "Song.mp3" before Collide/2 asks for it, and Twin1 becomes "Same" before
        // Twin2.
        for (const QStringList& f : files) {
            QVERIFY(root.mkpath(f.at(0)));
            const QString path = root.filePath(f.at(0) + "/" + f.at(1));
            QVERIFY(
                makeMp3(path, {"Band", f.at(2), f.at(3)},
                        f.at(1) == "3.mp3" && f.at(0) == "Bad" ? Writer::None : Writer::V2Only));
            list << path;
        }
        // These names are taken by things that are not in the list, so the run does not move them
        // out of the way: a file and a folder inside Collide, then two folders and a file where
        // album folders would go.
        QVERIFY(writeFile(root.filePath("Collide/Taken.mp3"), "someone's file"));
        QVERIFY(root.mkpath("Collide/Sub.mp3"));
        QVERIFY(root.mkpath("Empty"));
        QVERIFY(root.mkpath("Full"));
        QVERIFY(writeFile(root.filePath("Full/keep.txt"), "kept"));
        QVERIFY(writeFile(root.filePath("File"), "a file named like the album"));

        // Taken after the last file is made, so that the blocking files are guarded as well as the
        // tracks.
        const QStringList before = contents(dir.path());
        // Folder names may change but their number may not: merging Twin2 into "Same", or
        // replacing "Empty", would make it smaller.
        const int foldersBefore = int(TagFixtures::folders(dir.path()).size());

        TagRenameSettings settings;
        settings.folders = true;
        // The title alone makes the name, so equal titles in one folder collide. Collide and Bad
        // already bear their album's name and need no folder rename.
        settings.fileTemplate = "%Song";
        settings.folderTemplate = "%Album";
        const TagRenameOutcome run = runRenamer(*renamer, list, settings);
        QCOMPARE(run.ends, 1);

        QCOMPARE(contents(dir.path()), before);
        QCOMPARE(int(TagFixtures::folders(dir.path()).size()), foldersBefore);
        // rename() on POSIX systems replaces an empty folder without an error, so the system alone
        // would not stop EmptyTarget from taking this name.
        QVERIFY(QDir(root.filePath("Empty")).isEmpty());
        QVERIFY(QFile::exists(root.filePath("Full/keep.txt")));
        QVERIFY(QFile::exists(root.filePath("Collide/Sub.mp3")));

        // Song.mp3 once, the taken names and the long title.
        QCOMPARE(countStarting(run.log, "Could not rename file "), 4);
        // Long, Twin2, EmptyTarget, FullTarget, FileTarget.
        QCOMPARE(countStarting(run.log, "Could not rename folder "), 5);
        // The album ".." gives no name at all: refused before any rename is tried.
        QCOMPARE(run.log.filter("give no usable name").size(), 1);
        QVERIFY(
            run.log.filter("give no usable name").first().endsWith(":: " + root.filePath("Dots")));
        // The three sums above and one line for each of the three files in Bad: 13 lines. A
        // successful rename logs nothing, so an extra line of any kind fails here.
        QCOMPARE(run.log.size(), 4 + 5 + 1 + 3);
        // Slashes in tags become "_" in the names.
        QVERIFY(QFile::exists(root.filePath("x_y/AC_DC.mp3")));
        // A parent and its subfolder are both renamed.
        QVERIFY(QFile::exists(root.filePath("P/C/c.mp3")));
        // Twin1 came first and got the album's name. Twin2 kept its folder name, yet its file was
        // renamed: a refused folder does not hold back the files in it.
        QVERIFY(QFile::exists(root.filePath("Same/t1.mp3")));
        QVERIFY(QFile::exists(root.filePath("Twin2/t2.mp3")));
    }

    // The folder step copes with what changed since the walk: a folder gone by then is
    // logged, the others are renamed.
    void vanishedFolder() {
        QTemporaryDir dir;
        QDir root(dir.path());
        QVERIFY(root.mkpath("gone") && root.mkpath("here"));
        QVERIFY(makeMp3(root.filePath("gone/t.mp3"), {"Band", "Song", "new"}, Writer::V2Only));
        QVERIFY(makeMp3(root.filePath("here/t.mp3"), {"Band", "Song", "there"}, Writer::V2Only));
        // The run outlives this test, but the lambda below refers to its locals. With this object
        // as context the connection ends when the test returns, and later runs do not call into
        // dead variables.
        QObject context;
        // At this phase the tags have been read and the target "new" is known, so the folder
        // vanishes between the planning and the rename. A failed QVERIFY in here leaves the lambda
        // only, but still fails the test.
        connect(renamer.get(), &SonvelRun::phaseChanged, &context, [&](SonvelRun::Phase phase) {
            if (phase == SonvelRun::Phase::RenamingFolders)
                QVERIFY(QDir(root.filePath("gone")).removeRecursively());
        });
        QSignalSpy ended(renamer.get(), &SonvelRun::ended);
        TagRenameSettings settings;
        // With the files left alone, both tracks stay t.mp3 and the log can hold folder lines
        // only.
        settings.files = false;
        settings.folders = true;
        settings.folderTemplate = "%Album";
        const TagRenameOutcome run = runRenamer(
            *renamer, {root.filePath("gone/t.mp3"), root.filePath("here/t.mp3")}, settings);
        QCOMPARE(run.ends, 1);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(run.log, QStringList{"Could not rename folder '" + root.filePath("gone") +
                                      "' to '" + root.filePath("new") + "'"});
        // "here" became "there", and the failed rename did not create "new" or bring "gone" back.
        QCOMPARE(TagFixtures::folders(dir.path()), QStringList{"there"});
    }

    // Neither the file nor its folder can be renamed when the folders holding them are read-only:
    // each failure gives one log line and the file stays where it was.
    void readOnlyParent() {
        if (::geteuid() == 0)
            QSKIP("permissions do not bind the super-user");
        QTemporaryDir dir;
        QDir root(dir.path());
        QVERIFY(root.mkpath("ro/album"));
        const QString file = root.filePath("ro/album/t.mp3");
        QVERIFY(makeMp3(file, {"Band", "Song", "Live"}, Writer::V2Only));
        // Renaming an entry needs write permission on the folder that holds it, not on the entry.
        // Closing "album" blocks the file, closing "ro" blocks "album". Both stay readable, so the
        // walk still finds the track.
        QFile::setPermissions(root.filePath("ro/album"), QFile::ReadOwner | QFile::ExeOwner);
        QFile::setPermissions(root.filePath("ro"), QFile::ReadOwner | QFile::ExeOwner);
        TagRenameSettings settings;
        settings.folders = true;
        const TagRenameOutcome run = runRenamer(*renamer, {file}, settings);
        const QFile::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        // Given back before the checks, since a failed check returns at once and the temporary
        // folder could not then be deleted. The outer folder is opened first.
        QFile::setPermissions(root.filePath("ro"), all);
        QFile::setPermissions(root.filePath("ro/album"), all);
        QCOMPARE(run.log.size(), 2);
        QVERIFY(QFile::exists(file));
    }

    // The home folder, its Desktop and the folders above it keep their names.
    void homeAndDesktop() {
        QTemporaryDir dir;
        QDir root(dir.path());
        QVERIFY(root.mkpath("home/Desktop"));
        QVERIFY(root.mkpath("home/Music"));
        const QString home = root.filePath("home");
        QStringList list;
        // All three folders hold the same tags, so by its tags each would become "Band - Live".
        // What sets them apart is only their place in the home folder.
        for (const QString& folder : {home, home + "/Desktop", home + "/Music"}) {
            QVERIFY(makeMp3(folder + "/t.mp3", {"Band", "Song", "Live"}, Writer::V2Only));
            list << folder + "/t.mp3";
        }
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home));
        TagRenameSettings settings;
        settings.files = false;
        settings.folders = true;
        const TagRenameOutcome run = runRenamer(*renamer, list, settings);
        // Restored before the first check, because a failing QCOMPARE returns from the test and
        // would leave the next one with this home.
        qputenv("HOME", savedHome);
        QCOMPARE(run.ends, 1);
        QStringList log = run.log;
        // The test does not care which of the two folders is skipped first.
        log.sort();
        QCOMPARE(log, (QStringList{"Skipped renaming of '" + home + "'",
                                   "Skipped renaming of '" + home + "/Desktop'"}));
        // Music did become "Band - Live", which shows that folder renaming was on and that the
        // other two were held back on purpose.
        QCOMPARE(TagFixtures::folders(dir.path()),
                 (QStringList{"home", "home/Band - Live", "home/Desktop"}));
    }

    // A whole collection of the four kinds in a home folder that $HOME names through a link,
    // renamed twice: first with an empty file template (every file refused) and the folders
    // on, then with a file template. Tags hold "/", "\\" and control characters, and two
    // targets are taken. Nothing is lost or overwritten, home and Desktop keep their names.
    void wholeTreeOfEveryKind() {
        QTemporaryDir dir;
        QDir root(dir.path());
        QVERIFY(root.mkpath("real/home/Desktop"));
        QVERIFY(root.mkpath("real/home/Music/acdc"));
        QVERIFY(root.mkpath("real/home/Music/ctl"));
        // The link lies beside "real" and not in it, so hashing "real" meets each file once.
        QVERIFY(QFile::link(root.filePath("real/home"), root.filePath("homelink")));
        const QString real = root.filePath("real/home");
        const QString link = root.filePath("homelink");
        const QString acdc = link + "/Music/acdc";
        const QStringList loud{"-t", "ARTIST=AC/DC", "-t", "ALBUM=Live/Loud"};
        struct Made {
            QString path;
            QString tool;
            QStringList arguments;
        };
        // The home folder's own track is listed by its real path and the others through the link,
        // so home and Desktop must be recognised under either spelling.
        const QList<Made> made{
            {real + "/h.mp3",
             "id3v2",
             {"-2", "-a", "Band", "-t", "Home Song", "-A", "Home", "-T", "1"}},
            {link + "/Desktop/d.flac",
             "metaflac",
             {"--set-tag=ARTIST=Band", "--set-tag=TITLE=Desk", "--set-tag=ALBUM=Desk Album",
              "--set-tag=TRACKNUMBER=2"}},
            {acdc + "/01.mp3",
             "mutagen",
             {"id3:TPE1=AC/DC", "id3:TALB=Live/Loud", "id3:TIT2=Hells Bells", "id3:TRCK=1/6"}},
            {acdc + "/02.ogg", "vorbiscomment",
             QStringList{"-w"} + loud +
                 QStringList{"-t", QString::fromUtf8("TITLE=Shoot\tto\x01 Thrill"), "-t",
                             "TRACKNUMBER=2"}},
            {acdc + "/03.flac",
             "metaflac",
             {"--set-tag=ARTIST=AC/DC", "--set-tag=ALBUM=Live/Loud", "--set-tag=TITLE=Back\\Down",
              "--set-tag=TRACKNUMBER=3"}},
            {acdc + "/04.m4a",
             "mutagen",
             {QString::fromUtf8("mp4:©ART=AC/DC"), QString::fromUtf8("mp4:©alb=Live/Loud"),
              QString::fromUtf8("mp4:©nam=What Do You Do"), "mp4:trkn=4/6"}},
            // The same tags as 04: its name is taken by then.
            {acdc + "/05.m4a",
             "mutagen",
             {QString::fromUtf8("mp4:©ART=AC/DC"), QString::fromUtf8("mp4:©alb=Live/Loud"),
              QString::fromUtf8("mp4:©nam=What Do You Do"), "mp4:trkn=4/6"}},
            {acdc + "/06.mp3",
             "id3v2",
             {"-2", "-a", "AC/DC", "-A", "Live/Loud", "-t", "Taken", "-T", "6"}},
            // An album of control characters alone gives the folder no name.
            {link + "/Music/ctl/x.mp3",
             "mutagen",
             {"id3:TPE1=Band", QString::fromUtf8("id3:TALB=\x01\x02"), "id3:TIT2=x",
              "id3:TRCK=9"}}};
        QStringList list;
        for (const Made& m : made) {
            QVERIFY2(TagFixtures::makeTagged(m.path, m.tool, m.arguments), qPrintable(m.path));
            list << m.path;
        }
        // This is the name the second run makes for 06.mp3: track 6, artist "AC/DC" with the slash
        // as "_", title "Taken".
        QVERIFY(writeFile(real + "/Music/acdc/6 AC_DC - Taken.mp3", "someone's file"));
        const QMap<QString, QByteArray> before = TagFixtures::fileHashes(root.filePath("real"));
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(link));

        TagRenameSettings settings;
        settings.folders = true;
        settings.fileTemplate = QString();
        settings.folderTemplate = "%Album";
        const TagRenameOutcome first = runRenamer(*renamer, list, settings);
        QCOMPARE(first.ends, 1);
        // One refusal for each of the 9 tagged files and one for the folder "ctl", 10 in all. With
        // the 2 skipped folders that makes the 12 lines checked below.
        QCOMPARE(first.log.filter("give no usable name").size(), made.size() + 1);
        QVERIFY(first.log.contains("The tags and the template give no usable "
                                   "name -> not renamed :: " +
                                   link + "/Music/ctl"));
        QCOMPARE(first.log.filter("Skipped renaming of").size(), 2);
        QVERIFY(first.log.contains("Skipped renaming of '" + real + "'"));
        QVERIFY(first.log.contains("Skipped renaming of '" + link + "/Desktop'"));
        QCOMPARE(first.log.size(), made.size() + 1 + 2);
        // No file was renamed, let alone to a hidden ".mp3"; only the album folder was.
        QMap<QString, QByteArray> expected;
        // Same bytes at moved paths: "home/Music/acdc/01.mp3" is expected as
        // "home/Music/Live_Loud/01.mp3". The key is copied first because replace() changes the
        // string it is called on.
        for (auto it = before.begin(); it != before.end(); ++it)
            expected.insert(QString(it.key()).replace("Music/acdc/", "Music/Live_Loud/"),
                            it.value());
        QCOMPARE(TagFixtures::fileHashes(root.filePath("real")), expected);

        // The first run renamed the folder, so the old paths lead nowhere. Paths outside "acdc" do
        // not match and stay as they are.
        for (QString& path : list)
            path.replace("Music/acdc/", "Music/Live_Loud/");
        settings.folders = false;
        settings.fileTemplate = "%Track %Artist - %Song";
        const TagRenameOutcome second = runRenamer(*renamer, list, settings);
        qputenv("HOME", savedHome);
        QCOMPARE(second.ends, 1);
        // Spelled through the link, as in the list: the log gives paths as they were handed in and
        // does not resolve them.
        const QString loudFolder = link + "/Music/Live_Loud";
        // Each failure names the file that holds the name.
        QCOMPARE(
            second.log,
            (QStringList{"Could not rename file " + loudFolder + "/05.m4a: the name is taken by " +
                             loudFolder + "/4 AC_DC - What Do You Do.m4a",
                         "Could not rename file " + loudFolder + "/06.mp3: the name is taken by " +
                             loudFolder + "/6 AC_DC - Taken.mp3"}));
        // From the path before both runs to the path after them. The tab and the control character
        // in 02's title are dropped, the backslash in 03's becomes "_", and "1/6" gives track 1.
        const QMap<QString, QString> names{
            {"home/h.mp3", "home/1 Band - Home Song.mp3"},
            {"home/Desktop/d.flac", "home/Desktop/2 Band - Desk.flac"},
            {"home/Music/acdc/01.mp3", "home/Music/Live_Loud/1 AC_DC - Hells Bells.mp3"},
            {"home/Music/acdc/02.ogg", "home/Music/Live_Loud/2 AC_DC - Shootto Thrill.ogg"},
            {"home/Music/acdc/03.flac", "home/Music/Live_Loud/3 AC_DC - Back_Down.flac"},
            {"home/Music/acdc/04.m4a", "home/Music/Live_Loud/4 AC_DC - What Do You Do.m4a"},
            {"home/Music/acdc/05.m4a", "home/Music/Live_Loud/05.m4a"},
            {"home/Music/acdc/06.mp3", "home/Music/Live_Loud/06.mp3"},
            {"home/Music/acdc/6 AC_DC - Taken.mp3", "home/Music/Live_Loud/6 AC_DC - Taken.mp3"},
            {"home/Music/ctl/x.mp3", "home/Music/ctl/9 Band - x.mp3"}};
        // Equal sizes, with every old path found in the table below, mean that no file is left out
        // on either side: 9 tracks and the file of someone else.
        QCOMPARE(before.size(), names.size());
        expected.clear();
        for (auto it = before.begin(); it != before.end(); ++it) {
            // Without this check a missing path would give an empty new name, and the comparison
            // at the end would not say which file it was.
            QVERIFY2(names.contains(it.key()), qPrintable(it.key()));
            expected.insert(names.value(it.key()), it.value());
        }
        QCOMPARE(TagFixtures::fileHashes(root.filePath("real")), expected);
        // Had the home folder been renamed, or the link itself replaced, the link would no longer
        // lead to it.
        QCOMPARE(QFileInfo(link).symLinkTarget(), real);
        QCOMPARE(TagFixtures::folders(root.filePath("real")),
                 (QStringList{"home", "home/Desktop", "home/Music", "home/Music/Live_Loud",
                              "home/Music/ctl"}));
    }
};

QTEST_GUILESS_MAIN(TestRenameSafety)
#include "tst_engine_renamesafety.moc"
