#pragma once

#include "base/logentry.h"
#include "gain/gainrules.h"
#include "gain/gaintools.h"
#include "run/core.h"
#include "run/runpanel.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <optional>

class AlbumGainPass;
class CoverReview;
class ToolPool;
class RenameReview;
class TrackGainPass;
class renameFiles;

/// One whole run over the files and folders given: intake, then the gain pass, then renaming
/// and covers. It works on a Core (the window's own, or the command-line program's) and tells
/// what it does through signals; what it needs of a person goes through WalkControl and
/// CoverReview.
///
/// Status 0 starts a run's display, 1 and 2 end it (2 also resets the panel and ends any tool
/// still running), as the window's status display has always had it.
class SonvelRun : public QObject {
    Q_OBJECT
public:
    explicit SonvelRun(Core& core, QObject* parent = nullptr);
    ~SonvelRun() override;

    /// A whole run over these file system paths, as if they were dropped.
    void start(const QStringList& paths);
    /// Stop: every tool is ended, nothing more is renamed or fetched, the run ends.
    void stop();

    // The steps of the run, as the window names them.
    void processRawFileList(QList<QUrl>& urls);
    /// Walks folder into the run's list; false when the walk was stopped (the run has ended).
    bool findFiles(const QString& folder);
    void processFoundFiles();
    void setGUI_To(int status = 2, const QString& message = QString());
    /// Makes the duplicate index match the list again (the list is changed elsewhere).
    void rebuildIndex();

    void setWalkControl(WalkControl* control) { walkControl = control; }
    void setCoverReview(CoverReview* review);
    /// Who is shown the planned renames when the settings ask for a preview.
    void setRenameReview(RenameReview* review);

    TrackGainPass* trackPass() const { return track; }
    AlbumGainPass* albumPass() const { return album; }
    renameFiles* renamer() const { return tagRenamer; }
    /// The gain tools of both passes, core.parallelJobs at once.
    ToolPool* tools() const { return pool; }

    Core& core;
    /// Only gain: the list is not handed to the renamer.
    bool gainOnly = false;
    /// The last run ended because its paths held no media file.
    bool noMediaFound = false;

    // Used by the passes.
    const PanelFigures& panel() const { return shown; }
    void showFigures(const PanelFigures& figures);
    void showStatusText(const QString& text);
    void showKind(GainTools::Kind kind);
    void setBusy(bool busy);
    void log(const LogEntry& entry);
    void startRenaming();
    void requestQuit() { Q_EMIT quitRequested(); }
    GainTools::ToolPaths gainToolPaths() const;

    /// Why path must not go to its tool, if it must not: a zero-byte file is no media file
    /// (mp3gain says nothing of it and ends with 0), and mp3gain would overwrite a file where
    /// it writes its temporary copy.
    std::optional<LogEntry> refusal(const QString& path) const;
    /// One file of the pass has ended: counted once, logged as the result says.
    void fileEnded(const QString& path, const GainRules::FileResult& result);
    /// One file of the pass has failed before or without its tool: counted and logged.
    void fileFailed(const LogEntry& entry);
    /// The file at path failed because its tool, program, could not be started.
    void toolNotStarted(const QString& path, const QString& program);
    /// Kills every running gain tool; of the files under way, removes a temporary copy of
    /// mp3gain's that the killed run left (refusal() made sure none was there before).
    void stopTools(const QStringList& filesUnderWay);
    /// The figures of a gain pass from the counters, with file shown as the one worked on.
    PanelFigures passFigures(const QString& file, int progress = 0) const;
    /// The end of a gain pass: the renamer takes over, or the run ends.
    void endGainPass();

Q_SIGNALS:
    /// 0: a run's display starts; 1 and 2: the run ends (text is the final status).
    void statusChanged(int status, const QString& text);
    void figuresChanged(const PanelFigures& figures);
    /// Only the status text changed.
    void statusTextChanged(const QString& text);
    /// The folder walk's count of files still to do.
    void toDoChanged(int toDo);
    /// The kind of the file being worked on (GainTools::Kind).
    void kindChanged(int kind);
    /// The bar turns without an end (metaflac tells nothing of its progress), or no longer.
    void busyChanged(bool busy);
    void logEntry(const LogEntry& entry);
    /// The run ended and the settings ask for the program to end with it.
    void quitRequested();

private:
    bool walkGoesOn();
    /// Logs the entries the intake could not name and counts each as failed.
    void logUnnamedEntries();

    void countFile(bool gained);

    ToolPool* pool = nullptr;
    TrackGainPass* track = nullptr;
    AlbumGainPass* album = nullptr;
    renameFiles* tagRenamer = nullptr;
    WalkControl* walkControl = nullptr;
    PanelFigures shown;
    // Between a status 0 and the run's end.
    bool running = false;
    // intake: index beside the list, so the duplicate check stays constant-time.
    QSet<QString> listedFiles;
};
