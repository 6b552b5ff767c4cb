#include "gain/gainrules.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace GainRules {

namespace {
// The folder part of path: "/m/a.mp3" -> "/m", "/a.mp3" -> "/", "a.mp3" -> "".
QString parentOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// One text a tool prints about a file: the words before the name (a pattern), the name (the
// file's own, or that of mp3gain's temporary copy), and the words after it. lineRest: the
// rest of the line after those belongs to the text as well.
struct Statement {
    const char* before;
    bool temporaryName;
    const char* after;
    bool lineRest;
    Verdict verdict;
};

// The order is the order of precedence: a file that was being changed and then could not be
// written reads "Applying ..." and then "Can't open ... for modifying", or "Not enough temp
// space ..." when the disk is full.
const Statement mp3Statements[] = {
    // Every text of a file that is not MPEG Layer III audio counts for that file alone: the
    // album goes on without it and the tool ends with 1.
    {"Can't find any valid MP3 frames in file ", false, "", false, Verdict::NotValid},
    {"", false, " is not a layer III file", false, Verdict::NotValid},
    {"", false, " is an MPEG Layer I file, not a layer III file", false, Verdict::NotValid},
    {"", false, " is an MPEG Layer II file, not a layer III file", false, Verdict::NotValid},
    {"", false, " is free format (not currently supported)", false, Verdict::NotValid},
    {"Not enough samples in ", false, " to do analysis", false, Verdict::NotValid},
    {"Can't open ", false, " for reading", false, Verdict::CannotRead},
    {"Can't open ", false, " for modifying", false, Verdict::CannotWrite},
    {"Can't open ", true, " for temp writing", false, Verdict::CannotWrite},
    {"Not enough temp space on disk to modify ", false, "", false, Verdict::CannotWrite},
    // aacgain says "Applying gain change", mp3gain "Applying mp3 gain change".
    {"Applying (?:mp3 )?gain change of -?\\d+ to ", false, "...", false, Verdict::Gained},
    {"Applying auto-clipped mp3 gain change of -?\\d+ to ", false, "", false, Verdict::Gained},
    {"\\.\\.\\.but tag needs update: Writing tag information for ", false, "", false,
     Verdict::Gained},
    {"No changes to ", false, " are necessary", false, Verdict::Skipped},
};

// vorbisgain quotes the names. Its album run stops at the first file it cannot handle; the
// files analysed before it show a table row but get no "Writing tags" line.
// "Writing tags to" comes before the write: a file whose write failed (a full disk) reads
// "Writing tags to 'x'" and then "Couldn't write replay gain tags for 'x': ...".
const Statement oggStatements[] = {
    {"Couldn't open file '", false, "' as vorbis: ", true, Verdict::NotValid},
    {"Couldn't process '", false, "': File does not contain Vorbis data", false, Verdict::NotValid},
    {"Unsupported number of channels \\(\\d+\\) in '", false, "'.", false, Verdict::NotValid},
    {"Couldn't initialize gain analysis \\(nonstandard samplerate\\?\\) for '", false, "'", false,
     Verdict::NotValid},
    {"Can't process chained file '", false, "'", false, Verdict::NotValid},
    {"Couldn't analyze samples in file '", false, "'", false, Verdict::NotValid},
    {"Couldn't open file '", false, "'", true, Verdict::CannotRead},
    {"Couldn't find '", false, "'", true, Verdict::CannotRead},
    {"Couldn't open '", false, "' for input: ", true, Verdict::CannotRead},
    {"Couldn't open '", false, ".vgain.tmp", true, Verdict::CannotWrite},
    {"Couldn't write replay gain tags for '", false, "': ", true, Verdict::CannotWrite},
    {"Couldn't get information about old file '", false, "': ", true, Verdict::CannotWrite},
    {"Couldn't delete old file '", false, "': ", true, Verdict::CannotWrite},
    {"Writing tags to '", false, "'", false, Verdict::Gained},
};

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

// One statement found in a tool's output.
struct Found {
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype file = 0;
    int statement = 0;
};

// The names of a run's files as the tool spells them, and the longest of them: each place a
// statement's words stand in the output is checked against these by lookup, so the output
// is read a fixed number of times however many files the run has.
struct Names {
    QHash<QString, qsizetype> files;
    QHash<QString, qsizetype> temporaries;
    qsizetype longest = 0;

    explicit Names(const QStringList& paths) {
        for (qsizetype i = 0; i < paths.size(); ++i) {
            const QString name = GainTools::toolSpelling(paths.at(i));
            if (name.isEmpty())
                continue;
            files.insert(name, i);
            longest = qMax(longest, name.size());
            const QString temporary = mp3gainTemporaryFile(paths.at(i));
            if (!temporary.isEmpty()) {
                const QString spelled = GainTools::toolSpelling(temporary);
                temporaries.insert(spelled, i);
                longest = qMax(longest, spelled.size());
            }
        }
    }
};

bool isLineEnd(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

qsizetype lineEndFrom(const QString& text, qsizetype at) {
    while (at < text.size() && !isLineEnd(text.at(at)))
        ++at;
    return at;
}

// The file whose name stands in text from `from` to an end where `after` follows, the longest
// such name; -1 when none does. `*nameEnd` is where the name ends.
qsizetype nameFrom(const QString& text, qsizetype from, const QString& after,
                   const QHash<QString, qsizetype>& names, qsizetype longest, qsizetype* nameEnd) {
    qsizetype file = -1;
    const qsizetype last = qMin(text.size(), from + longest);
    if (after.isEmpty()) {
        // The name ends its line (a name may hold a line break itself).
        for (qsizetype at = from + 1; at <= last; ++at) {
            if (at < text.size() && !isLineEnd(text.at(at)))
                continue;
            const auto it = names.constFind(text.mid(from, at - from));
            if (it != names.constEnd()) {
                file = it.value();
                *nameEnd = at;
            }
        }
        return file;
    }
    // Looked for only as far as the longest name reaches: the output is long.
    const QStringView window = QStringView(text).left(qMin(text.size(), last + after.size()));
    for (qsizetype at = window.indexOf(after, from); at >= 0 && at <= last;
         at = window.indexOf(after, at + 1)) {
        const auto it = names.constFind(text.mid(from, at - from));
        if (it != names.constEnd()) {
            file = it.value();
            *nameEnd = at;
        }
    }
    return file;
}

// The file whose name stands in text from a line's start to `to`, the longest such name.
qsizetype nameBefore(const QString& text, qsizetype to, const QHash<QString, qsizetype>& names,
                     qsizetype longest, qsizetype* nameStart) {
    qsizetype file = -1;
    const qsizetype first = qMax<qsizetype>(0, to - longest);
    for (qsizetype at = to - 1; at >= first; --at) {
        if (at > 0 && !isLineEnd(text.at(at - 1)))
            continue;
        const auto it = names.constFind(text.mid(at, to - at));
        if (it != names.constEnd()) {
            file = it.value();
            *nameStart = at;
        }
    }
    return file;
}

// Every statement of the list found in text, by where it starts.
QList<Found> findStatements(const Statement* begin, const Statement* end, const Names& names,
                            const QString& text) {
    QList<Found> found;
    for (const Statement* statement = begin; statement != end; ++statement) {
        const QHash<QString, qsizetype>& lookup =
            statement->temporaryName ? names.temporaries : names.files;
        const QString after = QLatin1String(statement->after);
        const auto add = [&](qsizetype start, qsizetype nameEnd, qsizetype file) {
            qsizetype stop = nameEnd + after.size();
            if (statement->lineRest)
                stop = lineEndFrom(text, stop);
            found.append({start, stop, file, int(statement - begin)});
        };
        if (*statement->before == '\0') {
            for (qsizetype at = text.indexOf(after); at >= 0; at = text.indexOf(after, at + 1)) {
                qsizetype nameStart = 0;
                const qsizetype file = nameBefore(text, at, lookup, names.longest, &nameStart);
                if (file >= 0)
                    add(nameStart, at, file);
            }
            continue;
        }
        const QRegularExpression before(QString::fromLatin1(statement->before));
        QRegularExpressionMatchIterator it = before.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            qsizetype nameEnd = 0;
            const qsizetype file =
                nameFrom(text, match.capturedEnd(), after, lookup, names.longest, &nameEnd);
            if (file >= 0)
                add(match.capturedStart(), nameEnd, file);
        }
    }
    // A statement found inside another's words (a file named after a result text) says
    // nothing; several statements about one file may start at one place.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.start != b.start ? a.start < b.start : a.end > b.end;
    });
    QList<Found> kept;
    for (const Found& f : std::as_const(found)) {
        if (!kept.isEmpty() && f.start < kept.last().end &&
            !(f.start == kept.last().start && f.file == kept.last().file))
            continue;
        kept.append(f);
    }
    return kept;
}

// Finds the statements about each file, reading the output a fixed number of times.
// lastSaid, when given, gets where the last statement about each file starts (-1: none).
QList<std::optional<FileResult>> namedResults(Kind kind, const QStringList& files,
                                              const QString& text,
                                              QList<qsizetype>* lastSaid = nullptr) {
    QList<std::optional<FileResult>> results(files.size());
    if (lastSaid)
        *lastSaid = QList<qsizetype>(files.size(), -1);
    const Names names(files);
    if (kind == Kind::Flac) {
        // "x.flac: ERROR: ..." and the lines after it, up to the next file's error.
        static const Statement error{"", false, ": ERROR: ", false, Verdict::ExitStatus};
        const QList<Found> errors = findStatements(&error, &error + 1, names, text);
        for (qsizetype i = 0; i < errors.size(); ++i) {
            const Found& f = errors.at(i);
            if (results.at(f.file))
                continue;
            const qsizetype end = i + 1 < errors.size() ? errors.at(i + 1).start : text.size();
            const QString said = text.mid(f.start, end - f.start);
            const Verdict verdict = fromOutcome(
                GainTools::classify(GainTools::withoutPath(said, files.at(f.file)), {false, 1}));
            results[f.file] =
                FileResult{verdict, verdict == Verdict::ExitStatus ? 1 : 0, said.trimmed()};
        }
        return results;
    }
    if (kind == Kind::None)
        return results;
    const Statement* begin =
        kind == Kind::Ogg ? std::begin(oggStatements) : std::begin(mp3Statements);
    const Statement* end = kind == Kind::Ogg ? std::end(oggStatements) : std::end(mp3Statements);
    const QList<Found> found = findStatements(begin, end, names, text);
    QList<int> best(files.size(), -1);
    QList<QStringList> said(files.size());
    for (const Found& f : found) {
        if (best.at(f.file) < 0 || f.statement < best.at(f.file))
            best[f.file] = f.statement;
        said[f.file].append(text.mid(f.start, f.end - f.start));
        if (lastSaid)
            (*lastSaid)[f.file] = f.start;
    }
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (best.at(i) >= 0)
            results[i] =
                FileResult{begin[best.at(i)].verdict, 0, said.at(i).join(QLatin1Char('\n'))};
    }
    return results;
}
} // namespace

namespace {

// A disc of a set as people name its folder: "CD 1", "cd01", "CD-2", "Disc 1 of 2",
// "Disk Two", "(Disc 1)", "[CD 2]", "Side A" (a record's side), "Side 2".
const QString& discMark() {
    static const QString mark = QStringLiteral(
        "(?:(?:cd|dis[ck])\\s*[-_.#]?\\s*(?:\\d{1,3}|one|two|three|four|five|six|seven|eight|"
        "nine|ten)|side\\s*[-_.]?\\s*(?:[a-h]|\\d{1,2}))(?:\\s+of\\s+\\d{1,3})?");
    return mark;
}

} // namespace

bool isDiscFolder(const QString& name) {
    static const QRegularExpression disc(
        QStringLiteral("^\\s*(?:%1|\\(\\s*%1\\s*\\)|\\[\\s*%1\\s*\\])\\s*$").arg(discMark()),
        QRegularExpression::CaseInsensitiveOption);
    return disc.match(name).hasMatch();
}

bool isDiscFolderOf(const QString& name, const QString& parentName) {
    if (isDiscFolder(name))
        return true;
    // "Wall (CD 1)", "Wall - Disc 2", "Wall CD2" inside "Band - Wall": the album's name, then
    // the disc.
    static const QRegularExpression named(
        QStringLiteral("^(.*?\\S)\\s*(?:-|_|,)?\\s*(?:\\(\\s*%1\\s*\\)|\\[\\s*%1\\s*\\]|%1)\\s*$")
            .arg(discMark()),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = named.match(name);
    if (!match.hasMatch())
        return false;
    // The album's name as whole words of the parent's: "A (CD1)" is no disc of "Albums".
    const QRegularExpression album(
        QStringLiteral("(?:^|\\W)%1(?:\\W|$)")
            .arg(QRegularExpression::escape(match.captured(1).trimmed())),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return album.match(parentName).hasMatch();
}

QString albumFolderOf(const QString& path) {
    const QString folder = parentOf(path);
    const QString name = folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1);
    if (!folder.contains(QLatin1Char('/')))
        return folder;
    const QString parent = parentOf(folder);
    if (isDiscFolderOf(name, parent.mid(parent.lastIndexOf(QLatin1Char('/')) + 1)))
        return parent;
    return folder;
}

QList<AlbumGroup> albumGroups(const QStringList& files, bool albumPerFolder,
                              const QHash<QString, QString>& tagAlbums) {
    QList<AlbumGroup> groups;
    for (const QString& file : files) {
        const Kind kind = GainTools::kindOf(file);
        if (kind == Kind::None)
            continue;
        const QString folder = albumPerFolder ? albumFolderOf(file) : QString();
        const QString tagAlbum = tagAlbums.value(file);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const AlbumGroup& g) {
            return g.kind == kind && g.folder == folder && g.tagAlbum == tagAlbum;
        });
        if (group == groups.end())
            groups.append({kind, folder, {file}, tagAlbum});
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

// mp3gain's and aacgain's words for the change they made to a file, in steps of 1.5 dB; a
// file gained without such words ("No changes to ... are necessary", a tag brought up to
// date) was not changed.
static double stepsGain(const QString& said) {
    static const QRegularExpression change(
        QStringLiteral("Applying (?:mp3 )?gain change of (-?\\d+) to "));
    const QRegularExpressionMatch match = change.match(said);
    return match.hasMatch() ? match.captured(1).toInt() * 1.5 : 0.0;
}

// The first gain in dB that follows words in text ("+16.74 dB"), or nothing.
static std::optional<double> gainAfter(const QString& words, const QString& text) {
    const QRegularExpression gain(words + QStringLiteral("([-+]?\\d+\\.\\d+) dB"));
    const QRegularExpressionMatch match = gain.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toDouble();
}

static FileResult trackVerdict(Kind kind, const QString& path, const QString& text,
                               const ToolEnd& end, bool replaced);

FileResult trackResult(Kind kind, const QString& path, const QString& text, const ToolEnd& end,
                       bool replaced) {
    FileResult result = trackVerdict(kind, path, text, end, replaced);
    if (result.verdict != Verdict::Gained)
        return result;
    if (kind == Kind::Mp3 || kind == Kind::Mp4)
        result.gain = stepsGain(result.said);
    else if (kind == Kind::Ogg)
        // vorbisgain's table row: "+16.74 dB |   2821 | ...".
        result.gain = gainAfter(QStringLiteral("(?:^|\\n)"), GainTools::withoutPath(text, path));
    return result;
}

static FileResult trackVerdict(Kind kind, const QString& path, const QString& text,
                               const ToolEnd& end, bool replaced) {
    if (kind == Kind::Mp3 || kind == Kind::Mp4) {
        // mp3gain and aacgain name the file in each of their result lines: a line that names
        // another file says nothing about this one.
        const std::optional<FileResult> named = namedResults(kind, {path}, text).first();
        if (named && named->verdict != Verdict::Gained && named->verdict != Verdict::Skipped)
            return *named;
        if (named && ((!end.crashed && end.exitCode == 0) ||
                      (replaced && named->verdict == Verdict::Gained)))
            return *named;
        if (named)
            return unnamed(kind, text, end);
    }
    const QString said = GainTools::withoutPath(text, path);
    const Verdict verdict = fromOutcome(GainTools::classify(said, end));
    if (verdict != Verdict::Gained) {
        if (verdict == Verdict::ExitStatus)
            return unnamed(kind, text, end);
        // A skip is believed only from a result line that names the file.
        if (verdict == Verdict::Skipped && (kind == Kind::Mp3 || kind == Kind::Mp4))
            return unnamed(kind, text, end);
        return {verdict, 0, text.trimmed()};
    }
    // "-10.57 dB |  17042 |  0.30 |     5047 | a.ogg", with the name cut out.
    static const QRegularExpression tableRow(
        QStringLiteral("-?\\d+\\.\\d+ dB \\|[^\\n]*\\| \\x01"));
    bool sign = false;
    switch (kind) {
    case Kind::Ogg:
        sign = tableRow.match(said).hasMatch();
        break;
    case Kind::Flac:
        sign = true;
        break;
    default:
        // mp3gain's and aacgain's sign is a result line naming the file, looked for above.
        break;
    }
    if (sign)
        return {Verdict::Gained, 0, QString()};
    return {Verdict::NoResult, 0, text};
}

static QList<FileResult> albumVerdicts(const AlbumGroup& group, const QString& text,
                                       const ToolEnd& end, const QList<bool>& replaced);

QList<FileResult> albumResults(const AlbumGroup& group, const QString& text, const ToolEnd& end,
                               const QList<bool>& replaced) {
    QList<FileResult> results = albumVerdicts(group, text, end, replaced);
    const std::optional<double> albumGain =
        group.kind == Kind::Ogg ? gainAfter(QStringLiteral("Recommended Album Gain: "), text)
                                : std::nullopt;
    for (FileResult& result : results) {
        if (result.verdict != Verdict::Gained)
            continue;
        if (group.kind == Kind::Mp3 || group.kind == Kind::Mp4)
            result.gain = stepsGain(result.said);
        else
            result.gain = albumGain;
    }
    return results;
}

static QList<FileResult> albumVerdicts(const AlbumGroup& group, const QString& text,
                                       const ToolEnd& end, const QList<bool>& replaced) {
    QList<qsizetype> lastSaid;
    const QList<std::optional<FileResult>> named =
        namedResults(group.kind, group.files, text, &lastSaid);
    QList<FileResult> results;
    results.reserve(named.size());
    for (const std::optional<FileResult>& result : named)
        results.append(result ? *result : unnamed(group.kind, text, end));
    // The tools go on after a file they could not change (vorbisgain and metaflac stop) and
    // then end with 1. An exit status that no file's failure explains was the file the tool
    // was changing last: the last one it said it gained, unless that file is another one
    // now, which the tool wrote whole and renamed over it.
    if (end.crashed || end.exitCode == 0)
        return results;
    for (const FileResult& result : std::as_const(results)) {
        if (result.verdict == Verdict::NotValid || result.verdict == Verdict::CannotRead ||
            result.verdict == Verdict::CannotWrite)
            return results;
    }
    qsizetype last = -1;
    qsizetype lastAt = -1;
    for (qsizetype i = 0; i < results.size(); ++i) {
        if (results.at(i).verdict != Verdict::Gained || !named.at(i))
            continue;
        if (lastSaid.at(i) > lastAt) {
            lastAt = lastSaid.at(i);
            last = i;
        }
    }
    if (last >= 0 && !replaced.value(last, false))
        results[last] = {Verdict::ExitStatus, end.exitCode, text};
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

GainFileEnd fileEnd(const QString& path, const FileResult& result, bool album) {
    GainFileEnd end;
    end.path = path;
    if (result.gain)
        end.toolGain = GainFileEnd::ToolGain{*result.gain, album};
    end.outcome = GainFileEnd::Outcome::Failed;
    switch (result.verdict) {
    case Verdict::Gained:
        end.outcome = GainFileEnd::Outcome::Gained;
        break;
    case Verdict::Skipped:
        end.outcome = GainFileEnd::Outcome::Skipped;
        break;
    case Verdict::NotValid:
        end.entry = LogEntry(LogEntry::NotValid, path);
        break;
    case Verdict::CannotRead:
        end.entry = LogEntry(LogEntry::CannotRead, path);
        break;
    case Verdict::CannotWrite:
        end.entry = LogEntry(LogEntry::CannotWrite, path);
        break;
    case Verdict::Crashed:
        end.entry = LogEntry(LogEntry::ToolCrashed, path);
        break;
    case Verdict::ExitStatus:
        end.entry = LogEntry(LogEntry::ToolFailed, path, QString(), QString(), result.exitCode);
        break;
    case Verdict::NoResult:
        end.entry = LogEntry(LogEntry::NoResult, path, QString(), result.said);
        break;
    }
    return end;
}

GainFileEnd notStarted(const QString& path, const QString& program) {
    GainFileEnd end;
    end.path = path;
    end.entry = LogEntry(LogEntry::CannotStartTrack, path, QString(), program);
    return end;
}

} // namespace GainRules
