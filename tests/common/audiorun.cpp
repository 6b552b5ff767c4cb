#include "audiorun.h"
#include "testsupport.h"

#include "audiofixtures.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QSettings>
#include <QTest>
#include <QTextEdit>
#include <QUrl>

namespace AudioRun {

void useTemporarySettings() {
    static QTemporaryDir dir;
    useSettingsFolder(dir.path());
}

std::unique_ptr<Sonvel> makeWindow() {
    DialogCloser closer; // whatever the settings open at start-up
    auto window = std::make_unique<Sonvel>(QStringList{QStringLiteral("sonvel")});
    Core& core = SonvelTestAccess::core(*window);
    core.mp3GainPath = QStringLiteral("/usr/bin/mp3gain");
    core.vorbisGainPath = QStringLiteral("/usr/bin/vorbisgain");
    core.metaflacPath = QStringLiteral("/usr/bin/metaflac");
    core.aacGainPath = AudioFixtures::fake(QStringLiteral("aacgain"));
    core.mp3GainFound = core.vorbisGainFound = core.metaflacFound = core.aacGainFound = true;
    core.replayGainEnabled = true;
    core.trackGainMode = true;
    core.targetVolume = 89;
    // One tool at a time: the tests that check the exact order of events rely on it; the
    // parallel cases set their own number.
    core.parallelJobs = 1;
    core.albumPerFolder = true;
    core.logSkippedFiles = false;
    core.autorenameFiles = core.autorenameFolders = core.downloadCovers = false;
    core.autoExit = false;
    SonvelTestAccess::gainOnly(*window) = false;
    return window;
}

void useToolForAll(Sonvel& window, const QString& program) {
    Core& core = SonvelTestAccess::core(window);
    core.mp3GainPath = core.vorbisGainPath = core.metaflacPath = core.aacGainPath = program;
    core.mp3GainFound = core.vorbisGainFound = core.metaflacFound = core.aacGainFound = true;
}

bool waitForRunEnd(Sonvel& window, int timeoutMs) {
    QAction* stop = SonvelTestAccess::stopAction(window);
    return QTest::qWaitFor(
        [&] {
            // The main window is application-modal itself; only a dialog over it counts.
            QWidget* modal = QApplication::activeModalWidget();
            return !stop->isEnabled() && (!modal || modal == &window);
        },
        timeoutMs);
}

void intake(Sonvel& window, const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    SonvelTestAccess::processRawFileList(window, urls);
}

DialogCloser::DialogCloser() {
    connect(&timer, &QTimer::timeout, this, &DialogCloser::poll);
    timer.start(10);
}

void DialogCloser::poll() {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog)
        return;
    if (auto* text = dialog->findChild<QTextEdit*>()) {
        logs.append(text->toPlainText());
        logsHtml.append(text->toHtml());
    }
    ++dialogs;
    dialog->reject();
}

} // namespace AudioRun
