// The album pass over one folder of many tiny MP3s against mp3gain alone on the same files
// with the same arguments: reading the tool's output must cost no more than the output, so
// the ratio stays near 1 however many files the album has. Sides alternate A B A B on fresh
// copies; prints each round and the ratio's min, median and max.
//
//   bench_albumoutput [files (10000)] [rounds (3)]
#include "gain/gainrules.h"
#include "run/sonvelrun.h"
#include "settings/runsettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(-1);
    process.readAll();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A fresh folder of count copies of one MP3, as the run lists them.
QStringList freshAlbum(const QString& folder, const QByteArray& mp3, int count) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        paths << folder + QStringLiteral("/track %1.mp3").arg(i, 5, 10, QLatin1Char('0'));
        QFile file(paths.last());
        file.open(QIODevice::WriteOnly);
        file.write(mp3);
    }
    return paths;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args.at(1).toInt() : 10000;
    const int rounds = args.size() > 2 ? args.at(2).toInt() : 3;

    QTemporaryDir tmp;
    const QString wav = tmp.filePath(QStringLiteral("tone.wav"));
    const QString mp3Path = tmp.filePath(QStringLiteral("tone.mp3"));
    if (!run(QStringLiteral("sox"), {"-n", "-r", "8000", "-c", "1", "-b", "16", wav, "synth", "0.2",
                                     "sine", "440", "vol", "0.5"}) ||
        !run(QStringLiteral("lame"), {"--quiet", "-b", "8", wav, mp3Path})) {
        std::fprintf(stderr, "sox or lame failed\n");
        return 1;
    }
    QFile mp3File(mp3Path);
    mp3File.open(QIODevice::ReadOnly);
    const QByteArray mp3 = mp3File.readAll();
    const QString folder = tmp.filePath(QStringLiteral("album"));

    RunSettings settings;
    settings.tools.mp3gain = QStringLiteral("mp3gain");
    settings.tools.mp3gainFound = true;
    settings.replayGainEnabled = true;
    settings.trackGainMode = false;
    settings.albumPerFolder = true;
    settings.parallelJobs = 1;

    QList<double> ratios;
    bool allGained = true;
    for (int round = 0; round < rounds; ++round) {
        qint64 passNs = 0;
        qint64 toolNs = 0;
        // A B in even rounds, B A in odd ones.
        for (int side = 0; side < 2; ++side) {
            const bool pass = (side == 0) == (round % 2 == 0);
            const QStringList paths = freshAlbum(folder, mp3, count);
            QElapsedTimer clock;
            if (pass) {
                SonvelRun sonvel;
                sonvel.setSettings(settings);
                QEventLoop loop;
                int gained = 0;
                QObject::connect(&sonvel, &SonvelRun::ended, &loop, [&](const RunSummary& s) {
                    gained = s.gained;
                    loop.quit();
                });
                clock.start();
                sonvel.start({folder}, true);
                if (sonvel.isRunning())
                    loop.exec();
                passNs = clock.nsecsElapsed();
                allGained = allGained && gained == count;
            } else {
                const GainRules::AlbumGroup group{GainRules::Kind::Mp3, folder, paths};
                clock.start();
                run(settings.tools.mp3gain, GainRules::groupArguments(group));
                toolNs = clock.nsecsElapsed();
            }
        }
        ratios << double(passNs) / double(toolNs);
        std::printf("round %d: album pass %.2f s, mp3gain alone %.2f s, ratio %.3f\n", round + 1,
                    passNs / 1e9, toolNs / 1e9, ratios.last());
        std::fflush(stdout);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("album of %d files, ratio pass/mp3gain: min %.3f, median %.3f, max %.3f "
                "(goal: within 1.3)%s\n",
                count, ratios.first(), ratios.at(ratios.size() / 2), ratios.last(),
                allGained ? "" : " -- not every file was gained");
    return allGained ? 0 : 1;
}
