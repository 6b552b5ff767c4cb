#include "audiorun.h"
#include "testsupport.h"

#include "audiofixtures.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QTest>
#include <QTextEdit>
#include <QUrl>

namespace AudioRun {

void useTemporarySettings() {
    // Static, so the folder outlives this call; the settings go on pointing into it until the
    // process exits.
    static QTemporaryDir dir;
    useSettingsFolder(dir.path());
}

std::unique_ptr<Sonvel> makeWindow(const QVariantHash& settings) {
    QVariantHash values{
        {QStringLiteral("MP3Gain"), QStringLiteral("/usr/bin/mp3gain")},
        {QStringLiteral("VorbisGain"), QStringLiteral("/usr/bin/vorbisgain")},
        {QStringLiteral("FlacGain"), QStringLiteral("/usr/bin/metaflac")},
        {QStringLiteral("aacgain"), AudioFixtures::fake(QStringLiteral("aacgain"))},
        {QStringLiteral("isReplayGain"), true},
        {QStringLiteral("TrackGain"), true},
        {QStringLiteral("Volume"), 89},
        // One tool at a time: the tests that check the exact order of events rely on it;
        // the parallel cases set their own number.
        {QStringLiteral("parallelJobs"), 1},
        {QStringLiteral("albumPerFolder"), true},
        {QStringLiteral("isLogSkippedFiles"), false},
        {QStringLiteral("isAutorenameFiles"), false},
        {QStringLiteral("isAutorenameFolder"), false},
        {QStringLiteral("isDownloadCovers"), false},
        {QStringLiteral("isAutoExit"), false},
        {QStringLiteral("ShowBrowser"), false},
    };
    // insert() replaces the value of a key already there: passing parallelJobs 4 gives 4 instead
    // of 1, and an unlisted key is added.
    for (auto it = settings.begin(); it != settings.end(); ++it)
        values.insert(it.key(), it.value());
    QSettings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel")).clear();
    writeProgramSettings(values);
    // Destroyed only after the return expression is evaluated, so it covers the whole constructor
    // of the window.
    DialogCloser closer; // whatever the settings open at start-up
    return std::make_unique<Sonvel>(QStringList{QStringLiteral("sonvel")});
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
    window.currentRun().start(paths);
}

DialogWatch::DialogWatch(std::function<void(QDialog&)> act)
    : act(std::move(act)) {
    qApp->installEventFilter(this);
}

DialogWatch::~DialogWatch() {
    qApp->removeEventFilter(this);
}

bool DialogWatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Show)
        return false;
    auto* shown = qobject_cast<QDialog*>(watched);
    if (!shown || !shown->isWindow() || !shown->isModal() || !wants(*shown))
        return false;
    // exec() shows the dialog before its loop runs; a dialog closed now would leave that loop
    // waiting forever. What is posted runs in the loop.
    QMetaObject::invokeMethod(
        this,
        [this, dialog = QPointer<QDialog>(shown)] {
            if (!dialog || !dialog->isVisible())
                return;
            ++dialogs;
            act(*dialog);
            if (dialog && dialog->isVisible())
                dialog->reject();
        },
        Qt::QueuedConnection);
    return false;
}

DialogCloser::DialogCloser()
    : DialogWatch([this](QDialog& dialog) {
        if (auto* text = dialog.findChild<QTextEdit*>()) {
            logs.append(text->toPlainText());
            logsHtml.append(text->toHtml());
        }
    }) {}

} // namespace AudioRun
