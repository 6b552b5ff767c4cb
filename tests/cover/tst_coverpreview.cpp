/*
 * Runs the cover preview dialog as part of real fetches from a local HTTP server. A test queues
 * albums whose candidate pictures have known colours, then runPreview starts the fetch and hands a
 * callback to the modal driver, which works the dialog while it is open. Inside the callback the
 * tests look at colours, titles and actions; afterwards they check the cover files, the log and
 * the queue. Server, fetcher and dialog are made anew for each test, while the modal driver, the
 * clock and the log are shared members.
 */
#include "coverfixture.h"
#include "ui/coverpreview.h"
#include "ui/loghtml.h"
#include "ui/resources.h"

#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>

#include <memory>

namespace {

HttpTestServer::Answer pictureAnswer(const QByteArray& body, bool held = false) {
    HttpTestServer::Answer answer;
    answer.body = body;
    answer.held = held;
    return answer;
}

// These three helpers find the widgets by object name, so renaming one in the dialog breaks the
// tests that use it.
QLabel* caption(QDialog* d) {
    return d->findChild<QLabel*>(QStringLiteral("coverTitleLabel"));
}
QLabel* picture(QDialog* d) {
    return d->findChild<QLabel*>(QStringLiteral("coverPictureLabel"));
}
QSlider* slider(QDialog* d) {
    return d->findChild<QSlider*>(QStringLiteral("coverSlider"));
}

// The label's actions are its context menu, in menu order, so comparing this list also checks the
// order of the entries.
QStringList actionTexts(QDialog* d) {
    QStringList texts;
    for (QAction* action : picture(d)->actions())
        texts << action->text();
    return texts;
}

// Gives null when no action has this text, for instance for "Load another Cover" when no album has
// a second candidate.
QAction* action(QDialog* d, const QString& text) {
    for (QAction* a : picture(d)->actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

/// The colour the picture label shows, away from the cross on the test pictures.
QColor shownColour(QDialog* d) {
    const QImage image = picture(d)->pixmap().toImage();
    // Samples the middle of the width at an eighth of the height: (100, 25) in a picture of 200 by
    // 200. Without a picture the colour is invalid, which near() refuses.
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 8);
}

// JPEG is lossy, so colours are compared with a tolerance: each channel may be off by up to 39.
// The test colours lie much further apart, red and green by 255 in two channels. Only a is checked
// for validity, so the measured colour goes first.
bool near(const QColor& a, const QColor& b) {
    return a.isValid() && qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 &&
           qAbs(a.blue() - b.blue()) < 40;
}

} // namespace

class tst_CoverPreview : public QObject {
    Q_OBJECT

    QTemporaryDir settingsDir;
    // Handed to the fetcher by address, so it must live longer than the fetcher. The tests also
    // ask it, through requestsInFlight, whether a request is still open.
    TestClock clock;
    std::unique_ptr<HttpTestServer> server;
    std::unique_ptr<QTemporaryDir> albums;
    std::unique_ptr<CoverFetcher> downloader;
    std::unique_ptr<CoverPreview> preview;
    std::unique_ptr<QSignalSpy> finished;
    // The log entries of the current test as HTML; an empty list at the end shows that nothing was
    // reported.
    QStringList log;
    ModalDriver modal;

    /// An image search album whose candidates are real pictures of these colours; those from
    /// heldFrom on are held until the test releases them.
    QString album(const QString& name, const QList<QColor>& colours,
                  QList<QByteArray>* bodies = nullptr, int heldFrom = -1) {
        QList<HttpTestServer::Answer> answers;
        for (int i = 0; i < colours.size(); ++i) {
            const QByteArray body = jpegPicture(colours[i], 6000);
            // With the default of -1 nothing is held. With heldFrom 1 and two colours, picture 0
            // is answered at once and picture 1 waits, so the first cover can load and the dialog
            // can open.
            answers << pictureAnswer(body, heldFrom >= 0 && i >= heldFrom);
            if (bodies)
                bodies->append(body);
        }
        return queueImageAlbum(*server, *downloader, *albums, name, answers);
    }

    // The callback is armed before the fetch starts, because the dialog blocks inside the run and
    // nothing else could work it. The count at the end matters: the checks sit in the callback, so
    // a dialog that did not open would otherwise let the test pass. A failed check in a callback
    // leaves just that callback, and the code after runPreview still runs.
    void runPreview(ModalDriver::Action act) {
        modal.arm(std::move(act));
        startFetch(*downloader, true);
        QVERIFY(waitForSignals(*finished, 1));
        QCOMPARE(modal.shown, 1);
    }

private Q_SLOTS:
    // Runs once before all tests. Settings are pointed at a temporary folder so that a run neither
    // reads nor changes those of the user.
    void initTestCase() {
        sonvelInitResources();
        QVERIFY(settingsDir.isValid());
        useSettingsFolder(settingsDir);
    }

    // Runs before each test and each data row. The server must be listening before its address is
    // given to the cover hosts, and the spy is attached before any fetch, so its count of ended
    // runs starts at zero.
    void init() {
        server = std::make_unique<HttpTestServer>();
        QVERIFY(server->listen());
        pointCoverHostsAt(server->host());
        albums = std::make_unique<QTemporaryDir>();
        downloader = std::make_unique<CoverFetcher>();
        preview = std::make_unique<CoverPreview>();
        wireReview(*downloader, *preview);
        downloader->setClock(&clock);
        finished = std::make_unique<QSignalSpy>(downloader.get(), &CoverFetcher::ended);
        log.clear();
        connect(downloader.get(), &CoverFetcher::logEntry, this,
                [this](const LogEntry& entry) { log << LogFormat::html(entry); });
        // The driver outlives the single test, so its count goes back to zero here; runPreview
        // expects exactly one dialog per test.
        modal.shown = 0;
        modal.titles.clear();
    }

    // The fetcher goes before the server, so that it does not outlast the server it sends requests
    // to.
    void cleanup() {
        modal.disarm();
        downloader.reset();
        server.reset();
        albums.reset();
    }

    // One album with two candidates: enough for the full menu, but with nothing to slide to.
    void dialogAsBuilt() {
        QList<QByteArray> bodies;
        const QString folder = album("Vespertine", {Qt::red, Qt::green}, &bodies);
        runPreview([](QDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Coverpreview 1/1"));
            QVERIFY(d->isModal());
            // Size, minimum and maximum are equal, so the dialog cannot be resized.
            QCOMPARE(d->size(), QSize(195, 335));
            QCOMPARE(d->minimumSize(), QSize(195, 335));
            QCOMPARE(d->maximumSize(), QSize(195, 335));

            QCOMPARE(caption(d)->text(), QStringLiteral("Artist - Vespertine"));
            QCOMPARE(caption(d)->font().family(), QStringLiteral("Bitstream Charter"));
            QCOMPARE(caption(d)->font().pointSize(), 8);
            QCOMPARE(picture(d)->size(), QSize(175, 175));
            QVERIFY(picture(d)->hasScaledContents());
            QCOMPARE(picture(d)->contextMenuPolicy(), Qt::ActionsContextMenu);
            QVERIFY(near(shownColour(d), Qt::red));

            QSlider* s = slider(d);
            QCOMPARE(s->orientation(), Qt::Horizontal);
            // With one album the range is 1 to 1, and the slider is disabled instead of hidden.
            QCOMPARE(s->minimum(), 1);
            QCOMPARE(s->maximum(), 1);
            QCOMPARE(s->pageStep(), 1);
            QVERIFY(!s->isEnabled());

            // Caption, picture and slider share one box above the button.
            QWidget* box = caption(d)->parentWidget();
            QCOMPARE(picture(d)->parentWidget(), box);
            QCOMPARE(s->parentWidget(), box);
            QCOMPARE(d->layout()->itemAt(0)->widget(), box);
            auto* close = qobject_cast<QPushButton*>(d->layout()->itemAt(1)->widget());
            QVERIFY(close);
            QCOMPARE(close->text(), QStringLiteral("Close"));

            QCOMPARE(actionTexts(d),
                     (QStringList{"Load another Cover", "Previous Cover", "Delete Cover"}));
            // The context menu is told of below the picture.
            auto* hint = d->findChild<QLabel*>(QStringLiteral("coverHintLabel"));
            QVERIFY(hint && hint->text().contains("Right-click"));
            QVERIFY(hint->text().contains("Load another Cover"));
            QVERIFY(hint->text().contains("Delete Cover"));
            QVERIFY(action(d, "Load another Cover")->isEnabled());
            QVERIFY(!action(d, "Load another Cover")->icon().isNull());
            QVERIFY(!action(d, "Delete Cover")->icon().isNull());

            // Set the variable to a file path to keep a picture of the dialog. This has to come
            // before the click below, which closes it.
            if (qEnvironmentVariableIsSet("SONVEL_PREVIEW_SHOT"))
                d->grab().save(qEnvironmentVariable("SONVEL_PREVIEW_SHOT"));
            close->click();
        });
        // Closing keeps the cover on show, here the first candidate, and empties the queue.
        QCOMPARE(readCover(folder), bodies[0]);
        QCOMPARE(downloader->albumCount(), 0);
    }

    // Deletes three covers in an order that meets each case: the last position, then the first,
    // then the only one left. The files are checked while the dialog is still open, so deleting
    // must act at once and not on closing.
    void deletingCovers() {
        const QString a = album("A", {Qt::red});
        const QString b = album("B", {Qt::green});
        const QString c = album("C", {Qt::blue});
        runPreview([&](QDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Coverpreview 1/3"));
            QVERIFY(slider(d)->isEnabled());
            // Slider positions count from 1, so 3 is the third queued album, C.
            slider(d)->setValue(3);
            QCOMPARE(d->windowTitle(), QStringLiteral("Coverpreview 3/3"));
            QCOMPARE(caption(d)->text(), QStringLiteral("Artist - C"));

            // The last position goes: the new last one is shown.
            action(d, "Delete Cover")->trigger();
            QVERIFY(!QFileInfo::exists(c + "/cover.jpg"));
            QCOMPARE(d->windowTitle(), QStringLiteral("Coverpreview 2/2"));
            QCOMPARE(caption(d)->text(), QStringLiteral("Artist - B"));
            QVERIFY(near(shownColour(d), Qt::green));
            QCOMPARE(slider(d)->maximum(), 2);

            // Back to A. Once it is deleted, B moves up from position 2 to 1, and the title must
            // follow.
            slider(d)->setValue(1);
            action(d, "Delete Cover")->trigger();
            QVERIFY(!QFileInfo::exists(a + "/cover.jpg"));
            QCOMPARE(d->windowTitle(), QStringLiteral("Coverpreview 1/1"));
            QCOMPARE(caption(d)->text(), QStringLiteral("Artist - B"));
            QVERIFY(!slider(d)->isEnabled());

            // The only cover left goes: the dialog closes and the run ends.
            action(d, "Delete Cover")->trigger();
            QVERIFY(!d->isVisible());
        });
        QVERIFY(!QFileInfo::exists(b + "/cover.jpg"));
        QCOMPARE(downloader->albumCount(), 0);
    }

    void loadAnotherReplacesShownCover_data() {
        QTest::addColumn<int>("engine");
        QTest::newRow("image search") << int(CoverPages::ImageSearch);
        QTest::newRow("store") << int(CoverPages::StoreSearch);
    }

    void loadAnotherReplacesShownCover() {
        QFETCH(int, engine);
        // For the image search these bytes are made a second time, apart from those album()
        // serves. Comparing them with the cover file works because jpegPicture gives the same
        // bytes for the same arguments.
        QList<QByteArray> bodies{jpegPicture(Qt::red, 6000), jpegPicture(Qt::green, 6000)};
        QString folder;
        if (engine == CoverPages::ImageSearch) {
            folder = album("Album", {Qt::red, Qt::green});
        } else {
            // The store needs one step more than the image search: the search page leads to
            // product pages, and each of those to its picture. Product 1 has the red picture and
            // product 2 the green one.
            folder = makeAlbum(*albums, "Album");
            server->serve(storeSearchTarget("Album+Artist"),
                          storeSearchPage(*server, {"/dp/1", "/dp/2"}));
            for (int i = 0; i < 2; ++i) {
                const QByteArray n = QByteArray::number(i + 1);
                server->serve("/dp/" + n, productPage(*server, "/images/" + n + ".jpg"));
                server->serve("/images/" + n + ".jpg", bodies[i]);
            }
            queueAlbum(*downloader, "Artist - Album", "Artist", "Album", folder, engine);
        }
        runPreview([&](QDialog* d) {
            QVERIFY(near(shownColour(d), Qt::red));
            action(d, "Load another Cover")->trigger();
            // The one candidate left is used now.
            QVERIFY(!action(d, "Load another Cover")->isEnabled());
            // The trigger only starts the request. The new picture arrives through the event loop,
            // so colour and file are checked after the wait.
            QVERIFY(requestsInFlight(clock));
            QVERIFY(handleEventsUntil([&] { return !requestsInFlight(clock); }));
            QVERIFY(near(shownColour(d), Qt::green));
            QCOMPARE(readCover(folder), bodies[1]);
            QCOMPARE(d->windowTitle(), QStringLiteral("Coverpreview 1/1"));
        });
        QCOMPARE(readCover(folder), bodies[1]);
        // A successful replacement writes nothing to the log.
        QCOMPARE(log, QStringList());
    }

    // Each cover is shown with its size and its service; "Previous Cover" puts back the one
    // "Load another Cover" replaced, and the facts follow.
    void factsAndEarlierCover() {
        QList<QByteArray> bodies;
        const QString folder = album("Album", {Qt::red, Qt::green}, &bodies);
        // Builds the expected line from the served bytes. Kilobytes are rounded up: 6144 bytes
        // give 6 and 6145 give 7.
        const auto factsOf = [](const QByteArray& body) {
            const QImage image = QImage::fromData(body);
            return QStringLiteral("%1 x %2 px, %3 KB, from Google Images Search")
                .arg(image.width())
                .arg(image.height())
                .arg((body.size() + 1023) / 1024);
        };
        runPreview([&](QDialog* d) {
            auto* facts = d->findChild<QLabel*>(QStringLiteral("coverFactsLabel"));
            QVERIFY(facts);
            QCOMPARE(facts->text(), factsOf(bodies[0]));
            QVERIFY(!action(d, "Previous Cover")->isEnabled());
            action(d, "Load another Cover")->trigger();
            QVERIFY(handleEventsUntil([&] { return !requestsInFlight(clock); }));
            QVERIFY(near(shownColour(d), Qt::green));
            QCOMPARE(facts->text(), factsOf(bodies[1]));
            QVERIFY(action(d, "Previous Cover")->isEnabled());

            // No waiting here: the earlier cover is back on the label and on disk as soon as the
            // action returns, without a new download.
            action(d, "Previous Cover")->trigger();
            QVERIFY(near(shownColour(d), Qt::red));
            QCOMPARE(readCover(folder), bodies[0]);
            QCOMPARE(facts->text(), factsOf(bodies[0]));
            // Having gone back to the first cover, there is nothing earlier, so the action is
            // disabled again.
            QVERIFY(!action(d, "Previous Cover")->isEnabled());
        });
        QCOMPARE(readCover(folder), bodies[0]);
        QCOMPARE(log, QStringList());
    }

    void loadAnotherFailureKeepsCover() {
        QList<QByteArray> bodies;
        const QString folder = album("Album", {Qt::red, Qt::green}, &bodies);
        // Replaces the answer album() set up for the second candidate, so it must come after that
        // call. Pictures are numbered from 0, which makes Album1.jpg the second.
        server->serve("/pics/Album1.jpg", "<html>gone</html>", 404);
        runPreview([&](QDialog* d) {
            action(d, "Load another Cover")->trigger();
            QVERIFY(handleEventsUntil([&] { return !requestsInFlight(clock); }));
            // The failure is reported once, while the label and, after the run, the file still
            // hold the first cover.
            QCOMPARE(log.size(), 1);
            QVERIFY(near(shownColour(d), Qt::red));
        });
        QVERIFY(log.first().startsWith("Download error: "));
        QCOMPARE(readCover(folder), bodies[0]);
    }

    void loadAnotherOffered_data() {
        QTest::addColumn<int>("firstCandidates");
        QTest::addColumn<int>("secondCandidates");
        QTest::newRow("both have more") << 3 << 2;
        QTest::newRow("second has none left") << 2 << 1;
        QTest::newRow("first has none left") << 1 << 2;
        QTest::newRow("neither has more") << 1 << 1;
    }

    void loadAnotherOffered() {
        QFETCH(int, firstCandidates);
        QFETCH(int, secondCandidates);
        const QList<QColor> colours{Qt::red, Qt::green, Qt::blue};
        album("First", colours.mid(0, firstCandidates));
        album("Second", colours.mid(0, secondCandidates));
        runPreview([&](QDialog* d) {
            // With one candidate each, no album can offer a replacement, so both replacing actions
            // are left out altogether instead of being disabled.
            if (firstCandidates == 1 && secondCandidates == 1) {
                QCOMPARE(actionTexts(d), QStringList{"Delete Cover"});
                return;
            }
            for (int position = 1; position <= 2; ++position) {
                slider(d)->setValue(position);
                const int candidates = position == 1 ? firstCandidates : secondCandidates;
                // Offered while any album has another candidate, usable for the albums that do.
                QCOMPARE(actionTexts(d),
                         (QStringList{"Load another Cover", "Previous Cover", "Delete Cover"}));
                // The context menu is told of below the picture.
                auto* hint = d->findChild<QLabel*>(QStringLiteral("coverHintLabel"));
                QVERIFY(hint && hint->text().contains("Right-click"));
                QVERIFY(hint->text().contains("Load another Cover"));
                QVERIFY(hint->text().contains("Delete Cover"));
                // The menu is the same for both albums; only the enabled state follows the one on
                // show. With 2 and 1 candidates the action is usable at position 1 and greyed out
                // at position 2.
                QCOMPARE(action(d, "Load another Cover")->isEnabled(), candidates > 1);
            }
        });
    }

    void loadAnotherBelongsToItsAlbum_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("slider moved") << "move";
        QTest::newRow("album deleted") << "delete";
        QTest::newRow("dialog closed") << "close";
    }

    // A replacement is requested for the first album and its answer held back while the user does
    // something else. The late answer must reach that album alone, or nothing at all if the album
    // or the dialog has gone.
    void loadAnotherBelongsToItsAlbum() {
        QFETCH(QString, meanwhile);
        QList<QByteArray> first, second;
        // The second picture of the first album is held until the test lets it go.
        const QString a = album("First", {Qt::red, Qt::green}, &first, 1);
        const QString b = album("Second", {Qt::blue, Qt::yellow}, &second);
        const QByteArray held = "/pics/First1.jpg";
        // Attached before anything is released, so the sending of the held picture cannot be
        // missed.
        QSignalSpy sent(server.get(), &HttpTestServer::answerSent);
        const auto letItGo = [&] {
            // Exactly one request must be waiting. None would mean the picture was not asked for,
            // two that it was asked for twice.
            QCOMPARE(server->release(held), 1);
            QVERIFY(handleEventsUntil([&] { return sent.contains(QVariantList{held}); }));
        };
        runPreview([&](QDialog* d) {
            action(d, "Load another Cover")->trigger();
            // Without this wait the release could come before the request has reached the server
            // and find nothing to let go.
            QVERIFY(waitForRequest(*server, held));
            if (meanwhile == "move") {
                slider(d)->setValue(2);
                letItGo();
                QVERIFY(handleEventsUntil([&] { return !requestsInFlight(clock); }));
                // The picture is stored for the first album although the second is on show.
                QCOMPARE(readCover(a), first[1]);
                // Still showing the second album, refreshed.
                QCOMPARE(d->windowTitle(), QStringLiteral("Coverpreview 2/2"));
                QVERIFY(near(shownColour(d), Qt::blue));
            } else if (meanwhile == "delete") {
                action(d, "Delete Cover")->trigger();
                QCOMPARE(caption(d)->text(), QStringLiteral("Artist - Second"));
                letItGo();
                // The answer comes to an album no longer under review.
                QVERIFY(handleEventsUntil([&] { return !requestsInFlight(clock); }));
                QCOMPARE(d->windowTitle(), QStringLiteral("Coverpreview 1/1"));
            } else {
                d->accept();
            }
        });
        if (meanwhile == "close") {
            // The review's request ended with the review.
            QVERIFY(!requestsInFlight(clock));
            // Let go after the dialog has closed, to show that a late answer no longer changes the
            // cover.
            letItGo();
        }
        // Moving the slider lets the replacement through. After deleting, the late answer must not
        // bring the file back, so nothing is read. After closing, the first cover stays.
        QCOMPARE(readCover(a), meanwhile == "move"     ? first[1]
                               : meanwhile == "delete" ? QByteArray()
                                                       : first[0]);
        QCOMPARE(readCover(b), second[0]);
        // The late answer must not end the run a second time.
        QCOMPARE(finished->count(), 1);
    }

    // Closing through the window itself, not the button, must also keep the covers, empty the
    // queue and leave the fetcher idle. The slider stands on the second album, to show that
    // closing there does not harm the first.
    void closeControlActsAsClose() {
        QList<QByteArray> bodies;
        const QString folder = album("Album", {Qt::red, Qt::green}, &bodies);
        album("Other", {Qt::blue});
        runPreview([](QDialog* d) {
            slider(d)->setValue(2);
            QVERIFY(d->close());
        });
        QCOMPARE(readCover(folder), bodies[0]);
        QCOMPARE(downloader->albumCount(), 0);
        QCOMPARE(downloader->progress().done, 0);
        QVERIFY(!downloader->isRunning());
        QVERIFY(!downloader->reviewing());

        // With the queue emptied a second run opens nothing.
        startFetch(*downloader, true);
        QCOMPARE(finished->count(), 2);
        // No review was asked for.
        QCOMPARE(modal.shown, 1);
    }
};

// Widgets need an application object, which this macro creates before running the tests.
QTEST_MAIN(tst_CoverPreview)
#include "tst_coverpreview.moc"
