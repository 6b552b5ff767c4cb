/*
 * Turns the lines of a run's journal, one JSON object each, back into records undo can act on, and
 * sums up the kept runs so that one of them can be offered. readJournal() splits the file and
 * hands each parsed line to readLine(), which adds a record, sets something for the whole journal,
 * or changes a record added before. Two hashes from the journal's own numbers to places in the
 * record list connect such lines, so order counts: a result is accepted only after the line it
 * speaks of. A line that does not fit is noted by its number and reading goes on. listRuns() and
 * lastRun() count what each journal holds.
 */
#include "journal/journalreader.h"

#include "journal/journalfiles.h"
#include "journal/journalundo.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>
#include <limits>

namespace JournalUndo {

namespace {

// The fields as the writer writes them; nothing when a field is absent or of another type.
std::optional<int> numberField(const QJsonObject& record, const QString& key) {
    const QJsonValue value = record.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range is checked before the cast, since turning a double too large for int into one is
    // undefined. 1 and 2147483647 pass; 0, 2.5 and 2147483648 give nothing.
    if (number < 1 || number > std::numeric_limits<int>::max() || number != std::floor(number))
        return std::nullopt;
    return int(number);
}

std::optional<QString> textField(const QJsonObject& record, const QString& key) {
    const QJsonValue value = record.value(key);
    // An empty text counts as none. Through optionalText() a key that is there with an empty value
    // therefore fails its line, while a missing key passes.
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

// A digest and a size, as "before" and "after" hold them.
bool stateField(const QJsonObject& record, const QString& key, QByteArray* digest, qint64* size) {
    const QJsonValue value = record.value(key);
    if (!value.isObject())
        return false;
    const QJsonObject state = value.toObject();
    const QJsonValue sha = state.value(QStringLiteral("sha256"));
    const QJsonValue bytes = state.value(QStringLiteral("size"));
    bool ok = false;
    // The size is a decimal string, because a double cannot hold every 64-bit number exactly.
    // toString() gives an empty string for a value of another type, which leaves ok false: "12"
    // passes, a bare 12 does not. The caller's digest and size are set only after both parts have
    // passed.
    const qint64 number = bytes.toString().toLongLong(&ok);
    if (!sha.isString() || !bytes.isString() || !ok || number < 0)
        return false;
    *digest = sha.toString().toLatin1();
    *size = number;
    return true;
}

// An identity that may be absent; false when it is there but no identity.
bool optionalIdentity(const QJsonObject& record, const QString& key,
                      std::optional<EntryIdentity>* identity) {
    // Only a missing key passes without an identity; a key holding null is there, and fromJson()
    // judges it.
    if (!record.contains(key))
        return true;
    *identity = EntryIdentity::fromJson(record.value(key));
    return identity->has_value();
}

// A text that may be absent; false when it is there but no text.
bool optionalText(const QJsonObject& record, const QString& key, QString* text) {
    if (!record.contains(key))
        return true;
    const std::optional<QString> value = textField(record, key);
    if (value)
        *text = *value;
    return value.has_value();
}

bool readGiven(const QJsonObject& record, QList<GivenEntry>* given) {
    const QJsonValue entries = record.value(QStringLiteral("entries"));
    if (!entries.isArray())
        return false;
    // Collected apart and added only at the end, so one bad entry refuses the whole line and
    // leaves given as it was.
    QList<GivenEntry> read;
    for (const QJsonValue& value : entries.toArray()) {
        if (!value.isObject())
            return false;
        const QJsonObject object = value.toObject();
        GivenEntry entry;
        const std::optional<QString> path = textField(object, QStringLiteral("path"));
        const QJsonValue kind = object.value(QStringLiteral("kind"));
        // A missing kind is an undefined value that equals neither name, so it is refused here
        // too.
        if (!path || (kind != QLatin1String("file") && kind != QLatin1String("folder")) ||
            !optionalIdentity(object, QStringLiteral("id"), &entry.identity) ||
            !optionalText(object, QStringLiteral("real"), &entry.real))
            return false;
        entry.path = *path;
        entry.folder = kind == QLatin1String("folder");
        read << entry;
    }
    *given += read;
    return true;
}

// Reads one line into journal; false when it is no record the program writes.
bool readLine(const QJsonObject& record, int line, Journal* journal,
              QHash<int, qsizetype>* renameAt, QHash<int, qsizetype>* writeAt) {
    const QJsonValue opValue = record.value(QStringLiteral("op"));
    if (!opValue.isString())
        return false;
    const QString op = opValue.toString();
    if (op == QLatin1String("begin")) {
        const std::optional<int> format = numberField(record, QStringLiteral("format"));
        if (!format || line != 1)
            return false;
        journal->format = *format;
        // With version at 4, a journal of format 4 or lower is read on, while format 5 ends the
        // loop in readJournal() after this line.
        journal->tooNew = *format > JournalFormat::version;
        // A missing or malformed time does not damage the line: begun stays invalid, and
        // readJournal() falls back on the times of the file.
        journal->begun = QDateTime::fromString(record.value(QStringLiteral("time")).toString(),
                                               Qt::ISODateWithMs);
        return true;
    }
    if (op == QLatin1String("given")) {
        if (!readGiven(record, &journal->given))
            return false;
        // Undo holds the records against the given entries only when this is set. An empty list
        // sets it too, and then no record counts as inside.
        journal->bounded = true;
        return true;
    }
    if (op == QLatin1String("rename")) {
        Record entry;
        entry.line = line;
        const QJsonValue kind = record.value(QStringLiteral("kind"));
        const std::optional<int> number = numberField(record, QStringLiteral("n"));
        const std::optional<QString> oldPath = textField(record, QStringLiteral("old"));
        const std::optional<QString> newPath = textField(record, QStringLiteral("new"));
        // A missing id is accepted and leaves the identity unset; undo will then not move the
        // entry back. An id that is there but malformed damages the line.
        if ((kind != QLatin1String("file") && kind != QLatin1String("folder")) || !number ||
            !oldPath || !newPath ||
            !optionalIdentity(record, QStringLiteral("id"), &entry.identity))
            return false;
        entry.subject = kind == QLatin1String("folder") ? Subject::Folder : Subject::File;
        entry.oldPath = *oldPath;
        entry.newPath = *newPath;
        entry.number = *number;
        // Taken before the append, so the size is the place the record is about to get: with three
        // records in the list it is 3. Should a number come twice, the later rename takes it over,
        // and a failed line then marks that one.
        renameAt->insert(entry.number, journal->records.size());
        journal->records << entry;
        return true;
    }
    if (op == QLatin1String("failed")) {
        const std::optional<int> number = numberField(record, QStringLiteral("n"));
        // A missing or malformed number and one that no rename above has used both end up at
        // constEnd(), so one test refuses them all.
        const auto at = number ? renameAt->constFind(*number) : renameAt->constEnd();
        if (at == renameAt->constEnd())
            return false;
        journal->records[*at].failed = true;
        return true;
    }
    if (op == QLatin1String("created")) {
        Record entry;
        entry.line = line;
        entry.subject = Subject::Created;
        const std::optional<QString> path = textField(record, QStringLiteral("path"));
        const std::optional<QString> digest = textField(record, QStringLiteral("sha256"));
        if (!path || !digest)
            return false;
        entry.newPath = *path;
        entry.sha256 = digest->toLatin1();
        // A created file has no number and stands in neither hash, so no later line can mark it
        // failed.
        journal->records << entry;
        return true;
    }
    if (op == QLatin1String("write") || op == QLatin1String("tool")) {
        Record entry;
        entry.line = line;
        // Both kinds take their numbers from one series and share writeAt. They differ in the key
        // that fills what and in how much is known: a write has its result in the same line, a
        // tool gets it from a later tooldone.
        const bool tool = op == QLatin1String("tool");
        entry.subject = tool ? Subject::Tool : Subject::Written;
        const std::optional<int> number = numberField(record, QStringLiteral("w"));
        const std::optional<QString> path = textField(record, QStringLiteral("path"));
        const std::optional<QString> what =
            textField(record, tool ? QStringLiteral("tool") : QStringLiteral("what"));
        if (!number || !path || !what ||
            !optionalIdentity(record, QStringLiteral("beforeId"), &entry.beforeIdentity) ||
            !optionalText(record, QStringLiteral("listed"), &entry.listed))
            return false;
        entry.number = *number;
        entry.newPath = *path;
        entry.what = *what;
        if (tool) {
            const QJsonValue tags = record.value(QStringLiteral("tags"));
            // No tags at all is fine and gives an empty object, which undo takes as a file that
            // had no ReplayGain tags before.
            if (!tags.isUndefined() && !tags.isObject())
                return false;
            entry.previousTags = tags.toObject();
            QString change;
            if (!optionalText(record, QStringLiteral("beforeChange"), &change))
                return false;
            // A text that is no number becomes 0, the same as a missing one. Undo then cannot call
            // the file untouched by its change time and looks at its tags or identity instead.
            entry.beforeChange = change.toLongLong();
        } else {
            entry.identity = EntryIdentity::fromJson(record.value(QStringLiteral("id")));
            // Only checked for being an array here; the pieces themselves are parsed when undo
            // rebuilds the old file.
            entry.pieces = record.value(QStringLiteral("pieces"));
            if (!stateField(record, QStringLiteral("before"), &entry.beforeSha256,
                            &entry.beforeSize) ||
                !stateField(record, QStringLiteral("after"), &entry.sha256, &entry.afterSize) ||
                !entry.identity || !entry.pieces.isArray())
                return false;
            // The line already holds the digest, size and identity of the new file, so nothing
            // more is awaited. If the write did not happen, an unwritten line sets failed, which
            // undo and infoOf() look at as well.
            entry.done = true;
        }
        writeAt->insert(entry.number, journal->records.size());
        journal->records << entry;
        return true;
    }
    if (op == QLatin1String("unwritten")) {
        const std::optional<int> number = numberField(record, QStringLiteral("w"));
        const auto at = number ? writeAt->constFind(*number) : writeAt->constEnd();
        if (at == writeAt->constEnd())
            return false;
        // The shared numbers let this mark a tool's record too; undo then treats it as never done.
        journal->records[*at].failed = true;
        return true;
    }
    if (op == QLatin1String("tooldone")) {
        const std::optional<int> number = numberField(record, QStringLiteral("w"));
        const auto at = number ? writeAt->constFind(*number) : writeAt->constEnd();
        // Limited to tools, because the digest, size and identity set below would overwrite those
        // a write record already has.
        if (at == writeAt->constEnd() || journal->records[*at].subject != Subject::Tool)
            return false;
        Record& entry = journal->records[*at];
        QByteArray digest;
        qint64 size = -1;
        const std::optional<EntryIdentity> identity =
            EntryIdentity::fromJson(record.value(QStringLiteral("id")));
        // Read into locals first: a malformed line leaves the record not done, and undo then
        // examines the file itself to learn whether the tool changed it.
        if (!stateField(record, QStringLiteral("after"), &digest, &size) || !identity)
            return false;
        entry.sha256 = digest;
        entry.afterSize = size;
        entry.identity = identity;
        entry.done = true;
        return true;
    }
    if (op == QLatin1String("gaveback")) {
        const std::optional<EntryIdentity> was =
            EntryIdentity::fromJson(record.value(QStringLiteral("was")));
        const std::optional<EntryIdentity> now =
            EntryIdentity::fromJson(record.value(QStringLiteral("now")));
        const std::optional<QString> at = textField(record, QStringLiteral("path"));
        if (!was || !now || !at)
            return false;
        // Changes no record of this journal. Undo of an earlier run looks these up by path, to
        // know a file that has another identity since a later run's write was taken back.
        journal->gaveBack.append({*at, *was, *now});
        return true;
    }
    if (op == QLatin1String("undone")) {
        journal->undone = true;
        return true;
    }
    // An unknown op makes the line damaged rather than passing unseen. Undo reports each damaged
    // line as refused, so such a run does not count as completely reversed.
    return false;
}

} // namespace

// Fails only when the file cannot be opened, with readable false and error set; damaged lines or a
// newer format still give a readable journal. The caller has to look at tooNew and damagedLines
// itself.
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
    // Undo needs this to append its own lines: after a torn last line it writes a newline first.
    // An empty file counts as ended, and since split() gives one empty piece for it, which is then
    // removed, it has no lines and no damage.
    journal.endsWithNewline = all.isEmpty() || all.endsWith('\n');
    QList<QByteArray> lines = all.split('\n');
    // The newline ends the last line; nothing follows it.
    if (journal.endsWithNewline)
        lines.removeLast();
    QHash<int, qsizetype> renameAt;
    QHash<int, qsizetype> writeAt;
    for (qsizetype i = 0; i < lines.size() && !journal.tooNew; ++i) {
        const int line = int(i + 1);
        QJsonParseError parseError;
        // An empty line between two others is no JSON and so counts as damaged.
        const QJsonDocument document = QJsonDocument::fromJson(lines.at(i), &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject() ||
            !readLine(document.object(), line, &journal, &renameAt, &writeAt))
            journal.damagedLines << line;
    }
    if (journal.tooNew) {
        // What a newer program meant by the rest is not known here: none of it counts.
        journal.records.clear();
        journal.given.clear();
        journal.gaveBack.clear();
        journal.damagedLines.clear();
        journal.bounded = false;
        journal.undone = false;
    }
    // Not every file system keeps a birth time. The modification time is the last resort, and it
    // moves on when undo appends to the journal.
    if (!journal.begun.isValid()) {
        const QFileInfo info(path);
        journal.begun = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
    }
    return journal;
}

namespace {

// A rename without an identity counts twice, under its kind and in uncheckedRenames, so that
// offered() can compare the two; a failed rename counts in neither.
RunInfo infoOf(const QString& path, const Journal& journal) {
    RunInfo info;
    info.path = path;
    info.time = journal.begun;
    info.undone = journal.undone;
    info.tooNew = journal.tooNew;
    for (const Record& record : journal.records) {
        if (record.subject == Subject::Created) {
            ++info.createdFiles;
        } else if (record.subject == Subject::Written || record.subject == Subject::Tool) {
            // Counted whether or not the tool changed its file, so that offered() can tell a run
            // that only handed files to tools from one without any.
            if (record.subject == Subject::Tool)
                ++info.tools;
            // For a tool, what is the tool's name, so its file falls under gainedFiles.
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
        // This looks at the files as they are on disk now, so the answer can change between two
        // calls. One find is enough, as offered() only asks for more than 0; a run marked undone
        // stays unoffered whatever is found.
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
    // The paths come oldest first and are walked backwards. Every journal is read in full on each
    // call; one that cannot be opened, perhaps deleted since the listing, is left out, while a
    // damaged one stays in.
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
    // Has to come before the counts, which are all 0 for such a journal because its records are
    // not kept.
    if (tooNew)
        return true;
    // One of these is enough. With all three at 0 the renames decide: 5 renames with 5 unchecked
    // are not offered, with 4 unchecked they are. Without renames, 3 tools mean not offered and 0
    // tools mean offered.
    if (createdFiles > 0 || gainedFiles > 0 || pictureFiles > 0)
        return true;
    // Renames only: not when none of them can be checked. A run whose tools found every file
    // gained already changed nothing and is not offered in place of the one before.
    return renames > 0 ? uncheckedRenames < renames : tools == 0;
}

// A run of a newer format stops the search like any other offered one, so an older run behind it
// is not returned.
std::optional<RunInfo> lastRun() {
    for (const RunInfo& run : listRuns()) {
        if (run.offered())
            return run;
    }
    return std::nullopt;
}

} // namespace JournalUndo
