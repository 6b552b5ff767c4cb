#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QQueue>
#include <QTimer>

#include <functional>

/// Starts requests to one host no closer together than a given interval, for as long as the
/// object lives, however the starts are queued: MusicBrainz asks for at most one request a
/// second from each program. A start is always run from the event loop, never from inside
/// enqueue(). Engine code: QtCore only.
class RequestPacer : public QObject {
    Q_OBJECT
public:
    explicit RequestPacer(int intervalMs, QObject* parent = nullptr);

    int interval() const { return intervalMs; }

    /// Queues start; it runs once every start queued before it has run and at least the
    /// interval after the previous start.
    void enqueue(std::function<void()> start);

    /// Drops every start not run yet (the run is cancelled). The time of the last start is
    /// kept, so the next one still waits for its turn.
    void clear();

    /// Starts queued and not run yet.
    int pending() const { return int(queue.size()); }

private:
    void schedule();
    void runNext();

    int intervalMs;
    QQueue<std::function<void()>> queue;
    QTimer timer;
    QElapsedTimer sinceLastStart;
};
