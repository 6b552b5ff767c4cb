/*
 * Decides which path each external tool is started from and whether a file exists there, with the
 * tools told apart only by their position in the lists.
 */
#include "settings/settingsrules.h"

#include <QFileInfo>

namespace SettingsRules {

QStringList standardToolPaths() {
    return {QStringLiteral("/usr/bin/mp3gain"), QStringLiteral("/usr/bin/aacgain"),
            QStringLiteral("/usr/bin/vorbisgain"), QStringLiteral("/usr/bin/metaflac"),
            QStringLiteral("/usr/bin/id3v2")};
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
    // value() gives an empty string past the end, so a short configured list takes the fallbacks.
    for (int i = 0; i < fallbacks.size(); ++i)
        tools.append({checkedToolPath(configured.value(i), fallbacks.at(i)), false});
    // Tested again after the choice, because a fallback may be absent too.
    for (ToolCheck& tool : tools)
        tool.found = toolPresent(tool.path);
    return tools;
}

bool anyGainToolFound(const QList<ToolCheck>& tools) {
    // Relies on the gain tools having neighbouring indices, MP3Gain first and Metaflac last.
    for (int i = MP3Gain; i <= Metaflac && i < tools.size(); ++i) {
        if (tools.at(i).found)
            return true;
    }
    return false;
}

} // namespace SettingsRules
