#include "gain/toolpool.h"

#include <QProcess>
#include <QTimer>

#include <csignal>
#include <unistd.h>

ToolPool::ToolPool(QObject* parent)
    : QObject(parent) {}

ToolPool::~ToolPool() {
    // None of the ends may reach the callers, which may be going as well. A tool still running
    // finishes its file, as after a stop.
    for (Slot& slot : slots_) {
        if (!slot.process)
            continue;
        slot.process->disconnect(this);
        if (slot.process->state() != QProcess::NotRunning)
            slot.process->closeWriteChannel();
    }
    // Told all at once, they finish side by side.
    for (Slot& slot : slots_) {
        if (slot.process && slot.process->state() != QProcess::NotRunning)
            slot.process->waitForFinished(-1);
    }
}

void ToolPool::setLimit(int jobs) {
    // A request for 0 gives 1, one for 40 gives 16. Slots above a lowered limit are no longer
    // offered by start(), but busy() still counts them while their jobs run.
    jobLimit = qBound(1, jobs, 16);
}

int ToolPool::busy() const {
    int count = 0;
    for (const Slot& slot : slots_)
        count += slot.busy ? 1 : 0;
    return count;
}

QProcess* ToolPool::process(int index) {
    while (slots_.size() <= index) {
        const int at = int(slots_.size());
        auto* process = new QProcess(this);
        process->setProcessChannelMode(QProcess::MergedChannels);
        // Between fork and exec: only calls that are safe there.
        process->setChildProcessModifier([] {
            ::setpgid(0, 0);
            ::signal(SIGPIPE, SIG_IGN);
        });
        connect(process, &QProcess::readyRead, this, [this, at] {
            Slot& slot = slots_[at];
            if (!slot.busy)
                return;
            slot.output += slot.process->readAll();
            if (slot.progress)
                slot.progress(slot.output);
        });
        connect(process, &QProcess::finished, this, [this, at] { finish(at, false); });
        // A program that cannot be started gives errorOccurred(FailedToStart) and never
        // finished(); its end is handed on from the event loop, never from inside start().
        connect(process, &QProcess::errorOccurred, this, [this, at](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart || !slots_.at(at).busy)
                return;
            const quint64 job = slots_.at(at).job;
            QTimer::singleShot(0, this, [this, at, job] {
                if (slots_.at(at).busy && slots_.at(at).job == job &&
                    slots_.at(at).process->state() == QProcess::NotRunning)
                    finish(at, true);
            });
        });
        slots_.append(Slot{process, false, 0, {}, {}, {}});
    }
    return slots_.at(index).process;
}

int ToolPool::start(const QString& program, const QStringList& arguments, Done done,
                    Progress progress) {
    int free = -1;
    for (int i = 0; i < jobLimit && free < 0; ++i) {
        if (i >= slots_.size() || !slots_.at(i).busy)
            free = i;
    }
    if (free < 0)
        return -1;
    // Comes before the reference below, since process() may append to slots_ and leave an earlier
    // reference dangling.
    QProcess* tool = process(free);
    Slot& slot = slots_[free];
    slot.busy = true;
    ++slot.job;
    slot.output.clear();
    slot.done = std::move(done);
    slot.progress = std::move(progress);
    tool->setProgram(program);
    tool->setArguments(arguments);
    tool->start(QIODevice::ReadWrite);
    return free;
}

void ToolPool::finish(int index, bool failedToStart) {
    Slot& slot = slots_[index];
    if (!slot.busy)
        return;
    ToolRunEnd end;
    end.program = slot.process->program();
    end.failedToStart = failedToStart;
    if (!failedToStart) {
        // Picks up what arrived after the last readyRead.
        end.output = slot.output + slot.process->readAll();
        end.end.crashed = slot.process->exitStatus() == QProcess::CrashExit;
        end.end.exitCode = slot.process->exitCode();
    }
    // The slot is emptied first because done may call start(), which can take this very slot or
    // grow slots_; slot must not be touched after the call.
    const Done done = std::move(slot.done);
    slot.busy = false;
    slot.done = Done();
    slot.progress = Progress();
    slot.output.clear();
    if (done)
        done(end);
}

void ToolPool::stopAll() {
    QList<Slot*> stopping;
    for (Slot& slot : slots_) {
        if (!slot.busy)
            continue;
        // Marked free first: the finished() of its end finds nothing to hand on.
        slot.busy = false;
        slot.done = Done();
        slot.progress = Progress();
        slot.output.clear();
        if (slot.process->state() != QProcess::NotRunning)
            slot.process->closeWriteChannel();
        stopping.append(&slot);
    }
    // Told all at once, they finish side by side.
    for (Slot* slot : std::as_const(stopping)) {
        if (slot->process->state() != QProcess::NotRunning)
            slot->process->waitForFinished(-1);
        slot->process->readAll();
    }
}
