// The loudness scanner against the gain tools, against itself with more jobs, its memory, its
// reruns and its stop. Every file is made here, in a temporary folder, by sox and the encoders.
// SONVEL_BENCH_ROUNDS sets the rounds (3), SONVEL_BENCH_SECONDS the length of the files of the
// rows of 100 and of 96 files (30), SONVEL_BENCH_RERUN the files of the rerun row (10000),
// SONVEL_RSGAIN the peer's program (rsgain on PATH otherwise; its rows are left out without).

#include "benchsupport.h"
#include "gain/gaintools.h"
#include "intake/folderwalk.h"
#include "scan/scanpass.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using BenchSupport::loadText;
using BenchSupport::report;
using BenchSupport::runTool;
using BenchSupport::setting;

// SONVEL_BENCH_ROWS picks rows by name (memory,mp3gain,album,rerun,stop,peer); all by default.
bool wanted(const char* row) {
    // An unset or empty variable picks every row. Names are compared whole and without trimming:
    // "memory,stop" picks two rows, while in "memory, stop" the second name keeps its space and
    // matches nothing.
    const QString rows = qEnvironmentVariable("SONVEL_BENCH_ROWS");
    return rows.isEmpty() || rows.split(QLatin1Char(',')).contains(QLatin1String(row));
}

// One signal of seconds, encoded to target (by its extension) at rate and bits.
bool makeSource(const QString& target, double seconds, double volume, int rate = 44100,
                int bits = 16) {
    const QString wav = target + QStringLiteral(".wav");
    bool made =
        runTool(QStringLiteral("sox"),
                {QStringLiteral("-n"), QStringLiteral("-r"), QString::number(rate),
                 QStringLiteral("-b"), QString::number(bits), QStringLiteral("-c"),
                 QStringLiteral("2"), wav, QStringLiteral("synth"), QString::number(seconds),
                 QStringLiteral("pinknoise"), QStringLiteral("vol"), QString::number(volume)});
    if (target.endsWith(QLatin1String(".mp3")))
        made = made && runTool(QStringLiteral("lame"), {QStringLiteral("--quiet"), wav, target});
    else if (target.endsWith(QLatin1String(".ogg")))
        made = made && runTool(QStringLiteral("oggenc"),
                               {QStringLiteral("-Q"), wav, QStringLiteral("-o"), target});
    else if (target.endsWith(QLatin1String(".opus")))
        made = made && runTool(QStringLiteral("opusenc"), {QStringLiteral("--quiet"), wav, target});
    else if (target.endsWith(QLatin1String(".m4a")))
        made = made && runTool(QStringLiteral("ffmpeg"),
                               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                QStringLiteral("-i"), wav, QStringLiteral("-c:a"),
                                QStringLiteral("aac"), target});
    else
        made = made && runTool(QStringLiteral("flac"), {QStringLiteral("-s"), QStringLiteral("-f"),
                                                        wav, QStringLiteral("-o"), target});
    QFile::remove(wav);
    return made;
}

// Fresh, untagged copies of sources in folder (emptied first): every timed run starts alike.
QStringList copies(const QString& folder, const QStringList& sources, int count) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QStringList files;
    for (int i = 0; i < count; ++i) {
        // Sources are taken in turn, so a single one can fill a hundred files; the list must not
        // be empty. The padded number keeps names apart and in list order: "0003-a.mp3".
        const QString source = sources.at(i % sources.size());
        files << folder + QStringLiteral("/%1-%2")
                              .arg(i, 4, 10, QLatin1Char('0'))
                              .arg(QFileInfo(source).fileName());
        QFile::copy(source, files.last());
    }
    return files;
}

// Connects before the start and then waits in a local event loop. quit() acts only on a running
// loop, so finished has to arrive after start() has returned.
qint64 timeScan(const QStringList& files, int jobs, bool track) {
    RunSettings settings;
    settings.gainMethod = RunSettings::GainMethod::Scanner;
    settings.trackGainMode = track;
    settings.parallelJobs = jobs;
    ScanPass pass;
    QEventLoop loop;
    QObject::connect(&pass, &GainPass::finished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    pass.start(GainPassSetup{settings, nullptr}, files);
    loop.exec();
    return clock.nsecsElapsed();
}

// The gain tools' way: one mp3gain process per file, one after the other.
qint64 timeToolLoop(const QStringList& files) {
    QElapsedTimer clock;
    clock.start();
    for (const QString& file : files)
        runTool(QStringLiteral("mp3gain"),
                GainTools::trackArguments(GainTools::Kind::Mp3, 89, file));
    return clock.nsecsElapsed();
}

// One thread per job, all at once, with no limit; it returns only after every join, so the files
// the jobs make are complete for whoever comes next.
void parallel(const QList<std::function<void()>>& jobs) {
    std::vector<std::thread> threads;
    for (const auto& job : jobs)
        threads.emplace_back(job);
    for (auto& thread : threads)
        thread.join();
}

// Lets a walk run to its end, as the rerun row times a whole walk and never breaks it off.
class Always : public WalkControl {
public:
    bool keepGoing() override { return true; }
};

// The child of the memory row: scans the files it is given with 16 jobs and ends.
int memoryChild(const QStringList& files) {
    // Without files no pass is started, which makes that run the baseline: the same program with
    // its Qt setup alone.
    if (!files.isEmpty())
        timeScan(files, 16, false);
    return 0;
}

// Runs this same program again, so the scan is measured apart from the parent's memory.
// RUSAGE_CHILDREN gives the peak of the largest child waited for so far, not of the latest, so the
// figure can only grow from call to call: the small child has to go first. On Linux ru_maxrss is
// in kilobytes.
long childPeakKb(const QStringList& files) {
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments(QStringList{QStringLiteral("--memory-child")} + files);
    child.start();
    child.waitForFinished(-1);
    struct rusage usage = {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.value(1) == QLatin1String("--memory-child"))
        return memoryChild(arguments.mid(2));

    const int rounds = setting("SONVEL_BENCH_ROUNDS", 3);
    const int seconds = setting("SONVEL_BENCH_SECONDS", 30);
    const int rerunFiles = setting("SONVEL_BENCH_RERUN", 10000);
    std::printf("nproc: %d, rounds: %d, %s\n", QThread::idealThreadCount(), rounds,
                loadText().constData());
    QTemporaryDir tmp;
    QDir().mkpath(tmp.filePath(QStringLiteral("src")));

    // Memory first, in children of their own: the peak of 16 jobs on 96 kHz 24-bit FLACs,
    // against a child that scans nothing.
    if (wanted("memory")) {
        QStringList sources;
        QList<std::function<void()>> jobs;
        for (int i = 0; i < 16; ++i) {
            sources << tmp.filePath(QStringLiteral("hires/%1.flac").arg(i));
            jobs <<
                [path = sources.last(), i] { makeSource(path, 60, 0.05 + 0.02 * i, 96000, 24); };
        }
        QDir().mkpath(tmp.filePath(QStringLiteral("hires")));
        parallel(jobs);
        const long idle = childPeakKb({});
        const long peak = childPeakKb(sources);
        std::printf("%-44s %.1f MB (a process that scans nothing: %.1f MB)   (goal: < 150 MB)\n",
                    "peak memory, 16 jobs, 16 x 60 s 96 kHz/24", peak / 1024.0, idle / 1024.0);
    }

    // 100 MP3s: one job against the mp3gain loop.
    if (wanted("mp3gain")) {
        const QString source = tmp.filePath(QStringLiteral("src/a.mp3"));
        makeSource(source, seconds, 0.2);
        QList<double> ratios;
        for (int round = 0; round < rounds; ++round) {
            const qint64 scan =
                timeScan(copies(tmp.filePath(QStringLiteral("mp3")), {source}, 100), 1, true);
            const qint64 tools =
                timeToolLoop(copies(tmp.filePath(QStringLiteral("mp3")), {source}, 100));
            ratios << double(scan) / double(tools);
            std::printf("  round %d: scanner %.2f s, mp3gain loop %.2f s\n", round + 1, scan / 1e9,
                        tools / 1e9);
        }
        const QByteArray what =
            QStringLiteral("100 MP3 of %1 s, 1 job / mp3gain loop").arg(seconds).toUtf8();
        report(what.constData(), ratios, "goal: <= 0.6");
    }

    // One album of 12 files of 90 s: more jobs against one.
    if (wanted("album")) {
        QStringList sources;
        QList<std::function<void()>> jobs;
        QDir().mkpath(tmp.filePath(QStringLiteral("albumsrc")));
        for (int i = 0; i < 12; ++i) {
            sources << tmp.filePath(QStringLiteral("albumsrc/%1.mp3").arg(i));
            jobs << [path = sources.last(), i] { makeSource(path, 90, 0.05 + 0.03 * i); };
        }
        parallel(jobs);
        const QString album = tmp.filePath(QStringLiteral("album"));
        QList<double> twelve, eight;
        for (int round = 0; round < rounds; ++round) {
            const qint64 one = timeScan(copies(album, sources, 12), 1, false);
            const qint64 with12 = timeScan(copies(album, sources, 12), 12, false);
            const qint64 with8 = timeScan(copies(album, sources, 12), 8, false);
            twelve << double(one) / double(with12);
            eight << double(one) / double(with8);
            std::printf("  round %d: 1 job %.2f s, 12 jobs %.2f s, 8 jobs %.2f s\n", round + 1,
                        one / 1e9, with12 / 1e9, with8 / 1e9);
        }
        report("album of 12 x 90 s MP3, 1 job / 12 jobs", twelve, "goal: >= 9");
        report("album of 12 x 90 s MP3, 1 job / 8 jobs", eight, "goal: >= 5, ceiling 6");
    }

    // A rerun over many scanned files against the intake's walk of the same tree.
    if (wanted("rerun")) {
        const QString source = tmp.filePath(QStringLiteral("src/tiny.mp3"));
        makeSource(source, 1, 0.2);
        const QString tree = tmp.filePath(QStringLiteral("rerun"));
        QStringList files;
        for (int folder = 0; folder * 100 < rerunFiles; ++folder) {
            files << copies(tree + QStringLiteral("/%1").arg(folder), {source},
                            std::min(100, rerunFiles - folder * 100));
        }
        timeScan(files, 8, true); // now every file carries the scanner's result
        QList<double> ratios;
        qint64 lastRerun = 0, lastWalk = 0;
        for (int round = 0; round < rounds; ++round) {
            const qint64 rerun = timeScan(files, 8, true);
            QElapsedTimer clock;
            clock.start();
            QStringList list;
            QSet<QString> index;
            FolderWalk walk(list, index, MediaRules::ToolsFound{true, false, false, false});
            Always always;
            walk.walk(tree, always);
            const qint64 walked = clock.nsecsElapsed();
            ratios << double(rerun) / double(walked);
            lastRerun = rerun;
            lastWalk = walked;
        }
        std::printf("  rerun of %d files %.2f s (8 jobs), intake walk %.2f s\n", rerunFiles,
                    lastRerun / 1e9, lastWalk / 1e9);
        const QByteArray what =
            QStringLiteral("rerun of %1 scanned / intake walk").arg(rerunFiles).toUtf8();
        report(what.constData(), ratios, "goal: <= 2");
    }

    // Stop: how long the workers take to see it.
    if (wanted("stop")) {
        const QString source = tmp.filePath(QStringLiteral("src/long.flac"));
        makeSource(source, 600, 0.2);
        QList<double> latencies;
        for (int round = 0; round < rounds; ++round) {
            const QStringList files = copies(tmp.filePath(QStringLiteral("stop")), {source}, 4);
            RunSettings settings;
            settings.parallelJobs = 4;
            ScanPass pass;
            QEventLoop loop;
            QObject::connect(&pass, &GainPass::progressChanged, &loop, &QEventLoop::quit);
            pass.start(GainPassSetup{settings, nullptr}, files);
            loop.exec();
            QThread::msleep(200);
            QElapsedTimer clock;
            clock.start();
            pass.stop();
            while (pass.activeJobs() > 0)
                QThread::usleep(200);
            latencies << clock.nsecsElapsed() / 1e6;
        }
        report("stop to the last worker's end, ms", latencies, "goal: <= 100");
    }

    // The peer, rsgain 3.6 built from its source: SONVEL_RSGAIN or rsgain on PATH.
    QString peer = qEnvironmentVariable("SONVEL_RSGAIN");
    if (peer.isEmpty())
        peer = QStandardPaths::findExecutable(QStringLiteral("rsgain"));
    if (!wanted("peer"))
        return 0;
    if (peer.isEmpty()) {
        std::printf("rsgain: not found (set SONVEL_RSGAIN), the rows against the peer are left "
                    "out\n");
        return 0;
    }
    // One job against one thread of the peer, 100 files per kind.
    for (const char* kind : {"mp3", "flac", "ogg", "opus", "m4a"}) {
        const QString source = tmp.filePath(QStringLiteral("src/peer.%1").arg(QLatin1String(kind)));
        makeSource(source, seconds, 0.2,
                   QLatin1String(kind) == QLatin1String("opus") ? 48000 : 44100);
        const QString folder = tmp.filePath(QStringLiteral("peer"));
        QList<double> ratios;
        for (int round = 0; round < rounds; ++round) {
            const qint64 scan = timeScan(copies(folder, {source}, 100), 1, true);
            const QStringList files = copies(folder, {source}, 100);
            QElapsedTimer clock;
            clock.start();
            runTool(peer,
                    QStringList{QStringLiteral("custom"), QStringLiteral("-s"), QStringLiteral("i"),
                                QStringLiteral("-q"), QStringLiteral("-p")} +
                        files);
            ratios << double(scan) / double(clock.nsecsElapsed());
        }
        const QByteArray what = QStringLiteral("100 %1 of %2 s, 1 job / rsgain 1 thread")
                                    .arg(QLatin1String(kind))
                                    .arg(seconds)
                                    .toUtf8();
        report(what.constData(), ratios, "goal: <= 1.0");
    }
    // 96 files in 12 albums: 8 jobs against the peer's 8 threads, which go by folder.
    {
        QStringList sources;
        QList<std::function<void()>> jobs;
        QDir().mkpath(tmp.filePath(QStringLiteral("albumsrc96")));
        for (int i = 0; i < 8; ++i) {
            sources << tmp.filePath(QStringLiteral("albumsrc96/%1.mp3").arg(i));
            jobs <<
                [path = sources.last(), i, seconds] { makeSource(path, seconds, 0.05 + 0.04 * i); };
        }
        parallel(jobs);
        const QString root = tmp.filePath(QStringLiteral("albums"));
        const auto tree = [&] {
            QDir(root).removeRecursively();
            QStringList files;
            for (int album = 0; album < 12; ++album)
                files << copies(root + QStringLiteral("/%1").arg(album), sources, 8);
            return files;
        };
        QList<double> ratios;
        for (int round = 0; round < rounds; ++round) {
            const qint64 scan = timeScan(tree(), 8, false);
            tree();
            QElapsedTimer clock;
            clock.start();
            runTool(peer, {QStringLiteral("easy"), QStringLiteral("-m"), QStringLiteral("8"),
                           QStringLiteral("-q"), root});
            ratios << double(scan) / double(clock.nsecsElapsed());
        }
        const QByteArray what = QStringLiteral("96 MP3 of %1 s in 12 albums, 8 jobs / rsgain -m 8")
                                    .arg(seconds)
                                    .toUtf8();
        report(what.constData(), ratios, "goal: <= 1.0");
    }
    return 0;
}
