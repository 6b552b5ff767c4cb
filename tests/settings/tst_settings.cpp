#include "settings/settingsrules.h"
#include "sonveltestaccess.h"
#include "testsupport.h"
#include "ui/preferences.h"
#include "ui/resources.h"
#include "ui/sonvel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using TA = SonvelTestAccess;

namespace {
const QStringList allKeys = {
    "windowGeometrie",    "MP3Gain",          "aacgain",        "VorbisGain",
    "FlacGain",           "Volume",           "TrackGain",      "ShowBrowser",
    "isLogSkippedFiles",  "isAutoExit",       "isReplayGain",   "isAutorenameFolder",
    "isAutorenameFiles",  "isDownloadCovers", "SearchEngine",   "TemplateFolderRename",
    "TemplateFileRename", "filesProcessed",   "filesGained",    "installDate",
    "coverFallback",      "parallelJobs",     "albumPerFolder", "previewRenames"};

QSettings store() {
    return QSettings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel"));
}

std::unique_ptr<Sonvel> newWindow() {
    return std::make_unique<Sonvel>(QStringList{QStringLiteral("sonvel")});
}

Sonvel* findWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<Sonvel*>(widget))
            return window;
    }
    return nullptr;
}
} // namespace

class tst_Settings : public QObject {
    Q_OBJECT

private:
    QTemporaryDir configDir;
    QTemporaryDir toolDir;
    QString tool(const QString& name) const { return toolDir.filePath(name); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(configDir.isValid());
        QVERIFY(toolDir.isValid());
        useSettingsFolder(configDir.path());
        sonvelInitResources();
        const QStringList names = {"mp3tool", "aactool", "vorbistool", "flactool", "plain"};
        for (const QString& name : names) {
            QFile file(tool(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n");
            file.close();
            QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
            if (name != QLatin1String("plain"))
                permissions |= QFile::ExeOwner;
            QVERIFY(file.setPermissions(permissions));
        }
    }

    void init() {
        QSettings settings = store();
        settings.clear();
        settings.sync();
        TA::defaultToolPaths() = SettingsRules::standardToolPaths();
    }

    void firstStartDefaults() {
        bool dialogSeen = false;
        QTimer::singleShot(0, this, [&] {
            // The main window is application-modal itself; only a dialog counts here.
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialogSeen = true;
                dialog->reject();
            }
        });
        auto window = newWindow();
        QCoreApplication::processEvents();
        QVERIFY(!dialogSeen);

        Core& core = TA::core(*window);
        QCOMPARE(core.trackGainMode, true);
        QCOMPARE(core.replayGainEnabled, true);
        QCOMPARE(core.targetVolume, 89);
        QCOMPARE(core.autorenameFiles, false);
        QCOMPARE(core.autorenameFolders, false);
        QCOMPARE(core.downloadCovers, false);
        QCOMPARE(core.logSkippedFiles, false);
        QCOMPARE(core.autoExit, false);
        QCOMPARE(core.showBrowser, false);
        // The first service that answers programs today.
        QCOMPARE(core.searchEngine, 2);
        QCOMPARE(core.coverFallback, true);
        QCOMPARE(core.previewRenames, false);
        QCOMPARE(core.folderTemplate, QStringLiteral("%Artist - %Album"));
        QCOMPARE(core.fileTemplate, QStringLiteral("%Artist - %Song"));
        QCOMPARE(core.totalFilesGained, 0);
        QCOMPARE(core.totalFilesProcessed, 0);
        QCOMPARE(core.installDate, QDate::currentDate());

        // mp3gain, vorbisgain and metaflac are installed here; aacgain is not packaged.
        QCOMPARE(core.mp3GainPath, QStringLiteral("/usr/bin/mp3gain"));
        QCOMPARE(core.aacGainPath, QStringLiteral("/usr/bin/aacgain"));
        QCOMPARE(core.vorbisGainPath, QStringLiteral("/usr/bin/vorbisgain"));
        QCOMPARE(core.metaflacPath, QStringLiteral("/usr/bin/metaflac"));
        QVERIFY(core.mp3GainFound);
        QCOMPARE(core.aacGainFound, QFileInfo::exists(QStringLiteral("/usr/bin/aacgain")));
        QVERIFY(core.vorbisGainFound);
        QVERIFY(core.metaflacFound);
        QCOMPARE(TA::ui(*window).Statustext->text(), QStringLiteral("Ready..."));

        // Loading alone writes nothing; the first save writes today as the install date.
        QVERIFY(store().allKeys().isEmpty());
        TA::saveSettings(*window);
        QCOMPARE(store().value("installDate").toDate(), QDate::currentDate());
    }

    void saveAndLoadEveryKey() {
        auto window = newWindow();
        Core& core = TA::core(*window);
        core.mp3GainPath = tool("mp3tool");
        core.aacGainPath = tool("aactool");
        core.vorbisGainPath = tool("vorbistool");
        core.metaflacPath = tool("flactool");
        core.targetVolume = 93;
        core.trackGainMode = false;
        core.showBrowser = true;
        core.installDate = QDate(2004, 2, 29);
        core.totalFilesGained = 17;
        core.totalFilesProcessed = 23;
        core.logSkippedFiles = true;
        core.autoExit = true;
        core.replayGainEnabled = false;
        core.autorenameFolders = true;
        core.autorenameFiles = true;
        core.downloadCovers = true;
        core.searchEngine = 1;
        core.coverFallback = false;
        core.previewRenames = true;
        core.folderTemplate = QStringLiteral("%Year - %Album");
        core.fileTemplate = QStringLiteral("%Track. %Song (%Genre)");
        core.parallelJobs = 5;
        core.albumPerFolder = false;
        window->resize(300, 240);
        const QSize savedSize = window->size();
        TA::saveSettings(*window);

        QStringList stored = store().allKeys();
        stored.sort();
        QStringList expected = allKeys;
        expected.sort();
        QCOMPARE(stored, expected);
        QCOMPARE(store().value("installDate").typeId(), int(QMetaType::QDate));
        QVERIFY(!store().value("windowGeometrie").toByteArray().isEmpty());

        // Overwrite everything, then load it back.
        const Core saved = core;
        core = Core();
        window->resize(200, 220);
        TA::loadSettings(*window);

        QCOMPARE(core.mp3GainPath, saved.mp3GainPath);
        QCOMPARE(core.aacGainPath, saved.aacGainPath);
        QCOMPARE(core.vorbisGainPath, saved.vorbisGainPath);
        QCOMPARE(core.metaflacPath, saved.metaflacPath);
        QCOMPARE(core.targetVolume, 93);
        QCOMPARE(core.trackGainMode, false);
        QCOMPARE(core.showBrowser, true);
        QCOMPARE(core.installDate, QDate(2004, 2, 29));
        QCOMPARE(core.totalFilesGained, 17);
        QCOMPARE(core.totalFilesProcessed, 23);
        QCOMPARE(core.logSkippedFiles, true);
        QCOMPARE(core.autoExit, true);
        QCOMPARE(core.replayGainEnabled, false);
        QCOMPARE(core.autorenameFolders, true);
        QCOMPARE(core.autorenameFiles, true);
        QCOMPARE(core.downloadCovers, true);
        QCOMPARE(core.searchEngine, 1);
        QCOMPARE(core.coverFallback, false);
        QCOMPARE(core.previewRenames, true);
        QCOMPARE(core.folderTemplate, saved.folderTemplate);
        QCOMPARE(core.fileTemplate, saved.fileTemplate);
        QCOMPARE(core.parallelJobs, 5);
        QCOMPARE(core.albumPerFolder, false);
        QVERIFY(core.mp3GainFound && core.aacGainFound && core.vorbisGainFound &&
                core.metaflacFound);
        QCOMPARE(window->size(), savedSize);
    }

    void storedToolPathsChecked() {
        QSettings settings = store();
        settings.setValue("MP3Gain", tool("vanished-mp3gain"));
        settings.setValue("aacgain", tool("aactool"));
        settings.setValue("VorbisGain", tool("plain")); // exists, not executable
        settings.setValue("FlacGain", tool("vanished-metaflac"));
        settings.sync();

        auto window = newWindow();
        Core& core = TA::core(*window);
        QCOMPARE(core.mp3GainPath, QStringLiteral("/usr/bin/mp3gain"));
        QVERIFY(core.mp3GainFound);
        QCOMPARE(core.aacGainPath, tool("aactool"));
        QVERIFY(core.aacGainFound);
        QCOMPARE(core.vorbisGainPath, tool("plain"));
        QVERIFY(core.vorbisGainFound);
        QCOMPARE(core.metaflacPath, QStringLiteral("/usr/bin/metaflac"));
        QVERIFY(core.metaflacFound);

        // When the default is missing as well, the default still replaces the vanished path,
        // the tool counts as absent, and the default is what gets saved.
        TA::defaultToolPaths()[SettingsRules::MP3Gain] = tool("no-mp3gain-here");
        TA::loadSettings(*window);
        QCOMPARE(core.mp3GainPath, tool("no-mp3gain-here"));
        QVERIFY(!core.mp3GainFound);
        TA::saveSettings(*window);
        QCOMPARE(store().value("MP3Gain").toString(), tool("no-mp3gain-here"));
        QCOMPARE(store().value("FlacGain").toString(), QStringLiteral("/usr/bin/metaflac"));
    }

    // A settings file that cannot be written is reported, not dropped with the run's figures.
    void saveFailureReported() {
        auto w = newWindow();
        const QString file = store().fileName();
        QFile::remove(file);
        QVERIFY(QDir().mkpath(file)); // a folder where the file should be
        QString shown;
        QTimer::singleShot(0, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->accept();
            }
        });
        TA::saveSettings(*w);
        QDir(file).removeRecursively();
        QVERIFY2(shown.contains("could not be saved") && shown.contains("Sonvel.conf"),
                 qPrintable(shown));
    }

    void installDateKept() {
        {
            auto first = newWindow();
            TA::core(*first).installDate = QDate(2010, 5, 6);
            TA::saveSettings(*first);
        }
        for (int start = 0; start < 2; ++start) {
            auto later = newWindow();
            QCOMPARE(TA::core(*later).installDate, QDate(2010, 5, 6));
            TA::saveSettings(*later);
        }
        QCOMPARE(store().value("installDate").toDate(), QDate(2010, 5, 6));
    }

    // A hand-edited file: a volume that would reach mp3gain as a huge offset, statistics that
    // cannot be, a number of jobs out of range. Each is read as its default, and the file keeps
    // what it holds until the settings are saved.
    void checkedValuesOnLoad_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("loaded");
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        QTest::newRow("volume abc") << "Volume"
                                    << "abc"
                                    << "89";
        QTest::newRow("volume -5") << "Volume"
                                   << "-5"
                                   << "89";
        QTest::newRow("volume 500") << "Volume"
                                    << "500"
                                    << "89";
        QTest::newRow("volume 79") << "Volume"
                                   << "79"
                                   << "89";
        QTest::newRow("volume 99") << "Volume"
                                   << "99"
                                   << "99";
        QTest::newRow("gained negative") << "filesGained"
                                         << "-3"
                                         << "0";
        QTest::newRow("gained overflowing") << "filesGained"
                                            << "99999999999"
                                            << "0";
        QTest::newRow("processed kept") << "filesProcessed"
                                        << "2147483647"
                                        << "2147483647";
        QTest::newRow("date invalid") << "installDate"
                                      << "2023-02-30" << today;
        QTest::newRow("date in the future") << "installDate"
                                            << "2999-01-01" << today;
        QTest::newRow("jobs 0") << "parallelJobs"
                                << "0"
                                << "1";
        QTest::newRow("jobs 99") << "parallelJobs"
                                 << "99"
                                 << "16";
        QTest::newRow("jobs 3") << "parallelJobs"
                                << "3"
                                << "3";
        QTest::newRow("album per folder off") << "albumPerFolder"
                                              << "false"
                                              << "false";
    }
    void checkedValuesOnLoad() {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, loaded);
        {
            QSettings settings = store();
            settings.setValue(key, stored);
            settings.sync();
        }
        auto window = newWindow();
        const Core& core = TA::core(*window);
        const QMap<QString, QString> read{
            {"Volume", QString::number(core.targetVolume)},
            {"filesGained", QString::number(core.totalFilesGained)},
            {"filesProcessed", QString::number(core.totalFilesProcessed)},
            {"installDate", core.installDate.toString(Qt::ISODate)},
            {"parallelJobs", QString::number(core.parallelJobs)},
            {"albumPerFolder", core.albumPerFolder ? "true" : "false"}};
        QCOMPARE(read.value(key), loaded);
        QCOMPARE(store().value(key).toString(), stored);
        store().remove(key);
    }

    void unconvertibleValues() {
        QSettings settings = store();
        settings.setValue("Volume", "loud");
        settings.setValue("SearchEngine", "x");
        settings.setValue("installDate", "someday");
        settings.sync();
        auto window = newWindow();
        QCOMPARE(TA::core(*window).targetVolume, 89);
        QCOMPARE(TA::core(*window).searchEngine, 0);
        QCOMPARE(TA::core(*window).installDate, QDate::currentDate());
    }

    // Without any gain tool the red notice is set and the preferences dialog opens before the
    // window is shown. The tools are installed under /usr/bin here, so the defaults are pointed
    // at files that do not exist.
    void noGainToolFound_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("cancelled") << false;
        QTest::newRow("mp3gain chosen") << true;
    }
    void noGainToolFound() {
        QFETCH(bool, accept);
        QStringList defaults;
        for (const char* name : {"mp3gain", "aacgain", "vorbisgain", "metaflac"})
            defaults << tool(QStringLiteral("missing-") + QLatin1String(name));
        TA::defaultToolPaths() = defaults;

        bool dialogSeen = false;
        bool windowVisible = true;
        QString status;
        QString shownPath;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<Preferences*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialogSeen = true;
            Sonvel* window = findWindow();
            windowVisible = window && window->isVisible();
            status = window ? TA::ui(*window).Statustext->text() : QString();
            shownPath = dialog->MP3GainPfad->text();
            if (accept) {
                dialog->MP3GainPfad->setText(tool("mp3tool"));
                dialog->buttonBox->button(QDialogButtonBox::Ok)->click();
            } else {
                dialog->buttonBox->button(QDialogButtonBox::Cancel)->click();
            }
        });
        auto window = newWindow();
        QVERIFY(dialogSeen);
        QVERIFY(!windowVisible);
        QCOMPARE(status, QStringLiteral("<font color=red>No replay gain tools found!</font>"));
        QCOMPARE(shownPath, defaults.at(SettingsRules::MP3Gain));
        QVERIFY(window->isVisible());
        QCOMPARE(TA::ui(*window).Statustext->text(), status);

        Core& core = TA::core(*window);
        QCOMPARE(core.mp3GainFound, accept);
        QCOMPARE(core.mp3GainPath, accept ? tool("mp3tool") : defaults.at(SettingsRules::MP3Gain));
        QVERIFY(!core.aacGainFound && !core.vorbisGainFound && !core.metaflacFound);
    }
};

QTEST_MAIN(tst_Settings)
#include "tst_settings.moc"
