// A rerun over 2,000 MP3s that carry their gain already, in 20 album folders: every file is
// asked of mp3gain and passed over. The window's run with the window shown against sonvel-cli
// over the same tree, with the same settings file; the sides alternate (A B A B) over several
// rounds (SONVEL_BENCH_ROUNDS, default 3) and the ratio's min, median and max are printed.
// SONVEL_BENCH_JOBS sets the parallel jobs (default 4).
#include "benchsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

using BenchSupport::runTool;

} // namespace

int main(int argc, char** argv) {
    BenchSupport::preferOffscreen();
    QApplication app(argc, argv);
    QTemporaryDir settingsFolder;
    BenchSupport::useSettingsFolder(settingsFolder);
    const int n = BenchSupport::rounds(3);
    const int askedJobs = qEnvironmentVariableIntValue("SONVEL_BENCH_JOBS");
    // Unset, zero, negative or unreadable values all fall back to 4, because
    // qEnvironmentVariableIntValue() gives 0 for what it can't read as a number.
    const int jobs = askedJobs > 0 ? askedJobs : 4;
    std::printf("nproc: %d, rounds: %d, jobs: %d\n", QThread::idealThreadCount(), n, jobs);

    // One MP3, gained once, copied: each copy carries the gain mp3gain wrote.
    QTemporaryDir tmp;
    const QString wav = tmp.filePath(QStringLiteral("tone.wav"));
    const QString one = tmp.filePath(QStringLiteral("one.mp3"));
    const QString mp3gain = QStringLiteral("/usr/bin/mp3gain");
    // Each tool reads the file the one before it wrote, and || stops at the first failure, so the
    // copies are made only from a file that mp3gain has gained.
    if (!runTool("sox",
                 {"-n", "-r", "44100", "-c", "2", wav, "synth", "1", "pinknoise", "vol", "0.3"}) ||
        !runTool("lame", {"--quiet", wav, one}) ||
        !runTool(mp3gain, {"-d", "0.0", "-r", "-c", one})) {
        std::fprintf(stderr, "cannot make the source file\n");
        return 1;
    }
    const int files = 2000;
    const QString root = tmp.filePath(QStringLiteral("music"));
    for (int i = 0; i < files; ++i) {
        // i / 100 gives the album and i % 100 == 0 marks its first file, so each folder is made
        // once: file 250 goes to "album 2", made at file 200, and the last file, 1999, to "album
        // 19".
        const QString folder = QStringLiteral("%1/album %2").arg(root).arg(i / 100);
        if (i % 100 == 0)
            QDir().mkpath(folder);
        QFile::copy(one, QStringLiteral("%1/track %2.mp3").arg(folder).arg(i));
    }

    // Written before the window is made; sonvel-cli gets the same folder through XDG_CONFIG_HOME.
    // TrackGain and parallelJobs match the --track and --jobs arguments in timeCli, so change both
    // sides together.
    BenchSupport::writeSettings({{"MP3Gain", mp3gain},
                                 {"isReplayGain", true},
                                 {"TrackGain", true},
                                 {"Volume", 89},
                                 {"parallelJobs", jobs},
                                 {"isAutorenameFiles", false},
                                 {"isAutorenameFolder", false},
                                 {"isDownloadCovers", false},
                                 {"isAutoExit", false},
                                 {"ShowBrowser", false}});

    Sonvel window(QStringList{QStringLiteral("sonvel")});
    window.show();
    RunSettings settings = window.currentRun().settings();
    // Filled by the handler below after each run of the window; the check in the rounds and the
    // exit code both rest on it.
    int skipped = 0;
    QObject::connect(&window.currentRun(), &SonvelRun::ended, &window,
                     [&](const RunSummary& summary) { skipped = summary.skipped; });

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settingsFolder.path());
    // Starting the process is part of the time, while the window is up before its first round.
    // Output is read only after the end, which can't block the child, as waitForFinished() goes on
    // buffering the pipe.
    const auto timeCli = [&] {
        QElapsedTimer clock;
        clock.start();
        QProcess cli;
        // SONVEL_CLI has to be defined as a string literal by the build, since QStringLiteral
        // takes nothing else.
        cli.setProgram(QStringLiteral(SONVEL_CLI));
        cli.setArguments({QStringLiteral("--track"), QStringLiteral("--jobs"),
                          QString::number(jobs), QStringLiteral("-q"), root});
        cli.setProcessEnvironment(environment);
        cli.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        cli.start();
        cli.waitForFinished(-1);
        cli.readAllStandardOutput();
        return clock.nsecsElapsed();
    };

    QList<double> ratios, windowMs, cliMs;
    for (int round = 0; round < n; ++round) {
        // Both sides and all rounds share one tree, which holds as long as every file is passed
        // over; a file gained here would change the work of later runs.
        const qint64 shown = BenchSupport::timeRun(window, settings, {root});
        const qint64 cli = timeCli();
        windowMs << shown / 1e6;
        cliMs << cli / 1e6;
        ratios << double(shown) / double(cli);
        if (skipped != files)
            std::fprintf(stderr, "the window passed over %d of %d files\n", skipped, files);
    }
    std::printf("rerun of %d gained MP3s: median ms window %.1f, sonvel-cli %.1f\n", files,
                BenchSupport::median(windowMs), BenchSupport::median(cliMs));
    BenchSupport::report("window / sonvel-cli", ratios, "goal: <= 1.05");
    return skipped == files ? 0 : 1;
}
