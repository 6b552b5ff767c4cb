/*
 * Exercises how a Sonvel window loads its settings, checks them and saves them back, using a store
 * redirected to a temporary folder. Building a window already loads the settings, so a test
 * usually prepares the store first, then calls newWindow() and reads the result through
 * SonvelTestAccess. The QSettings store and the default tool paths are shared by the tests, and
 * init() resets both before a test or data row starts. Dialogs that would block are answered by
 * zero-delay timers, which have to be queued before the call that opens the dialog.
 */
#include "settings/settingsrules.h"
#include "sonveltestaccess.h"
#include "testsupport.h"
#include "ui/mainwindow.h"
#include "ui/preferences.h"
#include "ui/resources.h"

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
// The exact key set a full save has to produce. saveAndLoadEveryKey() sorts both sides before
// comparing, so order is free here, but a key added to or dropped from the saved settings must be
// changed in this list too.
const QStringList allKeys = {"windowGeometrie",
                             "MP3Gain",
                             "aacgain",
                             "VorbisGain",
                             "FlacGain",
                             "Volume",
                             "TrackGain",
                             "ShowBrowser",
                             "isLogSkippedFiles",
                             "isAutoExit",
                             "isReplayGain",
                             "isAutorenameFolder",
                             "isAutorenameFiles",
                             "isDownloadCovers",
                             "SearchEngine",
                             "TemplateFolderRename",
                             "TemplateFileRename",
                             "filesProcessed",
                             "filesGained",
                             "installDate",
                             "coverFallback",
                             "parallelJobs",
                             "albumPerFolder",
                             "previewRenames",
                             "gainMethod",
                             "truePeak",
                             "portableNames",
                             "embedCovers",
                             "coverSize",
                             "refetchCovers",
                             "albumsByTags",
                             "clipping",
                             "maxPeak",
                             "opusGain",
                             "id3Version"};

// Returns a fresh QSettings by value; QSettings cannot be copied, so this relies on the object
// being built directly in the caller. QSettings objects for the same file in one process share
// their data, so a value set through one is seen by the next call.
QSettings store() {
    return QSettings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel"));
}

// Constructing the window runs the whole start sequence: settings are loaded, and the preferences
// dialog may open and block until it is closed. The one-element list stands for a command line
// holding just the program name.
std::unique_ptr<Sonvel> newWindow() {
    return std::make_unique<Sonvel>(QStringList{QStringLiteral("sonvel")});
}

// Finds the window through the application's widget list, for code that runs while newWindow() is
// still inside the constructor and no caller holds a pointer yet. Gives null when there is no such
// window.
Sonvel* findWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<Sonvel*>(widget))
            return window;
    }
    return nullptr;
}
} // namespace

// Qt Test calls the private slots in declaration order: initTestCase() once, then init() ahead of
// each test function and, for functions with a _data partner, ahead of each row.
class tst_Settings : public QObject {
    Q_OBJECT

private:
    // Both folders belong to the test object and are deleted with it, so settings and stub tools
    // last for the whole run.
    QTemporaryDir configDir;
    QTemporaryDir toolDir;
    // Builds a path without checking it, so it serves equally for the stubs made in initTestCase()
    // and for names that must not exist, such as "vanished-mp3gain".
    QString tool(const QString& name) const { return toolDir.filePath(name); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(configDir.isValid());
        QVERIFY(toolDir.isValid());
        // Must come before the first store() call, because init() clears that store and would
        // otherwise be working on the user's own settings.
        useSettingsFolder(configDir.path());
        sonvelInitResources();
        const QStringList names = {"mp3tool", "aactool", "vorbistool", "flactool", "plain"};
        for (const QString& name : names) {
            QFile file(tool(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n");
            file.close();
            // The "plain" file is left without the execute bit, so that storedToolPathsChecked()
            // can tell a check for existence from a check for executability.
            QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
            if (name != QLatin1String("plain"))
                permissions |= QFile::ExeOwner;
            QVERIFY(file.setPermissions(permissions));
        }
    }

    void init() {
        // Clears what the previous test or row saved; sync() writes the removal out at once
        // instead of leaving it for later.
        QSettings settings = store();
        settings.clear();
        settings.sync();
        // defaultToolPaths() hands out shared state that some tests point at missing files.
        // Without this reset, later windows would find no tools and stop in the preferences
        // dialog.
        TA::defaultToolPaths() = SettingsRules::standardToolPaths();
    }

    void firstStartDefaults() {
        bool dialogSeen = false;
        // A zero timer fires in the first event loop that runs. If the constructor wrongly opened
        // a dialog, that would be the dialog's own loop, and reject() closes it so the test fails
        // instead of hanging.
        QTimer::singleShot(0, this, [&] {
            // The main window is application-modal itself; only a dialog counts here.
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialogSeen = true;
                dialog->reject();
            }
        });
        auto window = newWindow();
        // With no dialog there has been no event loop yet, so the timer is given its turn here.
        // This must happen before the check, and before the function ends, since the lambda refers
        // to a local variable.
        QCoreApplication::processEvents();
        QVERIFY(!dialogSeen);

        // A reference into the live window, not a copy: later loads show up in it and writes to it
        // change what gets saved.
        SettingsStore::Stored& core = TA::stored(*window);
        QCOMPARE(core.run.trackGainMode, true);
        QCOMPARE(core.run.replayGainEnabled, true);
        QCOMPARE(core.run.targetVolume, 89);
        QCOMPARE(core.run.renameFiles, false);
        QCOMPARE(core.run.renameFolders, false);
        QCOMPARE(core.run.downloadCovers, false);
        QCOMPARE(core.run.logSkippedFiles, false);
        QCOMPARE(core.run.autoExit, false);
        QCOMPARE(core.run.showBrowser, false);
        // The first service that answers programs today.
        QCOMPARE(core.run.searchEngine, 2);
        QCOMPARE(core.run.coverFallback, true);
        QCOMPARE(core.run.previewRenames, false);
        QCOMPARE(core.run.folderTemplate, QStringLiteral("%Artist - %Album"));
        QCOMPARE(core.run.fileTemplate, QStringLiteral("%Artist - %Song"));
        QCOMPARE(core.run.clipping, RunSettings::Clipping::PositiveGains);
        // An unset optional means no peak limit is stored; in the data rows below the same state
        // appears as an empty string.
        QVERIFY(!core.run.maxPeak);
        QCOMPARE(core.run.opusGain, RunSettings::OpusGain::R128);
        QCOMPARE(core.run.id3Version, RunSettings::Id3Version::Keep);
        QCOMPARE(core.statistics.filesGained, 0);
        QCOMPARE(core.statistics.filesProcessed, 0);
        QCOMPARE(core.statistics.installDate, QDate::currentDate());

        // mp3gain, vorbisgain and metaflac are installed here; aacgain is not packaged.
        QCOMPARE(core.run.tools.mp3gain, QStringLiteral("/usr/bin/mp3gain"));
        QCOMPARE(core.run.tools.aacgain, QStringLiteral("/usr/bin/aacgain"));
        QCOMPARE(core.run.tools.vorbisgain, QStringLiteral("/usr/bin/vorbisgain"));
        QCOMPARE(core.run.tools.metaflac, QStringLiteral("/usr/bin/metaflac"));
        QVERIFY(core.run.tools.mp3gainFound);
        // Compared with the file system rather than a fixed value, so the check holds whether or
        // not aacgain is installed.
        QCOMPARE(core.run.tools.aacgainFound,
                 QFileInfo::exists(QStringLiteral("/usr/bin/aacgain")));
        QVERIFY(core.run.tools.vorbisgainFound);
        QVERIFY(core.run.tools.metaflacFound);
        QCOMPARE(TA::ui(*window).Statustext->text(), QStringLiteral("Ready..."));

        // Loading alone writes nothing; the first save writes today as the install date.
        QVERIFY(store().allKeys().isEmpty());
        TA::saveSettings(*window);
        QCOMPARE(store().value("installDate").toDate(), QDate::currentDate());
    }

    // Round trip: set values, save, wipe the window's state, load, compare. Many values are picked
    // to differ from the first-start defaults, such as volume 93 instead of 89 and search engine 1
    // instead of 2, so a setting that was lost and fell back to its default is noticed.
    void saveAndLoadEveryKey() {
        auto window = newWindow();
        SettingsStore::Stored& core = TA::stored(*window);
        core.run.tools.mp3gain = tool("mp3tool");
        core.run.tools.aacgain = tool("aactool");
        core.run.tools.vorbisgain = tool("vorbistool");
        core.run.tools.metaflac = tool("flactool");
        core.run.targetVolume = 93;
        core.run.trackGainMode = false;
        core.run.showBrowser = true;
        core.statistics.installDate = QDate(2004, 2, 29);
        core.statistics.filesGained = 17;
        core.statistics.filesProcessed = 23;
        core.run.logSkippedFiles = true;
        core.run.autoExit = true;
        core.run.replayGainEnabled = false;
        core.run.renameFolders = true;
        core.run.renameFiles = true;
        core.run.downloadCovers = true;
        core.run.searchEngine = 1;
        core.run.coverFallback = false;
        core.run.refetchCovers = true;
        core.run.previewRenames = true;
        core.run.folderTemplate = QStringLiteral("%Year - %Album");
        core.run.fileTemplate = QStringLiteral("%Track. %Song (%Genre)");
        core.run.parallelJobs = 5;
        core.run.albumPerFolder = false;
        core.run.albumsByTags = true;
        core.run.clipping = RunSettings::Clipping::Always;
        core.run.maxPeak = -1.5;
        core.run.opusGain = RunSettings::OpusGain::HeaderGain;
        core.run.id3Version = RunSettings::Id3Version::V23;
        window->resize(300, 240);
        // Read back instead of assuming 300 by 240, because the window's size limits may have
        // adjusted the request.
        const QSize savedSize = window->size();
        TA::saveSettings(*window);

        QStringList stored = store().allKeys();
        stored.sort();
        QStringList expected = allKeys;
        expected.sort();
        QCOMPARE(stored, expected);
        // The date is stored as a typed QDate, not as text, although loading also has to cope with
        // text, as the data rows below show.
        QCOMPARE(store().value("installDate").typeId(), int(QMetaType::QDate));
        QVERIFY(!store().value("windowGeometrie").toByteArray().isEmpty());

        // Overwrite everything, then load it back.
        const SettingsStore::Stored saved = core;
        core = SettingsStore::Stored();
        // Moves the window away from the saved size, so that the final size check can pass only if
        // loading restores the geometry.
        window->resize(200, 220);
        TA::loadSettings(*window);

        QCOMPARE(core.run.tools.mp3gain, saved.run.tools.mp3gain);
        QCOMPARE(core.run.tools.aacgain, saved.run.tools.aacgain);
        QCOMPARE(core.run.tools.vorbisgain, saved.run.tools.vorbisgain);
        QCOMPARE(core.run.tools.metaflac, saved.run.tools.metaflac);
        QCOMPARE(core.run.targetVolume, 93);
        QCOMPARE(core.run.trackGainMode, false);
        QCOMPARE(core.run.showBrowser, true);
        QCOMPARE(core.statistics.installDate, QDate(2004, 2, 29));
        QCOMPARE(core.statistics.filesGained, 17);
        QCOMPARE(core.statistics.filesProcessed, 23);
        QCOMPARE(core.run.logSkippedFiles, true);
        QCOMPARE(core.run.autoExit, true);
        QCOMPARE(core.run.replayGainEnabled, false);
        QCOMPARE(core.run.renameFolders, true);
        QCOMPARE(core.run.renameFiles, true);
        QCOMPARE(core.run.downloadCovers, true);
        QCOMPARE(core.run.searchEngine, 1);
        QCOMPARE(core.run.coverFallback, false);
        QCOMPARE(core.run.refetchCovers, true);
        QCOMPARE(core.run.previewRenames, true);
        QCOMPARE(core.run.folderTemplate, saved.run.folderTemplate);
        QCOMPARE(core.run.fileTemplate, saved.run.fileTemplate);
        QCOMPARE(core.run.parallelJobs, 5);
        QCOMPARE(core.run.albumPerFolder, false);
        QCOMPARE(core.run.albumsByTags, true);
        QCOMPARE(core.run.clipping, RunSettings::Clipping::Always);
        // QCOMPARE needs the same type on both sides, hence the explicit optional. The value -1.5
        // has an exact binary form, so plain equality is enough.
        QCOMPARE(core.run.maxPeak, std::optional<double>(-1.5));
        QCOMPARE(core.run.opusGain, RunSettings::OpusGain::HeaderGain);
        QCOMPARE(core.run.id3Version, RunSettings::Id3Version::V23);
        // The found flags are worked out while loading; they are true here because the four stub
        // files exist.
        QVERIFY(core.run.tools.mp3gainFound && core.run.tools.aacgainFound &&
                core.run.tools.vorbisgainFound && core.run.tools.metaflacFound);
        QCOMPARE(window->size(), savedSize);
    }

    // A stored path is kept if the file exists and replaced by the default if it does not. So
    // "vanished-mp3gain" becomes /usr/bin/mp3gain, while "plain" stays and counts as found even
    // though it cannot be executed.
    void storedToolPathsChecked() {
        QSettings settings = store();
        settings.setValue("MP3Gain", tool("vanished-mp3gain"));
        settings.setValue("aacgain", tool("aactool"));
        settings.setValue("VorbisGain", tool("plain")); // exists, not executable
        settings.setValue("FlacGain", tool("vanished-metaflac"));
        settings.sync();

        auto window = newWindow();
        SettingsStore::Stored& core = TA::stored(*window);
        QCOMPARE(core.run.tools.mp3gain, QStringLiteral("/usr/bin/mp3gain"));
        QVERIFY(core.run.tools.mp3gainFound);
        QCOMPARE(core.run.tools.aacgain, tool("aactool"));
        QVERIFY(core.run.tools.aacgainFound);
        QCOMPARE(core.run.tools.vorbisgain, tool("plain"));
        QVERIFY(core.run.tools.vorbisgainFound);
        QCOMPARE(core.run.tools.metaflac, QStringLiteral("/usr/bin/metaflac"));
        QVERIFY(core.run.tools.metaflacFound);

        // When the default is missing as well, the default still replaces the vanished path,
        // the tool counts as absent, and the default is what gets saved.
        TA::defaultToolPaths()[SettingsRules::MP3Gain] = tool("no-mp3gain-here");
        TA::loadSettings(*window);
        QCOMPARE(core.run.tools.mp3gain, tool("no-mp3gain-here"));
        QVERIFY(!core.run.tools.mp3gainFound);
        TA::saveSettings(*window);
        QCOMPARE(store().value("MP3Gain").toString(), tool("no-mp3gain-here"));
        // The fallback chosen on loading is also what a save writes, so the vanished metaflac path
        // is gone from the store for good.
        QCOMPARE(store().value("FlacGain").toString(), QStringLiteral("/usr/bin/metaflac"));
    }

    // A settings file that cannot be written is reported, not dropped with the run's figures.
    void saveFailureReported() {
        auto w = newWindow();
        const QString file = store().fileName();
        // The result is ignored on purpose, as the file may not exist yet. It has to go first,
        // because mkpath() cannot create a folder where a file stands.
        QFile::remove(file);
        QVERIFY(QDir().mkpath(file)); // a folder where the file should be
        QString shown;
        // Queued before the save, because the message box blocks inside saveSettings() and can
        // only be read and closed from its own event loop. If no box appears, the text stays empty
        // and the check below fails.
        QTimer::singleShot(0, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->accept();
            }
        });
        TA::saveSettings(*w);
        // Cleared away before the check, because a failing check leaves the function at once and
        // the folder would then block the saves of later tests.
        QDir(file).removeRecursively();
        QVERIFY2(shown.contains("could not be saved") && shown.contains("Sonvel.conf"),
                 qPrintable(shown));
    }

    void installDateKept() {
        {
            // The inner scope destroys this window before the next one is built, as between two
            // real program runs.
            auto first = newWindow();
            TA::stored(*first).statistics.installDate = QDate(2010, 5, 6);
            TA::saveSettings(*first);
        }
        // Two rounds of load and save: a save that replaced the date with today would be caught by
        // the second round, or by the final look at the store.
        for (int start = 0; start < 2; ++start) {
            auto later = newWindow();
            QCOMPARE(TA::stored(*later).statistics.installDate, QDate(2010, 5, 6));
            TA::saveSettings(*later);
        }
        QCOMPARE(store().value("installDate").toDate(), QDate(2010, 5, 6));
    }

    // A hand-edited file: a volume that would reach mp3gain as a huge offset, statistics that
    // cannot be, a number of jobs out of range. Each is read as its default, and the file keeps
    // what it holds until the settings are saved.
    void checkedValuesOnLoad_data() {
        // Both the stored and the expected value are text, so one test body can cover numbers,
        // dates, flags and an unset value. The key picks which loaded field is compared.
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
        // This row and the next probe the ends of the accepted range: 79 is refused and gives 89,
        // while 99 is still taken as it is.
        QTest::newRow("volume 79") << "Volume"
                                   << "79"
                                   << "89";
        QTest::newRow("volume 99") << "Volume"
                                   << "99"
                                   << "99";
        QTest::newRow("gained negative") << "filesGained"
                                         << "-3"
                                         << "0";
        // 99999999999 is beyond a 32-bit int, whose largest value is 2147483647, and reads as 0
        // rather than as a wrapped number. The next row shows that the largest value itself is
        // kept.
        QTest::newRow("gained overflowing") << "filesGained"
                                            << "99999999999"
                                            << "0";
        QTest::newRow("processed kept") << "filesProcessed"
                                        << "2147483647"
                                        << "2147483647";
        // The 30th of February does not exist, so the text gives no valid date and today is used.
        // A well-formed date that lies in the future ends the same way.
        QTest::newRow("date invalid") << "installDate"
                                      << "2023-02-30" << today;
        QTest::newRow("date in the future") << "installDate"
                                            << "2999-01-01" << today;
        // Job counts are moved to the nearer limit, unlike the volume, which goes back to its
        // default: 0 loads as 1 and 99 loads as 16.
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
        // The scanner's choices: what is not one of them reads as the standard.
        QTest::newRow("clipping off") << "clipping"
                                      << "0"
                                      << "0";
        QTest::newRow("clipping unknown") << "clipping"
                                          << "7"
                                          << "1";
        // A decimal comma is accepted as well as a point.
        QTest::newRow("max peak with a comma") << "maxPeak"
                                               << "-1,5"
                                               << "-1.5";
        // The rounding is visible because QString::number() prints up to six significant digits:
        // an unrounded value would show as -2.004, not -2.
        QTest::newRow("max peak rounded") << "maxPeak"
                                          << "-2.004"
                                          << "-2";
        QTest::newRow("max peak above full scale") << "maxPeak"
                                                   << "3"
                                                   << "";
        QTest::newRow("max peak no number") << "maxPeak"
                                            << "loud"
                                            << "";
        // Qt's text-to-double conversion accepts "nan" as a number, so a successful conversion
        // alone is not enough to let a value through.
        QTest::newRow("max peak nan") << "maxPeak"
                                      << "nan"
                                      << "";
        QTest::newRow("opus header") << "opusGain"
                                     << "2"
                                     << "2";
        QTest::newRow("opus unknown") << "opusGain"
                                      << "-1"
                                      << "0";
        QTest::newRow("id3 2.3") << "id3Version"
                                 << "3"
                                 << "3";
        QTest::newRow("id3 2.2 is not written") << "id3Version"
                                                << "2"
                                                << "0";
    }
    // Writes one raw text value, starts a window on it and checks two things: what the window made
    // of it, and that the store still holds the original text.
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
        const SettingsStore::Stored& core = TA::stored(*window);
        // Renders the loaded fields as text under their setting keys. A new row needs its key here
        // as well: an unknown key yields an empty string, which would match a row that expects an
        // empty result.
        const QMap<QString, QString> read{
            {"Volume", QString::number(core.run.targetVolume)},
            {"filesGained", QString::number(core.statistics.filesGained)},
            {"filesProcessed", QString::number(core.statistics.filesProcessed)},
            {"installDate", core.statistics.installDate.toString(Qt::ISODate)},
            {"parallelJobs", QString::number(core.run.parallelJobs)},
            {"albumPerFolder", core.run.albumPerFolder ? "true" : "false"},
            {"clipping", QString::number(int(core.run.clipping))},
            {"maxPeak", core.run.maxPeak ? QString::number(*core.run.maxPeak) : QString()},
            {"opusGain", QString::number(int(core.run.opusGain))},
            {"id3Version", QString::number(int(core.run.id3Version))}};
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
        QCOMPARE(TA::stored(*window).run.targetVolume, 89);
        // Text that is no number gives 0 here, not the 2 that a start without the key gives in
        // firstStartDefaults().
        QCOMPARE(TA::stored(*window).run.searchEngine, 0);
        QCOMPARE(TA::stored(*window).statistics.installDate, QDate::currentDate());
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
        // The order matters, because the list is indexed by constants such as
        // SettingsRules::MP3Gain, just like the standard paths it replaces.
        for (const char* name : {"mp3gain", "aacgain", "vorbisgain", "metaflac"})
            defaults << tool(QStringLiteral("missing-") + QLatin1String(name));
        TA::defaultToolPaths() = defaults;

        bool dialogSeen = false;
        // Starts as true, the value the test must not end with, so the later check depends on the
        // lambda having really looked at the window.
        bool windowVisible = true;
        QString status;
        QString shownPath;
        // Runs inside the dialog's event loop while newWindow() has not returned, so the local
        // window below does not exist yet and findWindow() is used. Values are only recorded here
        // and checked afterwards, since a failing check in the lambda would leave just the lambda
        // and not the test.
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
                // The stub exists, so accepting the dialog turns mp3gain into a found tool. The
                // cancelled row keeps the missing default path and the flag stays false.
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
        // The red notice stays after the dialog in both rows, even when a tool was chosen in it.
        QCOMPARE(TA::ui(*window).Statustext->text(), status);

        SettingsStore::Stored& core = TA::stored(*window);
        // The row's flag doubles as the expected result: mp3gain is found exactly when the dialog
        // was accepted with the stub's path.
        QCOMPARE(core.run.tools.mp3gainFound, accept);
        QCOMPARE(core.run.tools.mp3gain,
                 accept ? tool("mp3tool") : defaults.at(SettingsRules::MP3Gain));
        QVERIFY(!core.run.tools.aacgainFound && !core.run.tools.vorbisgainFound &&
                !core.run.tools.metaflacFound);
    }
};

// Supplies main() with an application object, which the widgets need before they can be built. The
// moc output is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(tst_Settings)
#include "tst_settings.moc"
