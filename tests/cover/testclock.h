#pragma once

#include "cover/coverclock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <limits>

/// Handles events as they come until condition holds; false when 20 s pass without it.
inline bool handleEventsUntil(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(20000);
    // Only wakes the loop below to look at the deadline when nothing else comes.
    QTimer wake;
    wake.start(500);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

/// A CoverClock that moves only when the test moves it. advance() fires the timers that come
/// due on the way, in the order of their times (those due at one time in the order they were
/// started), each with now() at its own time; a timer started from one of them fires in the
/// same advance when it is due by then. A timer started for 0 ms or less is due at once and
/// fires from the event loop, as a real one does.
class TestClock : public CoverClock {
public:
    TestClock() = default;
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;
    ~TestClock() override {
        for (Timer* timer : std::as_const(timers))
            timer->clock = nullptr;
    }

    qint64 now() const override { return current; }
    CoverTimer* makeTimer(QObject* parent) override {
        auto* timer = new Timer(this, parent);
        timers.append(timer);
        return timer;
    }

    /// Moves the clock on by ms, firing every timer due by then.
    void advance(qint64 ms) { advanceTo(current + ms); }
    void advanceTo(qint64 until) {
        while (Timer* timer = nextTimer(until)) {
            current = std::max(current, timer->due);
            timer->fire();
        }
        current = std::max(current, until);
    }
    /// Moves the clock to the next running timer and fires it, with any due at the same time;
    /// false when no timer runs.
    bool advanceToNext() {
        const Timer* next = nextTimer(std::numeric_limits<qint64>::max());
        if (!next)
            return false;
        advanceTo(next->due);
        return true;
    }

    /// Running timers whose object name is name (every running timer for an empty name).
    int running(const QString& name = QString()) const {
        int n = 0;
        for (const Timer* timer : timers)
            n += timer->active && (name.isEmpty() || timer->objectName() == name) ? 1 : 0;
        return n;
    }
    /// When the next running timer is due; -1 when none runs.
    qint64 nextDue() const {
        const Timer* next = nextTimer(std::numeric_limits<qint64>::max());
        return next ? next->due : -1;
    }

private:
    class Timer : public CoverTimer {
    public:
        Timer(TestClock* clock, QObject* parent)
            : CoverTimer(parent)
            , clock(clock) {}
        ~Timer() override {
            if (clock)
                clock->timers.removeOne(this);
        }

        void start(qint64 ms) override {
            active = true;
            due = clock->current + std::max<qint64>(0, ms);
            order = ++clock->starts;
            if (ms > 0)
                return;
            const quint64 thisStart = order;
            QMetaObject::invokeMethod(
                this,
                [this, thisStart] {
                    if (active && order == thisStart)
                        fire();
                },
                Qt::QueuedConnection);
        }
        void stop() override { active = false; }
        bool isActive() const override { return active; }

        void fire() {
            active = false;
            Q_EMIT timeout();
        }

        TestClock* clock;
        bool active = false;
        qint64 due = 0;
        quint64 order = 0;
    };

    Timer* nextTimer(qint64 until) const {
        Timer* next = nullptr;
        for (Timer* timer : timers) {
            if (!timer->active || timer->due > until)
                continue;
            if (!next || timer->due < next->due ||
                (timer->due == next->due && timer->order < next->order))
                next = timer;
        }
        return next;
    }

    qint64 current = 0;
    quint64 starts = 0;
    QList<Timer*> timers;
};
