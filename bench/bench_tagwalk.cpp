// The tag walk of a large collection (20,000 small MP3s with ID3v2 tags, 20 to an album
// folder whose name the folder template gives again, so nothing is renamed and every round
// reads the same tree): the window's run with the window shown against the engine's run
// alone. Printed: the longest gap between two paints of the window while its run reads the
// tags (goal: under 50 ms), and the window's walk time over the engine's alone (goal: within
// 1.1). The sides alternate (A B A B) over several rounds (SONVEL_BENCH_ROUNDS, default 5);
// min, median and max are printed with the load.
#include "benchsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QWidget>

#include <cstdlib>

namespace {

using BenchSupport::report;
using BenchSupport::runTool;

/// The time between paints of any of the window's widgets, while it is switched on.
class PaintGaps : public QObject {
public:
    explicit PaintGaps(QWidget* window)
        : window(window) {}

    void begin() {
        longest = 0;
        clock.start();
        last = 0;
        on = true;
    }
    /// The longest gap, counting the one from the last paint to now.
    double end() {
        on = false;
        longest = qMax(longest, clock.nsecsElapsed() - last);
        return longest / 1e6;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (on && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window) {
            const qint64 now = clock.nsecsElapsed();
            longest = qMax(longest, now - last);
            last = now;
        }
        return false;
    }

private:
    QWidget* window;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    bool on = false;
};

} // namespace

int main(int argc, char** argv) {
    BenchSupport::preferOffscreen();
    QApplication app(argc, argv);
    QTemporaryDir settingsFolder;
    BenchSupport::useSettingsFolder(settingsFolder);
    const int n = BenchSupport::rounds(5);
    std::printf("nproc: %d, rounds: %d\n", QThread::idealThreadCount(), n);

    // One tiny tagged MP3, copied into every album folder.
    QTemporaryDir tmp;
    const QString wav = tmp.filePath(QStringLiteral("tone.wav"));
    const QString mp3 = tmp.filePath(QStringLiteral("tone.mp3"));
    if (!runTool(QStringLiteral("sox"),
                 {"-n", "-r", "44100", "-c", "1", wav, "synth", "0.05", "sine", "440"}) ||
        !runTool(QStringLiteral("lame"), {"--quiet", "--id3v2-only", "--ta", "Band", "--tl", "Live",
                                          "--tt", "Song", wav, mp3})) {
        std::fprintf(stderr, "sox and lame are needed to make the files\n");
        return 1;
    }
    const int folders = 1000, perFolder = 20;
    const QString root = tmp.filePath(QStringLiteral("tree"));
    for (int d = 0; d < folders; ++d) {
        const QString dir = QStringLiteral("%1/shelf%2/Band - Live").arg(root).arg(d);
        QDir().mkpath(dir);
        for (int f = 0; f < perFolder; ++f)
            QFile::copy(mp3, QStringLiteral("%1/track %2.mp3").arg(dir).arg(f));
    }

    // The tags are read to name the album folders; no gain, no covers, no preview.
    RunSettings settings;
    settings.replayGainEnabled = false;
    settings.tools.mp3gainFound = true;
    settings.renameFiles = false;
    settings.renameFolders = true;
    settings.folderTemplate = QStringLiteral("%Artist - %Album");
    settings.downloadCovers = false;
    settings.previewRenames = false;
    BenchSupport::writeSettings({{"isReplayGain", false},
                                 {"ShowBrowser", false},
                                 {"isAutoExit", false},
                                 {"isAutorenameFiles", false},
                                 {"isAutorenameFolder", true},
                                 {"isDownloadCovers", false}});

    Sonvel window(QStringList{QStringLiteral("sonvel")});
    window.show();
    PaintGaps gaps(&window);
    app.installEventFilter(&gaps);
    SonvelRun engine;
    engine.setSettings(settings);
    int read = 0;
    QObject::connect(&engine, &SonvelRun::figuresChanged, &engine,
                     [&](const PanelFigures& f) { read = qMax(read, f.value); });

    BenchSupport::timeRun(engine, {root}); // warm the caches for both
    QList<double> ratios, windowMs, engineMs, gapMs;
    for (int round = 0; round < n; ++round) {
        gaps.begin();
        const qint64 shown = BenchSupport::timeRun(window, settings, {root});
        gapMs << gaps.end();
        const qint64 alone = BenchSupport::timeRun(engine, {root});
        windowMs << shown / 1e6;
        engineMs << alone / 1e6;
        ratios << double(shown) / double(alone);
    }
    std::printf("tag walk of %d files in %d album folders (%d read)\n", folders * perFolder,
                folders, read);
    std::printf("median ms: window %.1f, engine alone %.1f\n", BenchSupport::median(windowMs),
                BenchSupport::median(engineMs));
    report("longest gap between paints (ms)", gapMs, "goal: < 50");
    report("window / engine tag walk", ratios, "goal: <= 1.1");
    return 0;
}
