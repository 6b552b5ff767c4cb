// The job contract: a job runs on a thread of its own, reports queued to the thread that
// listens, ends once, and stops between two items when asked, from any thread. JobThread
// waits for it without needing the waiting thread's event loop.

#include "base/job.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

/// Works on items one after another, asking the hook before each and stopAsked() after it.
class ItemsJob : public Job {
    Q_OBJECT
public:
    explicit ItemsJob(int items)
        : items(items) {}
    JobHook hook;
    int done = 0;
    std::atomic<QThread*> ranOn{nullptr};

    void start() override {
        ranOn = QThread::currentThread();
        for (int i = 0; i < items; ++i) {
            if (hook)
                hook(*this, QString::number(i));
            if (stopAsked()) {
                Q_EMIT ended(true);
                return;
            }
            ++done;
            JobProgress progress;
            progress.done = done;
            progress.total = items;
            Q_EMIT progressed(progress);
        }
        Q_EMIT ended(false);
    }

private:
    int items;
};

/// Waits in its thread's event loop (as a job waits for an answer) until it is stopped.
class WaitingJob : public Job {
    Q_OBJECT
public:
    explicit WaitingJob(std::atomic_int& stoppings)
        : stoppings(stoppings) {}
    void start() override {}

protected:
    void stopping() override {
        ++stoppings;
        Q_EMIT ended(true);
    }

private:
    std::atomic_int& stoppings;
};

/// Released on the job's thread as the job ends: a wait that needs no event loop.
void releaseOnEnd(Job* job, QSemaphore& ended) {
    QObject::connect(
        job, &Job::ended, job, [&ended] { ended.release(); }, Qt::DirectConnection);
}

} // namespace

class TestJob : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<JobProgress>(); }

    // The job works off the listener's thread; its progress comes queued, in order, and its
    // end last, once.
    void runsOnItsOwnThread() {
        auto* job = new ItemsJob(5);
        QList<int> seen;
        QList<QThread*> deliveredOn;
        connect(job, &Job::progressed, this, [&](const JobProgress& progress) {
            seen << progress.done;
            deliveredOn << QThread::currentThread();
        });
        QSignalSpy ended(job, &Job::ended);
        QSemaphore over;
        releaseOnEnd(job, over);
        JobThread thread(job);
        over.acquire();
        thread.stopAndWait();
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.at(0).at(0).toBool(), false);
        QVERIFY(job->ranOn != nullptr);
        QVERIFY(job->ranOn != QThread::currentThread());
        QCoreApplication::processEvents();
        QCOMPARE(seen, (QList<int>{1, 2, 3, 4, 5}));
        QVERIFY(std::all_of(deliveredOn.begin(), deliveredOn.end(),
                            [](QThread* on) { return on == QThread::currentThread(); }));
        QCOMPARE(ended.count(), 1);
    }

    // Held before an item until Stop comes, the job ends there: the items before it are
    // done, no other; stopAndWait returns once it has ended, and its end follows, queued.
    void stopsBetweenTwoItems_data() {
        QTest::addColumn<int>("heldAt");
        QTest::newRow("first") << 0;
        QTest::newRow("middle") << 3;
        QTest::newRow("last") << 9;
    }
    void stopsBetweenTwoItems() {
        QFETCH(int, heldAt);
        auto* job = new ItemsJob(10);
        QSemaphore reached;
        job->hook = [&](Job& self, const QString& item) {
            if (item.toInt() == heldAt) {
                reached.release();
                QVERIFY(self.waitForStop());
            }
        };
        QSignalSpy ended(job, &Job::ended);
        JobThread thread(job);
        reached.acquire();
        thread.stopAndWait();
        QCOMPARE(job->done, heldAt);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.at(0).at(0).toBool(), true);
    }

    // A job that ended by itself is waited for at once, even before the waiting thread has
    // handled a single event of it; a stop after the end changes nothing.
    void waitsForAJobThatHasEnded() {
        auto* job = new ItemsJob(1);
        QSignalSpy ended(job, &Job::ended);
        QSemaphore over;
        releaseOnEnd(job, over);
        JobThread thread(job);
        over.acquire();
        // No event loop here: the thread's end waits for nothing this thread would handle.
        thread.stopAndWait();
        QCOMPARE(job->done, 1);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.at(0).at(0).toBool(), false);
        thread.stopAndWait();
        QCoreApplication::processEvents();
        QCOMPARE(ended.count(), 1);
    }

    // Stop asked from other threads, twice: the job's stopping() runs once, on its own
    // thread, and the job ends once.
    void stopFromOtherThreads() {
        std::atomic_int stoppings{0};
        auto* job = new WaitingJob(stoppings);
        QSignalSpy ended(job, &Job::ended);
        JobThread thread(job);
        std::thread first([job] { job->stop(); });
        std::thread second([job] { job->stop(); });
        first.join();
        second.join();
        QVERIFY(job->stopAsked());
        thread.stopAndWait();
        QCOMPARE(stoppings.load(), 1);
        QCOMPARE(ended.count(), 1);
    }

    // A JobThread that goes while its job is under way stops the job and waits for it.
    void goingStopsTheJob() {
        std::atomic_int stoppings{0};
        { JobThread thread(new WaitingJob(stoppings)); }
        QCOMPARE(stoppings.load(), 1);
    }
};

QTEST_GUILESS_MAIN(TestJob)
#include "tst_engine_job.moc"
