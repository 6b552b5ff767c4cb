/*
 * Spaces out queued starts with a sliding window over the times of the latest ones. enqueue() arms
 * the timer through schedule(), and its timeout calls runNext(), which runs one start and arms the
 * timer for the next. An active timer is left alone, so a burst of enqueue() calls shares one
 * wait.
 */
#include "cover/requestpacer.h"

#include <algorithm>

RequestPacer::RequestPacer(int intervalMs, QObject* parent)
    : RequestPacer(1, intervalMs, nullptr, parent) {}

RequestPacer::RequestPacer(int count, int windowMs, CoverClock* clock, QObject* parent)
    : QObject(parent)
    , maxStarts(std::max(1, count))
    , windowMs(std::max(0, windowMs))
    , clock(clock ? clock : CoverClock::system())
    , timer(this->clock->makeTimer(this)) {
    timer->setObjectName(QStringLiteral("coverPace"));
    connect(timer, &CoverTimer::timeout, this, &RequestPacer::runNext);
}

void RequestPacer::enqueue(std::function<void()> start) {
    queue.append(std::move(start));
    schedule();
}

void RequestPacer::clear() {
    queue.clear();
    timer->stop();
}

// With two starts per 1000 ms, run at 0 and 400, a call at 700 gives 300.
qint64 RequestPacer::waitForRoom() const {
    if (recentStarts.size() < maxStarts)
        return 0;
    // The oldest start of a full window must leave it first.
    const qint64 oldest = recentStarts.at(recentStarts.size() - maxStarts);
    return std::max<qint64>(0, oldest + windowMs - clock->now());
}

void RequestPacer::schedule() {
    if (queue.isEmpty() || timer->isActive())
        return;
    timer->start(waitForRoom());
}

void RequestPacer::runNext() {
    if (queue.isEmpty())
        return;
    // Even a precise timer is only as good as the system's; the window is a promise.
    if (waitForRoom() > 0) {
        schedule();
        return;
    }
    // The queue and the times are updated before start() runs, so a start that itself calls
    // enqueue() or clear() finds them current.
    const std::function<void()> start = queue.dequeue();
    recentStarts.enqueue(clock->now());
    while (recentStarts.size() > maxStarts)
        recentStarts.dequeue();
    start();
    schedule();
}
