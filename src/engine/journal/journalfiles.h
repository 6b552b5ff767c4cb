#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

/// Where the journals of the runs live, and the lock that keeps an undo apart from another
/// undo and from a run writing its journal.
namespace JournalFiles {

/// How many journals are kept; a new one deletes the oldest beyond this.
constexpr int keptRuns = 20;

/// $XDG_DATA_HOME/Tavlin/Sonvel/journal, or ~/.local/share/Tavlin/Sonvel/journal when
/// XDG_DATA_HOME is unset, empty or not absolute. Read anew on every call; not created here.
QString folder();

/// The journals in folder(), oldest first (their names sort by the time they were begun).
QStringList journals();

/// Makes a folder's entries (a new file in it) durable. A file system that cannot sync a
/// folder says EINVAL; that counts as done.
bool syncFolder(const QString& folder);

} // namespace JournalFiles

/// A lock (flock(2) on a hidden file in the journal folder) held for as long as the object
/// lives or until release(). A run writing its journal holds it shared, so runs go side by
/// side; an undo holds it alone, so that two undos, or an undo and a run, never move the same
/// tree at once.
class JournalLock {
public:
    enum class Mode { Shared, Exclusive };

    JournalLock() = default;
    ~JournalLock();
    JournalLock(const JournalLock&) = delete;
    JournalLock& operator=(const JournalLock&) = delete;

    /// Takes the lock, waiting up to the wait set below while another holds it. False when it
    /// could not be had: the folder or the lock file cannot be made, or another undo or run
    /// kept it all that time (busy() tells the two apart; errorString() says why).
    bool acquire(Mode mode);
    void release();
    bool held() const { return fd >= 0; }
    bool busy() const { return wasBusy; }
    QString errorString() const { return error; }

    /// How long acquire() waits for another holder; one second unless a test sets it.
    static void setWaitMilliseconds(int milliseconds);
    /// Called, on the waiting thread, each time acquire() finds the lock held by another and
    /// is about to wait: a test lets the other go there, so that a wait is surely waited.
    static void setBusyListener(std::function<void()> listener);

private:
    int fd = -1;
    bool wasBusy = false;
    QString error;
};

/// The trees a run works on, claimed for as long as the object lives or until release(), so
/// that a second run over a file or folder a live run works on (in this process or another
/// of the same user) is told so before it touches anything. A run's claim is a file in the
/// journal folder's "runs" folder that lists its canonical paths and is locked (flock) by the
/// run alone; the lock of a run that died goes with it, and its file is then stale. Two paths
/// clash when one is the other or lies inside it.
class RunTreeLock {
public:
    RunTreeLock() = default;
    ~RunTreeLock();
    RunTreeLock(const RunTreeLock&) = delete;
    RunTreeLock& operator=(const RunTreeLock&) = delete;

    /// Claims paths (absolute) for this run beside what it holds already; those that clash
    /// with another live run's are left out and returned in busy, each with the path of the
    /// other run's it clashes with. False, with errorString(), when the claims cannot be read
    /// or written; nothing is then claimed.
    bool claim(const QStringList& paths, QList<QPair<QString, QString>>* busy);
    void release();
    QStringList claimed() const { return roots; }
    QString errorString() const { return error; }

    /// Whether path is inside root or is root (both canonical).
    static bool within(const QString& path, const QString& root);

private:
    int fd = -1;
    QByteArray fileName;
    QStringList roots;
    QString error;
};
