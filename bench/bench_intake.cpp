// The intake of a large tree (100,000 MP3s in 5,000 folders, with covers and hidden folders
// beside them): the window's run with the window shown against the engine's run alone, both
// walking only (no gain, nothing renamed). The sides alternate (A B A B) over several rounds
// (SONVEL_BENCH_ROUNDS, default 5); the ratio's min, median and max are printed, with find(1)
// over the same tree for scale.
#include "benchsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QThread>

namespace {

void touch(const QString& path) {
    QFile(path).open(QIODevice::WriteOnly);
}

qint64 timeFind(const QString& root, int* found) {
    QElapsedTimer clock;
    clock.start();
    QProcess find;
    // The same entries the intake takes: hidden folders are not entered.
    find.setProgram(QStringLiteral("find"));
    find.setArguments({root, "-path", "*/.*", "-prune", "-o", "-iname", "*.mp3", "-print"});
    find.start();
    find.waitForFinished(-1);
    *found = int(find.readAllStandardOutput().count('\n'));
    return clock.nsecsElapsed();
}

} // namespace

int main(int argc, char** argv) {
    BenchSupport::preferOffscreen();
    QApplication app(argc, argv);
    QTemporaryDir settingsFolder;
    BenchSupport::useSettingsFolder(settingsFolder);
    const int n = BenchSupport::rounds(5);
    std::printf("nproc: %d, rounds: %d\n", QThread::idealThreadCount(), n);

    const int folders = 5000, perFolder = 20;
    QTemporaryDir tmp;
    const QString root = tmp.filePath(QStringLiteral("tree"));
    for (int d = 0; d < folders; ++d) {
        const QString dir = QStringLiteral("%1/artist%2/album%3").arg(root).arg(d / 50).arg(d);
        QDir().mkpath(dir);
        for (int f = 0; f < perFolder; ++f)
            touch(QStringLiteral("%1/track %2.mp3").arg(dir).arg(f));
        touch(dir + QStringLiteral("/cover.jpg"));
        if (d % 100 == 0) {
            QDir().mkpath(dir + QStringLiteral("/.hidden"));
            for (int f = 0; f < 10; ++f)
                touch(QStringLiteral("%1/.hidden/h%2.mp3").arg(dir).arg(f));
        }
    }

    // The walk alone: no gain, nothing renamed, so the run ends when the walk does.
    RunSettings settings;
    settings.replayGainEnabled = false;
    settings.tools.mp3gainFound = true;
    BenchSupport::writeSettings({{"isReplayGain", false},
                                 {"ShowBrowser", false},
                                 {"isAutoExit", false},
                                 {"isAutorenameFiles", false},
                                 {"isAutorenameFolder", false},
                                 {"isDownloadCovers", false}});

    Sonvel window(QStringList{QStringLiteral("sonvel")});
    window.show();
    SonvelRun engine;
    engine.setSettings(settings);
    int listed = 0;
    QObject::connect(&engine, &SonvelRun::figuresChanged, &engine,
                     [&](const PanelFigures& f) { listed = qMax(listed, f.toDo); });

    int findCount = 0;
    timeFind(root, &findCount); // warm the caches for all
    BenchSupport::timeRun(engine, {root});
    QList<double> ratios, windowMs, engineMs, findMs;
    for (int round = 0; round < n; ++round) {
        const qint64 shown = BenchSupport::timeRun(window, settings, {root});
        const qint64 alone = BenchSupport::timeRun(engine, {root});
        findMs << timeFind(root, &findCount) / 1e6;
        windowMs << shown / 1e6;
        engineMs << alone / 1e6;
        ratios << double(shown) / double(alone);
    }
    std::printf("intake of %d files in %d folders (%d listed, find: %d)\n", folders * perFolder,
                folders, listed, findCount);
    std::printf("median ms: window %.1f, engine alone %.1f, find %.1f\n",
                BenchSupport::median(windowMs), BenchSupport::median(engineMs),
                BenchSupport::median(findMs));
    BenchSupport::report("window / engine walk", ratios, "goal: <= 1.5");
    QList<double> toFind;
    for (int i = 0; i < n; ++i)
        toFind << engineMs.at(i) / findMs.at(i);
    BenchSupport::report("engine walk / find", toFind, "for scale");
    return 0;
}
