/*
 * Checks how a list of planned renames is judged and sorted before anything is moved. Table rows
 * written as short strings become plans, markConflicts marks the entries that cannot go ahead, and
 * the marks are turned back into strings to compare with the row. Most rows ask a made-up list of
 * standing paths, while one slot asks a real temporary folder through holdsOnDisk. The remaining
 * slots cover the order of renaming, the wording of conflicts and the grouping of files into album
 * folders. Each slot builds its own data, so none depends on another having run.
 */
#include "rename/planconflicts.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace PlanConflicts;

namespace {

// A plan written as "F /m/a>/m/b" (a file) or "D /m/A>/m/B" (a folder); a leading "-" leaves
// the entry unticked.
QList<PlannedRename> planOf(const QStringList& lines) {
    QList<PlannedRename> plan;
    for (QString line : lines) {
        PlannedRename rename;
        // The dash has to go before the kind letter is read, because the steps below count from
        // the start of the line: "-F /m/2>/m/x" becomes "F /m/2>/m/x", and mid(2) then leaves
        // "/m/2>/m/x".
        if (line.startsWith('-')) {
            rename.chosen = false;
            line.remove(0, 1);
        }
        // Only a leading D makes a folder; a line with any other letter becomes a file.
        rename.kind = line.startsWith('D') ? PlannedRename::Folder : PlannedRename::File;
        const QString paths = line.mid(2);
        // The old path ends at the first ">", so it cannot hold one itself; a later ">" would stay
        // in the new path.
        rename.oldPath = paths.section('>', 0, 0);
        rename.newPath = paths.section('>', 1);
        plan.append(rename);
    }
    return plan;
}

// Each entry's mark: "-", "taken PATH" or "same PATH".
QStringList marksOf(const QList<PlannedRename>& plan) {
    QStringList marks;
    for (const PlannedRename& rename : plan) {
        switch (rename.conflict) {
        case PlannedRename::Conflict::None:
            marks << "-";
            break;
        case PlannedRename::Conflict::NameTaken:
            marks << "taken " + rename.conflictPath;
            break;
        case PlannedRename::Conflict::SameNewName:
            marks << "same " + rename.conflictPath;
            break;
        }
    }
    return marks;
}

// Opening for writing creates the file, or empties one that exists, and the destructor closes it.
// False means it could not be opened.
bool touch(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

} // namespace

class TestPlanConflicts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The disk is a list of the paths that stand; the plan's marks follow from it alone.
    void marks_data() {
        // The column names and types must match the QFETCH lines in marks(), and each row fills
        // them in this order.
        QTest::addColumn<QStringList>("plan");
        QTest::addColumn<QStringList>("disk");
        QTest::addColumn<QStringList>("marks");
        QTest::newRow("free name")
            << QStringList{"F /m/a.mp3>/m/Song.mp3"} << QStringList{"/m/a.mp3"} << QStringList{"-"};
        QTest::newRow("name taken by a file outside the plan")
            << QStringList{"F /m/a.mp3>/m/Song.mp3", "F /m/b.mp3>/m/Other.mp3"}
            << QStringList{"/m/a.mp3", "/m/b.mp3", "/m/Song.mp3"}
            << QStringList{"taken /m/Song.mp3", "-"};
        // Each rival names the first other entry in plan order that wants the same name: the first
        // points to 2.mp3, the second and third both to 1.mp3.
        QTest::newRow("two tracks with the same title")
            << QStringList{"F /m/1.mp3>/m/Band - Intro.mp3", "F /m/2.mp3>/m/Band - Intro.mp3",
                           "F /m/3.mp3>/m/Band - Intro.mp3"}
            << QStringList{} << QStringList{"same /m/2.mp3", "same /m/1.mp3", "same /m/1.mp3"};
        QTest::newRow("the studio and the live album")
            << QStringList{"D /m/x>/m/Band - Album", "D /m/y>/m/Band - Album"} << QStringList{}
            << QStringList{"same /m/y", "same /m/x"};
        // An unticked entry is still marked, so the plan shows what would stand in its way if it
        // were ticked, but it puts no mark on the ticked one.
        QTest::newRow("an unticked rival leaves the name to the ticked one")
            << QStringList{"F /m/1.mp3>/m/Intro.mp3", "-F /m/2.mp3>/m/Intro.mp3"} << QStringList{}
            << QStringList{"-", "same /m/1.mp3"};
        QTest::newRow("a name freed first by a rename of the plan")
            << QStringList{"F /m/a>/m/b", "F /m/b>/m/c"} << QStringList{"/m/a", "/m/b"}
            << QStringList{"-", "-"};
        // The conflict travels back along the chain: nothing in the plan moves /m/c, so b cannot
        // leave /m/b, and so a cannot take it.
        QTest::newRow("a name not freed: the rename that would free it is taken")
            << QStringList{"F /m/a>/m/b", "F /m/b>/m/c"} << QStringList{"/m/a", "/m/b", "/m/c"}
            << QStringList{"taken /m/b", "taken /m/c"};
        QTest::newRow("a name not freed: the rename that would free it is unticked")
            << QStringList{"F /m/a>/m/b", "-F /m/b>/m/c"} << QStringList{"/m/a", "/m/b"}
            << QStringList{"taken /m/b", "-"};
        // Each entry waits for the other to free its name, so both are marked, while c, outside
        // the ring, stays free to go.
        QTest::newRow("two files swap names: no order can do it")
            << QStringList{"F /m/a>/m/b", "F /m/b>/m/a", "F /m/c>/m/d"}
            << QStringList{"/m/a", "/m/b", "/m/c"} << QStringList{"taken /m/b", "taken /m/a", "-"};
        QTest::newRow("a ring of three") << QStringList{"F /m/a>/m/b", "F /m/b>/m/c", "F /m/c>/m/a"}
                                         << QStringList{"/m/a", "/m/b", "/m/c"}
                                         << QStringList{"taken /m/b", "taken /m/c", "taken /m/a"};
        // The last entry's new name also ends in A, but whole paths are compared: /m/C/A is not
        // /m/A, so the ring's marks do not spread to it.
        QTest::newRow("a chain waiting for a ring")
            << QStringList{"D /m/A>/m/B", "D /m/B>/m/A", "D /m/C>/m/D", "F /m/C/x>/m/C/A"}
            << QStringList{"/m/A", "/m/B", "/m/C", "/m/C/x"}
            << QStringList{"taken /m/B", "taken /m/A", "-", "-"};
        // Files are renamed before folders, so /m/Old still stands when the file wants it. Only
        // the file is marked; the folder can still move.
        QTest::newRow("a file onto a folder's old name: the folder moves later")
            << QStringList{"F /m/a>/m/Old", "D /m/Old>/m/New"} << QStringList{"/m/a", "/m/Old"}
            << QStringList{"taken /m/Old", "-"};
        QTest::newRow("a folder onto a file's old name: the file moved first")
            << QStringList{"D /m/Old>/m/a", "F /m/a>/m/b"} << QStringList{"/m/a", "/m/Old"}
            << QStringList{"-", "-"};
        // The first entry ends where it began, so it never frees /m/a for the second.
        QTest::newRow("a rename onto itself is no conflict, and holds its name")
            << QStringList{"F /m/a>/m/a", "F /m/b>/m/a"} << QStringList{"/m/a", "/m/b"}
            << QStringList{"-", "taken /m/a"};
        QTest::newRow("rivals and a taken name at once")
            << QStringList{"F /m/1>/m/x", "F /m/2>/m/x", "F /m/3>/m/y"} << QStringList{"/m/y"}
            << QStringList{"same /m/2", "same /m/1", "taken /m/y"};
        QTest::newRow("a case twin is another name")
            << QStringList{"F /m/a.mp3>/m/A.mp3"} << QStringList{"/m/a.mp3"} << QStringList{"-"};
    }
    void marks() {
        QFETCH(QStringList, plan);
        QFETCH(QStringList, disk);
        QFETCH(QStringList, marks);
        const QSet<QString> standing(disk.begin(), disk.end());
        // A row needs at least one entry, since first() must not be called on an empty list.
        QList<PlannedRename> renames = planOf(plan);
        // Old marks are cleared.
        renames.first().conflict = PlannedRename::Conflict::SameNewName;
        // A path does not stand in its own way: when path and self are equal the answer is no,
        // even if the path is in the list.
        const int marked = markConflicts(renames, [&](const QString& path, const QString& self) {
            return path != self && standing.contains(path);
        });
        QCOMPARE(marksOf(renames), marks);
        // The returned count covers every marked entry, unticked ones included: the row with the
        // unticked rival expects 1.
        QCOMPARE(marked, marks.size() - marks.count("-"));
    }

    // The order the renamer follows: files, then folders deeper first; a rename that frees a
    // name comes before the one that takes it.
    void order() {
        QList<PlannedRename> plan =
            planOf({"D /m/A>/m/A2", "F /m/a>/m/b", "D /m/A/B>/m/A/B2", "F /m/b>/m/c", "F /m/c>/m/d",
                    "D /m/C>/m/A", "F /m/z>/m/y"});
        // With nothing standing and no new name wanted twice, the plan has no conflict, so the
        // sort below starts from an unmarked plan.
        QCOMPARE(markConflicts(plan, [](const QString&, const QString&) { return false; }), 0);
        orderForRenaming(plan);
        QStringList order;
        for (const PlannedRename& rename : plan)
            order << rename.oldPath;
        // c leaves before b takes its name, and b before a; z depends on nothing and follows.
        // Among the folders /m/A/B goes before its parent, whose rename would change its path, and
        // /m/C waits until /m/A is free.
        QCOMPARE(order, (QStringList{"/m/c", "/m/b", "/m/a", "/m/z", "/m/A/B", "/m/A", "/m/C"}));

        // A ring keeps its order and ends.
        QList<PlannedRename> ring = planOf({"F /m/a>/m/b", "F /m/b>/m/a"});
        orderForRenaming(ring);
        QCOMPARE(ring.size(), 2);
    }

    void texts() {
        QList<PlannedRename> plan = planOf({"F /m/1>/m/x", "F /m/2>/m/x", "D /m/A>/m/C",
                                            "D /m/B>/m/C", "F /m/3>/m/y", "F /m/4>/m/z"});
        // Only /m/y stands, so entry 4 is marked as taken, while the first four are marked only
        // because they share new names in pairs.
        markConflicts(plan, [](const QString& path, const QString&) { return path == "/m/y"; });
        QCOMPARE(conflictText(plan.at(0)), QStringLiteral("two files would get this name"));
        QCOMPARE(conflictText(plan.at(2)), QStringLiteral("two folders would get this name"));
        QCOMPARE(conflictText(plan.at(4)), QStringLiteral("the name is taken"));
        // An entry without a conflict gives an empty text.
        QCOMPARE(conflictText(plan.at(5)), QString());
    }

    // The file system's answer, on a real tree.
    void onDisk() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir d(dir.path());
        QVERIFY(touch(d.filePath("a.mp3")));
        QVERIFY(touch(d.filePath("b.mp3")));
        QVERIFY(touch(d.filePath("Twin.mp3")));
        // This needs a case sensitive file system; elsewhere it would open Twin.mp3 again and
        // leave one entry instead of two.
        QVERIFY(touch(d.filePath("twin.mp3")));
        // The target is never created, so a check that follows links, as QFile::exists does, would
        // call this name free.
        QVERIFY(QFile::link(d.filePath("nowhere"), d.filePath("dangling")));
        QCOMPARE(::link(QFile::encodeName(d.filePath("a.mp3")).constData(),
                        QFile::encodeName(d.filePath("hard.mp3")).constData()),
                 0);

        QVERIFY(!holdsOnDisk(d.filePath("free.mp3"), d.filePath("a.mp3")));
        QVERIFY(!holdsOnDisk(d.filePath("a.mp3"), d.filePath("a.mp3")));
        QVERIFY(holdsOnDisk(d.filePath("b.mp3"), d.filePath("a.mp3")));
        // Case twins of a case sensitive file system are two entries.
        QVERIFY(holdsOnDisk(d.filePath("Twin.mp3"), d.filePath("twin.mp3")));
        QVERIFY(!holdsOnDisk(d.filePath("A.mp3"), d.filePath("a.mp3")));
        // A link holds its name, even one that leads nowhere; so does a hard link.
        QVERIFY(holdsOnDisk(d.filePath("dangling"), d.filePath("a.mp3")));
        // Both names lead to the same file data, so comparing file identity alone would wrongly
        // take hard.mp3 for the renamed file itself.
        QVERIFY(holdsOnDisk(d.filePath("hard.mp3"), d.filePath("a.mp3")));
        // A path through a file leads nowhere.
        QVERIFY(!holdsOnDisk(d.filePath("a.mp3/x"), d.filePath("b.mp3")));

        // Root passes permission checks, so the closed folder would not be closed to it and the
        // case would prove nothing.
        if (::geteuid() != 0) {
            QVERIFY(d.mkdir("closed"));
            QVERIFY(QFile::setPermissions(d.filePath("closed"), QFile::Permissions()));
            // The lookup is refused, so whether x.mp3 exists cannot be known, and the name counts
            // as held.
            QVERIFY(holdsOnDisk(d.filePath("closed/x.mp3"), d.filePath("a.mp3")));
            QVERIFY(QFile::setPermissions(d.filePath("closed"),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }

        // The default asks the disk.
        QList<PlannedRename> plan =
            planOf({"F " + d.filePath("a.mp3") + ">" + d.filePath("b.mp3"),
                    "F " + d.filePath("b.mp3") + ">" + d.filePath("c.mp3"),
                    "F " + d.filePath("twin.mp3") + ">" + d.filePath("Twin.mp3")});
        // b.mp3 stands but moves on to the free c.mp3, so a.mp3 may follow it; only twin.mp3 meets
        // a name that stays held, which makes one.
        QCOMPARE(markConflicts(plan), 1);
        QCOMPARE(marksOf(plan), (QStringList{"-", "-", "taken " + d.filePath("Twin.mp3")}));
    }

    // A folder named like a disc keeps its name: its album is the folder above it.
    void albumFolders_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("folders");
        // Albums come in the order of their first file, and files keep their given order within an
        // album, even with another album's file between them.
        QTest::newRow("a double album and a single one")
            << QStringList{"/m/Wall/CD 1/a.mp3", "/m/Other/x.mp3", "/m/Wall/CD 2/b.mp3",
                           "/m/Wall/CD 1/c.mp3", "/m/Wall/booklet.mp3"}
            << QStringList{"/m/Wall: /m/Wall/CD 1/a.mp3, /m/Wall/CD 2/b.mp3, "
                           "/m/Wall/CD 1/c.mp3, /m/Wall/booklet.mp3",
                           "/m/Other: /m/Other/x.mp3"};
        QTest::newRow("disc folder spellings")
            << QStringList{"/m/A/cd2/a.ogg", "/m/B/Disk 03/b.ogg", "/m/C/Disc1/c.ogg"}
            << QStringList{"/m/A: /m/A/cd2/a.ogg", "/m/B: /m/B/Disk 03/b.ogg",
                           "/m/C: /m/C/Disc1/c.ogg"};
        // Text after the number makes the folder an album of its own, while a number written as a
        // word still counts as a disc.
        QTest::newRow("a folder named apart is an album of its own")
            << QStringList{"/m/A/CD 1 - Bonus/a.mp3", "/m/A/Disc One/b.mp3"}
            << QStringList{"/m/A/CD 1 - Bonus: /m/A/CD 1 - Bonus/a.mp3",
                           "/m/A: /m/A/Disc One/b.mp3"};
        QTest::newRow("no files") << QStringList{} << QStringList{};
    }
    void albumFolders() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, folders);
        QStringList got;
        for (const AlbumFolder& album : PlanConflicts::albumFolders(files))
            got << album.folder + ": " + album.files.join(", ");
        QCOMPARE(got, folders);
    }
};

// Runs the slots with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestPlanConflicts)
#include "tst_engine_planconflicts.moc"
