// The window's side of renaming, on real tagged files: the panel showing the tag walk's
// figures, the preview dialog before a run renames (untick, Rename, Cancel),
// "Undo last run" in the context menu and the error log after an undo that met a taken
// name. SONVEL_RENAME_SHOT=prefix saves pictures of the window during the tag walk, the dialog,
// the menu and the log, in the language of the locale.

#include "audiorun.h"
#include "base/catalogue.h"
#include "base/logentry.h"
#include "journal/renamejournal.h"
#include "run/sonvelrun.h"
#include "sonveltestaccess.h"
#include "tagfixtures.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLCDNumber>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QTranslator>
#include <QTreeWidget>

#include <functional>
#include <memory>

using TA = SonvelTestAccess;

namespace {

QString shotPrefix() {
    return qEnvironmentVariable("SONVEL_RENAME_SHOT");
}

void saveShot(QWidget* widget, const QString& name) {
    if (!shotPrefix().isEmpty())
        widget->grab().save(shotPrefix() + QLatin1Char('-') + name + QStringLiteral(".png"));
}

} // namespace

class TestRenameWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<Sonvel> window;
    std::unique_ptr<QTemporaryDir> root;
    QTranslator translator;
    QTranslator toolkitTranslator;
    QStringList files;

    /// A few dozen tracks in three albums, named "NN.mp3".
    void makeAlbums(int perAlbum) {
        files.clear();
        const QStringList artists{"Björk", "AC\"DC", "-Leading Dash"};
        for (int a = 0; a < artists.size(); ++a) {
            const QString folder = root->filePath(QStringLiteral("incoming %1").arg(a + 1));
            QVERIFY(QDir().mkpath(folder));
            for (int t = 1; t <= perAlbum; ++t) {
                const QString path = folder + QStringLiteral("/%1.mp3").arg(t, 2, 10, QChar('0'));
                QVERIFY(TagFixtures::makeMp3(path, {artists[a], QStringLiteral("Song #%1").arg(t),
                                                    QStringLiteral("Album %1").arg(a + 1), "2001",
                                                    QString::number(t)}));
                files << path;
            }
        }
    }

    /// A window that renames files and folders without gain, shown, and a run over the tree.
    void startRun(bool preview) {
        window = AudioRun::makeWindow({{"isReplayGain", false},
                                       {"isAutorenameFiles", true},
                                       {"isAutorenameFolder", true},
                                       {"isDownloadCovers", false},
                                       {"previewRenames", preview},
                                       // The names the test expects keep their quotes.
                                       {"portableNames", false}});
        window->show();
        AudioRun::intake(*window, {root->path()});
    }

private Q_SLOTS:
    void initTestCase() {
        AudioRun::useTemporarySettings();
        // The pictures speak the language of the locale, as the program does.
        if (!shotPrefix().isEmpty()) {
            if (loadSonvelCatalogue(translator, QLocale::system().name()))
                QCoreApplication::installTranslator(&translator);
            if (loadToolkitCatalogue(toolkitTranslator, QLocale::system().name()))
                QCoreApplication::installTranslator(&toolkitTranslator);
            // The tagging tools run in a locale that is there, whatever the pictures speak.
            qputenv("LC_ALL", "C.UTF-8");
        }
    }

    void init() {
        QDir(RenameJournal::folder()).removeRecursively();
        root = std::make_unique<QTemporaryDir>();
        QVERIFY(root->isValid());
    }

    void cleanup() {
        window.reset();
        root.reset();
    }

    // The figures the run makes of the tag walk's progress, given to the window, are what its
    // panel shows: the status, the folder and the file read last, the files left, those
    // passed over and the share read. That the walk reports them as it reads is the
    // renamer's business (tst_engine_renamer).
    void tagWalkFiguresOnThePanel() {
        makeAlbums(2);
        const QString untagged = root->filePath("incoming 1/00.mp3");
        QVERIFY(TagFixtures::makeMp3(untagged, {}, TagFixtures::Writer::None));
        files.prepend(untagged);
        RunSettings settings;
        settings.replayGainEnabled = false;
        settings.renameFolders = true;
        settings.tools.mp3gainFound = true;
        SonvelRun engine;
        QList<PanelFigures> shown;
        connect(&engine, &SonvelRun::figuresChanged, this, [&](const PanelFigures& figures) {
            if (engine.phase() == SonvelRun::Phase::ReadingTags && !figures.file.isEmpty())
                shown << figures;
        });
        QSignalSpy done(&engine, &SonvelRun::ended);
        engine.setSettings(settings);
        engine.start(files);
        QVERIFY(!done.isEmpty() || done.wait(20000));
        QVERIFY(!shown.isEmpty());

        window = AudioRun::makeWindow({{"isReplayGain", false}, {"isAutorenameFolder", true}});
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The first figures of a quiet spell are painted at once: here the walk's first, told
        // as soon as its first file, the untagged one, was read and passed over.
        Q_EMIT window->currentRun().figuresChanged(shown.first());
        Ui_SonvelClass& ui = TA::ui(*window);
        QCOMPARE(ui.Statustext->text(),
                 QCoreApplication::translate("renameFiles", "Processing ID3-Tags..."));
        QCOMPARE(ui.Foldername->text(), QStringLiteral("incoming 1"));
        QCOMPARE(ui.Filename->text(), QStringLiteral("00.mp3"));
        QCOMPARE(ui.sumFilesUnprocessed->intValue(), 6);
        QCOMPARE(ui.sumFilesSkipped->text(), QStringLiteral("1"));
        QCOMPARE(ui.sumErrors->text(), QStringLiteral("0"));
        QCOMPARE(ui.progressBar->value(), 1 * 100 / 7);
        saveShot(window.get(), "tagwalk");
    }

    // The dialog lists every planned rename; an unticked file keeps its name, the others and
    // the folders are renamed. Cancel renames nothing and ends the run as Stop does.
    void previewDialog_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("untick one, Rename") << false;
        QTest::newRow("Cancel") << true;
    }
    void previewDialog() {
        QFETCH(bool, cancel);
        makeAlbums(cancel ? 2 : 10);
        const QStringList before =
            TagFixtures::folders(root->path()) + TagFixtures::fileHashes(root->path()).keys();
        int rows = 0;
        bool undoOffered = true;
        int loopsAtReview = -1;
        SonvelRun::Phase phaseAtReview = SonvelRun::Phase::Idle;
        const auto answer = [&](QDialog& dialog) {
            loopsAtReview = QThread::currentThread()->loopLevel();
            phaseAtReview = window->currentRun().phase();
            auto* list = dialog.findChild<QTreeWidget*>("renameList");
            rows = list->topLevelItemCount();
            undoOffered = TA::undoAction(*window)->isEnabled();
            if (!cancel)
                saveShot(&dialog, "preview");
            list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
            dialog.findChild<QPushButton*>(cancel ? "cancelButton" : "renameButton")->click();
        };
        AudioRun::DialogWatch preview([&](QDialog& dialog) {
            if (dialog.objectName() == QLatin1String("renamePreview"))
                answer(dialog);
        });
        startRun(true);
        QVERIFY(AudioRun::waitForRunEnd(*window));

        const int tracks = int(files.size());
        QCOMPARE(rows, tracks + 3);
        // The run waited for the answer in its review; the dialog ran no loop of its own (the
        // test's wait runs none either).
        QCOMPARE(phaseAtReview, SonvelRun::Phase::ReviewingRenames);
        QCOMPARE(loopsAtReview, 0);
        // A run under way cannot be undone.
        QVERIFY(!undoOffered);
        if (cancel) {
            QCOMPARE(TA::ui(*window).Statustext->text(),
                     QCoreApplication::translate("Sonvel", "Operation aborted..."));
            QCOMPARE(TagFixtures::folders(root->path()) +
                         TagFixtures::fileHashes(root->path()).keys(),
                     before);
            QVERIFY(!TA::undoAction(*window)->isEnabled());
            return;
        }
        QCOMPARE(TA::ui(*window).Statustext->text(),
                 QCoreApplication::translate("Sonvel", "Operation finished!"));
        // Row 1 is the second track of the first album read.
        const QStringList kept = QDir(root->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(kept.size(), 3);
        int untouched = 0;
        for (const QString& folder : kept) {
            QVERIFY2(!folder.startsWith("incoming"), qPrintable(folder));
            untouched += int(QDir(root->filePath(folder)).entryList({"??.mp3"}).size());
        }
        QCOMPARE(untouched, 1);
        QVERIFY(TA::undoAction(*window)->isEnabled());
    }

    // Undo from the context menu after a name was taken meanwhile: the error log names the
    // entry, the newcomer stays as it is, the rest is back; the action stays offered.
    void undoWithConflict() {
        makeAlbums(3);
        {
            AudioRun::DialogCloser closer;
            startRun(false);
            QVERIFY(AudioRun::waitForRunEnd(*window));
        }
        QAction* undo = TA::undoAction(*window);
        QVERIFY(undo->isEnabled());
        QCOMPARE(undo->text(), QCoreApplication::translate("Sonvel", "Undo last run"));
        if (!shotPrefix().isEmpty()) {
            QMenu menu(window.get());
            menu.addActions(window->actions());
            // Drawn without popping up: a popup of the test platform is never exposed.
            menu.setActiveAction(undo);
            menu.resize(menu.sizeHint());
            saveShot(&menu, "menu");
        }

        // The second album's folder name is taken again, by something of the user's.
        const QString taken = root->filePath("incoming 2");
        QVERIFY(QDir().mkpath(taken));
        QString log;
        {
            AudioRun::DialogWatch errorLog([&](QDialog& dialog) {
                log = dialog.findChild<QTextEdit*>()->toPlainText();
                dialog.resize(850, 500);
                saveShot(&dialog, "errorlog");
                dialog.accept();
            });
            undo->trigger();
            QCOMPARE(errorLog.dialogs, 1);
        }

        const QString renamed = root->filePath("AC\"DC - Album 2");
        const LogEntry expected(LogEntry::UndoNameTaken, renamed, taken);
        // The folder first, then its three files that are not where undo looks for them.
        const QStringList lines = log.trimmed().split('\n');
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.first(), LogFormat::plain(expected).trimmed());
        QVERIFY(QDir(taken).isEmpty());
        QVERIFY(QFileInfo(renamed).isDir());
        QCOMPARE(QDir(root->filePath("incoming 1")).entryList({"*.mp3"}),
                 QStringList({"01.mp3", "02.mp3", "03.mp3"}));
        QCOMPARE(QDir(root->filePath("incoming 3")).entryList({"*.mp3"}),
                 QStringList({"01.mp3", "02.mp3", "03.mp3"}));
        QCOMPARE(TA::ui(*window).Statustext->text(),
                 QCoreApplication::translate("Sonvel", "Run partly undone"));
        QVERIFY(undo->isEnabled());
    }
};

QTEST_MAIN(TestRenameWindow)
#include "tst_renamewindow.moc"
