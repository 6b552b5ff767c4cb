#include "cover/requestpacer.h"

RequestPacer::RequestPacer(int intervalMs, QObject* parent)
    : QObject(parent)
    , intervalMs(intervalMs) {
    timer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early, which would bring two starts too close.
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &RequestPacer::runNext);
}

void RequestPacer::enqueue(std::function<void()> start) {
    queue.enqueue(std::move(start));
    schedule();
}

void RequestPacer::clear() {
    queue.clear();
    timer.stop();
}

void RequestPacer::schedule() {
    if (queue.isEmpty() || timer.isActive())
        return;
    const qint64 wait =
        sinceLastStart.isValid() ? std::max<qint64>(0, intervalMs - sinceLastStart.elapsed()) : 0;
    timer.start(int(wait));
}

void RequestPacer::runNext() {
    if (queue.isEmpty())
        return;
    // Even a precise timer is only as good as the system's; the interval is a promise.
    if (sinceLastStart.isValid() && sinceLastStart.elapsed() < intervalMs) {
        schedule();
        return;
    }
    const std::function<void()> start = queue.dequeue();
    sinceLastStart.start();
    start();
    schedule();
}
