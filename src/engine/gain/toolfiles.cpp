#include "gain/toolfiles.h"

#include "gain/gainrules.h"
#include "gain/gaintools.h"

#include <QFile>
#include <QFileInfo>

namespace ToolFiles {

namespace {
bool writesTemporaryCopy(GainTools::Kind kind) {
    // aacgain is built on mp3gain and writes its copy the same way.
    return kind == GainTools::Kind::Mp3 || kind == GainTools::Kind::Mp4;
}
} // namespace

std::optional<LogEntry> refusal(const QString& path) {
    const QFileInfo info(path);
    LogEntry entry;
    entry.path = path;
    if (GainRules::verdictBeforeRun(info.size())) {
        entry.kind = LogEntry::NotValid;
        return entry;
    }
    if (writesTemporaryCopy(GainTools::kindOf(path))) {
        const QString temporary = GainRules::mp3gainTemporaryFile(path);
        const QFileInfo copy(temporary);
        if (!temporary.isEmpty() && (copy.exists() || copy.isSymLink())) {
            entry.kind = LogEntry::TemporaryInTheWay;
            entry.target = copy.fileName();
            return entry;
        }
    }
    return std::nullopt;
}

void removeLeftoverCopies(const QStringList& files) {
    for (const QString& path : files) {
        if (!writesTemporaryCopy(GainTools::kindOf(path)))
            continue;
        const QString temporary = GainRules::mp3gainTemporaryFile(path);
        if (!temporary.isEmpty() && QFileInfo(temporary).isFile())
            QFile::remove(temporary);
    }
}

} // namespace ToolFiles
