// The scanner's meter against decoding alone: per kind, LoudnessScan::measure() (decoding and
// measuring, one job) against LoudnessScan::reach() (the same FFmpeg decode loop without a
// meter), and true peak against sample peak. Every file is made here by sox and the encoders.
// SONVEL_BENCH_ROUNDS sets the rounds (7), SONVEL_BENCH_SECONDS the length of each file (60),
// SONVEL_BENCH_KINDS the kinds (mp3,flac,ogg,opus,m4a,wav).

#include "benchsupport.h"
#include "scan/loudnessscan.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace {

using BenchSupport::loadText;
using BenchSupport::report;
using BenchSupport::runTool;
using BenchSupport::setting;

// seconds of the sox effects after "synth", encoded to target by its extension.
bool makeSource(const QString& target, int seconds, const QString& synth, int rate) {
    const QString wav = target + QStringLiteral(".src.wav");
    bool made = runTool(QStringLiteral("sox"),
                        QStringList{QStringLiteral("-n"), QStringLiteral("-r"),
                                    QString::number(rate), QStringLiteral("-b"),
                                    QStringLiteral("16"), QStringLiteral("-c"), QStringLiteral("2"),
                                    wav, QStringLiteral("synth"), QString::number(seconds)} +
                            synth.split(QLatin1Char(' ')));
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
    else if (target.endsWith(QLatin1String(".flac")))
        made = made && runTool(QStringLiteral("flac"), {QStringLiteral("-s"), QStringLiteral("-f"),
                                                        wav, QStringLiteral("-o"), target});
    else
        made = made && QFile::rename(wav, target);
    QFile::remove(wav);
    return made;
}

qint64 timed(const std::function<void()>& work) {
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed();
}

// Each round times both sides over every file, the side that goes first alternating; the
// nanoseconds of each side's rounds go to firstTimes and secondTimes.
QList<double> ratios(int rounds, const std::function<void()>& first,
                     const std::function<void()>& second, QList<double>* firstTimes = nullptr,
                     QList<double>* secondTimes = nullptr) {
    QList<double> result;
    for (int round = 0; round < rounds; ++round) {
        qint64 a = 0, b = 0;
        if (round % 2 == 0) {
            a = timed(first);
            b = timed(second);
        } else {
            b = timed(second);
            a = timed(first);
        }
        result << double(a) / double(b);
        if (firstTimes)
            *firstTimes << double(a);
        if (secondTimes)
            *secondTimes << double(b);
    }
    return result;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = setting("SONVEL_BENCH_ROUNDS", 7);
    const int seconds = setting("SONVEL_BENCH_SECONDS", 60);
    QStringList kinds =
        qEnvironmentVariable("SONVEL_BENCH_KINDS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (kinds.isEmpty())
        kinds = QStringList{QStringLiteral("mp3"),  QStringLiteral("flac"), QStringLiteral("ogg"),
                            QStringLiteral("opus"), QStringLiteral("m4a"),  QStringLiteral("wav")};
    std::printf("nproc: %d, rounds: %d, files of %d s, %s\n", QThread::idealThreadCount(), rounds,
                seconds, loadText().constData());
    QTemporaryDir tmp;

    // Three signals per kind: pink noise at two levels and a louder mix of tones over noise,
    // whose peaks come closer to full scale.
    const QStringList synths{QStringLiteral("pinknoise vol 0.2"),
                             QStringLiteral("pinknoise vol 0.5"),
                             QStringLiteral("pinknoise sine 440 sine 3520 vol 0.45")};
    for (const QString& kind : std::as_const(kinds)) {
        QStringList files;
        std::vector<std::thread> makers;
        std::vector<char> made(size_t(synths.size()), 0);
        for (int i = 0; i < synths.size(); ++i) {
            files << tmp.filePath(QStringLiteral("%1.%2").arg(i).arg(kind));
            makers.emplace_back([&, i] {
                made[size_t(i)] = makeSource(files.at(i), seconds, synths.at(i),
                                             kind == QLatin1String("opus") ? 48000 : 44100);
            });
        }
        for (std::thread& maker : makers)
            maker.join();
        if (std::count(made.begin(), made.end(), 0) > 0) {
            std::printf("%s: the files could not be made\n", qPrintable(kind));
            continue;
        }
        const auto measure = [&files](bool truePeak) {
            return [&files, truePeak] {
                for (const QString& file : std::as_const(files)) {
                    if (LoudnessScan::measure(file, truePeak).result !=
                        LoudnessScan::Measurement::Result::Measured)
                        std::abort();
                }
            };
        };
        const auto decode = [&files] {
            for (const QString& file : std::as_const(files)) {
                if (LoudnessScan::reach(file).result != LoudnessScan::Measurement::Result::Measured)
                    std::abort();
            }
        };
        decode(); // the files into the page cache
        QList<double> samplePeak, decoding, truePeak;
        report(QStringLiteral("%1 measure / decode alone").arg(kind).toUtf8(),
               ratios(rounds, measure(false), decode, &samplePeak, &decoding), "goal: <= 1.15");
        report(QStringLiteral("%1 true peak / sample peak").arg(kind).toUtf8(),
               ratios(rounds, measure(true), measure(false), &truePeak, &samplePeak),
               "goal: <= 1.4");
        // Per minute of audio, the medians of every round.
        const double minutes = files.size() * seconds / 60.0;
        std::printf("  %s per minute of audio: decoding %.1f ms, sample peak %.1f ms, true peak "
                    "%.1f ms\n",
                    qPrintable(kind), median(decoding) / 1e6 / minutes,
                    median(samplePeak) / 1e6 / minutes, median(truePeak) / 1e6 / minutes);
    }
    return 0;
}
