// Per-file overhead of the track pass: a pass over 2,000 files in the window, with a stand-in
// tool that prints a gained line and exits, against starting the same stand-in 2,000 times one
// after another from a plain loop. The sides alternate (A B A B) over several rounds
// (SONVEL_BENCH_ROUNDS, default 3); the ratio's min, median and max are printed.
#include "benchsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QThread>

int main(int argc, char** argv) {
    BenchSupport::preferOffscreen();
    QApplication app(argc, argv);
    QTemporaryDir settingsFolder;
    BenchSupport::useSettingsFolder(settingsFolder);
    const int n = BenchSupport::rounds(3);
    std::printf("nproc: %d, rounds: %d\n", QThread::idealThreadCount(), n);

    QTemporaryDir tmp;
    const QString tool = tmp.filePath(QStringLiteral("gain"));
    {
        QFile script(tool);
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\necho \"Applying mp3 gain change of -3 to $5...\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const int files = 2000;
    QStringList paths;
    QDir().mkpath(tmp.filePath(QStringLiteral("album")));
    for (int i = 0; i < files; ++i) {
        paths << tmp.filePath(QStringLiteral("album/track %1.mp3").arg(i));
        // A byte each: an empty file is refused before its tool runs.
        QFile file(paths.last());
        file.open(QIODevice::WriteOnly);
        file.write("x");
    }

    const auto timeLoop = [&] {
        QElapsedTimer clock;
        clock.start();
        for (const QString& p : paths) {
            QProcess process;
            process.setProgram(tool);
            process.setArguments({"-d", "0.0", "-r", "-c", p});
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start();
            process.waitForFinished(-1);
            process.readAll();
        }
        return clock.nsecsElapsed();
    };

    BenchSupport::writeSettings({{"MP3Gain", tool},
                                 {"isReplayGain", true},
                                 {"TrackGain", true},
                                 {"Volume", 89},
                                 {"parallelJobs", 1},
                                 {"isAutoExit", false},
                                 {"ShowBrowser", false},
                                 {"isAutorenameFiles", false},
                                 {"isAutorenameFolder", false},
                                 {"isDownloadCovers", false}});
    Sonvel window(QStringList{QStringLiteral("sonvel")});
    window.show();
    const RunSettings settings = window.currentRun().settings();
    int gained = 0;
    QObject::connect(&window.currentRun(), &SonvelRun::ended, &window,
                     [&](const RunSummary& summary) { gained = summary.gained; });

    QList<double> ratios, passMs, plainMs;
    for (int round = 0; round < n; ++round) {
        const qint64 pass = BenchSupport::timeRun(window, settings, {tmp.filePath("album")});
        const qint64 plain = timeLoop();
        passMs << pass / 1e6;
        plainMs << plain / 1e6;
        ratios << double(pass) / double(plain);
    }
    std::printf("track pass over %d files: median %.1f ms (%.2f ms a file, %d gained)\n", files,
                BenchSupport::median(passMs), BenchSupport::median(passMs) / files, gained);
    std::printf("plain loop, %d tool starts: median %.1f ms (%.2f ms a file)\n", files,
                BenchSupport::median(plainMs), BenchSupport::median(plainMs) / files);
    BenchSupport::report("pass / plain loop", ratios, "goal: <= 1.3");
    return gained == files ? 0 : 1;
}
