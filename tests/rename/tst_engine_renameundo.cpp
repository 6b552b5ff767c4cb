// The renamer's journal and undo on real trees of real tagged MP3s: a run, then undo, gives
// back every path and every byte; a name taken meanwhile is left alone; runs are undone newest
// first; the plan shown before renaming is followed as ticked; a journal that cannot be written
// stops the renaming; covers saved by a renaming run are journalled and removed only unchanged.

#include "enginerun.h"
#include "httptestserver.h"
#include "journal/renamejournal.h"
#include "journal/undorun.h"
#include "rename/renameplan.h"
#include "run/sonvelrun.h"
#include "tagfixtures.h"
#include "tagrenamerun.h"
#include "testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

struct Track {
    QString path; // relative to the root
    TagFixtures::Tags tags;
};

// Two albums with names a shell or a parser trips over, and a link among the files.
const QList<Track> tracks = {
    {"in/-x #1/-01 \"quoted\" #.mp3", {"AC\"DC", "Back/In Black", "Live #1", "1980", "1"}},
    {"in/-x #1/it's 02.mp3", {"AC\"DC", "Hells Bells", "Live #1", "1980", "2"}},
    {"in/y/a.mp3", {"Björk", "Jóga", "Homogenic", "1997", "1"}},
    {"in/y/b.mp3", {"Björk", "Bachelorette", "Homogenic", "1997", "2"}},
};

QString at(const QTemporaryDir& root, const QString& relative) {
    return root.filePath(relative);
}

bool makeTree(const QTemporaryDir& root) {
    for (const Track& track : tracks) {
        const QString path = at(root, track.path);
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) ||
            !TagFixtures::makeMp3(path, track.tags))
            return false;
    }
    // A link to a file of the tree: renamed as a name of its own, the target left alone.
    return QFile::link(QStringLiteral("a.mp3"), at(root, "in/y/link.mp3"));
}

QStringList trackPaths(const QTemporaryDir& root) {
    // The link first: it takes the name its target wants.
    QStringList paths{at(root, "in/y/link.mp3")};
    for (const Track& track : tracks)
        paths << at(root, track.path);
    return paths;
}

/// Every path below root (files, folders, links with their targets) with the hash of each
/// file: what must be the same after an undo.
QStringList snapshot(const QString& root) {
    QStringList state = TagFixtures::folders(root);
    const QMap<QString, QByteArray> hashes = TagFixtures::fileHashes(root);
    for (auto it = hashes.begin(); it != hashes.end(); ++it) {
        const QFileInfo info(root + QLatin1Char('/') + it.key());
        state << it.key() + QLatin1Char(' ') + QString::fromLatin1(it.value().toHex()) +
                     (info.isSymLink() ? QStringLiteral(" -> ") + info.symLinkTarget() : QString());
    }
    return state;
}

QByteArray jpeg(const QColor& colour) {
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

/// The person at the preview, scripted: sees the plan, unticks, renames or cancels.
struct ScriptedReview {
    std::function<bool(QList<PlannedRename>&)> answer;
    QList<PlannedRename> shown;
    int calls = 0;
    bool reviewRenames(QList<PlannedRename>& plan) {
        ++calls;
        shown = plan;
        return answer(plan);
    }
};

} // namespace

class TestRenameUndo : public QObject {
    Q_OBJECT
    QTemporaryDir settingsDir;
    std::unique_ptr<QTemporaryDir> root;
    TagRenameSettings both;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(settingsDir.isValid());
        useSettingsFolder(settingsDir.path());
        both.folders = true;
    }

    void init() {
        // Every test begins without a journal.
        QDir(RenameJournal::folder()).removeRecursively();
        root = std::make_unique<QTemporaryDir>();
        QVERIFY(root->isValid());
        QVERIFY(makeTree(*root));
    }

    // Files and folders renamed, one name wanted twice (the link carries its target's tags),
    // then undone: every path, link and byte as before, and the run no longer offered.
    void runThenUndo() {
        const QStringList before = snapshot(root->path());
        SonvelRun renamer;
        const TagRenameOutcome outcome = runRenamer(renamer, trackPaths(*root), both);
        QCOMPARE(outcome.ends, 1);
        QVERIFY(QFileInfo::exists(at(*root, "in/AC\"DC - Live #1/AC\"DC - Back_In Black.mp3")));
        QVERIFY(QFileInfo::exists(at(*root, "in/Björk - Homogenic/Björk - Jóga.mp3")));
        QVERIFY(QFileInfo(at(*root, "in/Björk - Homogenic/Björk - Jóga.mp3")).isSymLink());
        // The link took the name its target wants: the target keeps its own, nothing replaced.
        QVERIFY(QFileInfo(at(*root, "in/Björk - Homogenic/a.mp3")).isFile());
        // The log names the file that holds the name.
        QCOMPARE(outcome.log,
                 QStringList{"Could not rename file " + at(*root, "in/y/a.mp3") +
                             ": the name is taken by " + at(*root, "in/y/Björk - Jóga.mp3")});

        const QList<JournalUndo::RunInfo> runs = JournalUndo::listRuns();
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().fileRenames, 4);
        QCOMPARE(runs.first().folderRenames, 2);
        QCOMPARE(QFileInfo(runs.first().path).absolutePath(), RenameJournal::folder());

        const UndoRun::Result undone = UndoRun::undoLast(false);
        QVERIFY(undone.found);
        QCOMPARE(undone.problems.size(), 0);
        QCOMPARE(undone.undone, 6);
        QCOMPARE(snapshot(root->path()), before);
        QVERIFY(!JournalUndo::lastRun());
        QVERIFY(!UndoRun::undoLast(false).found);
    }

    // A name the undo would give back is taken meanwhile: that entry (and what lives under
    // it) is skipped and logged, nothing of the newcomer is touched, the rest is undone; once
    // the newcomer is gone a second undo finishes the run.
    void oldNameTaken_data() {
        QTest::addColumn<bool>("folders");
        QTest::addColumn<QString>("taken");     // made after the run, relative to the root
        QTest::addColumn<QStringList>("kinds"); // of the problems, in the order undo met them
        QTest::newRow("a file's old name") << false << "in/y/b.mp3" << QStringList{"UndoNameTaken"};
        QTest::newRow("a folder's old name")
            << true << "in/y/mine.txt"
            << QStringList{"UndoNameTaken", "UndoNameGone", "UndoNameGone"};
    }
    void oldNameTaken() {
        QFETCH(bool, folders);
        QFETCH(QString, taken);
        QFETCH(QStringList, kinds);
        const QStringList before = snapshot(root->path());
        TagRenameSettings settings;
        settings.folders = folders;
        SonvelRun renamer;
        QCOMPARE(runRenamer(renamer, trackPaths(*root), settings).ends, 1);

        const QString newcomer = at(*root, taken);
        QVERIFY(QDir().mkpath(QFileInfo(newcomer).absolutePath()));
        {
            QFile file(newcomer);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("the user's own");
        }
        const QStringList withNewcomer = snapshot(root->path());

        const UndoRun::Result first = UndoRun::undoLast(false);
        QStringList got;
        for (const LogEntry& entry : first.problems) {
            got << QString::fromLatin1(entry.kind == LogEntry::UndoNameTaken  ? "UndoNameTaken"
                                       : entry.kind == LogEntry::UndoNameGone ? "UndoNameGone"
                                                                              : "other");
            QVERIFY(!LogFormat::plain(entry).isEmpty());
        }
        QCOMPARE(got, kinds);
        QCOMPARE(first.problems.first().target,
                 folders ? at(*root, "in/y") : at(*root, "in/y/b.mp3"));
        // Nothing of the newcomer is replaced or moved.
        QFile file(newcomer);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("the user's own"));
        file.close();
        // The rest is back: the other album whole.
        QVERIFY(QFileInfo::exists(at(*root, "in/-x #1/-01 \"quoted\" #.mp3")));
        QVERIFY(QFileInfo::exists(at(*root, "in/-x #1/it's 02.mp3")));
        QVERIFY(snapshot(root->path()) != withNewcomer);
        // Still offered, since not all of it went back.
        QVERIFY(JournalUndo::lastRun().has_value());

        QVERIFY(QFile::remove(newcomer));
        if (folders)
            QVERIFY(QDir().rmdir(QFileInfo(newcomer).absolutePath()));
        const UndoRun::Result second = UndoRun::undoLast(false);
        QCOMPARE(second.problems.size(), 0);
        QCOMPARE(snapshot(root->path()), before);
        QVERIFY(!JournalUndo::lastRun());
    }

    // Two runs with different templates, two undos: the second run goes first, and each undo
    // gives back the tree as it was before that run.
    void twoRunsTwoUndos() {
        const QStringList original = snapshot(root->path());
        SonvelRun renamer;
        QCOMPARE(runRenamer(renamer, trackPaths(*root), both).ends, 1);
        const QStringList afterFirst = snapshot(root->path());

        TagRenameSettings second = both;
        second.fileTemplate = QStringLiteral("%Track %Song");
        second.folderTemplate = QStringLiteral("%Year %Album");
        QStringList secondList;
        for (const QString& folder :
             {QString("in/AC\"DC - Live #1"), QString("in/Björk - Homogenic")})
            for (const QString& name : QDir(at(*root, folder)).entryList({"*.mp3"}, QDir::Files))
                secondList << at(*root, folder + '/' + name);
        QCOMPARE(runRenamer(renamer, secondList, second).ends, 1);
        QVERIFY(QFileInfo::exists(at(*root, "in/1997 Homogenic/2 Bachelorette.mp3")));
        QCOMPARE(JournalUndo::listRuns().size(), 2);

        QCOMPARE(UndoRun::undoLast(false).problems.size(), 0);
        QCOMPARE(snapshot(root->path()), afterFirst);
        QCOMPARE(UndoRun::undoLast(false).problems.size(), 0);
        QCOMPARE(snapshot(root->path()), original);
        QVERIFY(!UndoRun::undoLast(false).found);
        const QList<JournalUndo::RunInfo> runs = JournalUndo::listRuns();
        QCOMPARE(runs.size(), 2);
        QVERIFY(runs.at(0).undone && runs.at(1).undone);
    }

    // The preview sees the whole plan before anything is renamed, files first, then the
    // folders deeper first; only what stays ticked is renamed; Cancel renames nothing, writes
    // no journal and ends the run as Stop does.
    void preview_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("all ticked") << "rename";
        QTest::newRow("one file unticked") << "untick file";
        QTest::newRow("one folder unticked") << "untick folder";
        QTest::newRow("cancel") << "cancel";
    }
    void preview() {
        QFETCH(QString, answer);
        const QStringList before = snapshot(root->path());
        SonvelRun renamer;
        ScriptedReview review;
        QStringList existedAtReview;
        review.answer = [&](QList<PlannedRename>& plan) {
            // Nothing is renamed yet while the person looks.
            existedAtReview << snapshot(root->path());
            if (answer == "untick file")
                plan[2].chosen = false;
            if (answer == "untick folder")
                plan.last().chosen = false;
            return answer != "cancel";
        };
        EngineRun::answerRenameReviews(
            renamer, [&review](QList<PlannedRename>& plan) { return review.reviewRenames(plan); });
        QSignalSpy ended(&renamer, &SonvelRun::ended);
        TagRenameSettings withPreview = both;
        withPreview.preview = true;
        runRenamer(renamer, trackPaths(*root), withPreview);
        QCOMPARE(ended.count(), 1);
        // Cancel in the preview ends the run as Stop does.
        const bool cancelledRun = ended.at(0).at(0).value<RunSummary>().stopped;

        QCOMPARE(review.calls, 1);
        QCOMPARE(existedAtReview, before);
        QStringList plan;
        for (const PlannedRename& rename : review.shown)
            plan << QStringLiteral("%1 %2 -> %3")
                        .arg(rename.kind == PlannedRename::Folder ? "folder" : "file",
                             rename.oldPath.mid(root->path().size() + 1),
                             QFileInfo(rename.newPath).fileName());
        QCOMPARE(plan, QStringList({
                           "file in/y/link.mp3 -> Björk - Jóga.mp3",
                           "file in/-x #1/-01 \"quoted\" #.mp3 -> AC\"DC - Back_In Black.mp3",
                           "file in/-x #1/it's 02.mp3 -> AC\"DC - Hells Bells.mp3",
                           "file in/y/a.mp3 -> Björk - Jóga.mp3",
                           "file in/y/b.mp3 -> Björk - Bachelorette.mp3",
                           "folder in/-x #1 -> AC\"DC - Live #1",
                           "folder in/y -> Björk - Homogenic",
                       }));

        // The link and its target would both get "Björk - Jóga.mp3": both are shown unticked,
        // with why, and neither is renamed.
        for (int i : {0, 3}) {
            QCOMPARE(review.shown.at(i).conflict, PlannedRename::Conflict::SameNewName);
            QVERIFY(!review.shown.at(i).chosen);
        }
        if (answer == "cancel") {
            QVERIFY(cancelledRun);
            QCOMPARE(snapshot(root->path()), before);
            QVERIFY(JournalUndo::listRuns().isEmpty());
            QVERIFY(QDir(RenameJournal::folder()).entryList(QDir::Files).isEmpty());
            return;
        }
        QVERIFY(!cancelledRun);
        const QString firstAlbum = "in/AC\"DC - Live #1";
        QVERIFY(QFileInfo::exists(at(*root, firstAlbum + "/AC\"DC - Back_In Black.mp3")));
        QCOMPARE(QFileInfo::exists(at(*root, firstAlbum + "/it's 02.mp3")),
                 answer == "untick file");
        QVERIFY(!QFileInfo::exists(at(*root, "in/Björk - Homogenic/Björk - Jóga.mp3")));
        QCOMPARE(QFileInfo::exists(at(*root, "in/Björk - Homogenic/a.mp3")),
                 answer != "untick folder");
        QCOMPARE(QFileInfo::exists(at(*root, "in/y/a.mp3")), answer == "untick folder");
        // What was renamed can be undone as ever.
        QCOMPARE(UndoRun::undoLast(false).problems.size(), 0);
        QCOMPARE(snapshot(root->path()), before);
    }

    // Without the preview asked for, a review set is never shown, and a plan holding nothing
    // (every name right already) is not shown either.
    void previewNotShown() {
        SonvelRun renamer;
        ScriptedReview review;
        review.answer = [](QList<PlannedRename>&) { return false; };
        EngineRun::answerRenameReviews(
            renamer, [&review](QList<PlannedRename>& plan) { return review.reviewRenames(plan); });
        QCOMPARE(runRenamer(renamer, trackPaths(*root), both).ends, 1);
        QCOMPARE(review.calls, 0);

        QSignalSpy ended(&renamer, &SonvelRun::ended);
        QList<QString> files;
        for (const QString& name :
             QDir(at(*root, "in/AC\"DC - Live #1")).entryList({"*.mp3"}, QDir::Files))
            files << at(*root, "in/AC\"DC - Live #1/" + name);
        TagRenameSettings withPreview = both;
        withPreview.preview = true;
        runRenamer(renamer, files, withPreview);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(review.calls, 0);
    }

    // The journal cannot be made (its folder's parent is a file), or an undo holds the
    // journals all the while: nothing at all is renamed, the log says so once and why, and no
    // rename is reported as failed or done.
    void journalCannotBeWritten_data() {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("why");
        QTest::newRow("folder blocked") << "blocked"
                                        << "Cannot make the journal folder";
        QTest::newRow("an undo under way") << "undo"
                                           << "Another undo or a renaming run is under way";
    }
    void journalCannotBeWritten() {
        QFETCH(QString, cause);
        QFETCH(QString, why);
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        QTemporaryDir blocked;
        JournalLock undo;
        if (cause == "blocked") {
            QFile blocker(blocked.filePath("Tavlin"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.close();
            qputenv("XDG_DATA_HOME", QFile::encodeName(blocked.path()));
        } else {
            QVERIFY(undo.acquire(JournalLock::Mode::Exclusive));
            JournalLock::setWaitMilliseconds(200);
        }
        const QStringList before = snapshot(root->path());
        SonvelRun renamer;
        const TagRenameOutcome outcome = runRenamer(renamer, trackPaths(*root), both);
        qputenv("XDG_DATA_HOME", dataHome);
        JournalLock::setWaitMilliseconds(1000);

        QCOMPARE(outcome.ends, 1);
        QCOMPARE(snapshot(root->path()), before);
        const QStringList log = outcome.log;
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().startsWith(
                     "The rename journal cannot be written, nothing more is renamed :: " + why),
                 qPrintable(log.first()));
        QVERIFY(JournalUndo::listRuns().isEmpty());
    }

    // Covers: a renaming run writes the cover it saved into the journal (before the folder's
    // rename, so at the folder's old name); undo removes it only when asked and unchanged. A
    // run that renames nothing has its cover in the journal too, and undo takes it away.
    void coversJournalled_data() {
        QTest::addColumn<bool>("rename");
        QTest::addColumn<bool>("changeCover");
        QTest::newRow("renamed, cover unchanged") << true << false;
        QTest::newRow("renamed, cover changed since") << true << true;
        QTest::newRow("nothing renamed") << false << false;
    }
    void coversJournalled() {
        QFETCH(bool, rename);
        QFETCH(bool, changeCover);
        HttpTestServer server;
        QVERIFY(server.listen());
        const QByteArray cover = jpeg(Qt::darkGreen);
        server.serve("/search/album",
                     R"({"data":[{"id":1,"title":"Homogenic","cover_big":")" +
                         server.url("/cover").toUtf8() + R"(","cover_xl":")" +
                         server.url("/cover").toUtf8() +
                         R"(","artist":{"id":2,"name":"Björk"},"type":"album"}],"total":1})");
        server.serve("/cover", cover);
        {
            QSettings settings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel"));
            settings.setValue("CoverHosts/deezer", server.url(""));
            settings.sync();
        }
        const QStringList album = {at(*root, "in/y/a.mp3"), at(*root, "in/y/b.mp3")};
        if (!rename) {
            // Named as the templates would name them already.
            QVERIFY(QFile::rename(at(*root, "in/y/a.mp3"), at(*root, "in/y/Björk - Jóga.mp3")));
        }
        const QStringList before = snapshot(root->path());
        SonvelRun renamer;
        TagRenameSettings settings;
        settings.coverFallback = false;
        settings.folders = rename;
        settings.covers = true;
        settings.searchEngine = 4;
        const QStringList files = rename ? album : QStringList{at(*root, "in/y/Björk - Jóga.mp3")};
        QCOMPARE(runRenamer(renamer, files, settings).ends, 1);

        if (!rename) {
            QCOMPARE(readFile(at(*root, "in/y/cover.jpg")), cover);
            const QList<JournalUndo::RunInfo> runs = JournalUndo::listRuns();
            QCOMPARE(runs.size(), 1);
            QCOMPARE(runs.first().createdFiles, 1);
            QCOMPARE(runs.first().fileRenames + runs.first().folderRenames, 0);
            QCOMPARE(UndoRun::undoLast(true).report.count(JournalUndo::Outcome::CoverRemoved), 1);
            QCOMPARE(snapshot(root->path()), before);
            return;
        }
        const QString newCover = at(*root, "in/Björk - Homogenic/cover.jpg");
        QCOMPARE(readFile(newCover), cover);
        const QList<JournalUndo::RunInfo> runs = JournalUndo::listRuns();
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().createdFiles, 1);
        QCOMPARE(runs.first().folderRenames, 1);
        if (changeCover) {
            QFile file(newCover);
            QVERIFY(file.open(QIODevice::Append));
            file.write("edited");
        }
        const QByteArray coverNow = readFile(newCover);

        const UndoRun::Result undone = UndoRun::undoLast(true);
        if (changeCover) {
            QCOMPARE(undone.problems.size(), 1);
            QCOMPARE(undone.problems.first().kind, LogEntry::UndoCoverChanged);
            QCOMPARE(readFile(at(*root, "in/y/cover.jpg")), coverNow);
            QVERIFY(QFile::remove(at(*root, "in/y/cover.jpg")));
        } else {
            QCOMPARE(undone.problems.size(), 0);
        }
        QCOMPARE(snapshot(root->path()), before);
    }

private:
    static QByteArray readFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

QTEST_GUILESS_MAIN(TestRenameUndo)
#include "tst_engine_renameundo.moc"
