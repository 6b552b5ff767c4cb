#pragma once

#include "base/logentry.h"
#include "base/mediakind.h"

#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>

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
};

/// A thread of its own for one job, off the window's: the job is moved to it and started there,
/// and its signals reach the run's objects queued. The thread ends when the job has ended, or
/// when the JobThread goes, which asks the job to stop and waits for the thread.
class JobThread : public QObject {
    Q_OBJECT
public:
    /// Takes job (which must have no parent) and runs it on a new thread.
    explicit JobThread(Job* job, QObject* parent = nullptr);
    ~JobThread() override;

    /// The job, until it has gone with its thread.
    Job* job() const { return owned; }
    /// Asks the job to stop and returns at once; its ended() says when it has. Safe however
    /// far the job is, also once it has gone.
    void stop();
    /// Asks the job to stop and waits until its thread has ended (its ended() is queued to
    /// the receivers on other threads by then).
    void stopAndWait();

private:
    QPointer<Job> owned;
    QThread* thread = nullptr;
    // Held while the job is asked to stop from outside, and by its thread as it ends: the job
    // is deleted on its thread as that ends, never while it is being asked.
    QMutex ending;
    bool jobGoing = false;
};
