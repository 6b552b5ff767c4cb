/*
 * Decides what stored settings are read as: each function judges the raw value it is given and
 * answers with that value or a default, keeping no state between calls. The whole-number readers
 * share wholeNumber, which goes through text so that typed and hand-edited values take one path.
 * checkTools builds on checkedToolPath and toolPresent, and anyGainToolFound reads the list it
 * returns.
 */
#include "settings/settingsrules.h"

#include <QFileInfo>
#include <QThread>

#include <cmath>
#include <limits>
#include <optional>

namespace SettingsRules {

QStringList standardToolPaths() {
    return {QStringLiteral("/usr/bin/mp3gain"), QStringLiteral("/usr/bin/aacgain"),
            QStringLiteral("/usr/bin/vorbisgain"), QStringLiteral("/usr/bin/metaflac")};
}

bool toolPresent(const QString& path) {
    // A folder is no tool: it could not be started, so it must not admit files to a run.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QString checkedToolPath(const QString& configured, const QString& fallback) {
    return toolPresent(configured) ? configured : fallback;
}

QList<ToolCheck> checkTools(const QStringList& configured, const QStringList& fallbacks) {
    QList<ToolCheck> tools;
    // Past the end of a short configured list value(i) gives an empty path, which toolPresent
    // refuses, so that tool takes its fallback.
    for (int i = 0; i < fallbacks.size(); ++i)
        tools.append({checkedToolPath(configured.value(i), fallbacks.at(i)), false});
    // Asked again because checkedToolPath returns a fallback without looking whether it exists.
    for (ToolCheck& tool : tools)
        tool.found = toolPresent(tool.path);
    return tools;
}

bool anyGainToolFound(const QList<ToolCheck>& tools) {
    for (int i = MP3Gain; i <= Metaflac && i < tools.size(); ++i) {
        if (tools.at(i).found)
            return true;
    }
    return false;
}

namespace {
// A whole number, whether it was stored as a number or as text; "89.0" and "1e3" are none.
std::optional<qlonglong> wholeNumber(const QVariant& stored) {
    if (!stored.isValid())
        return std::nullopt;
    bool ok = false;
    const qlonglong value = stored.toString().trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}
} // namespace

int targetVolume(const QVariant& stored) {
    const std::optional<qlonglong> value = wholeNumber(stored);
    // The range is checked before narrowing: 4294967381 would become 85 as a 32-bit int, but is
    // refused here and read as 89.
    return value && *value >= 80 && *value <= 99 ? int(*value) : 89;
}

int statisticsCount(const QVariant& stored) {
    const std::optional<qlonglong> value = wholeNumber(stored);
    return value && *value >= 0 && *value <= std::numeric_limits<int>::max() ? int(*value) : 0;
}

QDate installDate(const QVariant& stored, const QDate& today) {
    const QDate date = stored.toDate();
    return date.isValid() && date <= today ? date : today;
}

int parallelJobs(const QVariant& stored, int idealThreads) {
    const std::optional<qlonglong> value = wholeNumber(stored);
    // A stored 0 becomes 1 and 64 becomes 16; the thread count passes through the same bounds.
    return int(qBound(qlonglong(1), value ? *value : qlonglong(idealThreads), qlonglong(16)));
}

int parallelJobs(const QVariant& stored) {
    return parallelJobs(stored, QThread::idealThreadCount());
}

bool albumPerFolder(const QVariant& stored) {
    return stored.isValid() ? stored.toBool() : true;
}

std::optional<double> maxPeak(const QVariant& stored) {
    if (!stored.isValid() || stored.isNull())
        return std::nullopt;
    bool ok = false;
    const double value =
        stored.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || !(value >= -30.0 && value <= 0.0))
        return std::nullopt;
    // For example, "-1,256" becomes -125.6, then -126, and comes out as -1.26.
    return std::round(value * 100.0) / 100.0;
}

} // namespace SettingsRules
