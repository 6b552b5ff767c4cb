#pragma once

#include "base/logentry.h"
#include "base/mediakind.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

class QThread;

/// Where a job stands, in items: what it works on and how far it is.
struct JobProgress {
    /// The folder and the file worked on; empty when there is none.
    QString folder;
    QString file;
    /// The kind of the file worked on; None when there is no file.
    MediaKind::Kind kind = MediaKind::Kind::None;
    /// Items done of total; a total of 0 says the job does not know it yet.
    int done = 0;
    int total = 0;
    /// The job cannot say how far it is (metaflac says nothing): the bar turns without an end.
    bool busy = false;
    /// Of the items done, those passed over (a file without tags).
    int skipped = 0;
};

Q_DECLARE_METATYPE(JobProgress)

/// A long job of a run: the walk, the gain work, the tags and renames, the covers. It is given
/// everything it needs before start(), reports only through its signals, never holds the run
/// that runs it, and ends once: ended() is its last signal, after a stop as after its work.
/// What it needs of a person is a request it signals and an answer it is given; it opens no
/// dialog and runs no event loop of its own.
class Job : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Job() override = default;

    /// Begins the work, on the thread the job lives on.
    virtual void start() = 0;
    /// Asks the job to end, from any thread: it ends as soon as it can (a tool at work
    /// finishes its file first) and says so with ended(true). Asking twice is asking once.
    void stop();
    bool stopAsked() const { return asked.load(); }
    /// Blocks the calling thread until stop() was asked or timeoutMs passed (-1: no limit);
    /// true when it was asked. For a test that holds a job at a JobHook until Stop comes.
    bool waitForStop(int timeoutMs = -1) const;

Q_SIGNALS:
    void progressed(const JobProgress& progress);
    void logEntry(const LogEntry& entry);
    /// The job is over; stopped when it ended because it was asked to.
    void ended(bool stopped);

protected:
    /// Runs on the job's thread once stop() was asked: ends what is under way. A job whose
    /// work looks at stopAsked() between items needs nothing here.
    virtual void stopping() {}

private:
    std::atomic_bool asked{false};
    mutable std::mutex askedLock;
    mutable std::condition_variable askedChanged;
};

/// A seam for tests: a job given one calls it on its own thread at a named point (the tag
/// walk before each file, the folder walk before each path and every few entries), with the
/// item it is about to work on. A test holds the job there, on a semaphore it releases or
/// until Stop comes (Job::waitForStop), and so knows exactly which items were done when Stop
/// came. The job looks at stopAsked() right after the hook returns.
using JobHook = std::function<void(Job& job, const QString& item)>;

/// A thread of its own for one job, off the window's: the job is moved to it and started there,
/// and its signals reach the run's objects queued. The thread ends when the job has ended, or
/// when the JobThread goes, which asks the job to stop and waits for the thread. The job lives
/// as long as the JobThread: once the thread has ended, what the job holds may be read from
/// the JobThread's thread.
class JobThread : public QObject {
    Q_OBJECT
public:
    /// Takes job (which must have no parent) and runs it on a new thread.
    explicit JobThread(Job* job, QObject* parent = nullptr);
    ~JobThread() override;

    /// The job; it goes with the JobThread.
    Job* job() const { return owned; }
    /// Asks the job to stop and returns at once; its ended() says when it has.
    void stop();
    /// Asks the job to stop and waits until its thread has ended (its ended() is queued to
    /// the receivers on other threads by then). Safe while the job ends by itself, and after.
    void stopAndWait();

private:
    Job* owned = nullptr;
    QThread* thread = nullptr;
};
