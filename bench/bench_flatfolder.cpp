// One big flat folder against the same files in folders of 100: 3,000 short MP3s gained by
// Sonvel's scanner through sonvel-cli, each run undone before the next. A write looks for
// the leftovers of killed writers in its folder; looked for at every write, a flat folder cost
// about twice as much as many small ones. Printed: the flat tree's time over the spread
// tree's (goal: within 1.1), the sides alternating (A B A B) over several rounds
// (SONVEL_BENCH_ROUNDS, default 3), min, median and max with the load;
// SONVEL_BENCH_FILES sets the number of files.
#include "benchsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cstdlib>

namespace {

using BenchSupport::runTool;

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir settingsFolder;
    BenchSupport::useSettingsFolder(settingsFolder);
    const int n = BenchSupport::rounds(3);
    const int askedFiles = qEnvironmentVariableIntValue("SONVEL_BENCH_FILES");
    const int files = askedFiles > 0 ? askedFiles : 3000;
    std::printf("nproc: %d, rounds: %d, files: %d\n", QThread::idealThreadCount(), n, files);

    QTemporaryDir tmp;
    const QString wav = tmp.filePath(QStringLiteral("tone.wav"));
    const QString one = tmp.filePath(QStringLiteral("one.mp3"));
    if (!runTool("sox", {"-n", "-r", "22050", "-b", "16", "-c", "1", wav, "synth", "0.8", "sine",
                         "440", "vol", "0.3"}) ||
        !runTool("lame", {"--quiet", wav, one})) {
        std::fprintf(stderr, "cannot make the source file\n");
        return 1;
    }
    const QString flat = tmp.filePath(QStringLiteral("flat"));
    const QString spread = tmp.filePath(QStringLiteral("spread"));
    QDir().mkpath(flat);
    for (int i = 0; i < files; ++i) {
        QFile::copy(one, QStringLiteral("%1/%2.mp3").arg(flat).arg(i));
        const QString folder = QStringLiteral("%1/%2").arg(spread).arg(i / 100);
        if (i % 100 == 0)
            QDir().mkpath(folder);
        QFile::copy(one, QStringLiteral("%1/%2.mp3").arg(folder).arg(i));
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settingsFolder.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), tmp.filePath(QStringLiteral("data")));
    const auto cli = [&](const QStringList& arguments) {
        QProcess process;
        process.setProgram(QStringLiteral(SONVEL_CLI));
        process.setArguments(arguments);
        process.setProcessEnvironment(environment);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start();
        process.waitForFinished(-1);
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    };
    // Gains the tree and takes the gain back again, which leaves it as it was; times the gain.
    bool allDone = true;
    const auto timeTree = [&](const QString& root) {
        QElapsedTimer clock;
        clock.start();
        allDone = cli({"--track", "--method", "scan", "--no-rename-files", "--no-rename-folders",
                       "--no-covers", "-q", root}) &&
                  allDone;
        const qint64 elapsed = clock.nsecsElapsed();
        allDone = cli({"--undo"}) && allDone;
        return elapsed;
    };

    QList<double> ratios, flatMs, spreadMs;
    for (int round = 0; round < n; ++round) {
        const qint64 one = timeTree(flat);
        const qint64 other = timeTree(spread);
        flatMs << one / 1e6;
        spreadMs << other / 1e6;
        ratios << double(one) / double(other);
    }
    std::printf("%d files: median ms flat %.1f, in folders of 100 %.1f\n", files,
                BenchSupport::median(flatMs), BenchSupport::median(spreadMs));
    BenchSupport::report("flat / folders of 100", ratios, "goal: <= 1.1");
    if (!allDone)
        std::fprintf(stderr, "a run or an undo did not end well\n");
    return allDone ? 0 : 1;
}
