#include "ui/mainwindow.h"

#include "base/appinfo.h"
#include "run/sonvelrun.h"
#include "ui/coverpreview.h"
#include "ui/renamepreview.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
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
    // A tool still running is killed when the run goes with the window; nothing it reports
    // may reach the half-destroyed window.
    if (run) {
        run->disconnect(this);
        delete run;
        run = nullptr;
    }
    delete coverPreview;
    delete renamePreview;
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
        // The arguments are file system paths; the switch is one of them, as it has always
        // been, and names no media file.
        run->start(arguments.mid(1), gainOnly);
    } else if (stored.run.showBrowser) {
        openDirectoryDialog();
    }
}

QStringList Sonvel::statusTexts() const {
    // Every status the panel shows during and after a run, in the catalogue loaded. The
    // engine translates them in this same context; the renamer's two in its own.
    QStringList texts{tr("Ready..."),
                      tr("Scanning directories..."),
                      tr("TrackGain in process..."),
                      tr("AlbumGain in process..."),
                      tr("Scanning loudness..."),
                      tr("TrackGain finished!"),
                      tr("AlbumGain finished!"),
                      tr("Operation aborted..."),
                      tr("Operation finished!"),
                      tr("No media files found..."),
                      tr("<font color=red>No replay gain tools found!</font>"),
                      QCoreApplication::translate("renameFiles", "Processing ID3-Tags..."),
                      QCoreApplication::translate("renameFiles", "Downloading Cover Artwork...")};
    static const QRegularExpression markup(QStringLiteral("<[^>]*>"));
    for (QString& text : texts)
        text.remove(markup);
    return texts;
}

void Sonvel::fitFormToItsTexts() {
    // The form is drawn for the English labels, whose layout is a few pixels wider than the
    // form without cutting anything. A catalogue's longer words get the room they need
    // instead of being cut off. The folder, file and status labels ask for no width of their
    // own (a long name would push the counters about while a run goes on), so the window is
    // made wide enough for the longest status text of the catalogue here, once.
    const int slack = 8;
    layout()->activate();
    centralWidget()->layout()->activate();
    const int besideStatus = width() - ui.Statustext->width();
    int widest = 0;
    const QFontMetrics metrics(ui.Statustext->font());
    for (const QString& text : statusTexts())
        widest = qMax(widest, metrics.horizontalAdvance(text));
    const int needed = qMax(centralWidget()->minimumSizeHint().width(),
                            widest + besideStatus + 2 * ui.Statustext->margin());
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

    undoAction = new QAction(QIcon(QStringLiteral(":/Icons/reset.png")), tr("Undo last run"), this);
    connect(undoAction, &QAction::triggered, this, &Sonvel::undoLastRenaming);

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

    addActions({aboutAction, stopAction, undoAction, configureAction, separator, donateAction,
                exitAction});
    centralWidget()->setContextMenuPolicy(Qt::ActionsContextMenu);
    stopAction->setEnabled(false);
    updateUndoAction();

    elapsedTimer = new QTimer(this);
    connect(elapsedTimer, &QTimer::timeout, this, &Sonvel::updateGUI);
    paintTimer = new QTimer(this);
    paintTimer->setSingleShot(true);
    paintTimer->setInterval(40);
    connect(paintTimer, &QTimer::timeout, this, &Sonvel::paintFigures);

    run = new SonvelRun(this);
    coverPreview = new CoverPreview(this);
    run->setCoverReview(coverPreview);
    renamePreview = new RenamePreview(this);
    run->setRenamesReviewed(true);
    connectRun();
}

void Sonvel::connectRun() {
    connect(run, &SonvelRun::renameReviewRequested, renamePreview, &RenamePreview::show);
    connect(renamePreview, &RenamePreview::answered, run, &SonvelRun::answerRenameReview);
    // A run that ends while its plan is shown (the program is quit) takes no answer.
    connect(run, &SonvelRun::ended, renamePreview, &RenamePreview::close);
    connect(run, &SonvelRun::phaseChanged, this, &Sonvel::showPhase);
    connect(run, &SonvelRun::figuresChanged, this, &Sonvel::takeFigures);
    connect(run, &SonvelRun::ended, this, &Sonvel::showEnd);
    connect(run, &SonvelRun::logEntry, this, &Sonvel::showLogEntry);
    connect(run, &SonvelRun::gainFileEnded, this,
            [this](const GainFileEnd& end) { reportRows.append(end); });
    connect(run, &SonvelRun::quitRequested, this, &Sonvel::Quit);
}

void Sonvel::Quit() {
    // Exit and the automatic exit quit the application, which closes this window, whose close
    // event comes here again: the settings are written once.
    if (quitSaved)
        return;
    quitSaved = true;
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
