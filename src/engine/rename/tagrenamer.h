#pragma once

#include "base/logentry.h"
#include "media/id3tags.h"
#include "media/writelog.h"
#include "rename/renameplan.h"
#include "run/runpanel.h"
#include "settings/runsettings.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

/// Reads the tags of a run's files in-process, renames the files from the file template and,
/// at the end of the run, the album folders from the folder template. Each album folder it
/// meets is reported (albumFound) so that its cover can be fetched.
///
/// The tags are read in slices of a few milliseconds, one slice per turn of the event loop, so
/// the window paints and a Stop is seen while a large collection is read. After stop()
/// nothing more is renamed in that run.
///
/// Without a preview each file is renamed as soon as its tags are read. With a preview (a
/// RenameReview set and preview asked for) every tag is read first, the whole plan goes to
/// the review, and only then are the chosen files renamed; the chosen folders are renamed by
/// renameFolders().
///
/// Every rename is written to the run's journal (a WriteLog) before it is done; when the journal
/// cannot be written nothing more is renamed in that run. The covers saved in a run that
/// renames anything are written to the journal as files the run created.
class TagRenamer : public QObject {
    Q_OBJECT
public:
    explicit TagRenamer(QObject* parent = nullptr);
    ~TagRenamer() override;

    /// Reads the tags of files and renames them as settings ask; tagsDone() (or cancelled())
    /// when every file was read.
    void start(const RunSettings& given, const QStringList& list);
    /// The journal the next start() writes into: the run's, shared with its other jobs and
    /// closed by the run. Without one, the renames are written down nowhere.
    void setJournal(std::shared_ptr<WriteLog> journal) { givenJournal = std::move(journal); }
    /// Renames the album folders met (those the review left ticked); foldersDone() after.
    void renameFolders();
    void stop();

    /// How many files one slice of the tag walk reads before the event loop gets its turn;
    /// 0 (the default) reads for a few milliseconds instead. With a limit the walk takes the
    /// same steps on every machine, so that a test can stop it between two given slices.
    void setSliceLimit(int files) { filesPerSlice = qMax(0, files); }

    /// Who is shown the planned renames of a run started with preview; without one the
    /// renames are done as planned.
    void setRenameReview(RenameReview* review) { renameReview = review; }

    /// True for the kinds whose tags are read: every kind the program knows.
    static bool isTaggedKind(const QString& path);
    /// The folders never renamed whatever the templates say are judged against these: $HOME
    /// and the home folder the user database names, when they differ.
    static QStringList homeFolders();
    /// True for a folder never renamed (NameTemplate::isProtectedFolder) against any of homes.
    static bool isProtected(const QString& folder, const QStringList& homes);

public Q_SLOTS:
    /// A cover.jpg the run saved at path: written to the journal of a run that renames.
    void journalCover(const QString& path, const QByteArray& content);

Q_SIGNALS:
    void figuresChanged(const PanelFigures& figures);
    void logEntry(const LogEntry& entry);
    /// An album folder (a disc folder's parent) and the tags its files share.
    void albumFound(const QString& folder, const ID3Tags& tags);
    /// The plan goes to the review now.
    void reviewStarted();
    /// Every file was read and, as asked, renamed.
    void tagsDone();
    /// The person cancelled the preview: the run must end as a Stop ends it.
    void cancelled();
    /// The album folders were renamed.
    void foldersDone();
    /// A file of the run has its new name now.
    void fileRenamed(const QString& from, const QString& to);
    /// An album folder has its new name now.
    void folderRenamed(const QString& from, const QString& to);

private:
    void log(LogEntry::Kind kind, const QString& path, const QString& target = QString());
    /// Reads files for a few milliseconds, then gives the event loop its turn.
    void readSlice();
    void readTags(const QString& path);
    /// Names each album folder and asks for its cover, from what its files share.
    void planAlbums();
    /// The tags have all been read: the review, if asked, then the end of the walk.
    void allRead();
    void showReading(const QString& path);
    /// The folders to rename, deeper ones first.
    QStringList folderOrder() const;
    /// Whether folder is one the run keeps by name (RunSettings::keptFolders) or lies above
    /// one.
    bool isKept(const QString& folder) const;
    /// Shows the plan to the review and renames the chosen files; false when the person
    /// cancelled (the run is ending then).
    bool reviewAndRenameFiles();
    /// Renames a file the run read, logging a failure.
    void renameFile(const QString& oldPath, const QString& newName);

    enum class Renamed { Done, Failed, Stopped };
    /// Writes the rename to the journal and does it. Stopped: the journal could not be
    /// written, nothing was renamed and nothing more will be in this run.
    Renamed renameJournaled(const QString& from, const QString& to, WriteLog::EntryKind kind);
    void journalFailed();

    RunSettings settings;
    QStringList files;
    int fileIndex = 0;
    int skippedFiles = 0;
    bool stopped = true;
    int filesPerSlice = 0;
    // The tags of each album folder's files, and the album folders in the order met.
    QHash<QString, QList<ID3Tags>> albums;
    QStringList albumOrder;
    // Present absolute path of an album folder -> its new absolute path.
    QHash<QString, QString> foldersToRename;

    RenameReview* renameReview = nullptr;
    // The run shows its plan before it renames.
    bool planning = false;
    QList<PlannedRename> plannedFiles;
    std::shared_ptr<WriteLog> journal;
    std::shared_ptr<WriteLog> givenJournal;
    bool journalBroken = false;

    // Counts the runs, so that a slice queued for one run never reads in a later one.
    int runNumber = 0;
};
