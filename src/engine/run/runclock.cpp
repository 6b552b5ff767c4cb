/*
 * Formats seconds as clock text and strips paths to bare names, from the arguments alone.
 */
#include "run/runclock.h"

namespace RunClock {

QString elapsedText(qint64 seconds) {
    // Integer division truncates toward zero, so a clock set back gives "00:00:-5".
    const qint64 hours = seconds / 3600;
    const qint64 rest = seconds % 3600;
    const qint64 minutes = rest / 60;
    const qint64 secs = rest % 60;
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(secs, 2, 10, QLatin1Char('0'));
}

QString bareName(const QString& path) {
    // Cutting the folder first keeps its dots out of the search below.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "a.tar.gz" gives "a.tar"; ".flac" gives an empty name.
    return dot < 0 ? name : name.left(dot);
}

} // namespace RunClock
