#include "audiofixtures.h"
#include "audiorun.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLCDNumber>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>

#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using AudioFixtures::fake;
using AudioFixtures::writeText;

namespace {
// A stand-in tool that keeps working, so the list stays as the intake left it.
void holdTool(Sonvel& w) {
    AudioRun::useToolForAll(w, fake(QStringLiteral("hold")));
}

QStringList listOf(Sonvel& w) {
    return SonvelTestAccess::core(w).fileList;
}
} // namespace

class TestIntake : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void walkFollowsTheEntryRules();
    void givenPathsKeepOrderWithoutDuplicates();
    void missingToolDropsItsFilesSilently();
    void namesThatAreNotUtf8();
    void noMediaFiles();
    void dragAndDrop();
    void stopDuringScanThenNewDrop_data();
    void stopDuringScanThenNewDrop();
    void sameFileAfterStopStartsNewRun();
    void directoryDialog();
};

void TestIntake::initTestCase() {
    AudioRun::useTemporarySettings();
}

void TestIntake::walkFollowsTheEntryRules() {
    QTemporaryDir tmp;
    const QString root = tmp.filePath("music");
    for (const char* name : {"B.MP3", "c.ogg", "d.flac", "e.M4A", "f.mp4", "notes.txt", "x.mp3.txt",
                             "sub/deeper/h.mp3", ".hidden/g.mp3", ".h.mp3", "album.mp3/j.mp3",
                             "Live.ogg/m.ogg", "other/k.mp3"})
        QVERIFY(writeText(root + "/" + name, "x"));
    // Links to folders are not followed; links to files are listed like files.
    QVERIFY(QFile::link(tmp.filePath("music/other"), root + "/sub/linked"));
    QVERIFY(writeText(tmp.filePath("outside/l.mp3"), "x"));
    QVERIFY(QFile::link(tmp.filePath("outside"), root + "/outside-link"));

    auto w = AudioRun::makeWindow();
    holdTool(*w);
    SonvelTestAccess::findFiles(*w, root);

    // Only regular files: the folders named like songs are walked, never listed.
    QStringList expected;
    for (const char* name : {"B.MP3", "c.ogg", "d.flac", "e.M4A", "f.mp4", "sub/deeper/h.mp3",
                             "album.mp3/j.mp3", "Live.ogg/m.ogg", "other/k.mp3"})
        expected << root + "/" + name;
    QStringList found = listOf(*w);
    QCOMPARE(found.size(), expected.size()); // no duplicates
    found.sort();
    expected.sort();
    QCOMPARE(found, expected);
    QCOMPARE(SonvelTestAccess::ui(*w).sumFilesUnprocessed->intValue(), 9);
    QCOMPARE(SonvelTestAccess::ui(*w).Statustext->text(),
             QStringLiteral("Scanning directories..."));
    SonvelTestAccess::cancelOperation(*w);
}

void TestIntake::givenPathsKeepOrderWithoutDuplicates() {
    QTemporaryDir tmp;
    const QString f1 = tmp.filePath("f1.mp3"), f2 = tmp.filePath("f2.mp3");
    const QString f3 = tmp.filePath("folder/f3.mp3"), hash = tmp.filePath("we#1 ?.mp3");
    const QString hidden = tmp.filePath(".hid/k.ogg");
    for (const QString& p : {f1, f2, f3, hash, hidden})
        QVERIFY(writeText(p, "x"));
    QVERIFY(QFile::link(f1, tmp.filePath("folder/f1.mp3")));

    auto w = AudioRun::makeWindow();
    holdTool(*w);
    QList<QUrl> urls{QUrl::fromLocalFile(f2),
                     QUrl::fromLocalFile(f1),
                     QUrl::fromLocalFile(f2),
                     QUrl::fromLocalFile(tmp.filePath("folder")),
                     QUrl::fromLocalFile(tmp.filePath("missing.mp3")),
                     QUrl(QStringLiteral("http://127.0.0.1/x.mp3")),
                     QUrl(),
                     QUrl::fromLocalFile(hash),
                     QUrl::fromLocalFile(tmp.filePath(".hid"))};
    SonvelTestAccess::processRawFileList(*w, urls);

    // Given paths in the order given, the folder's entries in walk order between them; the
    // link inside the folder is another path to f1, listed under its own name.
    const QStringList list = listOf(*w);
    QCOMPARE(list.size(), 6);
    QCOMPARE(list.mid(0, 2), QStringList({f2, f1}));
    QStringList walked = list.mid(2, 2);
    walked.sort();
    QCOMPARE(walked, QStringList({tmp.filePath("folder/f1.mp3"), f3}));
    QCOMPARE(list.mid(4), QStringList({hash, hidden}));
    // The pass is under way on the first file.
    QCOMPARE(SonvelTestAccess::ui(*w).Statustext->text(),
             QStringLiteral("TrackGain in process..."));
    QCOMPARE(SonvelTestAccess::trackGainProcess(*w)->arguments().last(), f2);

    // A second drop while the pass runs joins the list; paths already in it are skipped.
    const QString f4 = tmp.filePath("f4.flac");
    QVERIFY(writeText(f4, "x"));
    AudioRun::intake(*w, {f1, f4});
    QCOMPARE(listOf(*w).size(), 7);
    QCOMPARE(listOf(*w).last(), f4);
    SonvelTestAccess::cancelOperation(*w);
}

void TestIntake::missingToolDropsItsFilesSilently() {
    QTemporaryDir tmp;
    const QString mp3 = tmp.filePath("SONG.MP3"), flac = tmp.filePath("a.flac");
    QVERIFY(writeText(mp3, "x"));
    QVERIFY(writeText(flac, "x"));
    auto w = AudioRun::makeWindow();
    holdTool(*w);
    SonvelTestAccess::core(*w).mp3GainFound = false;
    AudioRun::intake(*w, {mp3, flac});
    QCOMPARE(listOf(*w), QStringList({flac}));
    QVERIFY(SonvelTestAccess::errorLog(*w).isEmpty());
    SonvelTestAccess::cancelOperation(*w);
}

void TestIntake::namesThatAreNotUtf8() {
    // A file and a folder named in Latin-1, beside a song the tools can gain: each is logged
    // in red, with the byte shown, and counted as failed; the run does not read as all done.
    QTemporaryDir tmp;
    const QString good = tmp.filePath("good.mp3");
    QVERIFY(AudioFixtures::makeAudio(good));
    const QByteArray root = QFile::encodeName(tmp.path());
    const int fd = ::open((root + "/Caf\xe9.mp3").constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "x", 1), ssize_t(1));
    ::close(fd);
    const QByteArray folder = root + "/Gr\xfc\xdf" + QByteArray("e");
    QCOMPARE(::mkdir(folder.constData(), 0755), 0);
    QVERIFY(writeText(tmp.filePath("notes\xc3.txt"), "x")); // not media: not reported

    auto w = AudioRun::makeWindow();
    AudioRun::DialogCloser closer;
    AudioRun::intake(*w, {tmp.path()});
    QVERIFY(AudioRun::waitForRunEnd(*w));
    auto& ui = SonvelTestAccess::ui(*w);
    QCOMPARE(ui.sumFilesGained->text(), QStringLiteral("1"));
    QCOMPARE(ui.sumErrors->text(), QStringLiteral("2"));
    QCOMPARE(closer.logs.size(), 1);
    QStringList lines = closer.logs.first().trimmed().split('\n');
    lines.sort();
    QCOMPARE(
        lines,
        QStringList({"Name is not valid UTF-8 -> skipped :: " + tmp.path() + "/Caf\\xE9.mp3",
                     "Name is not valid UTF-8 -> skipped :: " + tmp.path() + "/Gr\\xFC\\xDFe"}));
    QVERIFY(closer.logsHtml.first().contains("color:#ff0000"));
}

void TestIntake::noMediaFiles() {
    QTemporaryDir tmp;
    QVERIFY(writeText(tmp.filePath("texts/a.txt"), "x"));
    QVERIFY(writeText(tmp.filePath("texts/.b.mp3"), "x"));
    auto w = AudioRun::makeWindow();
    AudioRun::intake(*w, {tmp.filePath("texts"), QStringLiteral("-GainOnly")});
    auto& ui = SonvelTestAccess::ui(*w);
    QCOMPARE(ui.Statustext->text(), QStringLiteral("No media files found..."));
    QVERIFY(!SonvelTestAccess::stopAction(*w)->isEnabled());
    QVERIFY(listOf(*w).isEmpty());
}

void TestIntake::dragAndDrop() {
    QTemporaryDir tmp;
    const QString mp3 = tmp.filePath("a.mp3");
    QVERIFY(writeText(mp3, "x"));
    auto w = AudioRun::makeWindow();
    holdTool(*w);

    QMimeData uris;
    uris.setUrls({QUrl::fromLocalFile(mp3)});
    QMimeData text;
    text.setText(QStringLiteral("a.mp3"));
    auto enter = [&](QMimeData* data) {
        QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                              Qt::NoModifier);
        event.ignore();
        QApplication::sendEvent(w.get(), &event);
        return event.isAccepted();
    };
    QVERIFY(enter(&uris));
    QVERIFY(!enter(&text));
    SonvelTestAccess::core(*w).dropsAllowed = false; // the renamer is working
    QVERIFY(!enter(&uris));
    SonvelTestAccess::core(*w).dropsAllowed = true;

    QDropEvent drop(QPointF(5, 5), Qt::MoveAction, &uris, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &drop);
    QCOMPARE(listOf(*w), QStringList({mp3}));
    // Never acknowledged: a source must not move or delete anything because of it.
    QVERIFY(!drop.isAccepted());
    QCOMPARE(drop.dropAction(), Qt::IgnoreAction);
    SonvelTestAccess::cancelOperation(*w);
}

void TestIntake::stopDuringScanThenNewDrop_data() {
    QTest::addColumn<int>("ticks");
    QTest::newRow("before the folder is walked") << 1;
    QTest::newRow("inside the walk") << 3;
}

void TestIntake::stopDuringScanThenNewDrop() {
    QTemporaryDir tmp;
    for (int i = 0; i < 3000; ++i)
        QVERIFY(writeText(tmp.filePath(QStringLiteral("big/d%1/f%2.mp3").arg(i % 10).arg(i)), "x"));
    const QString single = tmp.filePath("single.ogg");
    QVERIFY(writeText(single, "x"));

    QFETCH(int, ticks);
    auto w = AudioRun::makeWindow();
    holdTool(*w);
    // Stop is pressed while the intake processes events between entries.
    int seen = -1, tick = 0;
    QTimer stopper;
    connect(&stopper, &QTimer::timeout, w.get(), [&] {
        if (++tick != ticks)
            return;
        stopper.stop();
        seen = int(listOf(*w).size());
        SonvelTestAccess::cancelOperation(*w);
    });
    stopper.start(0);
    AudioRun::intake(*w, {tmp.filePath("big")});
    QVERIFY(seen >= 0 && seen < 3000);
    if (ticks > 1)
        QVERIFY(seen > 0); // inside the walk
    QCOMPARE(SonvelTestAccess::ui(*w).Statustext->text(), QStringLiteral("Operation aborted..."));
    QVERIFY(listOf(*w).isEmpty());
    QVERIFY(!SonvelTestAccess::stopAction(*w)->isEnabled());
    QVERIFY(SonvelTestAccess::trackGainProcess(*w)->state() == QProcess::NotRunning);

    AudioRun::intake(*w, {single});
    QCOMPARE(listOf(*w), QStringList({single}));
    QVERIFY(SonvelTestAccess::stopAction(*w)->isEnabled());
    QCOMPARE(SonvelTestAccess::ui(*w).Statustext->text(),
             QStringLiteral("TrackGain in process..."));
    SonvelTestAccess::cancelOperation(*w);
}

void TestIntake::sameFileAfterStopStartsNewRun() {
    QTemporaryDir tmp;
    const QString a = tmp.filePath("a.mp3"), b = tmp.filePath("b.mp3");
    QVERIFY(writeText(a, "x"));
    QVERIFY(writeText(b, "x"));
    auto w = AudioRun::makeWindow();
    holdTool(*w);
    AudioRun::intake(*w, {a, b});
    QCOMPARE(listOf(*w), QStringList({a, b}));
    SonvelTestAccess::cancelOperation(*w);
    QVERIFY(listOf(*w).isEmpty());
    // The list was emptied behind the intake's back; its index must not remember a and b.
    AudioRun::intake(*w, {b, a});
    QCOMPARE(listOf(*w), QStringList({b, a}));
    QCOMPARE(SonvelTestAccess::trackGainProcess(*w)->arguments().last(), b);
    SonvelTestAccess::cancelOperation(*w);
}

void TestIntake::directoryDialog() {
    QTemporaryDir tmp;
    const QString a = tmp.filePath("chosen/a.mp3");
    QVERIFY(writeText(a, "x"));
    auto w = AudioRun::makeWindow();
    holdTool(*w);

    // Answers the dialog once it is up: picks folder, or cancels when folder is empty.
    QString title;
    auto answer = [&](const QString& folder) {
        auto* timer = new QTimer(w.get());
        connect(timer, &QTimer::timeout, w.get(), [&title, timer, folder] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            timer->deleteLater();
            timer->stop();
            title = dialog->windowTitle();
            if (folder.isEmpty()) {
                dialog->reject();
                return;
            }
            // The dialog starts in the home folder's "Desktop", which need not exist; type
            // the chosen folder as a user would.
            dialog->setDirectory(folder);
            if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                edit->setText(folder);
            static_cast<QDialog*>(dialog)->accept();
        });
        timer->start(20);
    };

    answer(tmp.filePath("chosen"));
    SonvelTestAccess::openDirectoryDialog(*w);
    QCOMPARE(title, QStringLiteral("Please choose a directory"));
    QCOMPARE(listOf(*w), QStringList({a}));
    SonvelTestAccess::cancelOperation(*w);

    answer(QString());
    SonvelTestAccess::openDirectoryDialog(*w);
    QVERIFY(listOf(*w).isEmpty());
    QVERIFY(!SonvelTestAccess::stopAction(*w)->isEnabled());
}

QTEST_MAIN(TestIntake)
#include "tst_intake.moc"
