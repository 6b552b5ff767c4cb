#pragma once

// What the benchmarks share: the offscreen platform and a settings store of their own, runs
// of the engine and of the window timed to their end, and the ratio's figures.

#include "run/sonvelrun.h"
#include "settings/runsettings.h"
#include "ui/mainwindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariantHash>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace BenchSupport {

/// Draws offscreen unless a platform is asked for; call before the application is made.
inline void preferOffscreen() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

/// Points the settings store at settings, so that a benchmark never touches the user's; a
/// sonvel-cli started with cliEnvironment() reads the same store.
inline void useSettingsFolder(const QTemporaryDir& settings) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
}

/// Writes values into the program's settings file (before the window is made).
inline void writeSettings(const QVariantHash& values) {
    QSettings settings(QStringLiteral("Tavlin"), QStringLiteral("Sonvel"));
    for (auto it = values.begin(); it != values.end(); ++it)
        settings.setValue(it.key(), it.value());
    settings.sync();
}

/// The positive number in the environment variable name, or fallback.
inline int setting(const char* name, int fallback) {
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

/// The rounds asked for in SONVEL_BENCH_ROUNDS, or fallback.
inline int rounds(int fallback) {
    return setting("SONVEL_BENCH_ROUNDS", fallback);
}

/// Runs program to its end, its output thrown away; true when it exited normally with 0.
inline bool runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

/// The machine is shared: the load beside each figure says how far it can be trusted.
inline QByteArray loadText() {
    double load[3] = {};
    if (getloadavg(load, 3) != 3)
        return QByteArrayLiteral("load unknown");
    return QStringLiteral("load %1 %2 %3")
        .arg(load[0], 0, 'f', 2)
        .arg(load[1], 0, 'f', 2)
        .arg(load[2], 0, 'f', 2)
        .toUtf8();
}

/// Starts run over paths and returns the nanoseconds until it has ended.
inline qint64 timeRun(SonvelRun& run, const QStringList& paths) {
    QElapsedTimer clock;
    bool ended = false;
    QEventLoop loop;
    const QMetaObject::Connection c = QObject::connect(&run, &SonvelRun::ended, &loop, [&] {
        ended = true;
        loop.quit();
    });
    clock.start();
    run.start(paths);
    if (!ended)
        loop.exec();
    const qint64 ns = clock.nsecsElapsed();
    QObject::disconnect(c);
    return ns;
}

/// The same through the window: its run with these settings, shown as it goes.
inline qint64 timeRun(Sonvel& window, const RunSettings& settings, const QStringList& paths) {
    window.currentRun().setSettings(settings);
    const qint64 ns = timeRun(window.currentRun(), paths);
    // Whatever the window still has to paint of the end belongs to the run.
    QElapsedTimer clock;
    clock.start();
    QCoreApplication::processEvents();
    return ns + clock.nsecsElapsed();
}

/// Prints a ratio's min, median and max over the rounds.
/// Prints the figures' min, median and max with the goal and the load.
inline void report(const char* what, QList<double> ratios, const char* goal) {
    std::sort(ratios.begin(), ratios.end());
    std::printf("%-44s min %.3f  median %.3f  max %.3f   (%s; %s)\n", what, ratios.first(),
                ratios.at(ratios.size() / 2), ratios.last(), goal, loadText().constData());
    std::fflush(stdout);
}

/// The median of values.
inline double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace BenchSupport
