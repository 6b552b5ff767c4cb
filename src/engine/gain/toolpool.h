#pragma once

#include "gain/gaintools.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QProcess;

/// What a tool run left when it ended.
struct ToolRunEnd {
    QString program;
    /// Both channels, as the tool wrote them.
    QByteArray output;
    GainTools::ToolEnd end;
    /// The program could not be started at all; output and end say nothing then.
    bool failedToStart = false;
};

/// Up to a limit of gain tool processes at once, each on its own job. A slot's process is
/// kept and used again for the next job, so a limit of 1 runs the jobs one after another
/// through one process, as a sequential pass does. Each tool runs in a process group of its
/// own, so that a terminal's Ctrl+C reaches the program alone, which then stops the tools in
/// order; a tool ignores a broken pipe, so that one whose program died still finishes its file.
class ToolPool : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const ToolRunEnd&)>;
    /// Everything the tool has written so far, each time more arrives.
    using Progress = std::function<void(const QByteArray&)>;

    explicit ToolPool(QObject* parent = nullptr);
    ~ToolPool() override;

    /// At most this many tools run at once (1..16); a lower limit ends no running tool.
    void setLimit(int jobs);

    /// Number of jobs started whose end has not been handed on yet.
    int busy() const;
    bool hasRoom() const { return busy() < jobLimit; }

    /// Starts a job in a free slot and returns the slot; -1 when there is none. done is called
    /// from the event loop, once, when the tool has ended or could not be started; it may
    /// start further jobs.
    int start(const QString& program, const QStringList& arguments, Done done,
              Progress progress = Progress());

    /// Ends the input of every running tool and waits until it has ended: a tool killed in the
    /// middle of a file may leave mp3gain's gain in its frames without the undo data, so each
    /// finishes the file (or album) it is on. No done of theirs is called.
    void stopAll();

    /// The process of slot index (made when first asked for): for a look from outside.
    QProcess* process(int index);

private:
    struct Slot {
        QProcess* process = nullptr;
        bool busy = false;
        // Counts the slot's jobs, so that a late failed-start report of an earlier job
        // cannot end the job that runs now.
        quint64 job = 0;
        QByteArray output;
        Done done;
        Progress progress;
    };

    void finish(int index, bool failedToStart);

    QList<Slot> slots_;
    int jobLimit = 1;
};
