#pragma once

#include "run/runpanel.h"
#include "run/runtally.h"
#include "run/sonvelrun.h"
#include "settings/settingsstore.h"
#include "ui_sonvel.h"

#include <QList>
#include <QMainWindow>
#include <QStringList>
#include <QUrl>

class CoverPreview;
class RenamePreview;
class QAction;
class QTimer;
struct LogEntry;

/// The main window: the status panel and the context-menu actions over the engine's run,
/// which it starts, stops and listens to. It shows what the run reports and holds the
/// settings and statistics of the settings file. Its class keeps the name "Sonvel", the
/// translation context of its texts. Its parts: mainwindow.cpp (making it, starting, quitting),
/// mainwindow_drops.cpp (drops and the folder dialog), mainwindow_runview.cpp (what the run
/// reports: phase, figures, log, end), mainwindow_settings.cpp, mainwindow_undo.cpp and
/// mainwindow_about.cpp (About and Donate).
class Sonvel : public QMainWindow {
    Q_OBJECT
    // Tests reach the form, the actions and the error log through this one door.
    friend struct SonvelTestAccess;

public:
    explicit Sonvel(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    /// Same as above with the argument list given instead of the application's.
    explicit Sonvel(const QStringList& arguments, QWidget* parent = nullptr,
                    Qt::WindowFlags flags = {});
    ~Sonvel() override;

    /// The run the window shows.
    SonvelRun& currentRun() { return *run; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private Q_SLOTS:
    void showPreferencesDialog();
    void Quit();
    void cancelOperation();
    void showAboutDialog();
    void updateGUI();
    void Donate();
    void undoLastRenaming();

private:
    void construct(const QStringList& arguments);

    // app
    void startupInitiations();
    void connectRun();
    void fitFormToItsTexts();
    /// The status texts of the catalogue loaded, without markup.
    QStringList statusTexts() const;
    /// Opens the error log when it holds anything; with the end of a run, the log ends with
    /// what the run did.
    void showErrors(const RunSummary* summary = nullptr);
    void openDialog(const QString& text);
    QString aboutText() const;
    QString donateText() const;
    /// Undo is offered while a run can be undone and none is under way.
    void updateUndoAction();

    // status display
    void showPhase(SonvelRun::Phase phase);
    /// Keeps the latest figures; the panel shows them on its next paint tick.
    void takeFigures(const PanelFigures& figures);
    /// Puts the latest figures on the panel now.
    void paintFigures();
    void showEnd(const RunSummary& summary);
    void showLogEntry(const LogEntry& entry);
    void addToErrorlog(const QString& line);

    // settings
    void loadSettings();
    void saveSettings();

    // intake
    void openDirectoryDialog();

    Ui_SonvelClass ui;
    SonvelRun* run = nullptr;
    CoverPreview* coverPreview = nullptr;
    RenamePreview* renamePreview = nullptr;
    QTimer* elapsedTimer = nullptr;
    QAction* aboutAction = nullptr;
    QAction* stopAction = nullptr;
    QAction* undoAction = nullptr;
    QAction* configureAction = nullptr;
    QAction* exitAction = nullptr;
    QString errorLog;
    /// The run's log holds an entry that tells of a failure (notices alone hold no
    /// unattended run).
    bool logHasFailure = false;
    /// The notice that the scanner gains the kinds no tool takes, kept aside until the
    /// scanner has gained one of them, and where in the log it goes.
    QString standInNotice;
    QStringList standInKinds;
    qsizetype standInAt = 0;
    // The run's files as each ended, for "Save report...".
    QList<GainFileEnd> reportRows;

    // settings: what the settings file holds, as the preferences changed it.
    SettingsStore::Stored stored;
    // intake: "-GainOnly" was given: no run of this window renames or fetches covers.
    bool gainOnly = false;

    // app: a Quit() asked for before the event loop runs takes effect once it does.
    bool quitPending = false;
    // app: the settings were saved by a Quit() that is under way.
    bool quitSaved = false;

    // status display: the figures to paint, and the tick that paints them. A fast pass
    // changes the figures far more often than anyone can read them.
    PanelFigures pendingFigures;
    bool figuresPending = false;
    QTimer* paintTimer = nullptr;
    MediaKind::Kind shownKind = MediaKind::Kind::None;
    bool shownDownload = false;
};
