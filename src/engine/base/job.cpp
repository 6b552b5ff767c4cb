#include "base/job.h"

#include <QMetaObject>
#include <QThread>

#include <chrono>

void Job::stop() {
    {
        const std::lock_guard<std::mutex> hold(askedLock);
        if (asked.exchange(true))
            return;
    }
    askedChanged.notify_all();
    QMetaObject::invokeMethod(
        this, [this] { stopping(); }, Qt::QueuedConnection);
}

bool Job::waitForStop(int timeoutMs) const {
    std::unique_lock<std::mutex> hold(askedLock);
    const auto isAsked = [this] { return asked.load(); };
    if (timeoutMs < 0) {
        askedChanged.wait(hold, isAsked);
        return true;
    }
    return askedChanged.wait_for(hold, std::chrono::milliseconds(timeoutMs), isAsked);
}

JobThread::JobThread(Job* job, QObject* parent)
    : QObject(parent)
    , owned(job)
    , thread(new QThread(this)) {
    owned->moveToThread(thread);
    // The thread is told to quit from the job's own thread, as the job ends: queued to this
    // object's thread, a stopAndWait() there would wait for a quit it holds up itself.
    connect(
        owned, &Job::ended, owned, [this] { thread->quit(); }, Qt::DirectConnection);
    connect(thread, &QThread::started, owned, &Job::start);
    thread->start();
}

JobThread::~JobThread() {
    stopAndWait();
    // The thread has ended: nothing runs on the job any more, and what it left posted to
    // itself goes with it.
    delete owned;
}

void JobThread::stop() {
    owned->stop();
}

void JobThread::stopAndWait() {
    // Whether the thread still runs or has just ended, the job is there to be asked: it goes
    // only with this object.
    owned->stop();
    thread->wait();
}
