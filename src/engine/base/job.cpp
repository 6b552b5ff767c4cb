#include "base/job.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>

void Job::stop() {
    if (asked.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this, [this] { stopping(); }, Qt::QueuedConnection);
}

JobThread::JobThread(Job* job, QObject* parent)
    : QObject(parent)
    , owned(job)
    , thread(new QThread(this)) {
    owned->moveToThread(thread);
    // The job goes on its own thread once it has ended; the thread ends after it. The quit is
    // told on the job's thread: stopAndWait() holds the thread that owns this object.
    connect(owned, &Job::ended, thread, &QThread::quit, Qt::DirectConnection);
    connect(
        thread, &QThread::finished, owned,
        [this] {
            const QMutexLocker locker(&ending);
            jobGoing = true;
        },
        Qt::DirectConnection);
    connect(thread, &QThread::finished, owned, &QObject::deleteLater);
    connect(thread, &QThread::started, owned, &Job::start);
    thread->start();
}

JobThread::~JobThread() {
    stopAndWait();
}

void JobThread::stop() {
    const QMutexLocker locker(&ending);
    if (!jobGoing && owned)
        owned->stop();
}

void JobThread::stopAndWait() {
    if (!thread->isRunning())
        return;
    stop();
    thread->wait();
}
