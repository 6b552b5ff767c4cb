/*
 * Tests the journal that a renaming run writes and the undo that reads it back, against real files
 * in throwaway folders. A typical test writes a small tree, lets a RenameJournal record and
 * perform renames in an inner scope, then passes the journal's path to JournalUndo::undoRun and
 * compares outcomes, file contents and the whole tree with what was there before. Undo works from
 * the last record back to the first, so report entries stand in the reverse order of the renames.
 * Other tests write journal lines directly, to show which records are refused and how the log
 * words it. The tests share the environment variables that decide where journals live, and init()
 * resets the journal folder before each of them.
 */
#include "journal/journalrecord.h"
#include "journal/journalundo.h"
#include "journal/renamejournal.h"
#include "journal/undorun.h"
#include "media/saferename.h"
#include "tagfixtures.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using JournalUndo::Outcome;
using Kind = RenameJournal::EntryKind;

// Lets the two enums serve as column types in the data tables, where addColumn and QFETCH pass
// values through Qt's meta-type system.
Q_DECLARE_METATYPE(JournalUndo::Outcome)
Q_DECLARE_METATYPE(JournalUndo::Refusal)

namespace {

// WriteOnly truncates, so writing to an existing path replaces the contents but keeps the same
// file underneath. A failed open and a short write both give false.
bool writeFile(const QString& path, const QByteArray& contents) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// A file that cannot be opened reads as empty, just like an empty file. Comparing the result with
// non-empty text therefore also proves that the file is there.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file with its hash, and every folder, below root.
struct Snapshot {
    // Reads the tree at the moment of construction; later changes on disk do not reach an existing
    // snapshot. Keys are relative to root, such as "dir/b", and some tests edit them to build an
    // expected tree.
    explicit Snapshot(const QString& root)
        : hashes(TagFixtures::fileHashes(root))
        , folders(TagFixtures::folders(root)) {}
    // A renamed file shows up as a different key, a changed one as a different hash, and an empty
    // folder only through the folder list. That list is compared by position, so its order counts.
    bool operator==(const Snapshot& other) const {
        return hashes == other.hashes && folders == other.folders;
    }
    QMap<QString, QByteArray> hashes;
    QStringList folders;
};

// What the renamer does for one rename: the record first, then the rename.
bool journaledRename(RenameJournal& journal, const QString& from, const QString& to, Kind kind) {
    // With no record there must be no rename, since undo could never find it. The disk is left
    // untouched here.
    if (!journal.recordRename(from, to, kind))
        return false;
    // Fails when the target name is taken, instead of replacing what is there;
    // failedRenameIsLeftAlone relies on this.
    if (renameNoReplace(from, to))
        return true;
    // Takes no argument, so it speaks of the record just written and has to come before any other
    // record. Without it the journal would list a rename that did not happen.
    journal.recordFailed();
    return false;
}

// Turns the outcomes into number strings in report order, so that one comparison covers how many
// there are, which they are and in what order.
QStringList outcomes(const JournalUndo::UndoReport& report) {
    QStringList list;
    for (const JournalUndo::Entry& entry : report.entries)
        list << QString::number(int(entry.outcome));
    return list;
}

// Sorted by name, which keepsTheLastRuns expects to be the order in which the journals were begun.
// A folder that does not exist gives an empty list.
QStringList journalFiles() {
    return QDir(RenameJournal::folder()).entryList(QDir::Files, QDir::Name);
}

// A full disk, as far as this process is concerned: no file may grow beyond bytes, for as
// long as the guard lives. Works where permissions do not (as root).
class FileSizeLimit {
public:
    // From here on a write in this process that would pass the limit is cut short or fails, in
    // whatever file it happens. Existing files that are already larger stay as they are.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        // By default SIGXFSZ ends the process. Ignored, it turns a write beyond the limit into an
        // ordinary error, which is what the journal has to cope with. It is set before the limit
        // so that no write falls in between.
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = saved;
        // Only the soft limit is lowered. The hard limit keeps its value, so the destructor may
        // raise the soft one again without special rights.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the constructor in reverse: the limit goes first, so the signal is still ignored as
    // long as a write could trigger it.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    // The limits as they were before the guard, both soft and hard, put back unchanged at the end.
    struct rlimit saved;
    // What std::signal returned for SIGXFSZ, handed back to it by the destructor.
    void (*previousHandler)(int);
};

// A journal as someone may have written it by hand: the begin line and the given records.
QString writeJournal(const QList<QJsonObject>& records, int format = 2) {
    // The folder comes from the environment that init() has set, so undo finds this journal in the
    // same way as one written by a run. An empty return value means that the folder or the file
    // could not be made.
    const QString folder = RenameJournal::folder();
    // init() has removed the whole data folder, so it usually has to be made here. mkpath also
    // succeeds when the folder exists.
    if (!QDir().mkpath(folder))
        return QString();
    // The name is fixed, so a second call within one test would replace the first journal.
    const QString path = folder + "/20260101-000000000-0000000001-0000.jsonl";
    QByteArray text = QJsonDocument(QJsonObject{{"op", "begin"},
                                                {"format", format},
                                                {"time", "2026-01-01T00:00:00.000+00:00"}})
                          .toJson(QJsonDocument::Compact) +
                      '\n';
    // Compact JSON escapes line breaks within strings, so each record takes exactly one line
    // whatever names it holds.
    for (const QJsonObject& record : records)
        text += QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
    return writeFile(path, text) ? path : QString();
}

// An entry without an identity, for instance because it does not exist, gives an empty object.
// handEditedRecords tests for that and then leaves the "id" field out.
QJsonObject identityOf(const QString& path) {
    const std::optional<EntryIdentity> identity = EntryIdentity::of(path);
    return identity ? identity->toJson() : QJsonObject();
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot it is named after, which then runs once per row. The temporary folder belongs to the
// object, so it lasts for all tests and is removed with it.
class TestRenameJournal : public QObject {
    Q_OBJECT
    QTemporaryDir home;

private Q_SLOTS:
    // Points both variables into the temporary folder before any test asks where journals live.
    // Without this the tests would read, write and undo journals in the real home folder of
    // whoever runs them.
    void initTestCase() {
        QVERIFY(home.isValid());
        qputenv("HOME", QFile::encodeName(home.filePath("home")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
    }

    // Each test begins with no journals at all.
    void init() {
        // The folder() test changes this variable and finally unsets it, so the value from
        // initTestCase cannot be relied on and is set again each time.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
        // Runs before every row as well as every test. It also clears away the plain file that
        // journalFolderCannotBeMade puts where a folder belongs, which would stop later tests from
        // writing a journal.
        QDir(home.filePath("data")).removeRecursively();
    }

    // An absolute value is used as the base, while an empty or a relative one counts as not set
    // and leads to the fallback below HOME. The third row matters because a relative path would
    // depend on the folder the program was started in.
    void folder_data() {
        QTest::addColumn<QByteArray>("xdgDataHome");
        QTest::addColumn<QString>("expected");
        // Built from the HOME that initTestCase has set, so it holds only as long as no other test
        // leaves HOME changed; forgedRecordsRefused puts it back for that reason.
        const QString fallback = home.filePath("home/.local/share/Tavlin/Sonvel/journal");
        QTest::newRow("set") << QByteArray("/srv/d") << "/srv/d/Tavlin/Sonvel/journal";
        QTest::newRow("empty") << QByteArray("") << fallback;
        QTest::newRow("relative") << QByteArray("rel/data") << fallback;
    }
    void folder() {
        QFETCH(QByteArray, xdgDataHome);
        QFETCH(QString, expected);
        // An empty array leaves the variable present with an empty value, which is not the same as
        // removing it. That case is checked separately further down.
        qputenv("XDG_DATA_HOME", xdgDataHome);
        QCOMPARE(RenameJournal::folder(), expected);
        // With the variable gone altogether the fallback has to appear too, whichever row came
        // before.
        qunsetenv("XDG_DATA_HOME");
        QCOMPARE(RenameJournal::folder(), home.filePath("home/.local/share/Tavlin/Sonvel/journal"));
    }

    // Files renamed, then a folder and its subfolder (deeper first), then undone: the tree is
    // exactly as before, and the run is no longer offered.
    void runAndUndo() {
        QTemporaryDir dir;
        QDir root(dir.path());
        // "Disc 1" lies two levels below "Band", so the run can rename a folder within a folder
        // that is renamed as well.
        QVERIFY(root.mkpath("Band/Album/Disc 1") && root.mkpath("Other"));
        QVERIFY(writeFile(root.filePath("Band/Album/01.mp3"), "one"));
        QVERIFY(writeFile(root.filePath("Band/Album/02.mp3"), "two"));
        QVERIFY(writeFile(root.filePath("Band/Album/Disc 1/03.mp3"), "three"));
        // A bystander no record mentions; the final comparison shows that undo did not touch it
        // either.
        QVERIFY(writeFile(root.filePath("Other/keep.txt"), "untouched"));
        const Snapshot before(dir.path());

        QString journalPath;
        {
            // The inner scope ends the journal before the undo starts. A journal still open counts
            // as a run under way, and undoRun would wait for it, as lockedJournals shows.
            RenameJournal journal;
            const QString album = root.filePath("Band/Album");
            QVERIFY(
                journaledRename(journal, album + "/01.mp3", album + "/01 - Intro.mp3", Kind::File));
            QVERIFY(
                journaledRename(journal, album + "/02.mp3", album + "/02 - Song.mp3", Kind::File));
            // Recorded under "Disc 1", the name the folder has at this moment. Files go before
            // their folder, as the paths would lead nowhere once it was renamed.
            QVERIFY(journaledRename(journal, album + "/Disc 1/03.mp3", album + "/Disc 1/03 - X.mp3",
                                    Kind::File));
            // The subfolder goes before its parent for the same reason: after the next rename
            // "Band/Album" no longer exists, and a record naming "Band/Album/Disc 1" could not be
            // carried out.
            QVERIFY(journaledRename(journal, album + "/Disc 1", album + "/CD1", Kind::Folder));
            QVERIFY(
                journaledRename(journal, album, root.filePath("Band/Band - Album"), Kind::Folder));
            journalPath = journal.path();
        }
        // Shows that the run changed the tree and that the snapshot notices it. Otherwise the
        // equality at the end would prove nothing.
        QVERIFY(!(Snapshot(dir.path()) == before));
        // This path exists only if three renames worked together: the file, its folder and the
        // folder above.
        QVERIFY(QFile::exists(root.filePath("Band/Band - Album/CD1/03 - X.mp3")));

        // One object per line, private to the user.
        const QList<QByteArray> lines = readFile(journalPath).split('\n');
        QCOMPARE(lines.size(), 7); // begin, five renames, and the empty rest after the last
        // Splitting six lines that each end in a newline gives a seventh, empty piece, which is no
        // JSON object and is left out here.
        for (const QByteArray& text : lines.mid(0, 6))
            QVERIFY2(QJsonDocument::fromJson(text).isObject(), text.constData());
        // The mask covers the permission bits of the group (0x0070) and of others (0x0007). The
        // owner's bits are not part of it, so the check passes only when nobody else may read,
        // write or run the file.
        QCOMPARE(QFile::permissions(journalPath) & 0x0077, QFileDevice::Permissions());

        const QList<JournalUndo::RunInfo> runs = JournalUndo::listRuns();
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.at(0).path, journalPath);
        QCOMPARE(runs.at(0).fileRenames, 3);
        QCOMPARE(runs.at(0).folderRenames, 2);
        QVERIFY(!runs.at(0).undone);
        // secsTo is negative when the recorded time lies ahead, hence the absolute value. A minute
        // of leeway allows for a slow machine.
        QVERIFY(qAbs(runs.at(0).time.secsTo(QDateTime::currentDateTime())) < 60);
        QCOMPARE(JournalUndo::lastRun()->path, journalPath);

        // Walks the five records backwards: "Band - Album" becomes "Album", then "CD1" becomes
        // "Disc 1", then "03 - X.mp3" gets its name back, then the other two files. At each step
        // the recorded paths are valid again, because every later rename is already reversed. The
        // false leaves saved covers alone.
        const JournalUndo::UndoReport report = JournalUndo::undoRun(journalPath, false);
        QCOMPARE(report.count(Outcome::Undone), 5);
        QVERIFY(report.complete());
        QVERIFY(report.markedUndone);
        // The first entry is the run's last rename, the outer folder, and the last entry is its
        // first, the file "01.mp3".
        QCOMPARE(report.entries.first().subject, JournalUndo::Subject::Folder);
        QCOMPARE(report.entries.first().oldPath, root.filePath("Band/Album"));
        QCOMPARE(report.entries.last().subject, JournalUndo::Subject::File);
        QVERIFY(Snapshot(dir.path()) == before);
        QVERIFY(!JournalUndo::lastRun());
        // An undone run drops out of lastRun() but stays in the list, with its flag set.
        QVERIFY(JournalUndo::listRuns().at(0).undone);

        // Undoing it again finds everything in place and changes nothing.
        const JournalUndo::UndoReport again = JournalUndo::undoRun(journalPath, false);
        // Nothing is at the new names and everything is at the old ones, so each entry counts as
        // never done. complete() accepts that outcome, which makes a repeated undo a success and
        // not an error.
        QCOMPARE(again.count(Outcome::NeverDone), 5);
        QVERIFY(again.complete());
        QVERIFY(Snapshot(dir.path()) == before);
    }

    // A crash or a power cut: records whose rename never happened, a file caught between the
    // link and the unlink of a rename, and a torn last line. Undo restores the tree and names
    // the torn line, which may have been a step of the run: the run stays offered.
    void crashMidRun() {
        QTemporaryDir dir;
        QDir root(dir.path());
        QVERIFY(root.mkpath("Album"));
        QVERIFY(writeFile(root.filePath("Album/a.mp3"), "a"));
        QVERIFY(writeFile(root.filePath("Album/b.mp3"), "b"));
        QVERIFY(writeFile(root.filePath("Album/c.mp3"), "c"));
        const Snapshot before(dir.path());

        QString journalPath;
        {
            RenameJournal journal;
            // The only rename that is carried out in full. Names that differ only in case are used
            // throughout, so the test needs a file system that tells them apart.
            QVERIFY(journaledRename(journal, root.filePath("Album/a.mp3"),
                                    root.filePath("Album/A.mp3"), Kind::File));
            // Recorded but not renamed, as if the process had died between the two steps. The
            // record comes first, so a crash can leave a record too many but not a rename without
            // one.
            QVERIFY(journal.recordRename(root.filePath("Album/b.mp3"), root.filePath("Album/B.mp3"),
                                         Kind::File));
            QVERIFY(journal.recordRename(root.filePath("Album/c.mp3"), root.filePath("Album/C.mp3"),
                                         Kind::File));
            // A hard link gives the same file a second name, so both "c.mp3" and "C.mp3" exist.
            // Undo has to see that they are one file and remove the new name; otherwise it would
            // report the old name as taken.
            QCOMPARE(::link(QFile::encodeName(root.filePath("Album/c.mp3")).constData(),
                            QFile::encodeName(root.filePath("Album/C.mp3")).constData()),
                     0);
            // The folder keeps its old name, so the paths of the file records below it stay valid
            // for undo.
            QVERIFY(journal.recordRename(root.filePath("Album"), root.filePath("Renamed"),
                                         Kind::Folder));
            journalPath = journal.path();
        }
        QFile torn(journalPath);
        QVERIFY(torn.open(QIODevice::Append));
        // Cut in the middle of a key and without a newline, as an interrupted write would leave
        // it.
        QVERIFY(torn.write("{\"op\":\"rename\",\"kind\":\"file\",\"old\":\"/x\",\"ne") > 0);
        torn.close();

        // Counts the records for a, b and c, including the one that never took place, since the
        // count says what the journal holds and not what is on disk. The torn line is not among
        // them.
        QCOMPARE(JournalUndo::listRuns().at(0).fileRenames, 3);
        const JournalUndo::UndoReport report = JournalUndo::undoRun(journalPath, false);
        // From the end of the journal back: the torn line is refused, the folder was never
        // renamed, c loses its extra name, b was never renamed and a gets its name back.
        QCOMPARE(outcomes(report), (QStringList{QString::number(int(Outcome::Refused)),
                                                QString::number(int(Outcome::NeverDone)),
                                                QString::number(int(Outcome::Undone)),
                                                QString::number(int(Outcome::NeverDone)),
                                                QString::number(int(Outcome::Undone))}));
        QCOMPARE(report.entries.first().line, 6);
        // A single refused entry keeps the run from being marked, even though the tree is
        // completely restored, as the next check shows.
        QVERIFY(!report.markedUndone);
        QVERIFY(Snapshot(dir.path()) == before);
        QCOMPARE(JournalUndo::lastRun()->path, journalPath);
    }

    // An old name taken since and a new name gone: both reported and skipped, nothing is
    // overwritten, the rest is undone, and the run stays offered until it can be finished.
    void blockedEntriesAreSkipped() {
        QTemporaryDir dir;
        QDir root(dir.path());
        // Every file holds its own first name as content, so the later checks can tell which file
        // ended up where.
        for (const char* name : {"a", "c", "e"})
            QVERIFY(writeFile(root.filePath(name), name));
        QVERIFY(root.mkdir("folder"));
        QString journalPath;
        {
            RenameJournal journal;
            // The folder is renamed first, so its entry comes last in the report, at index 3.
            // Index 0 is e and f, 1 is c and d, 2 is a and b.
            QVERIFY(journaledRename(journal, root.filePath("folder"), root.filePath("renamed"),
                                    Kind::Folder));
            QVERIFY(journaledRename(journal, root.filePath("a"), root.filePath("b"), Kind::File));
            QVERIFY(journaledRename(journal, root.filePath("c"), root.filePath("d"), Kind::File));
            QVERIFY(journaledRename(journal, root.filePath("e"), root.filePath("f"), Kind::File));
            journalPath = journal.path();
        }
        // Takes the old name that undo would want for "b".
        QVERIFY(writeFile(root.filePath("a"), "someone's new file"));
        // Moved aside, not deleted: what comes back later is still what the run renamed.
        QVERIFY(root.rename("d", "d moved"));
        // The name "renamed" exists again but now belongs to a plain file. Undo must not give that
        // file the name of the folder.
        QVERIFY(root.rename("renamed", "renamed moved") &&
                writeFile(root.filePath("renamed"), "not the folder"));

        const JournalUndo::UndoReport report = JournalUndo::undoRun(journalPath, false);
        QCOMPARE(report.entries.size(), 4);
        // An entry of the wrong type at the new name is reported as gone, just like no entry at
        // all.
        QCOMPARE(report.entries.at(3).outcome, Outcome::SkippedNewGone);
        QVERIFY(!QFile::exists(root.filePath("folder")));
        // The entry around which the others are blocked: a skipped record does not stop the ones
        // that follow or precede it.
        QCOMPARE(report.entries.at(0).outcome, Outcome::Undone);
        QCOMPARE(report.entries.at(1).outcome, Outcome::SkippedNewGone);
        QCOMPARE(report.entries.at(1).newPath, root.filePath("d"));
        QCOMPARE(report.entries.at(2).outcome, Outcome::SkippedOldTaken);
        QCOMPARE(report.entries.at(2).oldPath, root.filePath("a"));
        QVERIFY(!report.complete());
        QVERIFY(!report.markedUndone);
        QCOMPARE(readFile(root.filePath("a")), QByteArray("someone's new file"));
        // The content "a" under the name "b" shows that the skipped file stayed where the run had
        // put it.
        QCOMPARE(readFile(root.filePath("b")), QByteArray("a"));
        QCOMPARE(readFile(root.filePath("e")), QByteArray("e"));
        QCOMPARE(JournalUndo::lastRun()->path, journalPath);

        // Once the way is clear the second undo finishes it, passing over what is done.
        QVERIFY(QFile::rename(root.filePath("a"), root.filePath("elsewhere")));
        QVERIFY(root.rename("d moved", "d"));
        QVERIFY(QFile::remove(root.filePath("renamed")) && root.rename("renamed moved", "renamed"));
        const JournalUndo::UndoReport second = JournalUndo::undoRun(journalPath, false);
        // This time a, c and the folder go back. The fourth, e, was already undone by the first
        // attempt and counts as never done, so nothing stands in the way of marking the run.
        QCOMPARE(second.count(Outcome::Undone), 3);
        QCOMPARE(second.count(Outcome::NeverDone), 1);
        QVERIFY(second.markedUndone);
        QCOMPARE(readFile(root.filePath("a")), QByteArray("a"));
        QVERIFY(!JournalUndo::lastRun());
    }

    // A rename that failed because its target was someone else's file: undo must never move
    // that file, even after the old name has gone.
    void failedRenameIsLeftAlone() {
        QTemporaryDir dir;
        QDir root(dir.path());
        QVERIFY(writeFile(root.filePath("mine.mp3"), "mine"));
        QVERIFY(writeFile(root.filePath("theirs.mp3"), "theirs"));
        QVERIFY(writeFile(root.filePath("x.mp3"), "x"));
        QString journalPath;
        {
            RenameJournal journal;
            // The target exists, so the rename is refused, and journaledRename adds a failure
            // record after the rename's own.
            QVERIFY(!journaledRename(journal, root.filePath("mine.mp3"),
                                     root.filePath("theirs.mp3"), Kind::File));
            QVERIFY(journaledRename(journal, root.filePath("x.mp3"), root.filePath("y.mp3"),
                                    Kind::File));
            journalPath = journal.path();
        }
        // The failed rename is no longer counted, which leaves only the one from x to y.
        QCOMPARE(JournalUndo::listRuns().at(0).fileRenames, 1);
        // Now the disk looks exactly as if the rename had worked: the old name is free and the new
        // one is in use. Names alone would lead undo to move the stranger's file.
        QVERIFY(QFile::remove(root.filePath("mine.mp3")));

        const JournalUndo::UndoReport report = JournalUndo::undoRun(journalPath, false);
        QCOMPARE(report.entries.at(0).outcome, Outcome::Undone);
        // Index 1 is the first rename recorded, the failed one. It does not keep the run from
        // being marked as undone.
        QCOMPARE(report.entries.at(1).outcome, Outcome::NeverDone);
        QVERIFY(report.markedUndone);
        QCOMPARE(readFile(root.filePath("theirs.mp3")), QByteArray("theirs"));
        QVERIFY(!QFile::exists(root.filePath("mine.mp3")));
    }

    // The last run is undone first; the next undo reverses the run before it.
    void twoRunsUndoneInOrder() {
        QTemporaryDir dir;
        QDir root(dir.path());
        QVERIFY(writeFile(root.filePath("a"), "a"));
        // Each run gets a scope of its own, so the first journal is finished before the second run
        // begins.
        QString first;
        QString second;
        {
            RenameJournal journal;
            QVERIFY(journaledRename(journal, root.filePath("a"), root.filePath("b"), Kind::File));
            first = journal.path();
        }
        {
            RenameJournal journal;
            // Starts from "b", the name the first run gave. Undoing the first run therefore works
            // only after the second has been undone.
            QVERIFY(journaledRename(journal, root.filePath("b"), root.filePath("c"), Kind::File));
            second = journal.path();
        }
        QCOMPARE(JournalUndo::listRuns().size(), 2);
        // The newest run comes first in the list.
        QCOMPARE(JournalUndo::listRuns().at(0).path, second);

        QCOMPARE(JournalUndo::lastRun()->path, second);
        QVERIFY(JournalUndo::undoRun(second, false).markedUndone);
        QVERIFY(QFile::exists(root.filePath("b")));
        // Marking the second run moves the offer on to the one before it.
        QCOMPARE(JournalUndo::lastRun()->path, first);
        QVERIFY(JournalUndo::undoRun(first, false).markedUndone);
        QCOMPARE(readFile(root.filePath("a")), QByteArray("a"));
        // Exactly one file is left, so neither "b" nor "c" remained as a second name.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"a"});
        QVERIFY(!JournalUndo::lastRun());
    }

    // A job still under way when its run ends (a write in a worker) writes nothing more: no
    // record after close(), and no second journal of the same run.
    void nothingAfterClose() {
        QTemporaryDir dir;
        QDir root(dir.path());
        QVERIFY(writeFile(root.filePath("a"), "a"));
        // Stays alive on purpose: what is tested is the same object being used after close().
        RenameJournal journal;
        QVERIFY(journaledRename(journal, root.filePath("a"), root.filePath("b"), Kind::File));
        journal.close();
        // Both kinds of record are refused after close(), and the caller can see the reason in
        // errorString().
        QVERIFY(!journal.recordCreated(root.filePath("cover.jpg"), "jpeg"));
        QVERIFY(!journal.recordRename(root.filePath("b"), root.filePath("c"), Kind::File));
        QVERIFY(!journal.errorString().isEmpty());
        // A journal file is begun by the first record, so a late record might start a new one. The
        // count shows that it did not.
        QCOMPARE(JournalUndo::listRuns().size(), 1);
        QCOMPARE(JournalUndo::listRuns().at(0).createdFiles, 0);
    }

    // Only the newest runs are kept, and a run that records nothing leaves no journal.
    void keepsTheLastRuns() {
        QTemporaryDir dir;
        { RenameJournal unused; }
        // The file is not made by the constructor but by the first record, so a run with nothing
        // to do leaves no trace and pushes no older journal out.
        QVERIFY(journalFiles().isEmpty());

        // Five more than are kept, so exactly the five oldest have to go.
        const int runs = RenameJournal::keptRuns + 5;
        QStringList paths;
        for (int run = 0; run < runs; ++run) {
            RenameJournal journal;
            // Only the record matters here. Neither path exists, and nothing is renamed.
            QVERIFY(journal.recordRename(dir.filePath("old"), dir.filePath(QString::number(run)),
                                         Kind::File));
            paths << journal.path();
        }
        // The loop may begin several runs within the same moment, yet each must get a file name of
        // its own, or one journal would overwrite another.
        QCOMPARE(QSet<QString>(paths.begin(), paths.end()).size(), runs);
        QStringList kept;
        // runs minus keptRuns is 5, so mid(5) skips the five oldest paths and leaves the ones that
        // should have survived.
        for (const QString& path : paths.mid(runs - RenameJournal::keptRuns))
            kept << QFileInfo(path).fileName();
        // Compares contents and order at once: sorting the file names gives the order in which the
        // runs took place.
        QCOMPARE(journalFiles(), kept);
        QCOMPARE(JournalUndo::listRuns().first().path, paths.last());
    }

    // Covers the run saved: left alone unless asked, and removed only while unchanged, after
    // their folder has its old name back.
    void createdCovers_data() {
        // The first column is the second argument of undoRun, the second names what happens to the
        // cover between run and undo, and the last says whether anything is left at its path
        // afterwards.
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QString>("change");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<bool>("stays");
        QTest::newRow("kept by default") << false << "" << Outcome::CoverKept << true;
        QTest::newRow("removed") << true << "" << Outcome::CoverRemoved << false;
        QTest::newRow("edited since") << true << "edit" << Outcome::CoverChanged << true;
        // The link leads to a file with the very same bytes, so a comparison of contents alone
        // would let it pass. It is a change because the entry itself is no longer the file that
        // was saved.
        QTest::newRow("now a link") << true << "link" << Outcome::CoverChanged << true;
        QTest::newRow("deleted since") << true << "delete" << Outcome::CoverGone << false;
    }
    void createdCovers() {
        QFETCH(bool, remove);
        QFETCH(QString, change);
        QFETCH(Outcome, outcome);
        QFETCH(bool, stays);
        QTemporaryDir dir;
        QDir root(dir.path());
        QVERIFY(root.mkpath("Album"));
        QVERIFY(writeFile(root.filePath("Album/01.mp3"), "music"));
        const QByteArray image("\xff\xd8\xff\xe0 a cover");
        QString journalPath;
        {
            RenameJournal journal;
            // The file is written first and then recorded together with its contents, so that undo
            // can later tell whether it is still the same.
            QVERIFY(writeFile(root.filePath("Album/cover.jpg"), image));
            QVERIFY(journal.recordCreated(root.filePath("Album/cover.jpg"), image));
            // After this the cover lies in "Band - Album", while its record still says
            // "Album/cover.jpg". Undo reverses the folder first, and the recorded path is right
            // again when the cover's turn comes.
            QVERIFY(journaledRename(journal, root.filePath("Album"), root.filePath("Band - Album"),
                                    Kind::Folder));
            journalPath = journal.path();
        }
        // Changes are made under the present name of the folder, before the undo.
        const QString cover = root.filePath("Band - Album/cover.jpg");
        if (change == "edit")
            QVERIFY(writeFile(cover, "a better cover"));
        if (change == "delete")
            QVERIFY(QFile::remove(cover));
        if (change == "link") {
            // Lies outside the album, so that the test can check afterwards that undo did not
            // follow the link.
            QVERIFY(writeFile(root.filePath("image.jpg"), image));
            QVERIFY(QFile::remove(cover) && QFile::link(root.filePath("image.jpg"), cover));
        }
        QCOMPARE(JournalUndo::listRuns().at(0).createdFiles, 1);

        const JournalUndo::UndoReport report = JournalUndo::undoRun(journalPath, remove);
        QCOMPARE(report.entries.size(), 2);
        QCOMPARE(report.entries.at(0).outcome, Outcome::Undone);
        // Index 1 is the cover, recorded before the folder rename and therefore handled after it.
        QCOMPARE(report.entries.at(1).outcome, outcome);
        QCOMPARE(report.entries.at(1).newPath, root.filePath("Album/cover.jpg"));
        // Holds in every row: a cover that was kept, changed or already gone does not keep the run
        // on offer.
        QVERIFY(report.markedUndone);
        // exists() follows a link and would miss one whose target has gone, so isSymLink() is
        // asked as well.
        QCOMPARE(QFileInfo(root.filePath("Album/cover.jpg")).exists() ||
                     QFileInfo(root.filePath("Album/cover.jpg")).isSymLink(),
                 stays);
        QCOMPARE(readFile(root.filePath("Album/01.mp3")), QByteArray("music"));
        if (change == "link")
            QCOMPARE(readFile(root.filePath("image.jpg")), image);
    }

    // Names the shell and JSON find awkward come back exactly, as files and as folders.
    void awkwardNames_data() {
        // The same string names both a folder and the file in it, so each row tests the name in
        // both roles.
        QTest::addColumn<QString>("name");
        QTest::newRow("quotes") << "It's \"quoted\" \\ back";
        QTest::newRow("leading dash") << "-rf";
        QTest::newRow("hash") << "#1 # not a comment";
        // Written out as it is, this name would split a record in two. The journal's line count
        // further down shows that it is escaped.
        QTest::newRow("newline") << "two\nlines";
        QTest::newRow("control") << QString("tab\tbell\x07 del\x7f");
        QTest::newRow("unicode") << QString::fromUtf8("Čeština ♪ 日本 𝄞");
        // What the program sees of a name that is not UTF-8: the bytes it renames are
        // QFile::encodeName of this string, and they must come back unchanged.
        QTest::newRow("not utf-8") << QFile::decodeName("caf\xe9 \xff\xfe");
    }
    void awkwardNames() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QDir root(dir.path());
        QVERIFY(root.mkdir(name));
        QVERIFY(writeFile(root.filePath(name + "/" + name), "content"));
        const Snapshot before(dir.path());
        const QString oldFile = root.filePath(name + "/" + name);
        // The file gets a suffix and the folder an "x" in front, so the awkward part is present in
        // the old and the new name alike.
        const QString newFile = root.filePath(name + "/" + name + " (renamed)");
        QString journalPath;
        {
            RenameJournal journal;
            QVERIFY(journaledRename(journal, oldFile, newFile, Kind::File));
            QVERIFY(journaledRename(journal, root.filePath(name), root.filePath("x" + name),
                                    Kind::Folder));
            journalPath = journal.path();
        }
        // Still one record a line.
        QCOMPARE(readFile(journalPath).count('\n'), 3);

        const JournalUndo::UndoReport report = JournalUndo::undoRun(journalPath, false);
        QVERIFY(report.markedUndone);
        // Index 1 is the file, which was renamed before its folder. Its recorded paths still name
        // the old folder and must match character for character.
        QCOMPARE(report.entries.at(1).oldPath, oldFile);
        QCOMPARE(report.entries.at(1).newPath, newFile);
        QCOMPARE(QFile::encodeName(report.entries.at(1).oldPath), QFile::encodeName(oldFile));
        QCOMPARE(report.entries.at(0).newPath, root.filePath("x" + name));
        QVERIFY(Snapshot(dir.path()) == before);
    }

    // The disk fills up: a record that cannot be written is refused (so the caller does not
    // rename), half a line written is no harm to the records after it, and a journal that
    // cannot be marked undone stays offered.
    void writeFailures() {
        QTemporaryDir dir;
        QDir root(dir.path());
        for (const char* name : {"a", "b", "c"})
            QVERIFY(writeFile(root.filePath(name), name));
        // One object lives through both failures, because the point is that it can go on recording
        // afterwards.
        RenameJournal journal;
        {
            // Sixteen bytes are too few even for the begin line, so the journal fails while it is
            // being started.
            FileSizeLimit full(16);
            QVERIFY(!journal.recordRename(root.filePath("a"), root.filePath("A"), Kind::File));
        }
        // A failed start leaves neither a path nor a fragment of a file, so the next record may
        // begin afresh, as the following rename does.
        QVERIFY(journal.path().isEmpty());
        QVERIFY(journalFiles().isEmpty());

        QVERIFY(journaledRename(journal, root.filePath("a"), root.filePath("A"), Kind::File));
        const QString journalPath = journal.path();
        {
            // Leaves room for only 20 more bytes. The record for b starts to be written and breaks
            // off, which differs from the failure above, where there was no journal yet.
            FileSizeLimit full(QFileInfo(journalPath).size() + 20);
            QVERIFY(!journal.recordRename(root.filePath("b"), root.filePath("B"), Kind::File));
            QVERIFY(journal.errorString().contains(journalPath));
        }
        // What was recorded before the failure must survive it.
        QVERIFY(QFileInfo(journalPath).size() > 0);
        // Has to come out as a readable line of its own although the previous write stopped
        // half-way.
        QVERIFY(journaledRename(journal, root.filePath("c"), root.filePath("C"), Kind::File));
        // a and c are counted; the cut record of b is not.
        QCOMPARE(JournalUndo::listRuns().at(0).fileRenames, 2);
        journal.close(); // the run is over, as the renamer says at its end

        JournalUndo::UndoReport report;
        {
            // The limit equals the present size, so not one byte can be added to mark the run.
            // Renaming does not make a file grow, so the undo itself goes through.
            FileSizeLimit full(QFileInfo(journalPath).size());
            report = JournalUndo::undoRun(journalPath, false);
        }
        QCOMPARE(report.count(Outcome::Undone), 2);
        // complete() speaks only of the entries, while markedUndone says whether the journal could
        // be updated. The two can differ, as they do here.
        QVERIFY(report.complete());
        QVERIFY(!report.markedUndone);
        QVERIFY(!report.error.isEmpty());
        QCOMPARE(JournalUndo::lastRun()->path, journalPath);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"a", "b", "c"}));

        // With room again, the second undo finds every file in place and has only the mark left to
        // write.
        QVERIFY(JournalUndo::undoRun(journalPath, false).markedUndone);
        QVERIFY(!JournalUndo::lastRun());
    }

    // Without a journal no rename may go ahead: the caller is told, and nothing is left.
    void journalFolderCannotBeMade() {
        // init() has just removed this folder, and the plain file needs a place to stand.
        QVERIFY(QDir().mkpath(home.filePath("data")));
        QVERIFY(writeFile(home.filePath("data/Tavlin"), "a file where the folder should be"));
        RenameJournal journal;
        // The paths need not exist, as the record has to fail before anything is renamed.
        QVERIFY(!journal.recordRename("/a", "/b", Kind::File));
        QVERIFY(!journal.errorString().isEmpty());
        QVERIFY(journal.path().isEmpty());
        // An unusable folder counts as one without runs, not as an error for whoever asks for the
        // list.
        QVERIFY(JournalUndo::listRuns().isEmpty());
        QVERIFY(!JournalUndo::lastRun());

        const JournalUndo::UndoReport report =
            JournalUndo::undoRun(home.filePath("data/missing.jsonl"), false);
        // A journal that cannot be read gives an error, and its report is not complete although it
        // has no failed entry. Checking the entries alone would take it for a success.
        QVERIFY(!report.error.isEmpty());
        QVERIFY(!report.complete());
    }
    // The entry at the name the run gave is not the one it renamed: undo leaves it where it
    // is and says so; a folder whose files changed, or a file moved away and back, is still
    // the run's and goes back.
    void changedSinceRun_data() {
        // One column for each of the two renames, because a change to one must not affect the
        // other.
        QTest::addColumn<QString>("change");
        QTest::addColumn<Outcome>("fileOutcome");
        QTest::addColumn<Outcome>("folderOutcome");
        QTest::newRow("file made anew") << "file anew" << Outcome::Changed << Outcome::Undone;
        QTest::newRow("file written to") << "append" << Outcome::Changed << Outcome::Undone;
        // Size and contents stay the same in this row, so the modification time alone is enough
        // for a file to count as changed.
        QTest::newRow("file's time changed") << "touch" << Outcome::Changed << Outcome::Undone;
        QTest::newRow("folder made anew") << "folder anew" << Outcome::Undone << Outcome::Changed;
        // Adding a file alters the folder's own modification time, so folders cannot be judged by
        // time as files are.
        QTest::newRow("new file in the folder") << "add" << Outcome::Undone << Outcome::Undone;
        QTest::newRow("moved away and back") << "away" << Outcome::Undone << Outcome::Undone;
    }
    void changedSinceRun() {
        QFETCH(QString, change);
        QFETCH(Outcome, fileOutcome);
        QFETCH(Outcome, folderOutcome);
        QTemporaryDir dir;
        QDir root(dir.path());
        QVERIFY(root.mkpath("Album/sub"));
        QVERIFY(writeFile(root.filePath("Album/a.mp3"), "a"));
        QVERIFY(writeFile(root.filePath("Album/sub/s.mp3"), "s"));
        QString journalPath;
        {
            RenameJournal journal;
            QVERIFY(journaledRename(journal, root.filePath("Album/a.mp3"),
                                    root.filePath("Album/A.mp3"), Kind::File));
            // Recorded second, so the folder is entry 0 of the report and the file entry 1.
            QVERIFY(journaledRename(journal, root.filePath("Album/sub"), root.filePath("Album/Sub"),
                                    Kind::Folder));
            journalPath = journal.path();
        }
        // The new file has the same single byte in it, so neither size nor contents give it away.
        if (change == "file anew")
            QVERIFY(QFile::remove(root.filePath("Album/A.mp3")) &&
                    writeFile(root.filePath("Album/A.mp3"), "a"));
        if (change == "append") {
            QFile file(root.filePath("Album/A.mp3"));
            QVERIFY(file.open(QIODevice::Append) && file.write("!") == 1);
        }
        if (change == "touch") {
            // Opened for reading and writing without truncating, since setFileTime needs an open
            // file and the contents must not change.
            QFile file(root.filePath("Album/A.mp3"));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-3),
                                     QFileDevice::FileModificationTime));
        }
        // The original is moved aside and not deleted. It stays in use, so the file system cannot
        // hand its inode number to the new folder and make the two look alike.
        if (change == "folder anew")
            QVERIFY(root.rename("Album/Sub", "Album/Sub moved") && root.mkdir("Album/Sub"));
        if (change == "add")
            QVERIFY(writeFile(root.filePath("Album/Sub/new.txt"), "mine"));
        // Goes through a second name and back. A rename changes neither the file's inode nor its
        // modification time, so it is still the run's file.
        if (change == "away")
            QVERIFY(root.rename("Album/A.mp3", "x") && root.rename("x", "Album/A.mp3"));

        // What undo may do: give back the old names of what is still the run's, and nothing
        // else. The expected tree is the changed one with exactly those renames.
        Snapshot expected(dir.path());
        // Applies one rename to the snapshot instead of the disk. With "Album/Sub" to "Album/sub"
        // the key "Album/Sub/s.mp3" becomes "Album/sub" plus "/s.mp3".
        auto undoInModel = [&expected](const QString& from, const QString& to) {
            // The keys of a map cannot be changed in place, so the entries are copied into a new
            // one.
            QMap<QString, QByteArray> hashes;
            for (auto it = expected.hashes.begin(); it != expected.hashes.end(); ++it) {
                QString key = it.key();
                // The added slash matters: without it "Album/Sub moved", which one row creates,
                // would match "Album/Sub" as well.
                if (key == from || key.startsWith(from + '/'))
                    key = to + key.mid(from.size());
                hashes.insert(key, it.value());
            }
            expected.hashes = hashes;
            for (QString& folder : expected.folders) {
                if (folder == from || folder.startsWith(from + '/'))
                    folder = to + folder.mid(from.size());
            }
            // Snapshots compare the folder list by position, and a changed first letter can alter
            // the sorting.
            expected.folders.sort();
        };
        if (folderOutcome == Outcome::Undone)
            undoInModel("Album/Sub", "Album/sub");
        if (fileOutcome == Outcome::Undone)
            undoInModel("Album/A.mp3", "Album/a.mp3");

        const JournalUndo::UndoReport report = JournalUndo::undoRun(journalPath, false);
        QCOMPARE(report.entries.size(), 2);
        QCOMPARE(report.entries.at(0).outcome, folderOutcome);
        QCOMPARE(report.entries.at(1).outcome, fileOutcome);
        QVERIFY(Snapshot(dir.path()) == expected);
        // One entry left behind is enough to keep the run unmarked and on offer.
        const bool whole = fileOutcome == Outcome::Undone && folderOutcome == Outcome::Undone;
        QCOMPARE(report.markedUndone, whole);
        QCOMPARE(JournalUndo::lastRun().has_value(), !whole);

        // The log names the entry that was left, by the name the run gave it.
        const QList<LogEntry> problems = UndoRun::problems(report);
        QCOMPARE(problems.size(), whole ? 0 : 1);
        if (!whole) {
            QCOMPARE(problems.first().kind, LogEntry::UndoEntryChanged);
            // Each row spoils at most one of the two entries, so if it was not the file it was the
            // folder.
            QCOMPARE(problems.first().path, fileOutcome == Outcome::Changed
                                                ? root.filePath("Album/A.mp3")
                                                : root.filePath("Album/Sub"));
            QVERIFY(problems.first().isFailure());
            QVERIFY(LogFormat::plain(problems.first()).startsWith("Not renamed back: it changed"));
        }
    }

    // Journal lines the program would not have written: undo refuses them, touches nothing and
    // says why. The first rows, as the program writes them, show that the rest is refused
    // for the rule the row breaks alone.
    void handEditedRecords_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("oldName"); // below the root, joined as written
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("identity"); // "real", "none", "forged", "victim's"
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<JournalUndo::Refusal>("refusal");
        using R = JournalUndo::Refusal;
        // The two control rows use the same names and the same kind of record as the rows below
        // them. If they failed, a refusal further down could have some other cause.
        QTest::newRow("as written: rename") << "file"
                                            << "/dir/a"
                                            << "/dir/b"
                                            << "real" << Outcome::Undone << R::None;
        QTest::newRow("as written: created") << "created"
                                             << ""
                                             << "/dir/b"
                                             << "real" << Outcome::CoverRemoved << R::None;
        // The two names have different parents, so this would be a move and not a rename. The
        // identity is the right one, which leaves the folder rule as the only one broken.
        QTest::newRow("other folder") << "file"
                                      << "/a"
                                      << "/dir/b"
                                      << "real" << Outcome::Refused << R::NotOneFolder;
        QTest::newRow("folder to another folder") << "folder"
                                                  << "/dir/moved"
                                                  << "/folder"
                                                  << "real" << Outcome::Refused << R::NotOneFolder;
        // As text both names share the parent "/dir/..", and the identity fits the file that would
        // be reached. Only the rule against such paths stands between undo and "victim".
        QTest::newRow("dot-dot") << "file"
                                 << "/dir/../a"
                                 << "/dir/../victim"
                                 << "victim's" << Outcome::Refused << R::NotClean;
        QTest::newRow("dot") << "file"
                             << "/dir/./a"
                             << "/dir/./b"
                             << "real" << Outcome::Refused << R::NotClean;
        QTest::newRow("doubled slash") << "file"
                                       << "/dir//a"
                                       << "/dir//b"
                                       << "real" << Outcome::Refused << R::NotClean;
        QTest::newRow("trailing slash") << "folder"
                                        << "/f/"
                                        << "/folder/"
                                        << "real" << Outcome::Refused << R::NotClean;
        // Has no leading slash, so the test does not put the root in front and the record keeps a
        // path that depends on the working directory.
        QTest::newRow("relative") << "file"
                                  << "dir/a"
                                  << "dir/b"
                                  << "real" << Outcome::Refused << R::NotClean;
        // Calls that take C strings would stop at the NUL and see "/dir/a", a different name from
        // the one in the record.
        QTest::newRow("NUL in a name") << "file" << QString("/dir/a") + QChar(0) + "x"
                                       << "/dir/b"
                                       << "real" << Outcome::Refused << R::NotClean;
        // Has the digest of the victim's real contents, so the comparison of contents would not
        // save the file. The path has to be refused first.
        QTest::newRow("created outside") << "created"
                                         << ""
                                         << "/dir/../victim"
                                         << "victim's" << Outcome::Refused << R::NotClean;
        // "none" leaves out the identity and also writes format 1, so the journal looks like one
        // from before identities were recorded.
        QTest::newRow("older journal, file") << "file"
                                             << "/dir/a"
                                             << "/dir/b"
                                             << "none" << Outcome::Refused << R::NoIdentity;
        QTest::newRow("older journal, folder") << "folder"
                                               << "/f"
                                               << "/folder"
                                               << "none" << Outcome::Refused << R::NoIdentity;
        QTest::newRow("forged identity") << "file"
                                         << "/dir/a"
                                         << "/dir/b"
                                         << "forged" << Outcome::Changed << R::None;
        // A well-formed identity of an existing file, but not of the one at the new name. This is
        // reported as changed and not as refused, because the record itself breaks no rule.
        QTest::newRow("another file's identity") << "file"
                                                 << "/dir/a"
                                                 << "/dir/b"
                                                 << "victim's" << Outcome::Changed << R::None;
    }
    void handEditedRecords() {
        QFETCH(QString, kind);
        QFETCH(QString, oldName);
        QFETCH(QString, newName);
        QFETCH(QString, identity);
        QFETCH(Outcome, outcome);
        QFETCH(JournalUndo::Refusal, refusal);
        QTemporaryDir dir;
        QDir root(dir.path());
        QVERIFY(root.mkpath("dir") && root.mkpath("folder"));
        QVERIFY(writeFile(root.filePath("dir/b"), "b"));
        QVERIFY(writeFile(root.filePath("victim"), "victim"));
        // Plain joining, with no tidying of the path, so that dots and doubled slashes reach the
        // journal exactly as the row has them.
        auto full = [&dir](const QString& name) {
            return name.startsWith('/') ? dir.path() + name : name;
        };
        // Used only to look up the digest or the identity on disk. The record itself keeps the
        // name as written.
        const QString target = QFileInfo(full(newName)).absoluteFilePath();
        QJsonObject record;
        if (kind == "created") {
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The digest is taken from what is really on disk, so it agrees and any refusal must
            // come from the path.
            record = {
                {"op", "created"},
                {"path", full(newName)},
                {"sha256", QString::fromLatin1(RenameJournal::contentDigest(file.readAll()))}};
        } else {
            record = {{"op", "rename"},
                      {"n", 1},
                      {"kind", kind},
                      {"old", full(oldName)},
                      {"new", full(newName)}};
            QJsonObject id = identityOf(identity == "victim's" ? root.filePath("victim") : target);
            // The number is kept as text, as a JSON number is a double and would round large
            // 64-bit values. Adding one gives an identity of the right form that does not belong
            // to this file.
            if (identity == "forged")
                id["ino"] = QString::number(id["ino"].toString().toULongLong() + 1);
            // A target that does not exist has no identity either, and its record is written
            // without one. The expected refusal must then still be the one for the path.
            if (identity != "none" && !id.isEmpty())
                record.insert("id", id);
        }
        // Format 1 goes with records that have no identity, format 2 with all the others.
        const QString journalPath = writeJournal({record}, identity == "none" ? 1 : 2);
        QVERIFY(!journalPath.isEmpty());
        // The list of runs already shows how many renames undo will be unable to check, before
        // anyone tries.
        if (identity == "none" && kind != "created")
            QCOMPARE(JournalUndo::listRuns().first().uncheckedRenames, 1);
        const Snapshot before(dir.path());

        // The true allows covers to be removed. With false the control row for "created" would end
        // as a kept cover and prove nothing about removal.
        const JournalUndo::UndoReport report = JournalUndo::undoRun(journalPath, true);
        QCOMPARE(report.entries.size(), 1);
        QCOMPARE(report.entries.first().outcome, outcome);
        QCOMPARE(report.entries.first().refusal, refusal);
        const QList<LogEntry> problems = UndoRun::problems(report);
        if (outcome == Outcome::Undone || outcome == Outcome::CoverRemoved) {
            // The control rows: done, and nothing else moved.
            QVERIFY(problems.isEmpty());
            QVERIFY(report.markedUndone);
            Snapshot expected = before;
            // take() removes "dir/b" from the expected tree. For a rename its hash comes back as
            // "dir/a"; for a cover it stays out, since the file was deleted.
            const QByteArray hash = expected.hashes.take("dir/b");
            if (kind == "file")
                expected.hashes.insert("dir/a", hash);
            QVERIFY(Snapshot(dir.path()) == expected);
            return;
        }
        QVERIFY(Snapshot(dir.path()) == before);
        QVERIFY(!report.markedUndone);
        QCOMPARE(problems.size(), 1);
        QCOMPARE(problems.first().kind, outcome == Outcome::Refused ? LogEntry::UndoRecordRefused
                                                                    : LogEntry::UndoEntryChanged);
        // The log entry carries the refusal as a number, which is that of None for an entry that
        // changed.
        QCOMPARE(problems.first().code, int(refusal));
        QVERIFY(problems.first().isFailure());
        const QString text = LogFormat::plain(problems.first());
        // A row without a refusal ends in the last branch, since only changed entries get this far
        // with None.
        const char* reason = refusal == JournalUndo::Refusal::NotClean ? "not absolute and clean"
                             : refusal == JournalUndo::Refusal::NotOneFolder ? "not in one folder"
                             : refusal == JournalUndo::Refusal::NoIdentity   ? "older journal"
                                                                             : "changed since";
        QVERIFY2(text.contains(reason), qPrintable(text));
    }

    // Records that pass every other check (clean, one folder, the entry's own identity) but
    // name what the run was not given, or a folder the run never renames: a stand-in for the
    // system's temporary folder beside the given one, the home folder (HOME points into the
    // throwaway tree), its Desktop, the folder above it. Refused, and the tree is as it was.
    // The first rows, inside what the run was given, are undone.
    void forgedRecordsRefused_data() {
        // Names and home are relative to the temporary tree; the test puts its root in front of
        // them.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("oldName");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("given"); // "" for an older journal; "path=identity's path"
        QTest::addColumn<QString>("home");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<JournalUndo::Refusal>("refusal");
        using R = JournalUndo::Refusal;
        const QString home = "/up/home";
        QTest::newRow("inside the given folder") << "folder"
                                                 << "/run/Before"
                                                 << "/run/Renamed"
                                                 << "/run" << home << Outcome::Undone << R::None;
        // The given path "/album" no longer exists after the rename, so its recorded identity is
        // what ties the renamed folder to what the run was given.
        QTest::newRow("the given folder renamed")
            << "folder"
            << "/album"
            << "/Band - Album"
            << "/album=/Band - Album" << home << Outcome::Undone << R::None;
        // Here the path fits and the identity does not: "/sys" is not the folder given as
        // "/album". Matching by name alone would let any folder be passed off as the given one.
        QTest::newRow("the given folder's name, another folder's identity")
            << "folder"
            << "/album"
            << "/sys"
            << "/album=/Band - Album" << home << Outcome::Refused << R::OutsideGiven;
        // "/sysX" does not exist, so nothing on disk would stop the rename. The refusal has to
        // come from the bounds of the run.
        QTest::newRow("system folder beside the given one")
            << "folder"
            << "/sysX"
            << "/sys"
            << "/run" << home << Outcome::Refused << R::OutsideGiven;
        QTest::newRow("file outside the given folder")
            << "file"
            << "/sys/x"
            << "/sys/y"
            << "/run" << home << Outcome::Refused << R::OutsideGiven;
        QTest::newRow("cover outside the given folder")
            << "created"
            << ""
            << "/sys/y"
            << "/run" << home << Outcome::Refused << R::OutsideGiven;
        // "/" makes the whole tree the given folder, so this row cannot fail for being outside.
        // What remains is the rule that protects the home folder.
        QTest::newRow("home folder")
            << "folder"
            << "/up/homeX" << home << "/" << home << Outcome::Refused << R::Protected;
        // An older journal does not say what the run was given, so the check against the given
        // folders has nothing to go by. The protected folders have to hold without it.
        QTest::newRow("home folder, older journal")
            << "folder"
            << "/up/homeX" << home << "" << home << Outcome::Refused << R::Protected;
        QTest::newRow("Desktop, older journal") << "folder"
                                                << "/up/home/DesktopX"
                                                << "/up/home/Desktop"
                                                << "" << home << Outcome::Refused << R::Protected;
        QTest::newRow("above the home folder") << "folder"
                                               << "/upX"
                                               << "/up"
                                               << "/" << home << Outcome::Refused << R::Protected;
        // HOME names the folder through a link while the record uses its real path. The two texts
        // differ, so the comparison has to look at where they lead.
        QTest::newRow("home reached through a link")
            << "folder"
            << "/up/homeX" << home << ""
            << "/link/home" << Outcome::Refused << R::Protected;
    }
    void forgedRecordsRefused() {
        QFETCH(QString, kind);
        QFETCH(QString, oldName);
        QFETCH(QString, newName);
        QFETCH(QString, given);
        QFETCH(QString, home);
        QFETCH(Outcome, outcome);
        QFETCH(JournalUndo::Refusal, refusal);
        QTemporaryDir dir;
        QDir root(dir.path());
        // The new names exist and the old ones do not, which is what the disk looks like after a
        // rename that really took place.
        for (const char* folder : {"run/Renamed", "sys", "up/home/Desktop", "Band - Album"})
            QVERIFY(root.mkpath(folder));
        // The contents must be "y", as the record for a cover below is given the digest of exactly
        // that.
        QVERIFY(writeFile(root.filePath("sys/y"), "y"));
        QVERIFY(QFile::link(root.filePath("up"), root.filePath("link")));
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(dir.path() + home));
        // A guard, because a failing QCOMPARE returns from the test at once. Without it every
        // later test would run with a HOME inside a folder that has been deleted.
        const auto restoreHome = qScopeGuard([&savedHome] { qputenv("HOME", savedHome); });

        QList<QJsonObject> records;
        if (!given.isEmpty()) {
            // "/run" gives one part and serves as path and identity alike. "/album=/Band - Album"
            // gives two: the path from the first, the identity from the folder named second.
            const QStringList parts = given.split('=');
            // For "/" the root is used as it is, since adding the slash would leave a path with
            // one at its end.
            const QString path = parts.first() == "/" ? dir.path() : dir.path() + parts.first();
            records << QJsonObject{
                {"op", "given"},
                {"entries", QJsonArray{QJsonObject{
                                {"path", path},
                                {"kind", "folder"},
                                {"id", identityOf(dir.path() + parts.value(1, parts.first()))}}}}};
        }
        if (kind == "created") {
            records << QJsonObject{
                {"op", "created"},
                {"path", dir.path() + newName},
                {"sha256", QString::fromLatin1(RenameJournal::contentDigest("y"))}};
        } else {
            // The identity is read from the entry now at the new name, so the check for changes
            // would pass and cannot be the cause of a refusal.
            records << QJsonObject{{"op", "rename"},
                                   {"n", 1},
                                   {"kind", kind},
                                   {"old", dir.path() + oldName},
                                   {"new", dir.path() + newName},
                                   {"id", identityOf(dir.path() + newName)}};
        }
        // Without a "given" record the journal is marked as format 3. With one it gets the current
        // version.
        const QString journalPath =
            writeJournal(records, given.isEmpty() ? 3 : JournalFormat::version);
        QVERIFY(!journalPath.isEmpty());
        const Snapshot before(dir.path());

        const JournalUndo::UndoReport report = JournalUndo::undoRun(journalPath, true);
        QCOMPARE(report.entries.size(), 1);
        QCOMPARE(report.entries.first().outcome, outcome);
        QCOMPARE(report.entries.first().refusal, refusal);
        if (outcome == Outcome::Undone) {
            QVERIFY(report.markedUndone);
            // The rows that are undone are all folder renames, so checking for a folder at the old
            // name is enough.
            QVERIFY(QFileInfo(dir.path() + oldName).isDir());
            QVERIFY(!QFileInfo::exists(dir.path() + newName));
            return;
        }
        QVERIFY(Snapshot(dir.path()) == before);
        QVERIFY(QFileInfo(dir.path() + newName).exists());
        QVERIFY(!report.markedUndone);
        const QList<LogEntry> problems = UndoRun::problems(report);
        QCOMPARE(problems.size(), 1);
        const QString text = LogFormat::plain(problems.first());
        // Refused rows fall under one of two rules, and each has its own wording in the log.
        QVERIFY2(text.contains(refusal == JournalUndo::Refusal::Protected
                                   ? "never renames this folder"
                                   : "outside the folders the run was given"),
                 qPrintable(text));
    }

    // Lines that are no record the program writes: each is named by its number, and the
    // records beside it are undone; the run stays offered, since a damaged line may have been
    // one of its steps. "R" stands for a rename the run did, undone in every row.
    void damagedLines_data() {
        QTest::addColumn<QStringList>("lines"); // after the begin line
        QTest::addColumn<bool>("torn");         // the last line has no newline
        QTest::addColumn<QList<int>>("damaged");
        // A complete identity with made-up numbers, so that the row using it is damaged for one
        // reason only.
        const QString id = "\"id\":{\"dev\":\"1\",\"ino\":\"2\",\"size\":\"1\",\"mtime_ns\":\"3\"}";
        QTest::newRow("torn last line")
            << QStringList{"R", "{\"op\":\"rename\",\"kind\":\"fi"} << true << QList<int>{3};
        QTest::newRow("garbage between records")
            << QStringList{"garbage", "R", "[1,2]", "\x01\x02 binary"} << false
            << QList<int>{2, 4, 5};
        // Everything is present and only the type of "n" is wrong, so the fields have to be
        // checked for type as well as for presence.
        QTest::newRow("a number as text")
            << QStringList{"R", "{\"op\":\"rename\",\"n\":\"2\",\"kind\":\"file\",\"old\":\"/x/"
                                "a\",\"new\":\"/x/b\"}"}
            << false << QList<int>{3};
        QTest::newRow("a path as a number")
            << QStringList{"{\"op\":\"created\",\"path\":5,\"sha256\":\"ab\"}", "R"} << false
            << QList<int>{2};
        QTest::newRow("an identity of numbers")
            << QStringList{"R", "{\"op\":\"rename\",\"n\":2,\"kind\":\"file\",\"old\":\"/x/"
                                "a\",\"new\":\"/x/b\","
                                "\"id\":{\"dev\":1,\"ino\":2}}"}
            << false << QList<int>{3};
        QTest::newRow("the tags as a list")
            << QStringList{"R",
                           "{\"op\":\"tool\",\"w\":1,\"tool\":\"vorbisgain\",\"path\":\"/x/a.ogg\","
                           "\"tags\":[]}"}
            << false << QList<int>{3};
        // Well formed in itself, but no earlier line begins a tool with the number 7, so there is
        // nothing it could end.
        QTest::newRow("the end of a tool that is not there")
            << QStringList{"R", "{\"op\":\"tooldone\",\"w\":7,\"after\":{\"sha256\":\"ab\","
                                "\"size\":\"1\"}," +
                                    id + "}"}
            << false << QList<int>{3};
        QTest::newRow("an op of no program")
            << QStringList{"R", "{\"op\":\"erase\",\"path\":\"/x\"}"} << false << QList<int>{3};
        // A begin line is accepted only at the top. Further down it is damage, even though its
        // form is right.
        QTest::newRow("a second begin")
            << QStringList{"R", "{\"op\":\"begin\",\"format\":3,\"time\":\"2026-01-01T00:00:00Z\"}"}
            << false << QList<int>{3};
    }
    void damagedLines() {
        QFETCH(QStringList, lines);
        QFETCH(bool, torn);
        QFETCH(QList<int>, damaged);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("b"), "b"));
        // Writes the begin line alone. The rest is added as raw text below, because writeJournal
        // takes only objects and most of these lines are none.
        const QString journalPath = writeJournal({});
        QVERIFY(!journalPath.isEmpty());
        // "b" exists and "a" does not, and the identity is that of "b", so this is a record undo
        // can reverse in full.
        const QJsonObject rename{{"op", "rename"},           {"n", 1},
                                 {"kind", "file"},           {"old", dir.filePath("a")},
                                 {"new", dir.filePath("b")}, {"id", identityOf(dir.filePath("b"))}};
        QByteArray text = readFile(journalPath);
        for (const QString& line : lines) {
            text +=
                line == "R" ? QJsonDocument(rename).toJson(QJsonDocument::Compact) : line.toUtf8();
            text += '\n';
        }
        // Takes off the final newline, which leaves the last line as an interrupted write would.
        if (torn)
            text.chop(1);
        QVERIFY(writeFile(journalPath, text));

        const JournalUndo::UndoReport report = JournalUndo::undoRun(journalPath, false);
        QList<int> named;
        for (const JournalUndo::Entry& entry : report.entries) {
            // Picks out the damaged lines by their refusal, so the entry for the rename does not
            // get into the comparison. The numbers are expected in rising order, as in 2, 4, 5.
            if (entry.refusal == JournalUndo::Refusal::Damaged)
                named << entry.line;
        }
        QCOMPARE(named, damaged);
        // Damage before, after or on both sides of the record does not keep it from being undone.
        QCOMPARE(report.count(Outcome::Undone), 1);
        QCOMPARE(readFile(dir.filePath("a")), QByteArray("b"));
        QVERIFY(!report.markedUndone);
        QCOMPARE(JournalUndo::lastRun()->path, journalPath);
        const QList<LogEntry> problems = UndoRun::problems(report);
        QCOMPARE(problems.size(), damaged.size());
        // Problems and expected line numbers run in step, so the same index names the same line in
        // both.
        for (int i = 0; i < problems.size(); ++i) {
            QCOMPARE(problems.at(i).kind, LogEntry::UndoLineDamaged);
            QVERIFY(problems.at(i).isFailure());
            const QString said = LogFormat::plain(problems.at(i));
            QVERIFY2(said.contains(
                         QStringLiteral("the journal's line %1 is damaged").arg(damaged.at(i))),
                     qPrintable(said));
        }
    }

    // A journal line of megabytes (edited by hand, or garbage) is refused like any other, and
    // the log line that names it stays a line.
    void hugeFieldIsCutInTheLog() {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("b"), "b"));
        // One slash and 5 × 1024 × 1024 letters, about five million characters in a single field.
        const QString huge = "/" + QString(5 * 1024 * 1024, 'x');
        QVERIFY(!writeJournal({{{"op", "rename"},
                                {"n", 1},
                                {"kind", "file"},
                                {"old", huge},
                                {"new", dir.filePath("b")},
                                {"id", identityOf(dir.filePath("b"))}}})
                     .isEmpty());
        // Looks for the journal itself, so the huge line also has to get through the listing of
        // runs.
        const UndoRun::Result result = UndoRun::undoLast(false);
        QVERIFY(result.found);
        QCOMPARE(result.problems.size(), 1);
        const LogEntry& entry = result.problems.first();
        QCOMPARE(entry.kind, LogEntry::UndoRecordRefused);
        // Equal and not merely smaller: the name is cut to exactly the limit, and the ellipsis
        // checked next is counted within it.
        QCOMPARE(entry.target.size(), UndoRun::longestLogField);
        QVERIFY(entry.target.endsWith(QChar(0x2026)));
        // A name of ordinary length is passed on whole.
        QCOMPARE(entry.path, dir.filePath("b"));
        QVERIFY(LogFormat::plain(entry).size() < 1000);
        QCOMPARE(TagFixtures::fileHashes(dir.path()).keys(), QStringList{"b"});
        QCOMPARE(readFile(dir.filePath("b")), QByteArray("b"));
    }

    // An undo holds the journal folder alone: another undo, or a run still writing the journal
    // of the run that would be undone, makes it wait; when they do not end soon it does
    // nothing and says so, and the run stays offered.
    void lockedJournals_data() {
        QTest::addColumn<QString>("holder");
        // Where the holder stays, the wait has to run out, so it is short. Where it lets go, the
        // long value is just a ceiling and the test ends much sooner.
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<bool>("endsSoon"); // or holds the lock to the end
        QTest::newRow("another undo") << "undo" << 300 << false;
        QTest::newRow("a run writing") << "run" << 300 << false;
        QTest::newRow("another undo ending soon") << "undo" << 10000 << true;
        QTest::newRow("a run ending soon") << "run" << 10000 << true;
    }
    void lockedJournals() {
        QFETCH(QString, holder);
        QFETCH(int, waitMs);
        QFETCH(bool, endsSoon);
        QTemporaryDir dir;
        QDir root(dir.path());
        QVERIFY(writeFile(root.filePath("a"), "a"));
        const Snapshot original(dir.path());
        // Declared outside any inner scope, so in the "run" rows it is still open and holds its
        // lock when the undo begins.
        RenameJournal journal;
        QVERIFY(journaledRename(journal, root.filePath("a"), root.filePath("b"), Kind::File));
        JournalLock otherUndo;
        if (holder == "undo") {
            // The run has to end first, as its lock would keep this test from getting the
            // exclusive one.
            journal.close();
            QVERIFY(otherUndo.acquire(JournalLock::Mode::Exclusive));
        }
        const Snapshot renamed(dir.path());
        JournalLock::setWaitMilliseconds(waitMs);
        // The holder lets go once the undo has found the lock taken and waits for it.
        int waits = 0;
        // Called when the lock is found taken, which lets the test act in the middle of an undo
        // without a second thread or a timed pause.
        JournalLock::setBusyListener([&] {
            // Lets go on the first call only; later calls are merely counted.
            if (++waits == 1 && endsSoon) {
                if (holder == "undo")
                    otherUndo.release();
                else
                    journal.close();
            }
        });
        const UndoRun::Result result = UndoRun::undoLast(false);
        // The listener refers to local variables, so it must not outlast this function. It and the
        // wait are reset before the first check, because a failing check returns at once and would
        // leave both in place for the tests that follow.
        JournalLock::setBusyListener({});
        JournalLock::setWaitMilliseconds(1000);
        // Shows that the undo really met the lock. Without this the rows that end soon could pass
        // with no lock at all.
        QVERIFY(waits > 0);

        // The run is found even when the lock is not free, so being busy can be told apart from
        // having nothing to undo.
        QVERIFY(result.found);
        if (endsSoon) {
            QVERIFY(!result.busy);
            QVERIFY(result.problems.isEmpty());
            QVERIFY(Snapshot(dir.path()) == original);
            QVERIFY(!JournalUndo::lastRun());
            return;
        }
        QVERIFY(result.busy);
        QCOMPARE(result.problems.size(), 1);
        QCOMPARE(result.problems.first().kind, LogEntry::UndoBusy);
        QVERIFY(result.problems.first().isFailure());
        QVERIFY(LogFormat::plain(result.problems.first())
                    .startsWith("Another undo or a renaming run is under way, nothing was undone"));
        // Compared with the snapshot taken after the rename: giving up has to leave the files
        // exactly as the run did.
        QVERIFY(Snapshot(dir.path()) == renamed);
        QCOMPARE(JournalUndo::lastRun()->path, journal.path());
    }

    // A run begun while an undo is under way writes no journal and so renames nothing.
    void runWaitsForUndo() {
        QTemporaryDir dir;
        JournalLock undo;
        // Held by the test itself in the place of an undo that is still at work.
        QVERIFY(undo.acquire(JournalLock::Mode::Exclusive));
        JournalLock::setWaitMilliseconds(200);
        RenameJournal journal;
        // The result is kept so that the waiting time can be put back before any check has a
        // chance to leave the function.
        const bool recorded =
            journal.recordRename(dir.filePath("a"), dir.filePath("b"), Kind::File);
        JournalLock::setWaitMilliseconds(1000);
        QVERIFY(!recorded);
        QVERIFY2(journal.errorString().contains("under way"), qPrintable(journal.errorString()));
        // The refusal comes before a file is begun, so no empty journal is left for undo to offer.
        QVERIFY(journal.path().isEmpty());
        QVERIFY(journalFiles().isEmpty());

        // Once the undo is over the same journal records as ever.
        undo.release();
        // A refused first record does not use the object up: it asks for the lock again and begins
        // its journal now.
        QVERIFY(journal.recordRename(dir.filePath("a"), dir.filePath("b"), Kind::File));
        QCOMPARE(journalFiles().size(), 1);
    }
};

// Runs the tests with an application object that needs no display. The class is declared in a
// source file and not in a header, so its generated meta-object code has to be included here.
QTEST_GUILESS_MAIN(TestRenameJournal)
#include "tst_renamejournal.moc"
