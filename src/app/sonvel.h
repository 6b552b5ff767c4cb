#pragma once

#include "core.h"
#include "gaintools.h"
#include "ui_sonvel.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QProcess>
#include <QSet>
#include <QStringList>
#include <QUrl>

class QAction;
class QTimer;
class renameFiles;

/// The main window: status panel, context-menu actions, the gain tool processes and the
/// renamer. Its member functions are defined in the folders of the subsystems they belong to.
class Sonvel : public QMainWindow, private Core {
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

private:
    void construct(const QStringList& arguments);

    // app
    void startupInitiations();
    void fitFormToItsTexts();
    void showErrors();
    void openDialog(QString text);
    QString aboutText() const;
    QString donateText() const;
    void holdPanelPainting();

    // settings
    void loadSettings();
    void saveSettings();

    // intake
    void findFiles(const QString& folder);
    void processRawFileList(QList<QUrl>& urls);
    void openDirectoryDialog();
    void processFoundFiles();

    // gain
    void processOutput();
    void processFiles_AlbumGain();
    void connectGainProcessErrors();
    void trackToolFailedToStart();
    void albumToolFailedToStart(QProcess* process);
    void logAlbumToolExit(QProcess* process);
    void showRunningTrackFile();
    GainTools::ToolPaths gainToolPaths() const;

    Ui_SonvelClass ui;
    renameFiles* renamer = nullptr;
    bool gainOnly = false;
    QTimer* elapsedTimer = nullptr;
    QProcess* trackGainProcess = nullptr;
    QProcess* albumGainProcess = nullptr;
    QProcess* metaflacProcess = nullptr;
    QAction* aboutAction = nullptr;
    QAction* stopAction = nullptr;
    QAction* configureAction = nullptr;
    QAction* exitAction = nullptr;
    QString errorLog;
    QString albumPassText;

    // app: a Quit() asked for before the event loop runs takes effect once it does.
    bool quitPending = false;
    // app: paces the painting of the status panel during fast passes.
    QTimer* panelPaintTimer = nullptr;

    // intake: index beside fileList, so the duplicate check stays constant-time.
    QSet<QString> listedFiles;

    // gain: a file handed to trackGainProcess whose end has not been taken yet, and whether
    // that run failed to start (there is no finished() then).
    bool trackRunOutstanding = false;
    bool trackStartFailed = false;
    // gain: an album tool run under way (albumGainProcess or metaflacProcess), and the number
    // of files it was given.
    bool albumRunOutstanding = false;
    int albumSize = 0;

    // settings
    /// Where each tool is looked for when its configured path is missing, in the order
    /// mp3gain, aacgain, vorbisgain, metaflac, id3v2.
    static QStringList& defaultToolPaths();
};
