#pragma once

#include "run/core.h"
#include "run/runpanel.h"
#include "ui_sonvel.h"

#include <QList>
#include <QMainWindow>
#include <QStringList>
#include <QUrl>

class CoverPreview;
class RenamePreview;
class QAction;
class QTimer;
class SonvelRun;
struct LogEntry;

/// The main window: status panel and context-menu actions over the engine's run, which it
/// starts, stops and listens to. Its member functions are defined in the folders of the
/// subsystems they belong to.
class Sonvel : public QMainWindow, private Core, private WalkControl {
    Q_OBJECT
    // Tests reach the run state and the form through this one door.
    friend struct SonvelTestAccess;

public:
    explicit Sonvel(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    /// Same as above with the argument list given instead of the application's.
    explicit Sonvel(const QStringList& arguments, QWidget* parent = nullptr,
                    Qt::WindowFlags flags = {});
    ~Sonvel() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private Q_SLOTS:
    void processFiles_TrackGain();
    void setGUI_To(int const& Status = 2, QString Message = QString());
    void processOutput_AlbumGain();
    void processAlbumGain_Coverdownload();
    void showPreferencesDialog();
    void Quit();
    void cancelOperation();
    void showAboutDialog();
    void updateGUI();
    void updateGUIInfos(QString Statustext, QString Foldertext, QString Filetext, int ToDo,
                        int Error, int Skipped, int Gained, int progressBarValue,
                        int progressBarMax, bool setDownloadIcon);
    void addToErrorlog(QString Error);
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
    void showErrors();
    void openDialog(QString text);
    QString aboutText() const;
    QString donateText() const;
    void holdPanelPainting();
    /// The widget side of a status change of the run.
    void showStatus(int status, const QString& text);
    void showFigures(const PanelFigures& figures);
    void showLogEntry(const LogEntry& entry);
    bool keepGoing() override;
    /// Undo is offered while a run can be undone and none is under way.
    void updateUndoAction();

    // settings
    void loadSettings();
    void saveSettings();

    // intake
    void findFiles(const QString& folder);
    void processRawFileList(QList<QUrl>& urls);
    void openDirectoryDialog();
    void processFoundFiles();

    // gain
    void processFiles_AlbumGain();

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

    // app: a Quit() asked for before the event loop runs takes effect once it does.
    bool quitPending = false;
    // app: the settings were saved by a Quit() that is under way.
    bool quitSaved = false;
    // app: paces the painting of the status panel during fast passes.
    QTimer* panelPaintTimer = nullptr;

    // settings
    /// Where each tool is looked for when its configured path is missing, in the order
    /// mp3gain, aacgain, vorbisgain, metaflac.
    static QStringList& defaultToolPaths();
};
