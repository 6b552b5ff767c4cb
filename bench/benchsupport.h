#pragma once

// What the benchmarks share: the offscreen platform and a settings store of their own, and a
// run through the window timed to its end.

#include "../tests/common/sonveltestaccess.h"

#include <QAction>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

namespace BenchSupport {

/// Draws offscreen unless a platform is asked for; call before the application is made.
inline void preferOffscreen() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

/// Points the settings store at settings, so that a benchmark never touches the user's.
inline void useSettingsFolder(const QTemporaryDir& settings) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
}

/// Hands urls to the window's intake and returns the nanoseconds until its run has ended
/// (Stop disabled again); the end is looked for every pollMs.
inline qint64 timeRun(Sonvel& window, QList<QUrl> urls, int pollMs) {
    QElapsedTimer clock;
    clock.start();
    SonvelTestAccess::processRawFileList(window, urls);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!SonvelTestAccess::stopAction(window)->isEnabled())
            loop.quit();
    });
    poll.start(pollMs);
    loop.exec();
    return clock.nsecsElapsed();
}

} // namespace BenchSupport
