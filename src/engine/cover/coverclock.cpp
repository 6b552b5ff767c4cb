/*
 * Supplies the real clock behind the cover requests: one shared instance reads elapsed time and
 * hands out single-shot timers that wrap a QTimer.
 */
#include "cover/coverclock.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

class SystemTimer : public CoverTimer {
public:
    explicit SystemTimer(QObject* parent)
        : CoverTimer(parent) {
        timer.setSingleShot(true);
        // A coarse timer may fire up to 5 % early, which would bring two paced starts too close.
        timer.setTimerType(Qt::PreciseTimer);
        connect(&timer, &QTimer::timeout, this, &CoverTimer::timeout);
    }

    void start(qint64 ms) override {
        // QTimer takes an int, so the wait is clamped before the cast: -5 becomes 0, and
        // 3000000000 becomes 2147483647 instead of overflowing.
        timer.start(int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
    }
    void stop() override { timer.stop(); }
    bool isActive() const override { return timer.isActive(); }

private:
    QTimer timer;
};

class SystemClock : public CoverClock {
public:
    SystemClock() { started.start(); }

    qint64 now() const override { return started.elapsed(); }
    CoverTimer* makeTimer(QObject* parent) override { return new SystemTimer(parent); }

private:
    QElapsedTimer started;
};

} // namespace

CoverClock* CoverClock::system() {
    // Built on the first call, which is where now() starts counting from 0; only differences
    // between readings mean anything.
    static SystemClock clock;
    return &clock;
}
