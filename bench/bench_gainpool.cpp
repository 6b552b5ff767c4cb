// The gain pool on real files: 100 MP3s and 100 FLACs of 30 s each, made at bench time with
// sox, lame and flac. For each kind, the track pass with 1 job against a plain sequential
// loop of the same tool calls, and 2, 4 and 8 jobs against 1 job; then album mode over 10
// folders of 10 MP3s, 1 job against 8. The two sides of each comparison alternate (A B A B)
// over several rounds (SONVEL_BENCH_ROUNDS, default 3), each on fresh copies of the files;
// the ratios' min, median and max are printed.
#include "benchsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using BenchSupport::runTool;

// Source files, made once: file i of kind ext in folder i / perFolder.
QStringList makeSources(const QString& dir, const QString& ext, int count, int perFolder) {
    // Only one tone is synthesised and encoded per call; the count files of a tree are later
    // copied from it, so their audio is identical.
    const QString wav = dir + "/tone.wav";
    runTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "30", "pinknoise",
                    "vol", "0.3"});
    const QString encoded = dir + "/tone." + ext;
    if (ext == "mp3")
        runTool("lame", {"--quiet", "-b", "128", wav, encoded});
    else
        runTool("flac", {"-s", "-f", "-o", encoded, wav});
    QStringList names;
    // With perFolder 10, file 37 becomes "album 3/track 37.mp3"; with perFolder 100, files 0 to 99
    // all fall into "album 0".
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("album %1/track %2.%3").arg(i / perFolder).arg(i).arg(ext);
    // Entry 0 is the path of the encoded file, the rest are names relative to a root still to be
    // chosen; copies() relies on this order.
    return QStringList{encoded} + names;
}

// Fresh copies of the source under root; returns their paths.
QStringList copies(const QString& root, const QStringList& sources) {
    // The earlier tree goes first, so no side meets files that a previous pass has already gained.
    QDir(root).removeRecursively();
    QStringList paths;
    // Starts at 1 because entry 0 is the file to copy from, not a name in the tree.
    for (qsizetype i = 1; i < sources.size(); ++i) {
        const QString path = root + "/" + sources.at(i);
        QDir().mkpath(QFileInfo(path).path());
        QFile::copy(sources.first(), path);
        paths << path;
    }
    return paths;
}

// Filled once in main() from the window's run; timePass() varies a copy of it, so one pass's jobs
// and mode don't leak into the next.
RunSettings baseSettings;
// Written by the ended handler connected in main(), read by timePass() after its run.
int lastGained = 0;

qint64 timePass(Sonvel& window, const QStringList& paths, int jobs, bool track) {
    RunSettings settings = baseSettings;
    settings.parallelJobs = jobs;
    settings.trackGainMode = track;
    const qint64 ns = BenchSupport::timeRun(window, settings, paths);
    // A shortfall is reported on stderr, but the time is still returned and enters the ratios.
    if (lastGained != paths.size())
        std::fprintf(stderr, "only %d of %d gained\n", lastGained, int(paths.size()));
    return ns;
}

qint64 timeLoop(const QStringList& arguments, const QString& program, const QStringList& paths) {
    QElapsedTimer clock;
    clock.start();
    // One tool call per file, with the file as the last argument: the baseline for the pool with 1
    // job.
    for (const QString& p : paths)
        runTool(program, arguments + QStringList{p});
    return clock.nsecsElapsed();
}

} // namespace

int main(int argc, char** argv) {
    // Must precede QApplication, which picks its platform plugin while being constructed.
    BenchSupport::preferOffscreen();
    QApplication app(argc, argv);
    QTemporaryDir settings;
    BenchSupport::useSettingsFolder(settings);
    const int n = BenchSupport::rounds(3);
    std::printf("nproc: %d, rounds: %d\n", QThread::idealThreadCount(), n);

    QTemporaryDir tmp;
    BenchSupport::writeSettings({{"MP3Gain", "/usr/bin/mp3gain"},
                                 {"FlacGain", "/usr/bin/metaflac"},
                                 {"isReplayGain", true},
                                 {"Volume", 89},
                                 {"isAutoExit", false},
                                 {"ShowBrowser", false},
                                 {"isAutorenameFiles", false},
                                 {"isAutorenameFolder", false},
                                 {"isDownloadCovers", false}});
    Sonvel window(QStringList{QStringLiteral("sonvel")});
    window.show();
    baseSettings = window.currentRun().settings();
    QObject::connect(&window.currentRun(), &SonvelRun::ended, &window,
                     [](const RunSummary& summary) { lastGained = summary.gained; });

    for (const QString& ext : {QStringLiteral("mp3"), QStringLiteral("flac")}) {
        // Sources live outside the run folder, which copies() deletes before each pass.
        const QString srcDir = tmp.filePath("src-" + ext);
        QDir().mkpath(srcDir);
        const QStringList sources = makeSources(srcDir, ext, 100, 100);
        const QString root = tmp.filePath("run");
        const QString program =
            ext == "mp3" ? baseSettings.tools.mp3gain : baseSettings.tools.metaflac;
        const QStringList arguments =
            ext == "mp3" ? QStringList{"-d", "0.0", "-r", "-c"} : QStringList{"--add-replay-gain"};
        QList<double> loopRatio;
        // One list per job count, in the order 2, 4, 8 that both loops below walk with slot.
        QList<QList<double>> jobRatio(3);
        for (int round = 0; round < n; ++round) {
            // The copies are made while the arguments are evaluated, before timeLoop() starts its
            // clock, so copying isn't part of the time.
            const qint64 plain = timeLoop(arguments, program, copies(root, sources));
            const qint64 one = timePass(window, copies(root, sources), 1, true);
            // Above 1 means the pool adds overhead: 42 s against 40 s gives 1.05.
            loopRatio << double(one) / double(plain);
            int slot = 0;
            for (int jobs : {2, 4, 8}) {
                const qint64 many = timePass(window, copies(root, sources), jobs, true);
                // The 1-job pass is repeated beside each job count instead of reusing one, so both
                // sides of a ratio run close together in time.
                const qint64 single = timePass(window, copies(root, sources), 1, true);
                // Single over many, so higher is better: 40 s against 12.5 s is a speed-up of 3.2.
                jobRatio[slot++] << double(single) / double(many);
            }
        }
        BenchSupport::report(qPrintable("100 " + ext + ", 1 job / plain loop"), loopRatio,
                             "goal: <= 1.05");
        int slot = 0;
        // The goal is 0.8 of the job count: 1.6, 3.2 and 6.4.
        for (int jobs : {2, 4, 8})
            BenchSupport::report(
                qPrintable(QStringLiteral("100 %1, speed-up of %2 jobs").arg(ext).arg(jobs)),
                jobRatio[slot++],
                qPrintable(
                    QStringLiteral("goal: >= %1 with %2 idle cores").arg(0.8 * jobs).arg(jobs)));
    }

    const QString srcDir = tmp.filePath("src-album");
    QDir().mkpath(srcDir);
    // Ten files per folder here: tracks 0 to 9 in album 0, up to 90 to 99 in album 9.
    const QStringList sources = makeSources(srcDir, "mp3", 100, 10);
    QList<double> albumRatio;
    for (int round = 0; round < n; ++round) {
        const QString root = tmp.filePath("album-run");
        // The false turns track mode off, so these passes gain by album.
        const qint64 one = timePass(window, copies(root, sources), 1, false);
        const qint64 eight = timePass(window, copies(root, sources), 8, false);
        albumRatio << double(one) / double(eight);
    }
    BenchSupport::report("album mode 10x10 mp3, speed-up of 8 jobs", albumRatio,
                         "goal: >= 6.4 with 8 idle cores");
    // The goals are only printed; the ratios don't affect the exit code.
    return 0;
}
