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
    // The job goes on its own thread once it has ended; the thread ends after it.
    connect(owned, &Job::ended, thread, &QThread::quit);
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
