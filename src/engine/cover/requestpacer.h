#pragma once

#include "cover/coverclock.h"

#include <QObject>
#include <QQueue>

#include <functional>

/// Starts requests to one service no more often than it allows, for as long as the object
/// lives, however the starts are queued: at most a number of starts within any window of
/// time (MusicBrainz: one a second; Deezer: 50 in 5 s), as its clock tells the time. A start is
/// always run from the clock's timer, never from inside enqueue(). Engine code: QtCore only.
class RequestPacer : public QObject {
    Q_OBJECT
public:
    /// One start per intervalMs.
    explicit RequestPacer(int intervalMs, QObject* parent = nullptr);
    /// At most count starts within any windowMs of clock (the machine's when null).
    RequestPacer(int count, int windowMs, CoverClock* clock, QObject* parent = nullptr);

    /// The window; with one start per window, the least time between two starts.
    int interval() const { return windowMs; }
    int count() const { return maxStarts; }

    /// Queues start; it runs once every start queued before it has run and the window holds
    /// fewer than count() starts.
    void enqueue(std::function<void()> start);

    /// Drops every start not run yet (the run is cancelled). The times of the last starts are
    /// kept, so the next one still waits for its turn.
    void clear();

    /// Starts queued and not run yet.
    int pending() const { return int(queue.size()); }

private:
    void schedule();
    void runNext();
    /// How long until the window has room for one more start; 0 when it has now.
    qint64 waitForRoom() const;

    int maxStarts;
    int windowMs;
    QQueue<std::function<void()>> queue;
    CoverClock* clock;
    CoverTimer* timer;
    /// When the starts within the window ran, by clock, oldest first.
    QQueue<qint64> recentStarts;
};
