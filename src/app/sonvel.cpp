#include "sonvel.h"

#include "appinfo.h"
#include "renamefiles.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

namespace {
void quitOnceLoopRuns() {
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::quit();
    else
        QTimer::singleShot(0, qApp, &quitOnceLoopRuns);
}
} // namespace

Sonvel::Sonvel(QWidget* parent, Qt::WindowFlags flags)
    : Sonvel(QCoreApplication::arguments(), parent, flags) {}

Sonvel::Sonvel(const QStringList& arguments, QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags) {
    construct(arguments);
}

Sonvel::~Sonvel() {
    // A tool still running is killed when its process object goes with the window; its
    // finished signal must not reach the half-destroyed window.
    for (QProcess* process : {trackGainProcess, albumGainProcess, metaflacProcess})
        if (process)
            process->disconnect(this);
}

void Sonvel::construct(const QStringList& arguments) {
    ui.setupUi(this);
    fitFormToItsTexts();
    startupInitiations();
    loadSettings();
    setWindowTitle(AppInfo::versionString());
    show();

    if (arguments.size() > 1) {
        gainOnly = arguments.contains(QStringLiteral("-GainOnly"));
        // The arguments are file system paths: made into file URLs, a "#" or "?" in a name
        // stays part of the path instead of starting a fragment or a query.
        QList<QUrl> urls;
        for (int i = 1; i < arguments.size(); ++i)
            urls.append(QUrl::fromLocalFile(QFileInfo(arguments.at(i)).absoluteFilePath()));
        processRawFileList(urls);
    } else if (showBrowser) {
        openDirectoryDialog();
    }
}

void Sonvel::fitFormToItsTexts()
{
    // The form is drawn for the English labels, whose layout is a few pixels wider than the
    // form without cutting anything. A catalogue's longer words get the room they need
    // instead of being cut off.
    const int slack = 8;
    const int needed = centralWidget()->minimumSizeHint().width();
    if (needed > width() + slack) {
        const int wide = qMin(needed, maximumWidth());
        setMinimumWidth(wide);
        resize(wide, height());
    }
}

void Sonvel::startupInitiations() {
    aboutAction = new QAction(QIcon(QStringLiteral(":/Icons/zeruvu.png")), tr("About..."), this);
    connect(aboutAction, &QAction::triggered, this, &Sonvel::showAboutDialog);

    stopAction = new QAction(QIcon(QStringLiteral(":/Icons/Stop.png")), tr("&Stop..."), this);
    stopAction->setShortcut(QKeySequence(tr("Ctrl+S")));
    connect(stopAction, &QAction::triggered, this, &Sonvel::cancelOperation);

    configureAction =
        new QAction(QIcon(QStringLiteral(":/Icons/Preferences.png")), tr("&Configure"), this);
    configureAction->setShortcut(QKeySequence(tr("Ctrl+C")));
    connect(configureAction, &QAction::triggered, this, &Sonvel::showPreferencesDialog);

    auto* separator = new QAction(this);
    separator->setSeparator(true);

    auto* donateAction =
        new QAction(QIcon(QStringLiteral(":/Icons/Donate.png")), tr("Donate"), this);
    connect(donateAction, &QAction::triggered, this, &Sonvel::Donate);

    exitAction = new QAction(QIcon(QStringLiteral(":/Icons/Exit.png")), tr("E&xit"), this);
    exitAction->setShortcut(QKeySequence(tr("Ctrl+X")));
    connect(exitAction, &QAction::triggered, this, &Sonvel::Quit);

    addActions({aboutAction, stopAction, configureAction, separator, donateAction, exitAction});
    centralWidget()->setContextMenuPolicy(Qt::ActionsContextMenu);
    stopAction->setEnabled(false);

    elapsedTimer = new QTimer(this);
    connect(elapsedTimer, &QTimer::timeout, this, &Sonvel::updateGUI);

    trackGainProcess = new QProcess(this);
    trackGainProcess->setProcessChannelMode(QProcess::MergedChannels);
    connect(trackGainProcess, &QProcess::finished, this, &Sonvel::processFiles_TrackGain);

    albumGainProcess = new QProcess(this);
    albumGainProcess->setProcessChannelMode(QProcess::MergedChannels);
    connect(albumGainProcess, &QProcess::readyRead, this, &Sonvel::processOutput_AlbumGain);
    connect(albumGainProcess, &QProcess::finished, this, &Sonvel::processAlbumGain_Coverdownload);

    metaflacProcess = new QProcess(this);
    connect(metaflacProcess, &QProcess::finished, this, [this] { setGUI_To(); });

    renamer = new renameFiles(this);
    connect(renamer, &renameFiles::signal_addToErrorlog, this, &Sonvel::addToErrorlog);
    connect(renamer, &renameFiles::signal_allJobsFinished, this, [this] { setGUI_To(); });
    connect(renamer, &renameFiles::signal_updateDownloadInfos, this, &Sonvel::updateGUIInfos);
    connectGainProcessErrors();
}

void Sonvel::Quit() {
    saveSettings();
    if (QThread::currentThread()->loopLevel() > 0) {
        QCoreApplication::quit();
        return;
    }
    // No event loop runs yet (a run that ended inside the constructor): a quit now would be
    // lost, so ask again from the loop once it is there.
    if (!quitPending) {
        quitPending = true;
        QTimer::singleShot(0, qApp, &quitOnceLoopRuns);
    }
}

void Sonvel::closeEvent(QCloseEvent* event) {
    Quit();
    event->accept();
}
