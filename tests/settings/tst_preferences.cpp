#include "base/catalogue.h"
#include "cover/coverservices.h"
#include "sonveltestaccess.h"
#include "testsupport.h"
#include "ui/preferences.h"
#include "ui/resources.h"
#include "ui/sonvel.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <functional>
#include <memory>

using TA = SonvelTestAccess;

namespace {
QSettings store() {
    return QSettings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel"));
}

bool shows(QLabel* mark, const char* resource) {
    return mark->pixmap().cacheKey() == QPixmap(QString::fromLatin1(resource)).cacheKey();
}

/// Opens the window's preferences and hands the dialog to act while it runs; act closes it.
/// Returns whether the dialog was seen.
bool runPreferences(Sonvel& window, const std::function<void(Preferences&)>& act) {
    bool seen = false;
    QTimer::singleShot(0, &window, [&] {
        auto* dialog = qobject_cast<Preferences*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        act(*dialog);
        if (dialog->isVisible()) // act forgot to close it: end the test instead of hanging
            dialog->reject();
    });
    TA::showPreferencesDialog(window);
    return seen;
}

void pressOk(Preferences& dialog) {
    dialog.buttonBox->button(QDialogButtonBox::Ok)->click();
}

/// What a choose button's file dialog showed.
struct FileDialogSeen {
    bool opened = false;
    QString caption;
    QStringList filters;
    QString startName;
};

/// Clicks a choose button and answers its file dialog with file, or cancels it when file is
/// empty.
FileDialogSeen chooseWith(QPushButton* button, const QString& file) {
    FileDialogSeen seen;
    QTimer::singleShot(0, button, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen.opened = true;
        seen.caption = dialog->windowTitle();
        seen.filters = dialog->nameFilters();
        seen.startName = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        if (file.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(file);
            static_cast<QDialog*>(dialog)->accept();
        }
    });
    button->click();
    return seen;
}
} // namespace

class tst_Preferences : public QObject {
    Q_OBJECT

private:
    QTemporaryDir configDir;
    QTemporaryDir toolDir;
    std::unique_ptr<Sonvel> window;
    QString tool(const QString& name) const { return toolDir.filePath(name); }
    SettingsStore::Stored& core() { return TA::stored(*window); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(configDir.isValid());
        QVERIFY(toolDir.isValid());
        useSettingsFolder(configDir.path());
        sonvelInitResources();
        for (const char* name : {"fake-aacgain", "other-tool"}) {
            QFile file(tool(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n");
            file.close();
            QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
    }

    void init() {
        QSettings settings = store();
        settings.clear();
        settings.sync();
        window = std::make_unique<Sonvel>(QStringList{QStringLiteral("sonvel")});
    }

    void cleanup() { window.reset(); }

    void form() {
        Preferences dialog(window.get());
        QCOMPARE(dialog.objectName(), QStringLiteral("PreferencesClass"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Settings"));
        QCOMPARE(dialog.minimumSize(), QSize(431, 416));
        QCOMPARE(dialog.maximumSize(), QSize(431, 416));
        QCOMPARE(dialog.tabWidget->geometry(), QRect(9, 9, 407, 348));
        QCOMPARE(dialog.buttonBox->geometry(), QRect(230, 380, 183, 27));
        QCOMPARE(dialog.tabWidget->currentIndex(), 0);
        QStringList tabs;
        for (int i = 0; i < dialog.tabWidget->count(); ++i)
            tabs << dialog.tabWidget->tabText(i);
        QCOMPARE(tabs, QStringList({"General", "MP3 Extras", "External Tools"}));
        QVERIFY(dialog.tabWidget->tabIcon(2).isNull());
        QCOMPARE(dialog.searchEngine->count(), 5);
        QCOMPARE(dialog.searchEngine->itemText(0), QStringLiteral("Amazon.com"));
        QCOMPARE(dialog.searchEngine->itemText(1), QStringLiteral("Google Images Search"));
        // The JSON services by the names the engine knows them by.
        for (int service = 2; service < 5; ++service)
            QCOMPARE(dialog.searchEngine->itemText(service), CoverServices::serviceName(service));
        QVERIFY(dialog.coverFallback->isChecked());
        QCOMPARE(dialog.coverFallback->text(),
                 QStringLiteral("Ask the other services when nothing is found"));
        QCOMPARE(dialog.Pegel->minimum(), 80);
        QCOMPARE(dialog.Pegel->maximum(), 99);
        for (QLineEdit* field :
             {dialog.MP3GainPfad, dialog.MP4GainPfad, dialog.VorbisGainPfad, dialog.FlacGainPfad})
            QVERIFY(field->isReadOnly());
        QCOMPARE(dialog.isAlbumGain->nextInFocusChain(), dialog.isTrackGain);
        // The tags are read in the program: the tools tab asks for the four gain tools only,
        // and the renaming options name no single kind of file.
        QCOMPARE(
            dialog.findChildren<QLineEdit*>(QRegularExpression(QStringLiteral("Pfad$"))).size(), 4);
        QVERIFY(
            dialog.findChildren<QWidget*>(QRegularExpression(QStringLiteral("id3v2"))).isEmpty());
        QCOMPARE(dialog.isAutorenameFiles->text(), QStringLiteral("Autorename media files"));
        QCOMPARE(dialog.isAutorenameFolder->text(),
                 QStringLiteral("Autorename folders which contain the media files"));
        for (QAbstractButton* box : {static_cast<QAbstractButton*>(dialog.isAutorenameFiles),
                                     static_cast<QAbstractButton*>(dialog.isAutorenameFolder)})
            QVERIFY(!box->text().contains("MP3") && !box->toolTip().contains("only with MP3"));
    }

    // SONVEL_PREFERENCES_SHOT=prefix saves every tab as prefix-<n>.png, in the language of the
    // locale, for a look at the form.
    void screenshots() {
        const QString prefix = qEnvironmentVariable("SONVEL_PREFERENCES_SHOT");
        if (prefix.isEmpty())
            QSKIP("SONVEL_PREFERENCES_SHOT is not set");
        QTranslator translator;
        if (loadSonvelCatalogue(translator, QLocale::system().name()))
            QCoreApplication::installTranslator(&translator);
        Preferences dialog(window.get());
        dialog.show();
        for (int i = 0; i < dialog.tabWidget->count(); ++i) {
            dialog.tabWidget->setCurrentIndex(i);
            QVERIFY(dialog.grab().save(prefix + QStringLiteral("-%1.png").arg(i)));
        }
        QCoreApplication::removeTranslator(&translator);
    }

    // The dialog shows the run state, and OK without a change gives it back unchanged.
    void opensWithRunState_data() {
        QTest::addColumn<bool>("trackMode");
        QTest::addColumn<int>("engine");
        QTest::newRow("track gain, store") << true << 0;
        QTest::newRow("album gain, images") << false << 1;
        QTest::newRow("track gain, Deezer") << true << 4;
    }
    void opensWithRunState() {
        QFETCH(bool, trackMode);
        QFETCH(int, engine);
        core().run.trackGainMode = trackMode;
        core().run.searchEngine = engine;
        core().run.coverFallback = engine != 4;
        core().run.previewRenames = engine == 1;
        core().run.tools.aacgain = tool("fake-aacgain");
        core().run.targetVolume = 91;
        core().run.showBrowser = true;
        core().run.logSkippedFiles = false;
        core().run.autoExit = true;
        core().run.replayGainEnabled = false;
        core().run.renameFiles = true;
        core().run.renameFolders = false;
        core().run.downloadCovers = true;
        core().run.folderTemplate = QStringLiteral("%Year - %Album");
        core().run.fileTemplate = QStringLiteral("%Track %Song");
        core().run.parallelJobs = 3;
        core().run.albumPerFolder = false;
        const SettingsStore::Stored before = core();

        const bool seen = runPreferences(*window, [&](Preferences& d) {
            QCOMPARE(d.MP3GainPfad->text(), before.run.tools.mp3gain);
            QCOMPARE(d.MP4GainPfad->text(), tool("fake-aacgain"));
            QCOMPARE(d.VorbisGainPfad->text(), before.run.tools.vorbisgain);
            QCOMPARE(d.FlacGainPfad->text(), before.run.tools.metaflac);
            QVERIFY(shows(d.isaacfound, ":/Icons/available.png"));
            QCOMPARE(d.Pegel->value(), 91);
            QCOMPARE(d.isTrackGain->isChecked(), trackMode);
            QCOMPARE(d.isAlbumGain->isChecked(), !trackMode);
            QCOMPARE(d.isStartBrowserAtStartup->isChecked(), true);
            QCOMPARE(d.isLogSkippedFiles->isChecked(), false);
            QCOMPARE(d.isAutoExit->isChecked(), true);
            QCOMPARE(d.isReplayGain->isChecked(), false);
            QCOMPARE(d.isAutorenameFiles->isChecked(), true);
            QCOMPARE(d.isAutorenameFolder->isChecked(), false);
            QCOMPARE(d.isDownloadCovers->isChecked(), true);
            QCOMPARE(d.TemplateFolderRename->text(), before.run.folderTemplate);
            QCOMPARE(d.TemplateFileRename->text(), before.run.fileTemplate);
            QCOMPARE(d.searchEngine->currentIndex(), engine);
            QCOMPARE(d.coverFallback->isChecked(), engine != 4);
            QCOMPARE(d.parallelJobs->value(), 3);
            QCOMPARE(d.isAlbumPerFolder->isChecked(), false);
            QCOMPARE(d.previewRenames->isChecked(), engine == 1);
            QCOMPARE(d.tabWidget->currentIndex(), 0);
            pressOk(d);
        });
        QVERIFY(seen);
        QVERIFY(window->findChildren<Preferences*>().isEmpty());

        QCOMPARE(core().run.trackGainMode, trackMode);
        QCOMPARE(core().run.searchEngine, engine);
        QCOMPARE(core().run.tools.aacgain, before.run.tools.aacgain);
        QCOMPARE(core().run.targetVolume, 91);
        QCOMPARE(core().run.replayGainEnabled, false);
        QCOMPARE(core().run.renameFiles, true);
        QCOMPARE(core().run.downloadCovers, true);
        QCOMPARE(core().run.folderTemplate, before.run.folderTemplate);
        QVERIFY(core().run.tools.aacgainFound); // recomputed from the path on OK
        TA::saveSettings(*window);
        QCOMPARE(store().value("SearchEngine").toInt(), engine);
        QCOMPARE(store().value("coverFallback").toBool(), engine != 4);
        QCOMPARE(store().value("previewRenames").toBool(), engine == 1);
        QCOMPARE(store().value("TrackGain").toBool(), trackMode);
    }

    // Every widget changed in the dialog reaches the run state on OK.
    void readBackEveryWidget() {
        bool albumPerFolder = false;
        const bool seen = runPreferences(*window, [&](Preferences& d) {
            chooseWith(d.SelectMP4Binary, tool("fake-aacgain"));
            d.Pegel->setValue(84);
            d.isAlbumGain->setChecked(true);
            d.isStartBrowserAtStartup->setChecked(true);
            d.isLogSkippedFiles->setChecked(true);
            d.isAutoExit->setChecked(true);
            d.isReplayGain->setChecked(false);
            d.isAutorenameFiles->setChecked(true);
            d.isAutorenameFolder->setChecked(true);
            d.isDownloadCovers->setChecked(true);
            d.TemplateFolderRename->setText(QStringLiteral("%Genre/%Album"));
            d.TemplateFileRename->setText(QString()); // taken as typed
            d.searchEngine->setCurrentIndex(3);
            d.coverFallback->setChecked(false);
            d.parallelJobs->setValue(7);
            d.isAlbumPerFolder->setChecked(!d.isAlbumPerFolder->isChecked());
            albumPerFolder = d.isAlbumPerFolder->isChecked();
            // The spin box keeps the number within 1..16.
            d.parallelJobs->setValue(40);
            QCOMPARE(d.parallelJobs->value(), 16);
            d.parallelJobs->setValue(7);
            d.previewRenames->setChecked(true);
            pressOk(d);
        });
        QVERIFY(seen);
        QCOMPARE(core().run.coverFallback, false);
        QCOMPARE(core().run.parallelJobs, 7);
        QCOMPARE(core().run.albumPerFolder, albumPerFolder);
        QCOMPARE(core().run.previewRenames, true);
        QCOMPARE(core().run.tools.aacgain, tool("fake-aacgain"));
        QVERIFY(core().run.tools.aacgainFound);
        QCOMPARE(core().run.tools.mp3gain, QStringLiteral("/usr/bin/mp3gain"));
        QCOMPARE(core().run.targetVolume, 84);
        QCOMPARE(core().run.trackGainMode, false);
        QCOMPARE(core().run.showBrowser, true);
        QCOMPARE(core().run.logSkippedFiles, true);
        QCOMPARE(core().run.autoExit, true);
        QCOMPARE(core().run.replayGainEnabled, false);
        QCOMPARE(core().run.renameFiles, true);
        QCOMPARE(core().run.renameFolders, true);
        QCOMPARE(core().run.downloadCovers, true);
        QCOMPARE(core().run.folderTemplate, QStringLiteral("%Genre/%Album"));
        QCOMPARE(core().run.fileTemplate, QString());
        QCOMPARE(core().run.searchEngine, 3);
    }

    // Changes, a chosen tool path included, survive only OK.
    void onlyOkKeepsChanges_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("kept");
        QTest::newRow("OK") << "ok" << true;
        QTest::newRow("Cancel") << "cancel" << false;
        QTest::newRow("Escape") << "escape" << false;
        QTest::newRow("close control") << "close" << false;
    }
    void onlyOkKeepsChanges() {
        QFETCH(QString, how);
        QFETCH(bool, kept);
        const SettingsStore::Stored before = core();
        QVERIFY(!before.run.tools.aacgainFound);
        const bool seen = runPreferences(*window, [&](Preferences& d) {
            const FileDialogSeen file = chooseWith(d.SelectMP4Binary, tool("fake-aacgain"));
            QVERIFY(file.opened);
            QCOMPARE(d.MP4GainPfad->text(), tool("fake-aacgain"));
            QVERIFY(shows(d.isaacfound, ":/Icons/available.png"));
            d.Pegel->setValue(95);
            d.isAlbumGain->setChecked(true);
            d.isDownloadCovers->setChecked(true);
            d.TemplateFileRename->setText(QStringLiteral("%Song"));
            if (how == QLatin1String("ok"))
                pressOk(d);
            else if (how == QLatin1String("cancel"))
                d.buttonBox->button(QDialogButtonBox::Cancel)->click();
            else if (how == QLatin1String("escape"))
                QTest::keyClick(&d, Qt::Key_Escape);
            else
                d.close();
        });
        QVERIFY(seen);
        QVERIFY(window->findChildren<Preferences*>().isEmpty());
        QCOMPARE(core().run.tools.aacgain, kept ? tool("fake-aacgain") : before.run.tools.aacgain);
        QCOMPARE(core().run.tools.aacgainFound, kept);
        QCOMPARE(core().run.targetVolume, kept ? 95 : 89);
        QCOMPARE(core().run.trackGainMode, !kept);
        QCOMPARE(core().run.downloadCovers, kept);
        QCOMPARE(core().run.fileTemplate, kept ? QStringLiteral("%Song") : before.run.fileTemplate);
    }

    // Each choose button asks with its own caption and start name and fills its own field;
    // a cancelled file dialog leaves the field as it was.
    void chooseButtons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("startName");
        QTest::newRow("mp3gain") << "SelectMP3Binary"
                                 << "MP3GainPfad"
                                 << "ismp3found"
                                 << "Please select the MP3Gain binary"
                                 << "mp3gain";
        QTest::newRow("aacgain") << "SelectMP4Binary"
                                 << "MP4GainPfad"
                                 << "isaacfound"
                                 << "Please select the aacgain binary"
                                 << "aacgain";
        QTest::newRow("vorbisgain") << "SelectVorbisBinary"
                                    << "VorbisGainPfad"
                                    << "isoggfound"
                                    << "Please select the VorbisGain binary"
                                    << "vorbisgain";
        QTest::newRow("metaflac") << "SelectFlacBinary"
                                  << "FlacGainPfad"
                                  << "isflacfound"
                                  << "Please select the Metaflac binary"
                                  << "metaflac";
    }
    void chooseButtons() {
        QFETCH(QString, button);
        QFETCH(QString, field);
        QFETCH(QString, mark);
        QFETCH(QString, caption);
        QFETCH(QString, startName);
        // Start with every tool missing, so a pick shows in its mark.
        core().run.tools.mp3gain = core().run.tools.aacgain = core().run.tools.vorbisgain = core().run.tools.metaflac =
            tool("missing");
        const bool seen = runPreferences(*window, [&](Preferences& d) {
            auto* pushButton = d.findChild<QPushButton*>(button);
            auto* lineEdit = d.findChild<QLineEdit*>(field);
            auto* label = d.findChild<QLabel*>(mark);
            QVERIFY(pushButton && lineEdit && label);
            QVERIFY(shows(label, ":/Icons/unavailable.png"));

            const FileDialogSeen cancelled = chooseWith(pushButton, QString());
            QVERIFY(cancelled.opened);
            QCOMPARE(cancelled.caption, caption);
            QCOMPARE(cancelled.filters, QStringList{QStringLiteral("All Files (*)")});
            QCOMPARE(cancelled.startName, startName);
            QCOMPARE(lineEdit->text(), tool("missing"));

            QVERIFY(chooseWith(pushButton, tool("other-tool")).opened);
            QCOMPARE(lineEdit->text(), tool("other-tool"));
            QVERIFY(shows(label, ":/Icons/available.png"));
            const QList<QLineEdit*> fields =
                d.findChildren<QLineEdit*>(QRegularExpression(QStringLiteral("Pfad$")));
            QCOMPARE(fields.size(), 4);
            for (QLineEdit* other : fields) {
                if (other != lineEdit)
                    QCOMPARE(other->text(), tool("missing"));
            }
            d.reject();
        });
        QVERIFY(seen);
    }

    // A volume outside 80..99 would reach mp3gain as a huge offset: it is read as 89.
    void targetVolumeClamped_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("above") << 120 << 89;
        QTest::newRow("below") << 50 << 89;
        QTest::newRow("lowest") << 80 << 80;
        QTest::newRow("highest") << 99 << 99;
    }
    void targetVolumeClamped() {
        QFETCH(int, stored);
        QFETCH(int, shown);
        QSettings settings = store();
        settings.setValue("Volume", stored);
        settings.sync();
        TA::loadSettings(*window);
        QCOMPARE(core().run.targetVolume, shown);
        int seenValue = 0;
        QVERIFY(runPreferences(*window, [&](Preferences& d) {
            seenValue = d.Pegel->value();
            pressOk(d);
        }));
        QCOMPARE(seenValue, shown);
        QCOMPARE(core().run.targetVolume, shown);
        TA::saveSettings(*window);
        QCOMPARE(store().value("Volume").toInt(), shown);
    }

    void resetTouchesOnlyTargetVolume() {
        core().run.targetVolume = 95;
        core().run.trackGainMode = false;
        core().run.autoExit = true;
        core().run.searchEngine = 1;
        core().run.renameFiles = true;
        const auto snapshot = [](Preferences& d) {
            QStringList state;
            for (QAbstractButton* b : d.findChildren<QAbstractButton*>())
                state << QStringLiteral("%1 %2 %3")
                             .arg(b->objectName())
                             .arg(b->isChecked())
                             .arg(b->isEnabled());
            for (QLineEdit* e : d.findChildren<QLineEdit*>()) {
                if (e->parent() != d.Pegel) // the spin box's own editor
                    state << e->objectName() + QLatin1Char(' ') + e->text();
            }
            for (QLabel* l : d.findChildren<QLabel*>())
                state << QStringLiteral("%1 %2").arg(l->objectName()).arg(l->pixmap().cacheKey());
            state << QString::number(d.searchEngine->currentIndex())
                  << QString::number(d.tabWidget->currentIndex());
            return state;
        };
        QVERIFY(runPreferences(*window, [&](Preferences& d) {
            QCOMPARE(d.Pegel->value(), 95);
            const QStringList before = snapshot(d);
            d.pushButton_Reset->click();
            QCOMPARE(d.Pegel->value(), 89);
            QCOMPARE(snapshot(d), before);
            pressOk(d);
        }));
        QCOMPARE(core().run.targetVolume, 89);
        QCOMPARE(core().run.trackGainMode, false);
        QCOMPARE(core().run.autoExit, true);
        QCOMPARE(core().run.searchEngine, 1);
        QCOMPARE(core().run.renameFiles, true);
    }

    // A run always has a job: with all four quick options off, ReplayGain comes back on.
    void atLeastOneJob_data() {
        QTest::addColumn<QString>("ticked"); // r: ReplayGain, f: files, d: folders, c: covers
        QTest::addColumn<QString>("result");
        QTest::newRow("none") << ""
                              << "r";
        QTest::newRow("ReplayGain") << "r"
                                    << "r";
        QTest::newRow("files") << "f"
                               << "f";
        QTest::newRow("folders") << "d"
                                 << "d";
        QTest::newRow("covers") << "c"
                                << "c";
        QTest::newRow("renaming and covers") << "fdc"
                                             << "fdc";
    }
    void atLeastOneJob() {
        QFETCH(QString, ticked);
        QFETCH(QString, result);
        QVERIFY(runPreferences(*window, [&](Preferences& d) {
            d.isReplayGain->setChecked(ticked.contains('r'));
            d.isAutorenameFiles->setChecked(ticked.contains('f'));
            d.isAutorenameFolder->setChecked(ticked.contains('d'));
            d.isDownloadCovers->setChecked(ticked.contains('c'));
            pressOk(d);
        }));
        QCOMPARE(core().run.replayGainEnabled, result.contains('r'));
        QCOMPARE(core().run.renameFiles, result.contains('f'));
        QCOMPARE(core().run.renameFolders, result.contains('d'));
        QCOMPARE(core().run.downloadCovers, result.contains('c'));
    }

    // The renaming and cover options need no tool: they are offered even with every tool
    // missing, and keep what they were.
    void extrasNeverGreyed() {
        core().run.tools.mp3gain = core().run.tools.aacgain = core().run.tools.vorbisgain = core().run.tools.metaflac =
            tool("missing");
        core().run.renameFiles = true;
        core().run.renameFolders = false;
        core().run.downloadCovers = true;
        QVERIFY(runPreferences(*window, [&](Preferences& d) {
            for (QCheckBox* box : {d.isAutorenameFiles, d.isAutorenameFolder, d.isDownloadCovers})
                QVERIFY(box->isEnabled());
            QCOMPARE(d.isAutorenameFiles->isChecked(), true);
            QCOMPARE(d.isAutorenameFolder->isChecked(), false);
            QCOMPARE(d.isDownloadCovers->isChecked(), true);
            pressOk(d);
        }));
        QCOMPARE(core().run.renameFiles, true);
        QCOMPARE(core().run.renameFolders, false);
        QCOMPARE(core().run.downloadCovers, true);
    }
};

QTEST_MAIN(tst_Preferences)
#include "tst_preferences.moc"
