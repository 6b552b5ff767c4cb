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

QString toolPath(const QString& path) {
    const QFileInfo info(path);
    return info.isSymLink() ? info.canonicalFilePath() : path;
}

QString temporaryCopyOf(const QString& path) {
    if (!writesTemporaryCopy(GainTools::kindOf(path)))
        return QString();
    return GainRules::mp3gainTemporaryFile(path);
}

std::optional<LogEntry> refusal(const QString& path) {
    const QFileInfo info(path);
    LogEntry entry;
    entry.path = path;
    const QString tool = toolPath(path);
    if (tool.isEmpty()) {
        // A link whose file is gone since the walk.
        entry.kind = LogEntry::CannotRead;
        return entry;
    }
    if (GainRules::verdictBeforeRun(info.size())) {
        entry.kind = LogEntry::NotValid;
        return entry;
    }
    if (writesTemporaryCopy(GainTools::kindOf(path))) {
        const QString temporary = GainRules::mp3gainTemporaryFile(tool);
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
        const QString temporary = temporaryCopyOf(path);
        if (temporary.isEmpty())
            continue;
        const QFileInfo copy(temporary);
        if (!copy.isFile() || copy.isSymLink())
            continue;
        // mp3gain removes the file only once its copy is written whole, and renames the copy
        // over it next: a tool killed between the two leaves the gained file as the copy
        // alone. refusal() made sure no such copy was there before the tool started.
        const QFileInfo file(path);
        if (file.exists() || file.isSymLink())
            QFile::remove(temporary);
        else
            QFile::rename(temporary, path);
    }
}

} // namespace ToolFiles
