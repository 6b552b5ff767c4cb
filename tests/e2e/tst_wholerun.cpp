// Whole runs through the window, as a user starts them: real gain tools, tags read in the program,
// real renames in a temporary tree and the cover services played by a loopback server.

#include "../cover/coverfixture.h"
#include "audiorun.h"
#include "base/job.h"
#include "clirun.h"
#include "run/sonvelrun.h"
#include "sonveltestaccess.h"
#include "tagfixtures.h"
#include "ui/resources.h"

#include <QAction>
#include <QDirIterator>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

using A = SonvelTestAccess;
using TagFixtures::contents;
using TagFixtures::Tags;
using TagFixtures::tree;

// Each test builds its own temporary tree, writes the settings it needs, runs the program and then
// judges the result mainly by what lies on disk. The settings folder and one loopback server are
// shared; the settings are emptied before each test.
class TestWholeRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void gainRenameAndFetchCovers();
    void stopDuringTheTagWalkKeepsEveryFolder();
    void coversFromTheServicesOfAFreshInstall();
    void stopWhileOnlyRenamingFilesGivenDirectly();
    void albumsByTagsOnTheCommandLine_data();
    void albumsByTagsOnTheCommandLine();

private:
    QTemporaryDir config;
    // Listens from initTestCase() on. The test of the fresh install starts a server of its own, so
    // the requests it counts are its own.
    HttpTestServer server;
};

void TestWholeRun::initTestCase() {
    QVERIFY(config.isValid());
    // This has to come before the first init(), which clears the settings: by then they must be
    // those of the temporary folder.
    useSettingsFolder(config);
    sonvelInitResources();
    QVERIFY(server.listen());
}

void TestWholeRun::init() {
    // Keys one test leaves out must fall back to their defaults. A SearchEngine of 1 left by
    // gainRenameAndFetchCovers(), for example, would spoil the check for 2 in the test of the
    // fresh install.
    QSettings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel")).clear();
}

void TestWholeRun::gainRenameAndFetchCovers() {
    QTemporaryDir root;
    const QString music = root.filePath("incoming");
    QVERIFY(QDir().mkpath(music + "/first") && QDir().mkpath(music + "/second"));
    QVERIFY(TagFixtures::makeMp3(music + "/first/track01.mp3",
                                 Tags("Band A", "Song One", "Album X", "2001", "1", "Rock")));
    QVERIFY(TagFixtures::makeMp3(music + "/first/track02.mp3",
                                 Tags("Band A", "Song Two", "Album X", "2001", "2", "Rock")));
    QVERIFY(TagFixtures::makeMp3(music + "/second/x.mp3",
                                 Tags("Band B", "Other", "Album Y", "1999", "1", "Jazz")));

    // Two colours give two different byte sequences, so the comparisons at the end would notice
    // covers swapped between the albums.
    const QByteArray red = jpegPicture(Qt::red, 6000);
    const QByteArray blue = jpegPicture(Qt::blue, 6000);
    server.serve("/pics/x.jpg", red);
    server.serve("/pics/y.jpg", blue);
    server.serve(imageSearchTarget("Album+X+Band+A"), imageSearchPage({server.url("/pics/x.jpg")}));
    server.serve(imageSearchTarget("Album+Y+Band+B"), imageSearchPage({server.url("/pics/y.jpg")}));
    // SearchEngine 1 goes with the image search pages served above. The settings and the hosts
    // must be in place before the window is built, because a window given a folder starts its run
    // without further input.
    writeProgramSettings({{"isReplayGain", true},
                          {"TrackGain", true},
                          {"isAutorenameFiles", true},
                          {"isAutorenameFolder", true},
                          {"isDownloadCovers", true},
                          {"SearchEngine", 1}});
    pointCoverHostsAt(server.host());

    // Armed before the window exists, since the preview opens in the middle of the run. The
    // callback notes the caption, which is checked once the run is over.
    ModalDriver driver;
    QString caption;
    driver.arm([&](QDialog* dialog) {
        if (auto* label = dialog->findChild<QLabel*>("coverTitleLabel"))
            caption = label->text();
        // Saves a picture of the dialog when the variable names a file; unset, it changes nothing
        // in the test.
        const QByteArray shot = qgetenv("SONVEL_E2E_SHOT");
        if (!shot.isEmpty())
            dialog->grab().save(QString::fromLocal8Bit(shot));
    });

    Sonvel w(QStringList{"sonvel", music});
    // The dialog is waited for first, as a disabled Stop alone would not show that the run had got
    // as far as the covers. The long limit leaves time for the gain tools, which work before it.
    QTRY_VERIFY_WITH_TIMEOUT(driver.shown == 1, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!A::stopAction(w)->isEnabled(), 20000);
    QCOMPARE(A::ui(w).Statustext->text(), QString("TrackGain finished!"));
    QCOMPARE(driver.titles, QStringList{"Coverpreview 1/2"});
    // The folder walk is not sorted, so either album may come first.
    QVERIFY2(caption == "Band A - Album X" || caption == "Band B - Album Y", qPrintable(caption));

    // The list is the whole tree: an old folder or file name left behind, or a stray temporary
    // file, would fail the comparison.
    QCOMPARE(tree(music),
             QStringList({"Band A - Album X", "Band A - Album X/Band A - Song One.mp3",
                          "Band A - Album X/Band A - Song Two.mp3", "Band A - Album X/cover.jpg",
                          "Band B - Album Y", "Band B - Album Y/Band B - Other.mp3",
                          "Band B - Album Y/cover.jpg"}));
    QCOMPARE(contents(music + "/Band A - Album X/cover.jpg"), red);
    QCOMPARE(contents(music + "/Band B - Album Y/cover.jpg"), blue);
    // The tag's name is looked for in the raw bytes of the renamed file; the gain's value is not
    // checked here.
    for (const char* file :
         {"Band A - Album X/Band A - Song One.mp3", "Band A - Album X/Band A - Song Two.mp3",
          "Band B - Album Y/Band B - Other.mp3"})
        QVERIFY2(contents(music + "/" + file).contains("REPLAYGAIN_TRACK_GAIN"), file);
    // The run is over and the next drop starts a new one.
    QVERIFY(!w.currentRun().isRunning());
    QVERIFY(w.currentRun().acceptsDrops());
}

void TestWholeRun::stopDuringTheTagWalkKeepsEveryFolder() {
    QTemporaryDir root;
    const QString music = root.filePath("incoming");
    QCOMPARE(TagFixtures::makeManyMp3(music, 12, 4).size(), 12);
    const QStringList before = tree(music);
    writeProgramSettings(
        {{"isReplayGain", false}, {"isAutorenameFiles", false}, {"isAutorenameFolder", true}});

    // Started without a folder, so that the hook, the connection and the spy are in place before
    // intake() begins the run.
    Sonvel w(QStringList{"sonvel"});
    SonvelRun& run = w.currentRun();
    // Stop is pressed while the walk is held before its third file, ten files still to read:
    // no folder may be renamed after the stop.
    int read = 0;
    int readAtStop = 0;
    // Receives the figures and the queued click. Being declared after the window and the two read
    // counters, it is destroyed before them, and its connection and calls still queued go with it.
    QObject context;
    connect(&run, &SonvelRun::figuresChanged, &context, [&](const PanelFigures& figures) {
        // Follows the count of files read. With the walk held before file 3 the last value must be
        // 2, which readAtStop is compared with below.
        if (run.phase() == SonvelRun::Phase::ReadingTags && !figures.file.isEmpty())
            read = figures.value;
    });
    int reached = 0;
    run.setTagHook([&](Job& job, const QString&) {
        // Acts once, on the third call; the calls for other files return at once and let the walk
        // go on.
        if (++reached != 3)
            return;
        // The click is queued to the thread of context, whose event loop is running, while the
        // hook blocks the walk. Triggering Stop from inside the hook would not go the way a user's
        // click does.
        QMetaObject::invokeMethod(
            &context,
            [&] {
                readAtStop = read;
                A::stopAction(w)->trigger();
            },
            Qt::QueuedConnection);
        // Holds the walk until the stop has reached the job. Without it the remaining files could
        // be read before the click is handled.
        QVERIFY(job.waitForStop(60000));
    });
    QSignalSpy ended(&run, &SonvelRun::ended);
    AudioRun::intake(w, {music});
    // wait() sees only signals that come after it is called, so an end already recorded has to be
    // asked for first.
    QVERIFY(!ended.isEmpty() || ended.wait(20000));
    QCOMPARE(readAtStop, 2);
    QCOMPARE(ended.count(), 1);
    QVERIFY(ended.at(0).at(0).value<RunSummary>().stopped);
    QVERIFY(!A::stopAction(w)->isEnabled());
    QCOMPARE(A::ui(w).Statustext->text(), QString("Operation aborted..."));
    // What the stopped walk had queued is delivered, and renames nothing.
    QCoreApplication::processEvents();
    // Results delivered late must not end the run a second time.
    QCOMPARE(ended.count(), 1);
    QCOMPARE(tree(music), before);
}

// A fresh settings file, covers switched on: MusicBrainz finds the first album (a redirect to
// the picture, as the Cover Art Archive answers), Deezer the second one, and the preview steps
// to the next MusicBrainz candidate with "Load another Cover".
void TestWholeRun::coversFromTheServicesOfAFreshInstall() {
    QTemporaryDir root;
    const QString music = root.filePath("incoming");
    QVERIFY(QDir().mkpath(music + "/first") && QDir().mkpath(music + "/second"));
    QVERIFY(TagFixtures::makeMp3(music + "/first/01.mp3",
                                 Tags("Band A", "Song One", "Album X", "2001", "1", "Rock")));
    QVERIFY(TagFixtures::makeMp3(music + "/second/01.mp3",
                                 Tags("Band B", "Other", "Album Y", "1999", "1", "Jazz")));

    // One server plays four services. It is declared before the window and so outlives it.
    HttpTestServer services;
    QVERIFY(services.listen());
    const QByteArray release1 = "11111111-1111-4111-8111-111111111111";
    const QByteArray release2 = "22222222-2222-4222-8222-222222222222";
    // Both releases get the same score and artist; only id and title differ. The id also stands in
    // the picture's path, which ties a release to its cover.
    const auto release = [](const QByteArray& id, const QByteArray& title) {
        return R"({"id":")" + id + R"(","score":100,"title":")" + title +
               R"(","artist-credit":[{"name":"Band A"}],"release-group":{"id":")" + id + R"("}})";
    };
    // Encoded once for each colour and served as is, so the bytes of a cover.jpg tell which
    // picture was saved.
    const auto big = [](const QColor& colour) {
        QImage image(500, 500, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
        return bytes;
    };
    const QByteArray green = big(Qt::darkGreen);
    const QByteArray yellow = big(Qt::yellow);
    const QByteArray blue = big(Qt::blue);
    // The full query is not spelt out beforehand, so the answer is registered under the target
    // just received. This relies on the signal coming before the server looks up its answer. A
    // search without Album%20X gets an empty list, which leaves Band B to the other services.
    connect(&services, &HttpTestServer::requestReceived, this, [&](const QByteArray& target) {
        if (!target.startsWith("/ws/2/release/?"))
            return;
        const QByteArray answer = target.contains("Album%20X")
                                      ? "{\"releases\":[" + release(release1, "Album X") + "," +
                                            release(release2, "Album X (Live)") + "]}"
                                      : QByteArray("{\"releases\":[]}");
        services.serve(target, answer);
    });
    // The first release's picture is reached through the redirect and the second one's directly,
    // so both ways are used.
    HttpTestServer::Answer toPicture;
    toPicture.status = 307;
    toPicture.headers = {{"Location", services.url("/pictures/green").toUtf8()}};
    services.serve("/release/" + release1 + "/front-500", toPicture);
    services.serve("/release/" + release2 + "/front-500", yellow);
    services.serve("/pictures/green", green);
    services.serve("/search/album", R"({"data":[{"title":"Album Y","cover_xl":")" +
                                        services.url("/pictures/blue").toUtf8() +
                                        R"(","artist":{"name":"Band B"}}],"total":1})");
    // An iTunes answer with no results: the cover of Band B can then come only from the Deezer
    // answer above.
    services.serve("/search", R"({"resultCount":0,"results":[]})");
    services.serve("/pictures/blue", blue);

    // All four hosts may share one address because their paths differ: /ws/2/release/, /release/,
    // /search and /search/album. SearchEngine is left unset on purpose of the test, which expects
    // the stored default of 2 later.
    writeProgramSettings({{"isReplayGain", false},
                          {"isDownloadCovers", true},
                          {"CoverHosts/musicbrainz", services.url("")},
                          {"CoverHosts/coverartarchive", services.url("")},
                          {"CoverHosts/itunes", services.url("")},
                          {"CoverHosts/deezer", services.url("")}});

    const QString shots = QString::fromLocal8Bit(qgetenv("SONVEL_E2E_SHOTS"));
    ModalDriver driver;
    QStringList captions;
    QByteArray afterAnother;
    driver.arm([&](QDialog* dialog) {
        auto* slider = dialog->findChild<QSlider*>("coverSlider");
        auto* caption = dialog->findChild<QLabel*>("coverTitleLabel");
        auto* picture = dialog->findChild<QLabel*>("coverPictureLabel");
        // The walk is not sorted, so Band A may be preview 1 or 2. If the slider stands at 1 and
        // shows Band B, moving it to 2 must bring Band A, as the next check confirms.
        if (slider->value() != 1 || caption->text() != "Band A - Album X")
            slider->setValue(2);
        QCOMPARE(caption->text(), QStringLiteral("Band A - Album X"));
        if (!shots.isEmpty())
            dialog->grab().save(shots + "/preview-1.png");
        QAction* another = nullptr;
        // The action is found by its visible text. If none matches, another stays null and the
        // check below fails before it is used.
        for (QAction* action : picture->actions()) {
            if (action->text() == "Load another Cover")
                another = action;
        }
        QVERIFY(another && another->isEnabled());
        another->trigger();
        // Loading goes on after trigger() returns, so the file is polled until the second
        // release's yellow picture has replaced the first cover.
        QTRY_COMPARE_WITH_TIMEOUT(contents(music + "/first/cover.jpg"), yellow, 20000);
        // MusicBrainz offered two releases: one was shown at first, the other has now been loaded,
        // and with no third the action must become disabled.
        QTRY_VERIFY_WITH_TIMEOUT(!another->isEnabled(), 20000);
        // Kept for a check in the test itself: a failed check in this callback leaves only the
        // callback, and the bytes then stay empty.
        afterAnother = contents(music + "/first/cover.jpg");
        if (!shots.isEmpty())
            dialog->grab().save(shots + "/preview-2.png");
        captions << caption->text();
    });

    Sonvel w(QStringList{"sonvel", music});
    QTRY_VERIFY_WITH_TIMEOUT(driver.shown == 1, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!A::stopAction(w)->isEnabled(), 20000);
    if (!shots.isEmpty())
        w.grab().save(shots + "/window.png");
    QCOMPARE(A::stored(w).run.searchEngine, 2);
    QCOMPARE(driver.titles, QStringList{"Coverpreview 1/2"});
    QCOMPARE(afterAnother, yellow);
    QCOMPARE(contents(music + "/second/cover.jpg"), blue);
    // Only Album Y may have reached Deezer. A count of 2 would mean that Album X was searched
    // there too, although MusicBrainz had found it.
    int deezerSearches = 0;
    for (const QByteArray& target : services.requests())
        deezerSearches += target.startsWith("/search/album?") ? 1 : 0;
    QCOMPARE(deezerSearches, 1);
    QCOMPARE(tree(music), QStringList({"first", "first/01.mp3", "first/cover.jpg", "second",
                                       "second/01.mp3", "second/cover.jpg"}));
}

// ReplayGain off and files given one by one: no step before the renamer starts the run's
// display, yet Stop and its shortcut must work while the files are renamed.
void TestWholeRun::stopWhileOnlyRenamingFilesGivenDirectly() {
    QTemporaryDir root;
    QStringList files;
    for (int i = 0; i < 12; ++i) {
        // Pads the number to two digits, t00.mp3 to t11.mp3, while the title keeps it plain:
        // t03.mp3 holds "Song 3".
        files << root.filePath(QStringLiteral("t%1.mp3").arg(i, 2, 10, QLatin1Char('0')));
        QVERIFY(TagFixtures::makeMp3(files.last(), Tags("Band", QStringLiteral("Song %1").arg(i),
                                                        "Album", "2001", "1", "Rock")));
    }
    // Maps names to content hashes, so the end of the test can tell a renamed file from a changed
    // one.
    const QMap<QString, QByteArray> before = TagFixtures::fileHashes(root.path());
    writeProgramSettings(
        {{"isReplayGain", false}, {"isAutorenameFiles", true}, {"isAutoExit", false}});

    // Ctrl+S while the walk is held before its fifth file: the key comes from the event
    // loop, the four files before it read and renamed.
    const int readFirst = 4;
    bool stopOffered = false;
    bool pressed = false;
    int read = 0;
    int readAtStop = 0;
    std::unique_ptr<Sonvel> w;
    w = std::make_unique<Sonvel>(QStringList{"sonvel"});
    w->show();
    // The shortcut needs a window that is really on screen; a key sent earlier could be lost.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    connect(&w->currentRun(), &SonvelRun::figuresChanged, this, [&](const PanelFigures& figures) {
        if (!figures.file.isEmpty())
            read = figures.value;
    });
    int reached = 0;
    w->currentRun().setTagHook([&](Job& job, const QString&) {
        // With readFirst at 4 this lets four calls pass and acts on the fifth, before that file is
        // read.
        if (++reached != readFirst + 1)
            return;
        QMetaObject::invokeMethod(
            this,
            [&] {
                readAtStop = read;
                // Noted here and checked after the run. A failing check at this place would return
                // before the key is sent and leave the walk blocked until its time limit.
                stopOffered = A::stopAction(*w)->isEnabled();
                // Qt matches a shortcut against the active window, so the window is made active
                // right before the key.
                QApplication::setActiveWindow(w.get());
                QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
                pressed = true;
            },
            Qt::QueuedConnection);
        QVERIFY(job.waitForStop(60000));
    });
    QSignalSpy ended(&w->currentRun(), &SonvelRun::ended);
    AudioRun::DialogCloser closer;
    AudioRun::intake(*w, files);
    QVERIFY(!ended.isEmpty() || ended.wait(20000));
    // Checked ahead of the other results: if the key was never sent, they say nothing about the
    // shortcut.
    QVERIFY(pressed);
    QVERIFY(stopOffered);
    QVERIFY(ended.at(0).at(0).value<RunSummary>().stopped);
    QVERIFY(!A::stopAction(*w)->isEnabled());
    QCOMPARE(A::ui(*w).Statustext->text(), QString("Operation aborted..."));
    // What the stopped walk had queued is delivered, and renames nothing.
    QCoreApplication::processEvents();

    // The files read before the Stop got their names, no other file did, and every file is
    // there unchanged.
    QCOMPARE(readAtStop, readFirst);
    // Equal sizes together with the twelve distinct names looked up below leave no room for an
    // extra or a lost file.
    const QMap<QString, QByteArray> after = TagFixtures::fileHashes(root.path());
    QCOMPARE(after.size(), before.size());
    for (int i = 0; i < files.size(); ++i) {
        const QString old = QFileInfo(files.at(i)).fileName();
        // Files 0 to 3 were read before the stop and carry their new names, t03.mp3 as "Band -
        // Song 3.mp3"; files 4 to 11 keep the old ones. The hash is compared across the two names.
        const QString name = i < readFirst ? QStringLiteral("Band - Song %1.mp3").arg(i) : old;
        QVERIFY2(after.contains(name), qPrintable(name));
        QCOMPARE(after.value(name), before.value(old));
    }
}

void TestWholeRun::albumsByTagsOnTheCommandLine_data() {
    QTest::addColumn<QStringList>("switches");
    // How many different album gains the four files should end up with.
    QTest::addColumn<int>("albums");
    // The folder holds two albums and cannot be named after one: a failure by folder, a
    // notice when the person said the albums go by their tags.
    QTest::addColumn<int>("exitCode");
    QTest::newRow("by folder") << QStringList{} << 1 << 1;
    QTest::newRow("--albums-by-tags") << QStringList{"--albums-by-tags"} << 2 << 0;
}

void TestWholeRun::albumsByTagsOnTheCommandLine() {
    // A flat folder of two albums, each of a quiet and a loud track, gained by the scanner.
    QFETCH(QStringList, switches);
    QFETCH(int, albums);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    const QString folder = dir.filePath("flat");
    QVERIFY(QDir().mkpath(folder));
    // Each album pairs a quiet track with a louder one, so two equal gains cannot be mere track
    // gains. The louder tracks differ as well, 0.4 against 0.9, which keeps the gains of the two
    // albums apart.
    const struct {
        const char* name;
        const char* volume;
        const char* artist;
        const char* album;
    } files[] = {{"1.mp3", "0.05", "Band", "One"},
                 {"2.mp3", "0.4", "Band", "One"},
                 {"3.mp3", "0.1", "Other", "Two"},
                 {"4.mp3", "0.9", "Other", "Two"}};
    for (const auto& file : files) {
        const QString wav = dir.filePath("tone.wav");
        const QString mp3 = folder + "/" + file.name;
        // Two seconds of a 440 Hz sine in stereo; only the volume differs from file to file. The
        // same WAV file is written anew each time round.
        QVERIFY(TagFixtures::run("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth",
                                         "2", "sine", "440", "vol", file.volume}));
        QVERIFY(TagFixtures::run("lame", {"--quiet", wav, mp3}));
        QVERIFY(TagFixtures::run("id3v2", {"-a", file.artist, "-A", file.album, mp3}));
    }
    // The program runs as a process of its own, with the test's settings folder handed over
    // through its environment. Folder renaming is switched on so that the flat folder with its two
    // albums is put to the renamer.
    const CliResult result = runCli(QStringList{"--album", "--method", "scan", "--no-rename-files",
                                                "--rename-folders", "--no-covers"} +
                                        switches + QStringList{dir.path()},
                                    cliEnvironment(config.path()));
    QVERIFY2(result.exitCode == exitCode, qPrintable(result.out + result.err));
    // Both rows expect this message; what the switch changes is whether it counts as a failure in
    // the exit code.
    QVERIFY2(result.err.contains("The files of this folder name different albums"),
             qPrintable(result.err));
    QVERIFY(QFileInfo::exists(folder));
    QStringList gains;
    for (const auto& file : files) {
        QByteArray said;
        // The output options leave just the tag's value. A file without the tag yields nothing
        // after trimming and fails the check that follows.
        QVERIFY(
            TagFixtures::run("ffprobe",
                             {"-v", "error", "-show_entries", "format_tags=REPLAYGAIN_ALBUM_GAIN",
                              "-of", "default=nw=1:nk=1", folder + "/" + file.name},
                             &said));
        gains << QString::fromUtf8(said).trimmed();
        QVERIFY(!gains.last().isEmpty());
    }
    // Each album one gain; the two albums apart only by tags.
    QCOMPARE(gains.at(0), gains.at(1));
    QCOMPARE(gains.at(2), gains.at(3));
    // By folder albums is 1, so the gains of files 1 and 3 must be equal; by tags it is 2 and they
    // must differ.
    QCOMPARE(gains.at(0) != gains.at(2), albums == 2);
}

// This main creates a QApplication, which the windows, dialogs and key presses need.
QTEST_MAIN(TestWholeRun)
#include "tst_wholerun.moc"
