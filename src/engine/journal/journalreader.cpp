#include "journal/journalreader.h"

#include "journal/journalfiles.h"
#include "journal/journalundo.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace JournalUndo {

Journal readJournal(const QString& path) {
    Journal journal;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        journal.error =
            QStringLiteral("Cannot read the journal %1: %2").arg(path, file.errorString());
        return journal;
    }
    journal.readable = true;
    const QByteArray all = file.readAll();
    journal.endsWithNewline = all.isEmpty() || all.endsWith('\n');
    QHash<int, qsizetype> renameAt;
    QHash<int, qsizetype> writeAt;
    for (const QByteArray& text : all.split('\n')) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject())
            continue;
        const QJsonObject record = document.object();
        const QString op = record.value(QStringLiteral("op")).toString();
        if (op == QLatin1String("begin")) {
            journal.begun = QDateTime::fromString(record.value(QStringLiteral("time")).toString(),
                                                  Qt::ISODateWithMs);
            journal.format = record.value(QStringLiteral("format")).toInt(1);
        } else if (op == QLatin1String("rename")) {
            Record entry;
            const QString kind = record.value(QStringLiteral("kind")).toString();
            if (kind != QLatin1String("file") && kind != QLatin1String("folder"))
                continue;
            entry.subject = kind == QLatin1String("folder") ? Subject::Folder : Subject::File;
            entry.oldPath = record.value(QStringLiteral("old")).toString();
            entry.newPath = record.value(QStringLiteral("new")).toString();
            entry.number = record.value(QStringLiteral("n")).toInt();
            entry.identity = EntryIdentity::fromJson(record.value(QStringLiteral("id")));
            if (entry.oldPath.isEmpty() || entry.newPath.isEmpty())
                continue;
            renameAt.insert(entry.number, journal.records.size());
            journal.records << entry;
        } else if (op == QLatin1String("failed")) {
            const auto at = renameAt.constFind(record.value(QStringLiteral("n")).toInt());
            if (at != renameAt.constEnd())
                journal.records[*at].failed = true;
        } else if (op == QLatin1String("created")) {
            Record entry;
            entry.subject = Subject::Created;
            entry.newPath = record.value(QStringLiteral("path")).toString();
            entry.sha256 = record.value(QStringLiteral("sha256")).toString().toLatin1();
            if (!entry.newPath.isEmpty())
                journal.records << entry;
        } else if (op == QLatin1String("write") || op == QLatin1String("tool")) {
            Record entry;
            const bool tool = op == QLatin1String("tool");
            entry.subject = tool ? Subject::Tool : Subject::Written;
            entry.number = record.value(QStringLiteral("w")).toInt();
            entry.newPath = record.value(QStringLiteral("path")).toString();
            entry.what =
                record.value(tool ? QStringLiteral("tool") : QStringLiteral("what")).toString();
            entry.beforeIdentity =
                EntryIdentity::fromJson(record.value(QStringLiteral("beforeId")));
            const QJsonObject before = record.value(QStringLiteral("before")).toObject();
            entry.beforeSha256 = before.value(QStringLiteral("sha256")).toString().toLatin1();
            entry.beforeSize = before.value(QStringLiteral("size")).toString().toLongLong();
            if (tool) {
                entry.previousTags = record.value(QStringLiteral("tags")).toObject();
                entry.beforeChange =
                    record.value(QStringLiteral("beforeChange")).toString().toLongLong();
            } else {
                const QJsonObject after = record.value(QStringLiteral("after")).toObject();
                entry.sha256 = after.value(QStringLiteral("sha256")).toString().toLatin1();
                entry.afterSize = after.value(QStringLiteral("size")).toString().toLongLong();
                entry.identity = EntryIdentity::fromJson(record.value(QStringLiteral("id")));
                entry.pieces = record.value(QStringLiteral("pieces"));
                entry.done = true;
            }
            if (entry.newPath.isEmpty() || entry.number <= 0)
                continue;
            writeAt.insert(entry.number, journal.records.size());
            journal.records << entry;
        } else if (op == QLatin1String("unwritten")) {
            const auto at = writeAt.constFind(record.value(QStringLiteral("w")).toInt());
            if (at != writeAt.constEnd())
                journal.records[*at].failed = true;
        } else if (op == QLatin1String("tooldone")) {
            const auto at = writeAt.constFind(record.value(QStringLiteral("w")).toInt());
            if (at == writeAt.constEnd() || journal.records[*at].subject != Subject::Tool)
                continue;
            Record& entry = journal.records[*at];
            const QJsonObject after = record.value(QStringLiteral("after")).toObject();
            entry.sha256 = after.value(QStringLiteral("sha256")).toString().toLatin1();
            entry.afterSize = after.value(QStringLiteral("size")).toString().toLongLong();
            entry.identity = EntryIdentity::fromJson(record.value(QStringLiteral("id")));
            entry.done = true;
        } else if (op == QLatin1String("gaveback")) {
            const std::optional<EntryIdentity> was =
                EntryIdentity::fromJson(record.value(QStringLiteral("was")));
            const std::optional<EntryIdentity> now =
                EntryIdentity::fromJson(record.value(QStringLiteral("now")));
            const QString at = record.value(QStringLiteral("path")).toString();
            if (was && now && !at.isEmpty())
                journal.gaveBack.append({at, *was, *now});
        } else if (op == QLatin1String("undone")) {
            journal.undone = true;
        }
    }
    if (!journal.begun.isValid()) {
        const QFileInfo info(path);
        journal.begun = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
    }
    return journal;
}

namespace {

RunInfo infoOf(const QString& path, const Journal& journal) {
    RunInfo info;
    info.path = path;
    info.time = journal.begun;
    info.undone = journal.undone;
    for (const Record& record : journal.records) {
        if (record.subject == Subject::Created) {
            ++info.createdFiles;
        } else if (record.subject == Subject::Written || record.subject == Subject::Tool) {
            if (record.subject == Subject::Tool)
                ++info.tools;
            if (record.done && !record.failed)
                ++(record.what == QLatin1String("picture") ? info.pictureFiles : info.gainedFiles);
        } else if (!record.failed) {
            ++(record.subject == Subject::Folder ? info.folderRenames : info.fileRenames);
            if (!record.identity)
                ++info.uncheckedRenames;
        }
    }
    // A tool whose end was not written down (the run was stopped or died) may have gained its
    // file all the same: then undo has that to take back. Looked for only while nothing else
    // offers the run, and only until one is found.
    if (!info.offered()) {
        for (const Record& record : journal.records) {
            if (unfinishedToolChanged(record)) {
                ++info.gainedFiles;
                break;
            }
        }
    }
    return info;
}

} // namespace

QList<RunInfo> listRuns() {
    const QStringList paths = JournalFiles::journals();
    QList<RunInfo> runs;
    for (auto path = paths.crbegin(); path != paths.crend(); ++path) {
        const Journal journal = readJournal(*path);
        if (journal.readable)
            runs << infoOf(*path, journal);
    }
    return runs;
}

bool RunInfo::offered() const {
    // A journal of an earlier version: nothing in it can be checked, so undo would do nothing.
    const int renames = fileRenames + folderRenames;
    if (undone)
        return false;
    if (createdFiles > 0 || gainedFiles > 0 || pictureFiles > 0)
        return true;
    // Renames only: not when none of them can be checked. A run whose tools found every file
    // gained already changed nothing and is not offered in place of the one before.
    return renames > 0 ? uncheckedRenames < renames : tools == 0;
}

std::optional<RunInfo> lastRun() {
    for (const RunInfo& run : listRuns()) {
        if (run.offered())
            return run;
    }
    return std::nullopt;
}

} // namespace JournalUndo
