#include "base/job.h"

#include <QMetaObject>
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
    // The job goes on its own thread once it has ended; the thread ends after it. The thread
    // is told from the job's thread itself: a run waiting for it in stopAndWait() would never
    // see a quit queued to its own.
    connect(owned, &Job::ended, thread, &QThread::quit, Qt::DirectConnection);
    connect(thread, &QThread::finished, owned, &QObject::deleteLater);
    connect(thread, &QThread::started, owned, &Job::start);
    thread->start();
}

JobThread::~JobThread() {
    stopAndWait();
}

void JobThread::stopAndWait() {
    if (!thread->isRunning())
        return;
    if (owned)
        owned->stop();
    thread->wait();
}
