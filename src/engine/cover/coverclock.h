#pragma once

#include <QObject>
#include <QtGlobal>

class CoverTimer;

/// Where the cover requests read the time and wait: the machine's steady clock and Qt's timers
/// in the program; a test gives them a clock of its own and moves it itself, so that a pace, a
/// wait after a busy answer or a time limit is kept the same way on a fast machine and a slow
/// one. Engine code: QtCore only.
class CoverClock {
public:
    virtual ~CoverClock() = default;

    /// Milliseconds on a time line that never goes back.
    virtual qint64 now() const = 0;
    /// A new single-shot timer on this clock, owned by parent.
    virtual CoverTimer* makeTimer(QObject* parent) = 0;

    /// The machine's steady clock with precise timers; lives as long as the program.
    static CoverClock* system();
};

/// A single-shot timer of a CoverClock. timeout() never comes from inside start(); a timer
/// stopped or started again does not fire for its earlier start.
class CoverTimer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Fires once, ms after now on its clock (at once, from the event loop, for 0 or less).
    virtual void start(qint64 ms) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

Q_SIGNALS:
    void timeout();
};
