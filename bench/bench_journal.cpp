// What writing down a write costs: the scanner's gain tags written into copies of one file,
// once with the run's journal (the old and the new file read, hashed and compared first) and
// once without, sides alternated over the rounds. Prints the time per file of each side and
// the ratio, and the bytes the journal keeps per file.
//
// SONVEL_BENCH_ROUNDS rounds (default 5).

#include "benchsupport.h"
#include "journal/renamejournal.h"
#include "scan/scantags.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <thread>

namespace {

bool make(const QString& wav, const QString& path) {
    QProcess tool;
    if (path.endsWith(QLatin1String(".mp3")))
        tool.start(QStringLiteral("lame"), {QStringLiteral("--quiet"), wav, path});
    else
        tool.start(QStringLiteral("flac"), {QStringLiteral("-s"), wav, QStringLiteral("-o"), path});
    return tool.waitForFinished(120000) && tool.exitCode() == 0;
}

// Copies of source, gained one after the other; the nanoseconds per file.
double gainCopies(const QString& source, const QString& folder, int count, bool journaled,
                  int round) {
    QDir().mkpath(folder);
    QStringList copies;
    for (int i = 0; i < count; ++i) {
        const QString copy = QStringLiteral("%1/%2-%3.%4")
                                 .arg(folder)
                                 .arg(round)
                                 .arg(i)
                                 .arg(QFileInfo(source).suffix());
        QFile::copy(source, copy);
        copies << copy;
    }
    RenameJournal journal;
    ScanTags::Values values;
    values.trackGain = -3.5 - round * 0.01;
    values.trackPeak = 0.9;
    QElapsedTimer clock;
    clock.start();
    for (const QString& copy : copies)
        ScanTags::write(copy, values, journaled ? &journal : nullptr);
    const double ns = double(clock.nsecsElapsed()) / count;
    journal.close();
    for (const QString& copy : copies)
        QFile::remove(copy);
    return ns;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
    const int rounds = BenchSupport::rounds(5);
    std::printf("nproc %u, %d rounds\n", std::thread::hardware_concurrency(), rounds);
    const QString wav = dir.filePath(QStringLiteral("a.wav"));
    QProcess sox;
    sox.start(QStringLiteral("sox"),
              {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
               QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-c"),
               QStringLiteral("2"), wav, QStringLiteral("synth"), QStringLiteral("240"),
               QStringLiteral("pinknoise"), QStringLiteral("vol"), QStringLiteral("0.3")});
    if (!sox.waitForFinished(60000))
        return 1;
    for (const QString& suffix : {QStringLiteral("mp3"), QStringLiteral("flac")}) {
        const QString source = dir.filePath(QStringLiteral("source.") + suffix);
        if (!make(wav, source))
            return 1;
        QList<double> ratios;
        QList<double> with;
        QList<double> without;
        for (int round = 0; round < rounds; ++round) {
            // A B, then B A: neither side always goes first.
            const bool first = round % 2 == 0;
            const double a =
                gainCopies(source, dir.filePath(QStringLiteral("w")), 10, first, round);
            const double b =
                gainCopies(source, dir.filePath(QStringLiteral("w")), 10, !first, round);
            const double journaled = first ? a : b;
            const double plain = first ? b : a;
            with << journaled / 1e6;
            without << plain / 1e6;
            ratios << journaled / plain;
        }
        const qint64 size = QFileInfo(source).size();
        std::printf("4-minute %s of %.1f MB: %.1f ms per write with the journal, %.1f without\n",
                    qPrintable(suffix), double(size) / 1e6, BenchSupport::median(with),
                    BenchSupport::median(without));
        BenchSupport::report(
            qPrintable(QStringLiteral("gain tags, journaled / plain, %1").arg(suffix)), ratios,
            "what the journal costs a write");
    }
    return 0;
}
