/*
 * Puts the renamer into situations where a careless rename would destroy or misplace data: taken
 * names, vanished folders, missing write permission and the user's home folder. The main test
 * hashes the files before and after a run, because names are meant to change while contents are
 * not, and then accounts for the log lines by cause. As the renamer is shared between the tests
 * and the environment between runs, changed flags, permissions and HOME are set back once a run is
 * over.
 */
#include "rename/renamefiles.h"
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

// Replaces whatever the file held before. Returns false if it cannot be opened or takes fewer
// bytes than given.
bool writeFile(const QString& path, const QByteArray& contents) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// The contents of every file below root, whatever their names have become.
QStringList contents(const QString& root) {
    // The hashes are sorted because the order in which files are found can change with their
    // names. Equal ones are not merged, so losing one of two identical files still shortens the
    // list.
    QStringList hashes;
    for (const QByteArray& hash : TagFixtures::fileHashes(root))
        hashes << QString::fromLatin1(hash);
    hashes.sort();
    return hashes;
}

// Compares the start of each line only, so that one kind of failure can be counted whatever paths
// and names follow.
int countStarting(const QStringList& log, const QString& start) {
    int n = 0;
    for (const QString& line : log)
        n += line.startsWith(start) ? 1 : 0;
    return n;
}

} // namespace

class TestRenameSafety : public QObject {
    Q_OBJECT
    QWidget window;
    renameFiles* renamer = nullptr;

private Q_SLOTS:
    void initTestCase() { renamer = new renameFiles(&window); }

    // A run full of collisions and bad tags loses and overwrites nothing.
    void nothingLost() {
        QTemporaryDir dir;
        QDir root(dir.path());
        // The order of the entries decides who wins a clash: Collide/1.mp3 becomes Song.mp3 before
        // 2.mp3 asks for the same name, and Twin1 gets "Same" ahead of Twin2. The 300-letter title
        // and album exceed the 255 bytes that common Linux file systems allow for a name.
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
        for (const QStringList& f : files) {
            QVERIFY(root.mkpath(f.at(0)));
            const QString path = root.filePath(f.at(0) + "/" + f.at(1));
            // Both conditions are needed: Collide also has a 3.mp3, and that one must be tagged to
            // run into Taken.mp3.
            QVERIFY(
                makeMp3(path, {"Band", f.at(2), f.at(3)},
                        f.at(1) == "3.mp3" && f.at(0) == "Bad" ? Writer::None : Writer::V2Only));
            list << path;
        }
        // This file is not in the list given to the run, so its only part is to be in the way.
        QVERIFY(writeFile(root.filePath("Collide/Taken.mp3"), "someone's file"));
        // This makes a folder whose name ends in .mp3, so the name wanted for Collide/4.mp3 is
        // held by something that is not a file.
        QVERIFY(root.mkpath("Collide/Sub.mp3"));
        QVERIFY(root.mkpath("Empty"));
        QVERIFY(root.mkpath("Full"));
        QVERIFY(writeFile(root.filePath("Full/keep.txt"), "kept"));
        QVERIFY(writeFile(root.filePath("File"), "a file named like the album"));

        const QStringList before = contents(dir.path());
        // Folders may change their names, but none may be merged into another or vanish, so their
        // number has to stay the same.
        const int foldersBefore = int(TagFixtures::folders(dir.path()).size());

        TagRenameSettings settings;
        settings.folders = true;
        settings.fileTemplate = "%Song";
        settings.folderTemplate = "%Album";
        const TagRenameOutcome run = runRenamer(*renamer, list, settings);
        QCOMPARE(run.ends, 1);

        // Comparing contents also catches an overwrite that a look at the names would miss,
        // because the target name would still exist.
        QCOMPARE(contents(dir.path()), before);
        QCOMPARE(int(TagFixtures::folders(dir.path()).size()), foldersBefore);
        // On POSIX systems a plain rename() silently replaces an empty folder. EmptyTarget would
        // then become "Empty" and bring its MP3 along, so this check would fail.
        QVERIFY(QDir(root.filePath("Empty")).isEmpty());
        QVERIFY(QFile::exists(root.filePath("Full/keep.txt")));
        QVERIFY(QFile::exists(root.filePath("Collide/Sub.mp3")));

        // Song.mp3 once, the taken names and the long title.
        QCOMPARE(countStarting(run.log, "<font color='red'>Could not rename file "), 4);
        // Long, Twin2, EmptyTarget, FullTarget, FileTarget.
        QCOMPARE(countStarting(run.log, "<font color='red'>Could not rename folder "), 5);
        // The album ".." gives no name at all: refused before any rename is tried.
        QCOMPARE(run.log.filter("give no usable name").size(), 1);
        QVERIFY(run.log.filter("give no usable name")
                    .first()
                    .endsWith(":: " + root.filePath("Dots") + "<br>"));
        // The last 3 are the files in Bad: no title, an ignored title and no tag. With none of
        // them passing, that folder gets no new name and adds no folder line.
        QCOMPARE(run.log.size(), 4 + 5 + 1 + 3);
        // Slashes in tags become "_" in the names.
        QVERIFY(QFile::exists(root.filePath("x_y/AC_DC.mp3")));
        // A parent and its subfolder are both renamed.
        QVERIFY(QFile::exists(root.filePath("P/C/c.mp3")));
        QVERIFY(QFile::exists(root.filePath("Same/t1.mp3")));
        // Twin2 could not get its new folder name, yet the file in it was still renamed: a failed
        // folder rename does not undo the file step.
        QVERIFY(QFile::exists(root.filePath("Twin2/t2.mp3")));
    }

    // The folder step copes with what changed since the walk.
    void vanishedFolder() {
        QTemporaryDir dir;
        QDir root(dir.path());
        QVERIFY(root.mkpath("here"));
        // The folder step's input is filled in by hand and the step started through
        // allDownloadsFinished, which skips the walk and allows a folder that was never there.
        renamer->autorenameFolders = true;
        renamer->folderRenaming.foldersToRename.clear();
        // "gone" is never created, so its rename must fail with one log line while "here" still
        // becomes "there".
        renamer->folderRenaming.foldersToRename.insert(root.filePath("gone"), root.filePath("new"));
        renamer->folderRenaming.foldersToRename.insert(root.filePath("here"),
                                                       root.filePath("there"));
        QSignalSpy log(renamer, &renameFiles::signal_addToErrorlog);
        QSignalSpy end(renamer, &renameFiles::signal_allJobsFinished);
        renamer->allDownloadsFinished();
        QCOMPARE(end.count(), 1);
        QCOMPARE(log.count(), 1);
        QCOMPARE(log.at(0).at(0).toString(), "<font color='red'>Could not rename folder '" +
                                                 root.filePath("gone") + "' to '" +
                                                 root.filePath("new") + "'</font><br>");
        QCOMPARE(TagFixtures::folders(dir.path()), QStringList{"there"});
        // The renamer is shared, so the flag must not stay set for the tests that follow.
        renamer->autorenameFolders = false;
    }

    void readOnlyParent() {
        if (::geteuid() == 0)
            QSKIP("permissions do not bind the super-user");
        QTemporaryDir dir;
        QDir root(dir.path());
        QVERIFY(root.mkpath("ro/album"));
        const QString file = root.filePath("ro/album/t.mp3");
        QVERIFY(makeMp3(file, {"Band", "Song", "Live"}, Writer::V2Only));
        // Renaming an entry needs write permission on the folder holding it. Closing ro/album
        // blocks the file's rename, and closing ro blocks that of album, which makes the two log
        // lines expected below.
        QFile::setPermissions(root.filePath("ro/album"), QFile::ReadOwner | QFile::ExeOwner);
        QFile::setPermissions(root.filePath("ro"), QFile::ReadOwner | QFile::ExeOwner);
        TagRenameSettings settings;
        settings.folders = true;
        const TagRenameOutcome run = runRenamer(*renamer, {file}, settings);
        const QFile::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        // Write permission returns before the checks, because a failing check leaves the function
        // and the temporary folder could then not be removed.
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
        // The three folders carry the same tags, but only Music may take the name. Home and
        // Desktop are left alone, so "home/Band - Live" causes no clash.
        for (const QString& folder : {home, home + "/Desktop", home + "/Music"}) {
            QVERIFY(makeMp3(folder + "/t.mp3", {"Band", "Song", "Live"}, Writer::V2Only));
            list << folder + "/t.mp3";
        }
        const QByteArray savedHome = qgetenv("HOME");
        // Qt takes the home folder from HOME on Unix, so the temporary folder stands in for it
        // during the run. The old value returns before the first check that could end the test
        // early.
        qputenv("HOME", QFile::encodeName(home));
        TagRenameSettings settings;
        settings.files = false;
        settings.folders = true;
        const TagRenameOutcome run = runRenamer(*renamer, list, settings);
        qputenv("HOME", savedHome);
        QCOMPARE(run.ends, 1);
        QStringList log = run.log;
        // Sorted because the order in which the folders are handled is not part of what is tested.
        log.sort();
        QCOMPARE(log,
                 (QStringList{"<font color='red'>Skipped renaming of '" + home + "'</font><br>",
                              "<font color='red'>Skipped renaming of '" + home +
                                  "/Desktop'</font><br>"}));
        QCOMPARE(TagFixtures::folders(dir.path()),
                 (QStringList{"home", "home/Band - Live", "home/Desktop"}));
    }
};

// This defines a main() of its own, so the two test classes have to be built as separate programs.
QTEST_MAIN(TestRenameSafety)
#include "tst_renamesafety.moc"
