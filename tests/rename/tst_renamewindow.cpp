// The window's side of renaming, on real tagged files: the panel painted while a large
// collection's tags are read, the preview dialog before a run renames (untick, Rename, Cancel),
// "Undo last run" in the context menu and the error log after an undo that met a taken
// name. SONVEL_RENAME_SHOT=prefix saves pictures of the window during the tag walk, the dialog,
// the menu and the log, in the language of the locale.

#include "audiorun.h"
#include "base/catalogue.h"
#include "base/logentry.h"
#include "journal/renamejournal.h"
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
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTranslator>
#include <QTreeWidget>

#include <algorithm>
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

/// Calls act on the first modal dialog named objectName that opens within 20 s.
void whenDialogOpens(const QString& objectName, std::function<void(QDialog&)> act) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, objectName, act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != objectName)
            return;
        poll->stop();
        poll->deleteLater();
        act(*dialog);
    });
    poll->start();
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

    // While the tags of a large collection are read the window goes on painting: the status
    // says so and the to-do count falls, and a timer of the window's thread gets its turn.
    void paintsWhileTagsAreRead() {
        const int count = 1500;
        QCOMPARE(TagFixtures::makeManyMp3(root->path(), count, 100).size(), count);
        window = AudioRun::makeWindow({{"isReplayGain", false}, {"isAutorenameFolder", true}});
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        Ui_SonvelClass& ui = TA::ui(*window);
        SonvelRun& run = window->currentRun();
        const QString reading =
            QCoreApplication::translate("renameFiles", "Processing ID3-Tags...");

        // What the panel looked like each time it was painted during the walk.
        struct Painted {
            QString status;
            int toDo;
        };
        QList<Painted> painted;
        class PaintWatch : public QObject {
        public:
            std::function<void()> onPaint;
            bool eventFilter(QObject* watched, QEvent* event) override {
                if (event->type() == QEvent::Paint)
                    onPaint();
                return QObject::eventFilter(watched, event);
            }
        } watch;
        watch.onPaint = [&] {
            if (run.phase() == SonvelRun::Phase::ReadingTags)
                painted.append({ui.Statustext->text(), ui.sumFilesUnprocessed->intValue()});
        };
        ui.sumFilesUnprocessed->installEventFilter(&watch);

        int samples = 0;
        bool shot = false;
        QTimer sampler;
        sampler.setInterval(5);
        connect(&sampler, &QTimer::timeout, this, [&] {
            if (run.phase() != SonvelRun::Phase::ReadingTags)
                return;
            ++samples;
            const int toDo = ui.sumFilesUnprocessed->intValue();
            if (!shot && ui.Statustext->text() == reading && toDo > 0 && toDo < count / 2) {
                shot = true;
                saveShot(window.get(), "tagwalk");
            }
        });
        sampler.start();
        AudioRun::DialogCloser closer;
        AudioRun::intake(*window, {root->path()});
        QVERIFY(AudioRun::waitForRunEnd(*window));
        ui.sumFilesUnprocessed->removeEventFilter(&watch);

        QCOMPARE(ui.Statustext->text(),
                 QCoreApplication::translate("Sonvel", "Operation finished!"));
        QCOMPARE(closer.dialogs, 0);
        QCOMPARE(QDir(root->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 15);
        QVERIFY(QFileInfo::exists(root->filePath("Band 15 - Album 15")));

        QVERIFY2(samples >= 2, qPrintable(QString::number(samples)));
        // The panel shows the latest figures on its paint tick, so the first paints of the
        // walk may still show the end of the folder walk; from the first paint of the tag walk's
        // status on, every paint shows it.
        const qsizetype first =
            std::find_if(painted.cbegin(), painted.cend(),
                         [&](const Painted& p) { return p.status == reading; }) -
            painted.cbegin();
        QVERIFY2(painted.size() - first >= 2, qPrintable(QString::number(painted.size() - first)));
        QList<int> toDo;
        for (const Painted& p : painted.mid(first)) {
            QCOMPARE(p.status, reading);
            if (toDo.isEmpty() || toDo.last() != p.toDo)
                toDo << p.toDo;
        }
        // Falling, and painted before the walk's end.
        QVERIFY2(toDo.size() >= 2, qPrintable(QString::number(toDo.size())));
        for (int i = 1; i < toDo.size(); ++i)
            QVERIFY(toDo.at(i) < toDo.at(i - 1));
        QVERIFY(toDo.at(1) > 0);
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
        whenDialogOpens("renamePreview", [&](QDialog& dialog) {
            auto* list = dialog.findChild<QTreeWidget*>("renameList");
            rows = list->topLevelItemCount();
            undoOffered = TA::undoAction(*window)->isEnabled();
            if (!cancel)
                saveShot(&dialog, "preview");
            list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
            dialog.findChild<QPushButton*>(cancel ? "cancelButton" : "renameButton")->click();
        });
        // No other closer of dialogs: it would race the person at the preview.
        startRun(true);
        QVERIFY(AudioRun::waitForRunEnd(*window));

        const int tracks = int(files.size());
        QCOMPARE(rows, tracks + 3);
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
        whenDialogOpens(QString(), [&](QDialog& dialog) {
            log = dialog.findChild<QTextEdit*>()->toPlainText();
            dialog.resize(850, 500);
            saveShot(&dialog, "errorlog");
            dialog.accept();
        });
        undo->trigger();

        const QString renamed = root->filePath("AC\"DC - Album 2");
        LogEntry expected;
        expected.kind = LogEntry::UndoNameTaken;
        expected.path = renamed;
        expected.target = taken;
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
