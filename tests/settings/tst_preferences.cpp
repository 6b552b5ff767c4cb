/*
 * Tests the settings dialog both alone and through the main window, checking its layout, its texts
 * in three languages, its rules and what it hands back. Settings travel in a circle: showSettings
 * fills the widgets from a RunSettings, the test acts on them, and readSettings turns the widgets
 * back into a RunSettings that is compared with the expected one. Tests that go through the window
 * instead write the stored settings, have the window load them, run its modal dialog, have it
 * save, and read the store again. Modal dialogs block their caller, so the helpers queue a zero
 * timer first and act from inside the dialog's own event loop. Each test run starts from an
 * emptied store and a new window, while the temporary folders with the fake tools are shared by
 * the whole class.
 */
#include "base/catalogue.h"
#include "cover/coverproviders.h"
#include "settings/runsettings.h"
#include "settings/settingsrules.h"
#include "sonveltestaccess.h"
#include "testsupport.h"
#include "ui/mainwindow.h"
#include "ui/preferences.h"
#include "ui/resources.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <functional>
#include <memory>

// Lets RunSettings travel through QVariant, which addColumn and QFETCH need for the settings
// column of showAndReadBack. It has to stand at global scope, before the first use of that column.
Q_DECLARE_METATYPE(RunSettings)

using TA = SonvelTestAccess;

namespace {
// Opens the store afresh for each caller, so a test sees what was last written instead of a handle
// kept from before. QSettings can be neither copied nor moved; returning it by value works because
// the unnamed object is built directly in the caller's variable.
QSettings store() {
    return QSettings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel"));
}

// Compares pictures by cache key instead of by pixels. QPixmap keeps files it has loaded in
// QPixmapCache, so loading the same resource path again gives a pixmap with the same key, while
// another resource gives another key. A label without a picture does not match a resource that
// loads.
bool shows(QLabel* mark, const char* resource) {
    return mark->pixmap().cacheKey() == QPixmap(QString::fromLatin1(resource)).cacheKey();
}

/// Opens the window's preferences and hands the dialog to act while it runs; act closes it.
/// Returns whether the dialog was seen.
bool runPreferences(Sonvel& window, const std::function<void(Preferences&)>& act) {
    bool seen = false;
    // Has to be queued before the dialog is opened, because the call that opens it returns only
    // after the dialog has closed. The timer then fires in the dialog's own event loop, where the
    // dialog is the active modal widget.
    QTimer::singleShot(0, &window, [&] {
        auto* dialog = qobject_cast<Preferences*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        // A failing QCOMPARE or QVERIFY inside act returns from act alone, not from the test. The
        // dialog is then still open, and the check that follows closes it, so a failed comparison
        // ends in a recorded failure and not in a test that waits for ever.
        act(*dialog);
        if (dialog->isVisible()) // act forgot to close it: end the test instead of hanging
            dialog->reject();
    });
    TA::showPreferencesDialog(window);
    return seen;
}

// Clicks the real button instead of calling accept(), so whatever the dialog checks on OK runs
// too. The template check in templatesChecked depends on this.
void pressOk(Preferences& dialog) {
    dialog.buttonBox->button(QDialogButtonBox::Ok)->click();
}

/// What a choose button's file dialog showed.
struct FileDialogSeen {
    // Stays false when no file dialog came up. Callers test it first, since the other members are
    // then merely empty.
    bool opened = false;
    QString caption;
    QStringList filters;
    QString startName;
};

/// Clicks a choose button and answers its file dialog with file, or cancels it when file is
/// empty.
FileDialogSeen chooseWith(QAbstractButton* button, const QString& file) {
    FileDialogSeen seen;
    // Queued before the click, because the click does not return while the file dialog is open.
    // The answer is given from the file dialog's event loop, and seen is filled by the time
    // click() comes back.
    QTimer::singleShot(0, button, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen.opened = true;
        seen.caption = dialog->windowTitle();
        seen.filters = dialog->nameFilters();
        // value(0) gives an empty string when nothing is selected, where at(0) would fail an
        // assertion. Only the last part of the path is kept, so the comparison does not depend on
        // the folder the dialog starts in.
        seen.startName = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        if (file.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(file);
            // QFileDialog declares accept() as protected, while it is public in QDialog. Calling
            // it through the base class compiles, and as the function is virtual the file dialog's
            // own version still runs.
            static_cast<QDialog*>(dialog)->accept();
        }
    });
    button->click();
    return seen;
}

/// The program's and the toolkit's catalogues of a language, installed while this lives;
/// "en" is the language of the sources and installs none.
class Language {
public:
    // Create this before the dialog whose texts are to be translated and let it outlive that
    // dialog; declared first in a function, it is destroyed last. For "en" it returns at once and
    // loaded keeps its initial true, so callers can check loaded in the same way for each
    // language.
    explicit Language(const QString& name) {
        if (name == QLatin1String("en"))
            return;
        // loaded becomes false when either catalogue cannot be read, and the toolkit's is not
        // tried once the program's has failed. The translators are installed in both cases, so a
        // caller has to check loaded itself before it trusts the texts.
        loaded = loadSonvelCatalogue(program, name) && loadToolkitCatalogue(toolkit, name);
        QCoreApplication::installTranslator(&program);
        QCoreApplication::installTranslator(&toolkit);
    }
    // Takes the translators out before the members are destroyed, so the next test starts in the
    // language of the sources again. After "en" nothing was installed, and removing an unknown
    // translator merely returns false.
    ~Language() {
        QCoreApplication::removeTranslator(&toolkit);
        QCoreApplication::removeTranslator(&program);
    }
    bool loaded = true;

private:
    QTranslator program;
    QTranslator toolkit;
};

/// Every text shown on the dialog's current tab and below it that has less room than it
/// asks for, as "name 'text' wants WxH, has WxH".
QStringList clippedTexts(Preferences& dialog) {
    // The layouts are applied when their events come; run them before measuring.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QStringList clipped;
    // A widget counts as clipped when either side is smaller than its size hint. A button that
    // asks for 120x24 and has 100x24 is reported for its width alone; one with exactly 120x24 is
    // not.
    const auto check = [&](QWidget* widget, const QString& text) {
        const QSize wants = widget->sizeHint();
        if (wants.width() > widget->width() || wants.height() > widget->height())
            clipped << QStringLiteral("%1 '%2' wants %3x%4, has %5x%6")
                           .arg(widget->objectName(), text)
                           .arg(wants.width())
                           .arg(wants.height())
                           .arg(widget->width())
                           .arg(widget->height());
    };
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
        // Widgets on the other tabs are not visible, which is how the search is limited to the
        // current tab. The caller has to show the dialog first, or nothing would be measured and
        // the list would come back empty.
        if (!widget->isVisible())
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            check(button, button->text());
        else if (auto* label = qobject_cast<QLabel*>(widget))
            check(label, label->text());
        else if (auto* combo = qobject_cast<QComboBox*>(widget))
            check(combo, combo->currentText());
        else if (auto* bar = qobject_cast<QTabBar*>(widget))
            check(bar, bar->tabText(bar->currentIndex()));
    }
    return clipped;
}

/// The settings as "field=value" lines, for a comparison that names what differs.
QStringList fields(const RunSettings& s) {
    // The settings are compared as strings so that a failing QCOMPARE of two lists shows the first
    // differing line by name. A field without a line here is not compared at all, so a new setting
    // needs one here and a change in flipped before showAndReadBack covers it. An unset maxPeak
    // gives "maxPeak=" with nothing behind it, which keeps it apart from a peak of 0.
    const auto b = [](bool value) { return value ? QStringLiteral("on") : QStringLiteral("off"); };
    return {
        QStringLiteral("mp3gain=") + s.tools.mp3gain,
        QStringLiteral("aacgain=") + s.tools.aacgain,
        QStringLiteral("vorbisgain=") + s.tools.vorbisgain,
        QStringLiteral("metaflac=") + s.tools.metaflac,
        QStringLiteral("mp3gainFound=") + b(s.tools.mp3gainFound),
        QStringLiteral("aacgainFound=") + b(s.tools.aacgainFound),
        QStringLiteral("vorbisgainFound=") + b(s.tools.vorbisgainFound),
        QStringLiteral("metaflacFound=") + b(s.tools.metaflacFound),
        QStringLiteral("replayGainEnabled=") + b(s.replayGainEnabled),
        QStringLiteral("trackGainMode=") + b(s.trackGainMode),
        QStringLiteral("targetVolume=%1").arg(s.targetVolume),
        QStringLiteral("gainMethod=%1").arg(static_cast<int>(s.gainMethod)),
        QStringLiteral("truePeak=") + b(s.truePeak),
        QStringLiteral("clipping=%1").arg(static_cast<int>(s.clipping)),
        QStringLiteral("maxPeak=") + (s.maxPeak ? QString::number(*s.maxPeak) : QString()),
        QStringLiteral("opusGain=%1").arg(static_cast<int>(s.opusGain)),
        QStringLiteral("id3Version=%1").arg(static_cast<int>(s.id3Version)),
        QStringLiteral("parallelJobs=%1").arg(s.parallelJobs),
        QStringLiteral("albumPerFolder=") + b(s.albumPerFolder),
        QStringLiteral("renameFiles=") + b(s.renameFiles),
        QStringLiteral("renameFolders=") + b(s.renameFolders),
        QStringLiteral("fileTemplate=") + s.fileTemplate,
        QStringLiteral("folderTemplate=") + s.folderTemplate,
        QStringLiteral("previewRenames=") + b(s.previewRenames),
        QStringLiteral("portableNames=") + b(s.portableNames),
        QStringLiteral("downloadCovers=") + b(s.downloadCovers),
        QStringLiteral("searchEngine=%1").arg(s.searchEngine),
        QStringLiteral("coverFallback=") + b(s.coverFallback),
        QStringLiteral("embedCovers=") + b(s.embedCovers),
        QStringLiteral("coverSize=%1").arg(static_cast<int>(s.coverSize)),
        QStringLiteral("logSkippedFiles=") + b(s.logSkippedFiles),
        QStringLiteral("showBrowser=") + b(s.showBrowser),
        QStringLiteral("autoExit=") + b(s.autoExit),
    };
}

/// Every choice of s turned the other way: each switch flipped, each number and choice moved.
RunSettings flipped(RunSettings s) {
    // Works on a copy, since s is passed by value, and the pointers let one loop turn all the
    // switches. The caller's settings stay as they were, so they can be shown after their
    // opposite.
    for (bool* value :
         {&s.replayGainEnabled, &s.trackGainMode, &s.truePeak, &s.albumPerFolder, &s.renameFiles,
          &s.renameFolders, &s.previewRenames, &s.portableNames, &s.downloadCovers,
          &s.coverFallback, &s.embedCovers, &s.logSkippedFiles, &s.showBrowser, &s.autoExit})
        *value = !*value;
    // Each new number differs from the old one and is one the dialog can show, or a widget would
    // clamp it and hide what the test wants to see. A volume of 89 becomes 80 and 80 becomes 99; 8
    // jobs become 1 and 1 becomes 16.
    s.targetVolume = s.targetVolume == 80 ? 99 : 80;
    s.parallelJobs = s.parallelJobs == 1 ? 16 : 1;
    // Moves to the next service and wraps round at the end: 3 becomes 4, and 4 becomes 0. The 5
    // has to match the number of entries in the dialog's list, which form() checks. The three-way
    // choices below wrap in the same manner with 3.
    s.searchEngine = (s.searchEngine + 1) % 5;
    s.gainMethod = s.gainMethod == RunSettings::GainMethod::Tools ? RunSettings::GainMethod::Scanner
                                                                  : RunSettings::GainMethod::Tools;
    s.coverSize = RunSettings::CoverSize((static_cast<int>(s.coverSize) + 1) % 3);
    s.clipping = RunSettings::Clipping((static_cast<int>(s.clipping) + 1) % 3);
    // Turns a set peak into none and none into -3.5, so the change between a number and no number
    // is tried in both directions.
    s.maxPeak = s.maxPeak ? std::nullopt : std::optional<double>(-3.5);
    s.opusGain = RunSettings::OpusGain((static_cast<int>(s.opusGain) + 1) % 3);
    s.id3Version = s.id3Version == RunSettings::Id3Version::Keep  ? RunSettings::Id3Version::V23
                   : s.id3Version == RunSettings::Id3Version::V23 ? RunSettings::Id3Version::V24
                                                                  : RunSettings::Id3Version::Keep;
    s.fileTemplate += QStringLiteral(" (other)");
    s.folderTemplate += QStringLiteral(" (other)");
    // The suffix also leads to a path where the tests create no file: fake-aacgain exists,
    // fake-aacgain.old does not. A mark or path left over from the flipped settings therefore
    // shows up as a difference.
    s.tools.mp3gain += QStringLiteral(".old");
    s.tools.aacgain += QStringLiteral(".old");
    s.tools.vorbisgain += QStringLiteral(".old");
    s.tools.metaflac += QStringLiteral(".old");
    return s;
}
} // namespace

// Qt Test calls the private slots by name and in the order they are declared. initTestCase runs
// once at the start; init and cleanup run around each data row of each test. A function ending in
// _data runs before init for its test, so it may use toolDir but not window.
class tst_Preferences : public QObject {
    Q_OBJECT

private:
    // Both folders are removed with everything in them when the test object goes. The window is
    // declared after them and so is destroyed first, although cleanup has normally released it by
    // then.
    QTemporaryDir configDir;
    QTemporaryDir toolDir;
    std::unique_ptr<Sonvel> window;
    QString tool(const QString& name) const { return toolDir.filePath(name); }

    /// Settings whose four tools are all missing.
    RunSettings missingTools() const {
        // All four paths name the same file, which initTestCase does not create. Do not add a tool
        // called "missing" there: the unavailable marks and the checks on untouched fields depend
        // on its absence.
        RunSettings settings;
        settings.tools.mp3gain = settings.tools.aacgain = settings.tools.vorbisgain =
            settings.tools.metaflac = tool("missing");
        return settings;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(configDir.isValid());
        QVERIFY(toolDir.isValid());
        // Comes before the first window and the first call of store(), both of which happen in
        // init. init empties the store each time, so the folder has to be the temporary one by
        // then.
        useSettingsFolder(configDir.path());
        sonvelInitResources();
        // These two are the tools that exist for the tests. fake-aacgain stands in for aacgain in
        // stored paths, and other-tool is what chooseButtons picks for each of the four fields in
        // turn.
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
        // The store is emptied and written out before the window is built, so a new window cannot
        // take over values that an earlier test saved. Tests that need stored values write them
        // afterwards and call loadSettings themselves.
        settings.clear();
        settings.sync();
        window = std::make_unique<Sonvel>(QStringList{QStringLiteral("sonvel")});
    }

    void cleanup() { window.reset(); }

    void form() {
        // The dialog lives on the stack although it has a parent. It is destroyed at the end of
        // the function, which also takes it out of the window's children, so the window does not
        // delete it a second time in cleanup.
        Preferences dialog(window.get());
        QCOMPARE(dialog.objectName(), QStringLiteral("PreferencesClass"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Settings"));
        // The dialog is laid out, not placed by hand: it grows with its texts and can be made
        // larger, never smaller than they need.
        QVERIFY(dialog.layout());
        QCOMPARE(dialog.layout()->indexOf(dialog.tabWidget), 0);
        QCOMPARE(dialog.layout()->indexOf(dialog.buttonBox), 1);
        // QWIDGETSIZE_MAX is Qt's value for a widget without an upper limit, so this fails as soon
        // as a fixed or maximum size is set on the dialog.
        QCOMPARE(dialog.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        QVERIFY(dialog.width() >= dialog.minimumSizeHint().width());
        QVERIFY(dialog.height() >= dialog.minimumSizeHint().height());
        QCOMPARE(dialog.tabWidget->currentIndex(), 0);
        QStringList tabs;
        for (int i = 0; i < dialog.tabWidget->count(); ++i)
            tabs << dialog.tabWidget->tabText(i);
        QCOMPARE(tabs, QStringList({"General", "MP3 Extras", "External Tools", "Scanner"}));
        QVERIFY(dialog.tabWidget->tabIcon(2).isNull());
        QCOMPARE(dialog.searchEngine->count(), 5);
        QCOMPARE(dialog.searchEngine->itemText(0), QStringLiteral("Amazon.com"));
        QCOMPARE(dialog.searchEngine->itemText(1), QStringLiteral("Google Images Search"));
        // The services by the names the engine knows them by, in its order.
        QCOMPARE(dialog.searchEngine->count(), CoverProviders::count());
        for (int service = 0; service < CoverProviders::count(); ++service)
            QCOMPARE(dialog.searchEngine->itemText(service), CoverProviders::name(service));
        QVERIFY(dialog.coverFallback->isChecked());
        QCOMPARE(dialog.coverFallback->text(),
                 QStringLiteral("Ask the other services when nothing is found"));
        // The ends of this range are also the limits in targetVolumeClamped and the values flipped
        // moves between. Changing them here means changing those tests as well.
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
        // Finding widgets by a pattern in their names also catches ones that no member points to,
        // such as a leftover field in the form.
        QVERIFY(
            dialog.findChildren<QWidget*>(QRegularExpression(QStringLiteral("id3v2"))).isEmpty());
        QCOMPARE(dialog.isAutorenameFiles->text(), QStringLiteral("Autorename media files"));
        QCOMPARE(dialog.isAutorenameFolder->text(),
                 QStringLiteral("Autorename folders which contain the media files"));
        for (QAbstractButton* box : {static_cast<QAbstractButton*>(dialog.isAutorenameFiles),
                                     static_cast<QAbstractButton*>(dialog.isAutorenameFolder)})
            QVERIFY(!box->text().contains("MP3") && !box->toolTip().contains("only with MP3"));

        // The loudness method sits on the General tab, the names and covers on MP3 Extras;
        // the entries' order is the number the settings keep.
        QCOMPARE(dialog.gainMethodLabel->text(), QStringLiteral("Loudness:"));
        QCOMPARE(dialog.gainMethodLabel->buddy(), dialog.gainMethod);
        QCOMPARE(dialog.gainMethod->count(), 2);
        // Looks the text up by the number of the enum value, so swapping two entries fails here.
        // Without this check the settings would still load, but select the other method.
        QCOMPARE(dialog.gainMethod->itemText(static_cast<int>(RunSettings::GainMethod::Tools)),
                 QStringLiteral("gain tools (changes MP3 audio)"));
        QCOMPARE(dialog.gainMethod->itemText(static_cast<int>(RunSettings::GainMethod::Scanner)),
                 QStringLiteral("Sonvel's scanner (ReplayGain 2.0 tags)"));
        QCOMPARE(dialog.truePeak->text(), QStringLiteral("Measure the true peak"));
        QCOMPARE(dialog.portableNames->text(),
                 QStringLiteral("Names that work on every file system"));
        QCOMPARE(dialog.embedCovers->text(), QStringLiteral("Put the cover into the files too"));
        QCOMPARE(dialog.coverSizeLabel->text(), QStringLiteral("Cover size"));
        QCOMPARE(dialog.coverSizeLabel->buddy(), dialog.coverSize);
        QStringList sizes;
        for (int i = 0; i < dialog.coverSize->count(); ++i)
            sizes << dialog.coverSize->itemText(i);
        QCOMPARE(sizes, QStringList({"500 px", "1,200 px", "The largest offered"}));
        // findText gives -1 when the text is not in the list, which equals none of the enum
        // values, so a renamed entry fails as surely as a moved one.
        QCOMPARE(dialog.coverSize->findText("1,200 px"),
                 static_cast<int>(RunSettings::CoverSize::Large));
        QVERIFY(dialog.tab->isAncestorOf(dialog.gainMethod));
        QVERIFY(dialog.tab->isAncestorOf(dialog.truePeak));
        for (QWidget* widget :
             {static_cast<QWidget*>(dialog.portableNames),
              static_cast<QWidget*>(dialog.embedCovers), static_cast<QWidget*>(dialog.coverSize)})
            QVERIFY(dialog.tab_3->isAncestorOf(widget));
    }

    // Every text of every tab has the room it asks for, in each language, both at the size
    // the dialog opens with and at the smallest the user can make it.
    void textsFit_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("German") << "de";
        QTest::newRow("Czech") << "cs";
    }
    void textsFit() {
        QFETCH(QString, language);
        // Installed before the dialog is built, since the dialog takes its texts when it is set
        // up. Being declared first, it is also removed after the dialog has gone.
        Language catalogue(language);
        QVERIFY(catalogue.loaded);
        Preferences dialog(window.get());
        // Proves that the translation reached the dialog. Otherwise English texts would be
        // measured under the name of another language, and the test would pass without having
        // tested anything.
        if (language != QLatin1String("en"))
            QVERIFY(dialog.tabWidget->tabText(0) != QLatin1String("General"));
        dialog.show();
        // Sizes and visibility count only once the window is on the screen. clippedTexts skips
        // invisible widgets, so measuring before that could find nothing to complain about.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The scanner offers the true peak: every row shows as it can.
        dialog.gainMethod->setCurrentIndex(static_cast<int>(RunSettings::GainMethod::Scanner));
        const QSize opened = dialog.size();
        // resize() does not go below a widget's minimum size, so asking for 1x1 gives the smallest
        // size a user could drag the dialog to. The first round measures the size it opened with.
        for (const QSize& size : {opened, QSize(1, 1)}) {
            dialog.resize(size);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            for (int tab = 0; tab < dialog.tabWidget->count(); ++tab) {
                // Tabs have to be brought to the front one after the other, because clippedTexts
                // sees only the current one.
                dialog.tabWidget->setCurrentIndex(tab);
                const QStringList clipped = clippedTexts(dialog);
                QVERIFY2(clipped.isEmpty(),
                         qPrintable(QStringLiteral("%1x%2, tab %3: %4")
                                        .arg(dialog.width())
                                        .arg(dialog.height())
                                        .arg(dialog.tabWidget->tabText(tab),
                                             clipped.join(QLatin1String("; ")))));
            }
        }
        // Even the longest language keeps the dialog on a small screen.
        QVERIFY2(dialog.minimumSize().width() <= 800 && dialog.minimumSize().height() <= 600,
                 qPrintable(QStringLiteral("%1x%2")
                                .arg(dialog.minimumSize().width())
                                .arg(dialog.minimumSize().height())));
    }

    // SONVEL_PREFERENCES_SHOT=prefix saves every tab in English, German and Czech as
    // prefix-<language>-<n>.png, for a look at the form.
    void screenshots() {
        const QString prefix = qEnvironmentVariable("SONVEL_PREFERENCES_SHOT");
        // Without the variable the test is reported as skipped, so ordinary runs write no
        // pictures.
        if (prefix.isEmpty())
            QSKIP("SONVEL_PREFERENCES_SHOT is not set");
        for (const QString& language :
             {QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("cs")}) {
            Language catalogue(language);
            QVERIFY(catalogue.loaded);
            Preferences dialog(window.get());
            RunSettings settings;
            // The paths come from the program's standard list and are there to fill the fields in
            // the pictures. Nothing in this test depends on whether the tools are installed.
            const QStringList tools = SettingsRules::standardToolPaths();
            settings.tools.mp3gain = tools.at(SettingsRules::MP3Gain);
            settings.tools.aacgain = tools.at(SettingsRules::AACGain);
            settings.tools.vorbisgain = tools.at(SettingsRules::VorbisGain);
            settings.tools.metaflac = tools.at(SettingsRules::Metaflac);
            settings.fileTemplate = QStringLiteral("%Artist - %Song");
            settings.folderTemplate = QStringLiteral("%Artist - %Album");
            settings.gainMethod = RunSettings::GainMethod::Scanner;
            settings.parallelJobs = 8;
            dialog.showSettings(settings);
            dialog.show();
            for (int i = 0; i < dialog.tabWidget->count(); ++i) {
                dialog.tabWidget->setCurrentIndex(i);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                // With the prefix /tmp/shot, the third tab in German is saved as
                // /tmp/shot-de-2.png, as tabs count from 0. arg() is applied to the ending alone,
                // before it is joined to the prefix, so a percent sign in the prefix stays as it
                // is.
                QVERIFY(
                    dialog.grab().save(prefix + QStringLiteral("-%1-%2.png").arg(language).arg(i)));
            }
        }
    }

    // The About dialog says what the program does today in each language, beside its
    // statistics. SONVEL_PREFERENCES_SHOT=prefix saves it as prefix-about-<language>.png.
    void aboutNamesTodaysJobs_data() { textsFit_data(); }
    void aboutNamesTodaysJobs() {
        QFETCH(QString, language);
        Language catalogue(language);
        QVERIFY(catalogue.loaded);
        const QString text = TA::aboutText(*window);
        // These names must not appear in any of the languages, and the ones in the next loop must
        // appear in all of them. That works without a list for each language because they are
        // names, which a translation leaves as they are.
        for (const char* gone : {"Amazon", "Google", "Cover Arts"})
            QVERIFY2(!text.contains(QLatin1String(gone)), gone);
        for (const char* named :
             {"ReplayGain", "2.0", "MP3Gain", "MusicBrainz", "iTunes", "Deezer"})
            QVERIFY2(text.contains(QLatin1String(named)), named);
        // Guards against a catalogue that loads but lacks this text: the dialog would fall back to
        // English and still contain all the names checked above.
        if (language != QLatin1String("en"))
            QVERIFY(!text.contains(QLatin1String("Renames files")));

        const QString prefix = qEnvironmentVariable("SONVEL_PREFERENCES_SHOT");
        bool shown = false;
        int wantsHeight = 0;
        QSize has;
        // Queued before the action is triggered, because the action returns only when the dialog
        // has closed. Results are carried out in local variables and checked afterwards, since a
        // failing check in here would leave before close() and keep the dialog open.
        QTimer::singleShot(0, window.get(), [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog)
                return;
            shown = true;
            if (auto* label = dialog->findChild<QLabel*>()) {
                // heightForWidth gives the height the wrapped lines need at the label's present
                // width, and -1 for a label that does not wrap. Both that and the 0 left when no
                // label is found fail the check for more than 0 below.
                wantsHeight = label->heightForWidth(label->width());
                has = label->size();
            }
            if (!prefix.isEmpty())
                dialog->grab().save(prefix + QStringLiteral("-about-%1.png").arg(language));
            dialog->close();
        });
        TA::aboutAction(*window)->trigger();
        QVERIFY(shown);
        // The text wraps: all its lines have room at the size the dialog opens with.
        QVERIFY2(wantsHeight > 0 && wantsHeight <= has.height(),
                 qPrintable(QStringLiteral("wants %1 high, has %2x%3")
                                .arg(wantsHeight)
                                .arg(has.width())
                                .arg(has.height())));
    }

    // What showSettings puts into the widgets, readSettings gives back, whatever the dialog
    // showed before; only the tools' presence is taken from their paths again.
    void showAndReadBack_data() {
        QTest::addColumn<RunSettings>("settings");
        RunSettings defaults;
        QTest::newRow("defaults") << defaults;

        RunSettings scanner = defaults;
        scanner.gainMethod = RunSettings::GainMethod::Scanner;
        scanner.truePeak = true;
        scanner.trackGainMode = false;
        scanner.coverSize = RunSettings::CoverSize::Largest;
        scanner.embedCovers = true;
        scanner.portableNames = false;
        scanner.clipping = RunSettings::Clipping::Always;
        // A peak is set here, while the defaults row takes whatever RunSettings starts with.
        // Fractions have to come back exactly, as fields() compares the printed number.
        scanner.maxPeak = -0.5;
        scanner.opusGain = RunSettings::OpusGain::HeaderGain;
        scanner.id3Version = RunSettings::Id3Version::V24;
        scanner.tools.aacgain = tool("fake-aacgain");
        scanner.tools.aacgainFound = false; // wrong on purpose: read from the path
        scanner.tools.mp3gain = tool("missing");
        // The reverse case of aacgain: the flag says found, but the file does not exist. Together
        // the two rows of flags show that the path decides and not the flag that was passed in.
        scanner.tools.mp3gainFound = true;
        QTest::newRow("scanner, album gain, largest covers") << scanner;

        // Starts from the opposite of the defaults so that the switches differ from them, then
        // puts the numbers on the upper ends of their ranges: volume 99, 16 jobs, the last
        // service.
        RunSettings edges = flipped(defaults);
        edges.targetVolume = 99;
        edges.parallelJobs = 16;
        edges.searchEngine = 4;
        edges.coverSize = RunSettings::CoverSize::Large;
        // Quotes, a line break, a slash and a letter outside ASCII have to come back character for
        // character, and so does the empty folder template. showSettings and readSettings do not
        // check templates; that happens on OK.
        edges.fileTemplate = QStringLiteral("-\"%Track\"\n%Song/é");
        edges.folderTemplate = QString();
        // The lowest real peak. It has to come back as -30 and not as "no peak", which the spin
        // box shows one step further down.
        edges.maxPeak = -30.0;
        QTest::newRow("everything the other way, at the ends of the ranges") << edges;

        RunSettings lowest = defaults;
        lowest.targetVolume = 80;
        lowest.parallelJobs = 1;
        lowest.searchEngine = 0;
        // ReplayGain can be off here only because renaming folders is on. With all four jobs off,
        // readSettings would switch ReplayGain on again and the comparison would fail; see
        // atLeastOneJob.
        lowest.replayGainEnabled = false;
        lowest.renameFolders = true;
        QTest::newRow("lowest values, renaming folders only") << lowest;
    }
    void showAndReadBack() {
        QFETCH(RunSettings, settings);
        Preferences dialog(window.get());
        // Shown over the opposite of every choice, so no widget keeps an earlier value.
        dialog.showSettings(flipped(settings));
        dialog.showSettings(settings);

        RunSettings expected = settings;
        // The expected flags are worked out from the disk, as readSettings is meant to do. In the
        // scanner row aacgainFound goes in as false and is expected as true, because fake-aacgain
        // exists.
        expected.tools.mp3gainFound = QFileInfo::exists(settings.tools.mp3gain);
        expected.tools.aacgainFound = QFileInfo::exists(settings.tools.aacgain);
        expected.tools.vorbisgainFound = QFileInfo::exists(settings.tools.vorbisgain);
        expected.tools.metaflacFound = QFileInfo::exists(settings.tools.metaflac);
        QCOMPARE(dialog.isTrackGain->isChecked(), settings.trackGainMode);
        QCOMPARE(dialog.isAlbumGain->isChecked(), !settings.trackGainMode);
        QCOMPARE(dialog.truePeak->isEnabled(),
                 settings.gainMethod == RunSettings::GainMethod::Scanner);
        QVERIFY(shows(dialog.isaacfound, expected.tools.aacgainFound ? ":/Icons/available.png"
                                                                     : ":/Icons/unavailable.png"));

        // readSettings overwrites every field, whatever its target held.
        RunSettings read = flipped(settings);
        dialog.readSettings(read);
        QCOMPARE(fields(read), fields(expected));
    }

    // A fresh form shows the new choices at the settings' defaults.
    void newRowsStartAtDefaults() {
        // showSettings is left out on purpose: what is read here is the state the form itself
        // starts in, which has to agree with the defaults of RunSettings.
        Preferences dialog(window.get());
        RunSettings read;
        dialog.readSettings(read);
        const RunSettings defaults;
        QCOMPARE(read.gainMethod, defaults.gainMethod);
        QCOMPARE(read.truePeak, defaults.truePeak);
        QCOMPARE(read.portableNames, defaults.portableNames);
        QCOMPARE(read.embedCovers, defaults.embedCovers);
        QCOMPARE(read.coverSize, defaults.coverSize);
        QCOMPARE(read.clipping, defaults.clipping);
        QCOMPARE(read.maxPeak, defaults.maxPeak);
        QCOMPARE(read.opusGain, defaults.opusGain);
        QCOMPARE(read.id3Version, defaults.id3Version);
        QVERIFY(!dialog.truePeak->isEnabled());
        QVERIFY(!dialog.clipping->isEnabled() && !dialog.maxPeak->isEnabled());
        QCOMPARE(dialog.maxPeak->text(), QStringLiteral("Standard"));
    }

    // The true peak is offered only with the scanner; a choice made there is kept while the
    // tools are chosen, for when the scanner comes back.
    void truePeakOnlyWithScanner() {
        Preferences dialog(window.get());
        RunSettings settings;
        settings.gainMethod = RunSettings::GainMethod::Scanner;
        settings.truePeak = true;
        dialog.showSettings(settings);
        QVERIFY(dialog.truePeak->isEnabled());
        QVERIFY(dialog.truePeak->isChecked());
        dialog.gainMethod->setCurrentIndex(static_cast<int>(RunSettings::GainMethod::Tools));
        QVERIFY(!dialog.truePeak->isEnabled());
        RunSettings read;
        // Disabled and unticked are different things here. The box is greyed while the tools are
        // chosen, yet its tick is still read as true, so switching the method to and fro loses
        // nothing.
        dialog.readSettings(read);
        QCOMPARE(read.gainMethod, RunSettings::GainMethod::Tools);
        QVERIFY(read.truePeak);
        dialog.gainMethod->setCurrentIndex(static_cast<int>(RunSettings::GainMethod::Scanner));
        QVERIFY(dialog.truePeak->isEnabled());
        QVERIFY(dialog.truePeak->isChecked());
    }

    // The window opens the dialog with its settings, and OK without a change gives them back
    // unchanged.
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
        // Two switches are tied to the engine number so that the three rows try both of their
        // values without further columns. Engine 0 gives fallback on and preview off, engine 1
        // gives both on, engine 4 gives both off.
        writeProgramSettings({
            {"TrackGain", trackMode},
            {"SearchEngine", engine},
            {"coverFallback", engine != 4},
            {"previewRenames", engine == 1},
            {"aacgain", tool("fake-aacgain")},
            {"Volume", 91},
            {"ShowBrowser", true},
            {"isLogSkippedFiles", false},
            {"isAutoExit", true},
            {"isReplayGain", false},
            {"isAutorenameFiles", true},
            {"isAutorenameFolder", false},
            {"isDownloadCovers", true},
            {"TemplateFolderRename", "%Year - %Album"},
            {"TemplateFileRename", "%Track %Song"},
            {"parallelJobs", 3},
            {"albumPerFolder", false},
        });
        // Loading and saving once before the snapshot brings the store into the form the window
        // itself writes, with the tool paths filled in. Later differences then come from the
        // dialog and not from that first rewriting.
        TA::loadSettings(*window);
        TA::saveSettings(*window);
        QSettings before = store();
        QVariantHash stored;
        // The values are copied out, since the window will write to the same store again while the
        // test still needs the earlier state.
        for (const QString& key : before.allKeys())
            stored.insert(key, before.value(key));

        const bool seen = runPreferences(*window, [&](Preferences& d) {
            QCOMPARE(d.MP3GainPfad->text(), stored.value("MP3Gain").toString());
            QCOMPARE(d.MP4GainPfad->text(), tool("fake-aacgain"));
            QCOMPARE(d.VorbisGainPfad->text(), stored.value("VorbisGain").toString());
            QCOMPARE(d.FlacGainPfad->text(), stored.value("FlacGain").toString());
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
            QCOMPARE(d.TemplateFolderRename->text(), QStringLiteral("%Year - %Album"));
            QCOMPARE(d.TemplateFileRename->text(), QStringLiteral("%Track %Song"));
            QCOMPARE(d.searchEngine->currentIndex(), engine);
            QCOMPARE(d.coverFallback->isChecked(), engine != 4);
            QCOMPARE(d.parallelJobs->value(), 3);
            QCOMPARE(d.isAlbumPerFolder->isChecked(), false);
            QCOMPARE(d.previewRenames->isChecked(), engine == 1);
            QCOMPARE(d.tabWidget->currentIndex(), 0);
            pressOk(d);
        });
        QVERIFY(seen);
        // The dialog is made as a child of the window, so one that was not destroyed after closing
        // would be found here. Left behind, such dialogs would pile up with each opening.
        QVERIFY(window->findChildren<Preferences*>().isEmpty());

        TA::saveSettings(*window);
        QSettings after = store();
        // Goes through the keys that were there before, so a lost or changed value fails, while an
        // added key does not. Comparing as strings evens out types: a bool may come back from a
        // settings file as the text "true".
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            QCOMPARE(after.value(it.key()).toString(), it.value().toString());
    }

    // Every widget changed in the dialog is read back.
    void readBackEveryWidget() {
        Preferences d(window.get());
        d.showSettings(RunSettings());
        // The path fields are read-only, so the choose button is the way a user changes a path,
        // and the test takes it too.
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
        // Turned from whatever it shows, so the value read back differs from the starting one
        // without the test having to know that default.
        d.isAlbumPerFolder->setChecked(!d.isAlbumPerFolder->isChecked());
        const bool albumPerFolder = d.isAlbumPerFolder->isChecked();
        // The spin box keeps the number within 1..16.
        d.parallelJobs->setValue(40);
        QCOMPARE(d.parallelJobs->value(), 16);
        d.parallelJobs->setValue(0);
        QCOMPARE(d.parallelJobs->value(), 1);
        d.parallelJobs->setValue(7);
        d.previewRenames->setChecked(true);
        // The list positions here are checked against enum names further down: 1 has to read as
        // Scanner, cover size 2 as Largest, clipping 0 as Off. Reordering a list in the form
        // breaks this test.
        d.gainMethod->setCurrentIndex(1);
        d.truePeak->setChecked(true);
        d.portableNames->setChecked(false);
        d.embedCovers->setChecked(true);
        d.coverSize->setCurrentIndex(2);
        d.refetchCovers->setChecked(true);
        d.albumsByTags->setChecked(true);
        d.clipping->setCurrentIndex(0);
        d.opusGain->setCurrentIndex(1);
        d.id3Version->setCurrentIndex(1);
        // The spin box keeps the peak within -30..0 dB; below it reads "Standard".
        d.maxPeak->setValue(5);
        QCOMPARE(d.maxPeak->value(), 0.0);
        // -99 is clamped to the spin box's minimum, which does not stand for a peak but for
        // "none". The box shows "Standard" there and readSettings leaves maxPeak empty, where 5
        // above was clamped to a real peak of 0.
        d.maxPeak->setValue(-99);
        QCOMPARE(d.maxPeak->text(), QStringLiteral("Standard"));
        RunSettings standard;
        d.readSettings(standard);
        QVERIFY(!standard.maxPeak);
        d.maxPeak->setValue(-2.3);

        RunSettings s;
        d.readSettings(s);
        QCOMPARE(s.clipping, RunSettings::Clipping::Off);
        QCOMPARE(s.maxPeak, std::optional<double>(-2.3));
        QCOMPARE(s.opusGain, RunSettings::OpusGain::R128AndReplayGain);
        QCOMPARE(s.id3Version, RunSettings::Id3Version::V23);
        QCOMPARE(s.coverFallback, false);
        QCOMPARE(s.parallelJobs, 7);
        QCOMPARE(s.albumPerFolder, albumPerFolder);
        QCOMPARE(s.previewRenames, true);
        QCOMPARE(s.tools.aacgain, tool("fake-aacgain"));
        QVERIFY(s.tools.aacgainFound);
        QCOMPARE(s.targetVolume, 84);
        QCOMPARE(s.trackGainMode, false);
        QCOMPARE(s.showBrowser, true);
        QCOMPARE(s.logSkippedFiles, true);
        QCOMPARE(s.autoExit, true);
        QCOMPARE(s.replayGainEnabled, false);
        QCOMPARE(s.renameFiles, true);
        QCOMPARE(s.renameFolders, true);
        QCOMPARE(s.downloadCovers, true);
        QCOMPARE(s.folderTemplate, QStringLiteral("%Genre/%Album"));
        QCOMPARE(s.fileTemplate, QString());
        QCOMPARE(s.searchEngine, 3);
        QCOMPARE(s.gainMethod, RunSettings::GainMethod::Scanner);
        QCOMPARE(s.truePeak, true);
        QCOMPARE(s.portableNames, false);
        QCOMPARE(s.embedCovers, true);
        QCOMPARE(s.coverSize, RunSettings::CoverSize::Largest);
        QCOMPARE(s.refetchCovers, true);
        QCOMPARE(s.albumsByTags, true);
    }

    // Through the window, changes, a chosen tool path included, survive only OK.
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
        // Makes the window write its starting values, so that the ones read next are real entries
        // and not empty strings for missing keys.
        TA::saveSettings(*window);
        const QString aacBefore = store().value("aacgain").toString();
        const QString fileTemplateBefore = store().value("TemplateFileRename").toString();
        // The starting aacgain path must not exist on the machine running the test. If it did, the
        // available mark checked below could come from that path instead of the picked file.
        QVERIFY(!QFileInfo::exists(aacBefore));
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
        // Saves what the window holds now. After Cancel, Escape or the close control that has to
        // be the state from before the dialog, whatever its widgets showed when it closed.
        TA::saveSettings(*window);
        QSettings after = store();
        QCOMPARE(after.value("aacgain").toString(), kept ? tool("fake-aacgain") : aacBefore);
        // 89 is the volume a fresh window starts with, and 95 the one set in the dialog. The next
        // lines work in the same way: track gain starts on and covers start off, so kept or its
        // opposite gives the expected value directly.
        QCOMPARE(after.value("Volume").toInt(), kept ? 95 : 89);
        QCOMPARE(after.value("TrackGain").toBool(), !kept);
        QCOMPARE(after.value("isDownloadCovers").toBool(), kept);
        QCOMPARE(after.value("TemplateFileRename").toString(),
                 kept ? QStringLiteral("%Song") : fileTemplateBefore);
    }

    // Each choose button asks with its own caption and start name and fills its own field;
    // a cancelled file dialog leaves the field as it was.
    void chooseButtons_data() {
        // Widgets are passed by object name, because the columns are filled before any dialog
        // exists. A renamed widget is not noticed by the compiler but fails the check for null
        // pointers in the test.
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
        Preferences d(window.get());
        d.showSettings(missingTools());
        auto* pushButton = d.findChild<QAbstractButton*>(button);
        auto* lineEdit = d.findChild<QLineEdit*>(field);
        auto* label = d.findChild<QLabel*>(mark);
        QVERIFY(pushButton && lineEdit && label);
        QVERIFY(shows(label, ":/Icons/unavailable.png"));

        const FileDialogSeen cancelled = chooseWith(pushButton, QString());
        QVERIFY(cancelled.opened);
        QCOMPARE(cancelled.caption, caption);
        QCOMPARE(cancelled.filters, QStringList{QStringLiteral("All Files (*)")});
        // The field holds the path of "missing" at this point, yet the suggested name is the
        // tool's own. The start name therefore follows the button and not the path entered so far.
        QCOMPARE(cancelled.startName, startName);
        QCOMPARE(lineEdit->text(), tool("missing"));

        QVERIFY(chooseWith(pushButton, tool("other-tool")).opened);
        QCOMPARE(lineEdit->text(), tool("other-tool"));
        QVERIFY(shows(label, ":/Icons/available.png"));
        const QList<QLineEdit*> fields =
            d.findChildren<QLineEdit*>(QRegularExpression(QStringLiteral("Pfad$")));
        QCOMPARE(fields.size(), 4);
        // The other three fields must still hold the missing path, which shows that the button is
        // not wired to a neighbour's field as well.
        for (QLineEdit* other : fields) {
            if (other != lineEdit)
                QCOMPARE(other->text(), tool("missing"));
        }
    }

    // A volume outside 80..99 would reach mp3gain as a huge offset: it is read as 89.
    void targetVolumeClamped_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        // A value outside the range is not moved to the nearest end but replaced by the standard:
        // 120 becomes 89 and not 99, and 50 becomes 89 and not 80. The ends 80 and 99 themselves
        // are kept.
        QTest::newRow("above") << 120 << 89;
        QTest::newRow("below") << 50 << 89;
        QTest::newRow("lowest") << 80 << 80;
        QTest::newRow("highest") << 99 << 99;
    }
    void targetVolumeClamped() {
        QFETCH(int, stored);
        QFETCH(int, shown);
        writeProgramSettings({{"Volume", stored}});
        TA::loadSettings(*window);
        int seenValue = 0;
        QVERIFY(runPreferences(*window, [&](Preferences& d) {
            seenValue = d.Pegel->value();
            // OK is pressed without a change, so the value saved afterwards shows that the
            // corrected volume replaces the stored one. With 120 in the store, 89 is there at the
            // end.
            pressOk(d);
        }));
        QCOMPARE(seenValue, shown);
        TA::saveSettings(*window);
        QCOMPARE(store().value("Volume").toInt(), shown);
    }

    void resetTouchesOnlyTargetVolume() {
        RunSettings settings;
        // The settings are set to particular values here so that a reset that touched more than
        // the volume would have something to undo.
        settings.targetVolume = 95;
        settings.trackGainMode = false;
        settings.autoExit = true;
        settings.searchEngine = 1;
        settings.renameFiles = true;
        settings.gainMethod = RunSettings::GainMethod::Scanner;
        settings.coverSize = RunSettings::CoverSize::Large;
        Preferences d(window.get());
        d.showSettings(settings);
        // Records the state of whole kinds of widgets instead of named ones, so a widget added to
        // the form later is watched without changing this test. It covers ticks, enabled states,
        // texts, pictures, list choices and the open tab.
        const auto snapshot = [&d] {
            QStringList state;
            for (QAbstractButton* b : d.findChildren<QAbstractButton*>())
                state << QStringLiteral("%1 %2 %3")
                             .arg(b->objectName())
                             .arg(b->isChecked())
                             .arg(b->isEnabled());
            for (QLineEdit* e : d.findChildren<QLineEdit*>()) {
                // A spin box contains a line edit of its own. The volume's is left out because the
                // reset is meant to change it; those of the other spin boxes stay in, which is how
                // their numbers are watched.
                if (e->parent() != d.Pegel) // the spin box's own editor
                    state << e->objectName() + QLatin1Char(' ') + e->text();
            }
            for (QLabel* l : d.findChildren<QLabel*>())
                state << QStringLiteral("%1 %2").arg(l->objectName()).arg(l->pixmap().cacheKey());
            for (QComboBox* c : d.findChildren<QComboBox*>())
                state << QStringLiteral("%1 %2").arg(c->objectName()).arg(c->currentIndex());
            state << QString::number(d.tabWidget->currentIndex());
            return state;
        };
        QCOMPARE(d.Pegel->value(), 95);
        const QStringList before = snapshot();
        d.pushButton_Reset->click();
        QCOMPARE(d.Pegel->value(), 89);
        QCOMPARE(snapshot(), before);
        RunSettings read;
        d.readSettings(read);
        RunSettings expected = settings;
        expected.targetVolume = 89;
        // readSettings works these flags out from the paths again, so they are set by hand here.
        // The test expects that none of the default tool paths exists.
        expected.tools.mp3gainFound = expected.tools.aacgainFound = false;
        expected.tools.vorbisgainFound = expected.tools.metaflacFound = false;
        QCOMPARE(fields(read), fields(expected));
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
        Preferences d(window.get());
        // Sets all four boxes, ticked or not, so the form's starting state has no influence. For
        // "fdc" ReplayGain is switched off and stays off, because there are other jobs; for the
        // empty text nothing is on and ReplayGain has to come back.
        d.isReplayGain->setChecked(ticked.contains('r'));
        d.isAutorenameFiles->setChecked(ticked.contains('f'));
        d.isAutorenameFolder->setChecked(ticked.contains('d'));
        d.isDownloadCovers->setChecked(ticked.contains('c'));
        RunSettings s;
        d.readSettings(s);
        QCOMPARE(s.replayGainEnabled, result.contains('r'));
        QCOMPARE(s.renameFiles, result.contains('f'));
        QCOMPARE(s.renameFolders, result.contains('d'));
        QCOMPARE(s.downloadCovers, result.contains('c'));
        // The rule is the window's too: all off and OK gives ReplayGain back.
        if (ticked.isEmpty()) {
            // The first part reads a dialog of its own. This part checks that the corrected value
            // also reaches the window and from there the store.
            QVERIFY(runPreferences(*window, [&](Preferences& w) {
                for (QCheckBox* box : {w.isReplayGain, w.isAutorenameFiles, w.isAutorenameFolder,
                                       w.isDownloadCovers})
                    box->setChecked(false);
                pressOk(w);
            }));
            TA::saveSettings(*window);
            QVERIFY(store().value("isReplayGain").toBool());
        }
    }

    // The renaming and cover options need no tool: they are offered even with every tool
    // missing, and keep what they were.
    // The placeholders are listed in full; OK refuses a template with one the program does not
    // know, says which and names the known ones, and keeps the dialog open to mend it.
    void templatesChecked_data() {
        QTest::addColumn<QString>("fileTemplate");
        QTest::addColumn<QString>("folderTemplate");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("known ones") << "%0Track %Song (%AlbumArtist, %Disc)"
                                    << "%Year - %Album"
                                    << "";
        QTest::newRow("a misspelt one")
            << "%Titel - %Artist"
            << "%Artist - %Album"
            << "Unknown placeholder: %Titel. Known: %Artist, %AlbumArtist, %Album, %Song, %Track, "
               "%0Track, %Disc, %Year, %Genre.";
        // %Track is known for files but not for folders, since a folder holds many tracks. The
        // refusal therefore lists the six placeholders of the folder template and not the nine of
        // the file template.
        QTest::newRow("a file's placeholder in the folder template")
            << "%Artist - %Song"
            << "%Artist - %Track"
            << "Unknown placeholder: %Track. Known: %Artist, %AlbumArtist, %Album, %Disc, %Year, "
               "%Genre.";
    }
    void templatesChecked() {
        QFETCH(QString, fileTemplate);
        QFETCH(QString, folderTemplate);
        QFETCH(QString, refusal);
        Preferences dialog(window.get());
        QCOMPARE(dialog.label_9->text(), "%Artist, %AlbumArtist, %Album, %Song, %Track, %0Track, "
                                         "%Disc, %Year, %Genre");
        QCOMPARE(dialog.label_13->text(), "%Artist, %AlbumArtist, %Album, %Disc, %Year, %Genre");
        dialog.showSettings(RunSettings());
        dialog.TemplateFileRename->setText(fileTemplate);
        dialog.TemplateFolderRename->setText(folderTemplate);
        // Shown with show() and not exec(), so the test keeps control and can look at the dialog
        // right after the click. It has to be visible first, or its visibility afterwards would
        // say nothing about whether OK closed it.
        dialog.show();
        pressOk(dialog);
        QCOMPARE(dialog.isVisible(), !refusal.isEmpty());
        // result() is 0 until a dialog is accepted, so 0 together with a visible dialog means that
        // OK was refused.
        QCOMPARE(dialog.result(), refusal.isEmpty() ? int(QDialog::Accepted) : 0);
        QStringList shown;
        for (const char* name : {"fileTemplateProblem", "folderTemplateProblem"}) {
            auto* label = dialog.findChild<QLabel*>(name);
            QVERIFY(label);
            // A label counts as visible only when its tab is in front. Finding the refusal here
            // therefore also shows that the dialog has turned to the tab with the templates,
            // although it opened on the first one.
            if (label->isVisible())
                shown << label->text();
        }
        // Exactly one message is expected for a refusal, so the label of the template without a
        // fault has to stay hidden.
        QCOMPARE(shown, refusal.isEmpty() ? QStringList() : QStringList{refusal});
        if (!refusal.isEmpty()) {
            QCOMPARE(dialog.tabWidget->currentWidget()->isAncestorOf(dialog.TemplateFileRename),
                     true);
            dialog.reject();
        }
    }

    void extrasNeverGreyed() {
        RunSettings settings = missingTools();
        settings.renameFiles = true;
        // One option is off among others that are on, so the values read back cannot come from a
        // rule that simply switches everything on or off when tools are missing.
        settings.renameFolders = false;
        settings.downloadCovers = true;
        settings.embedCovers = true;
        Preferences d(window.get());
        d.showSettings(settings);
        // The list needs its type written out, because the widgets are of different classes and
        // the compiler cannot find a common one by itself.
        for (QWidget* box : std::initializer_list<QWidget*>{
                 d.isAutorenameFiles, d.isAutorenameFolder, d.isDownloadCovers, d.embedCovers,
                 d.portableNames, d.coverSize, d.gainMethod})
            QVERIFY2(box->isEnabled(), qPrintable(box->objectName()));
        RunSettings read;
        d.readSettings(read);
        QCOMPARE(read.renameFiles, true);
        QCOMPARE(read.renameFolders, false);
        QCOMPARE(read.downloadCovers, true);
        QCOMPARE(read.embedCovers, true);
    }
};

// Supplies main() with a QApplication, which the widgets need, and runs the slots of the class.
// The moc output is included below because a class with Q_OBJECT that is declared in a .cpp file
// needs its generated code in that same file.
QTEST_MAIN(tst_Preferences)
#include "tst_preferences.moc"
