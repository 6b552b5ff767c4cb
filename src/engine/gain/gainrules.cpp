#include "gain/gainrules.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace GainRules {

namespace {
// The folder part of path: "/m/a.mp3" -> "/m", "/a.mp3" -> "/", "a.mp3" -> "".
QString parentOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// One text a tool prints about a file: %1 stands for the file's name as printed, %2 for the
// name of mp3gain's temporary copy.
struct Statement {
    const char* pattern;
    Verdict verdict;
};

// The order is the order of precedence: a file that was being changed and then could not be
// written reads "Applying ..." and then "Can't open ... for modifying".
const Statement mp3Statements[] = {
    {"Can't find any valid MP3 frames in file %1", Verdict::NotValid},
    {"%1 is not a layer III file", Verdict::NotValid},
    {"Can't open %1 for reading", Verdict::CannotRead},
    {"Can't open %1 for modifying", Verdict::CannotWrite},
    {"Can't open %2 for temp writing", Verdict::CannotWrite},
    // aacgain says "Applying gain change", mp3gain "Applying mp3 gain change".
    {"Applying (?:mp3 )?gain change of -?\\d+ to %1\\.\\.\\.", Verdict::Gained},
    {"\\.\\.\\.but tag needs update: Writing tag information for %1", Verdict::Gained},
    {"No changes to %1 are necessary", Verdict::Skipped},
};

// vorbisgain quotes the names. Its album run stops at the first file it cannot handle; the
// files analysed before it show a table row but get no "Writing tags" line.
const Statement oggStatements[] = {
    {"Couldn't open file '%1' as vorbis: [^\\n]*", Verdict::NotValid},
    {"Couldn't process '%1': File does not contain Vorbis data", Verdict::NotValid},
    {"Couldn't open file '%1'[^\\n]*", Verdict::CannotRead},
    {"Couldn't find '%1'[^\\n]*", Verdict::CannotRead},
    {"Couldn't open '%1\\.vgain\\.tmp[^']*' for output[^\\n]*", Verdict::CannotWrite},
    {"Writing tags to '%1'", Verdict::Gained},
};

// pattern with %1 and %2 put in at once: a name may hold "%2" itself.
QString fillIn(const char* pattern, const QString& name, const QString& temporary) {
    QString filled;
    for (const char* c = pattern; *c; ++c) {
        if (c[0] == '%' && (c[1] == '1' || c[1] == '2')) {
            filled += c[1] == '1' ? name : temporary;
            ++c;
        } else {
            filled += QLatin1Char(*c);
        }
    }
    return filled;
}

Verdict fromOutcome(GainTools::Outcome outcome) {
    switch (outcome) {
    case GainTools::Outcome::NotValid:
        return Verdict::NotValid;
    case GainTools::Outcome::CannotRead:
        return Verdict::CannotRead;
    case GainTools::Outcome::CannotWrite:
        return Verdict::CannotWrite;
    case GainTools::Outcome::Skipped:
        return Verdict::Skipped;
    case GainTools::Outcome::Gained:
        return Verdict::Gained;
    case GainTools::Outcome::ToolFailed:
        break;
    }
    return Verdict::ExitStatus;
}

// The result of a file the tool named nowhere.
FileResult unnamed(Kind kind, const QString& text, const ToolEnd& end) {
    if (end.crashed)
        return {Verdict::Crashed, 0, text};
    if (end.exitCode != 0)
        return {Verdict::ExitStatus, end.exitCode, text};
    // metaflac prints nothing for the files it gains.
    if (kind == Kind::Flac)
        return {Verdict::Gained, 0, QString()};
    return {Verdict::NoResult, 0, text};
}

// Finds the statements about each file. Longer names go first and what matched is cut out,
// names included, so that a file named after another file's result text cannot lend it one.
QList<std::optional<FileResult>> namedResults(Kind kind, const QStringList& files,
                                              const QString& text) {
    QList<std::optional<FileResult>> results(files.size());
    QList<qsizetype> order(files.size());
    for (qsizetype i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&files](qsizetype a, qsizetype b) {
        return GainTools::toolSpelling(files.at(a)).size() >
               GainTools::toolSpelling(files.at(b)).size();
    });

    QString rest = text;
    for (const qsizetype i : order) {
        const QString name = GainTools::toolSpelling(files.at(i));
        if (name.isEmpty())
            continue;
        if (kind == Kind::Flac) {
            // "x.flac: ERROR: ..." and the lines after it, up to the next file's error.
            const qsizetype at = rest.indexOf(name + QLatin1String(": ERROR: "));
            if (at >= 0) {
                static const QRegularExpression nextError(QStringLiteral("\\n[^\\n]+: ERROR: "));
                const QRegularExpressionMatch next = nextError.match(rest, at + name.size());
                const qsizetype end = next.hasMatch() ? next.capturedStart() : rest.size();
                const QString said = rest.mid(at, end - at);
                const Verdict verdict = fromOutcome(
                    GainTools::classify(GainTools::withoutPath(said, files.at(i)), {false, 1}));
                results[i] =
                    FileResult{verdict, verdict == Verdict::ExitStatus ? 1 : 0, said.trimmed()};
                rest.replace(at, end - at, QStringLiteral("\n"));
            }
        } else if (kind != Kind::None) {
            const QString escaped = QRegularExpression::escape(name);
            const QString temporary = QRegularExpression::escape(mp3gainTemporaryFile(files.at(i)));
            int best = -1;
            int index = 0;
            QStringList said;
            const auto check = [&](const Statement& statement) {
                if (temporary.isEmpty() && std::strstr(statement.pattern, "%2"))
                    return;
                const QRegularExpression re(fillIn(statement.pattern, escaped, temporary));
                QRegularExpressionMatchIterator it = re.globalMatch(rest);
                bool found = false;
                while (it.hasNext()) {
                    said << it.next().captured();
                    found = true;
                }
                if (found && best < 0)
                    best = index;
                rest.replace(re, QStringLiteral("\n"));
                ++index;
            };
            const Statement* begin =
                kind == Kind::Ogg ? std::begin(oggStatements) : std::begin(mp3Statements);
            const Statement* end =
                kind == Kind::Ogg ? std::end(oggStatements) : std::end(mp3Statements);
            for (const Statement* statement = begin; statement != end; ++statement)
                check(*statement);
            if (best >= 0)
                results[i] = FileResult{begin[best].verdict, 0, said.join(QLatin1Char('\n'))};
        }
        rest.replace(name, QStringLiteral("\x01"));
    }
    return results;
}
} // namespace

bool isDiscFolder(const QString& name) {
    static const QRegularExpression disc(QStringLiteral("^(?:cd|dis[ck]) ?\\d{1,3}$"),
                                         QRegularExpression::CaseInsensitiveOption);
    return disc.match(name).hasMatch();
}

QString albumFolderOf(const QString& path) {
    const QString folder = parentOf(path);
    const QString name = folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1);
    if (folder.contains(QLatin1Char('/')) && isDiscFolder(name))
        return parentOf(folder);
    return folder;
}

QList<AlbumGroup> albumGroups(const QStringList& files, bool albumPerFolder) {
    QList<AlbumGroup> groups;
    for (const QString& file : files) {
        const Kind kind = GainTools::kindOf(file);
        if (kind == Kind::None)
            continue;
        const QString folder = albumPerFolder ? albumFolderOf(file) : QString();
        auto group = std::find_if(groups.begin(), groups.end(), [&](const AlbumGroup& g) {
            return g.kind == kind && g.folder == folder;
        });
        if (group == groups.end())
            groups.append({kind, folder, {file}});
        else
            group->files.append(file);
    }
    return groups;
}

QStringList groupArguments(const AlbumGroup& group) {
    QStringList arguments = GainTools::albumLeadingArguments(group.kind);
    for (qsizetype i = group.files.size() - 1; i >= 0; --i)
        arguments.append(group.files.at(i));
    return arguments;
}

std::optional<Verdict> verdictBeforeRun(qint64 size) {
    if (size == 0)
        return Verdict::NotValid;
    return std::nullopt;
}

FileResult trackResult(Kind kind, const QString& path, const QString& text, const ToolEnd& end) {
    const QString said = GainTools::withoutPath(text, path);
    const Verdict verdict = fromOutcome(GainTools::classify(said, end));
    if (verdict != Verdict::Gained) {
        if (verdict == Verdict::ExitStatus)
            return unnamed(kind, text, end);
        return {verdict, 0, text.trimmed()};
    }
    static const QRegularExpression applied(
        QStringLiteral("Applying (?:mp3 )?gain change of |but tag needs update: "));
    // "-10.57 dB |  17042 |  0.30 |     5047 | a.ogg", with the name cut out.
    static const QRegularExpression tableRow(
        QStringLiteral("-?\\d+\\.\\d+ dB \\|[^\\n]*\\| \\x01"));
    bool sign = false;
    switch (kind) {
    case Kind::Mp3:
    case Kind::Mp4:
        sign = applied.match(said).hasMatch();
        break;
    case Kind::Ogg:
        sign = tableRow.match(said).hasMatch();
        break;
    case Kind::Flac:
        sign = true;
        break;
    default:
        break;
    }
    if (sign)
        return {Verdict::Gained, 0, QString()};
    return {Verdict::NoResult, 0, text};
}

QList<FileResult> albumResults(const AlbumGroup& group, const QString& text, const ToolEnd& end) {
    const QList<std::optional<FileResult>> named = namedResults(group.kind, group.files, text);
    QList<FileResult> results;
    results.reserve(named.size());
    for (const std::optional<FileResult>& result : named)
        results.append(result ? *result : unnamed(group.kind, text, end));
    return results;
}

QString mp3gainTemporaryFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (name.size() < 3)
        return QString();
    const QByteArray temporary = name.left(name.size() - 3) + "TMP";
    const QString decoded = QString::fromUtf8(temporary);
    return decoded.toUtf8() == temporary ? decoded : QString();
}

GainFileEnd fileEnd(const QString& path, const FileResult& result) {
    GainFileEnd end;
    end.path = path;
    LogEntry entry;
    entry.path = path;
    switch (result.verdict) {
    case Verdict::Gained:
        end.outcome = GainFileEnd::Outcome::Gained;
        return end;
    case Verdict::Skipped:
        end.outcome = GainFileEnd::Outcome::Skipped;
        return end;
    case Verdict::NotValid:
        entry.kind = LogEntry::NotValid;
        break;
    case Verdict::CannotRead:
        entry.kind = LogEntry::CannotRead;
        break;
    case Verdict::CannotWrite:
        entry.kind = LogEntry::CannotWrite;
        break;
    case Verdict::Crashed:
        entry.kind = LogEntry::ToolCrashed;
        break;
    case Verdict::ExitStatus:
        entry.kind = LogEntry::ToolFailed;
        entry.code = result.exitCode;
        break;
    case Verdict::NoResult:
        entry.kind = LogEntry::NoResult;
        entry.detail = result.said;
        break;
    }
    end.outcome = GainFileEnd::Outcome::Failed;
    end.entry = entry;
    return end;
}

GainFileEnd notStarted(const QString& path, const QString& program) {
    LogEntry entry;
    entry.kind = LogEntry::CannotStartTrack;
    entry.path = path;
    entry.detail = program;
    GainFileEnd end;
    end.path = path;
    end.entry = entry;
    return end;
}

} // namespace GainRules
