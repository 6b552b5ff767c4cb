// Per-file overhead of the track pass: a pass over 2,000 files with a stand-in tool that
// prints a gained line and exits, against starting the same stand-in 2,000 times one after
// another from a plain loop. Prints both times and their ratio.
#include "benchsupport.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cstdio>

int main(int argc, char** argv) {
    BenchSupport::preferOffscreen();
    QApplication app(argc, argv);
    QTemporaryDir settings;
    BenchSupport::useSettingsFolder(settings);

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
    QList<QUrl> urls;
    QStringList paths;
    for (int i = 0; i < files; ++i) {
        paths << tmp.filePath(QStringLiteral("album/track %1.mp3").arg(i));
        urls << QUrl::fromLocalFile(paths.last());
    }
    QDir().mkpath(tmp.filePath(QStringLiteral("album")));
    // A byte each: an empty file is refused before its tool runs.
    for (const QString& p : paths) {
        QFile file(p);
        file.open(QIODevice::WriteOnly);
        file.write("x");
    }

    // The plain loop.
    QElapsedTimer clock;
    clock.start();
    for (const QString& p : paths) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(tool, {"-d", "0.0", "-r", "-c", p});
        process.waitForFinished(-1);
        process.readAll();
    }
    const qint64 plainNs = clock.nsecsElapsed();

    // The pass.
    Sonvel window(QStringList{QStringLiteral("sonvel")});
    window.show();
    Core& core = SonvelTestAccess::core(window);
    core.mp3GainPath = tool;
    core.mp3GainFound = true;
    core.replayGainEnabled = true;
    core.trackGainMode = true;
    core.targetVolume = 89;
    core.autoExit = false;
    const qint64 passNs = BenchSupport::timeRun(window, urls, 5);
    const int gained = SonvelTestAccess::ui(window).sumFilesGained->text().toInt();

    std::printf("track pass over %d files:       %.1f ms (%.2f ms a file, %d gained)\n", files,
                passNs / 1e6, passNs / 1e6 / files, gained);
    std::printf("plain loop, %d tool starts:     %.1f ms (%.2f ms a file)\n", files, plainNs / 1e6,
                plainNs / 1e6 / files);
    std::printf("ratio pass/plain: %.2f (goal: within 1.3)\n", double(passNs) / double(plainNs));
    return gained == files ? 0 : 1;
}
