#pragma once

#include "gain/gainpass.h"
#include "gain/gaintools.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

/// The rules of a gain pass that is right about every file: which files make an album, what
/// the tools' output says about each file of a run, and what mp3gain does next to a file.
/// Nothing here starts a process or touches a file.
namespace GainRules {

using GainTools::Kind;
using GainTools::ToolEnd;

/// True for a folder that holds one disc of a set, as people spell it: "CD 1", "CD1",
/// "cd 01", "CD-2", "Disc 1", "Disk 2", "Disc Two", "Disc 1 of 2",
/// "(Disc 1)", "[CD 2]", and a record's "Side A" or "Side 2" (letter case ignored; one to three
/// digits, or one to ten in words). Anything more, such as "CD 1 - Bonus" or "Best of CD 1",
/// is taken as an album of its own: a folder someone named apart is more likely a release of
/// its own than a disc of its parent's.
bool isDiscFolder(const QString& name);

/// As isDiscFolder, and also a folder named after its album, then the disc ("Wall (CD1)",
/// "Wall - Disc 2", "Wall CD 2") where the parent's name holds that album's name ("Band -
/// Wall"): inside a folder of other albums such a folder is an album of its own.
bool isDiscFolderOf(const QString& name, const QString& parentName);

/// The folder whose files make one album with the file at path: the file's folder, or that
/// folder's parent when the file's folder is a disc folder of it (isDiscFolderOf).
QString albumFolderOf(const QString& path);

/// The files one album tool run gets.
struct AlbumGroup {
    AlbumGroup(Kind kind = Kind::None, QString folder = QString(), QStringList files = {},
               QString tagAlbum = QString())
        : kind(kind)
        , folder(std::move(folder))
        , files(std::move(files))
        , tagAlbum(std::move(tagAlbum)) {}

    Kind kind = Kind::None;
    /// The album folder; empty when the whole run is one album per kind.
    QString folder;
    /// In the order of the run's list.
    QStringList files;
    /// The album the files' tags name inside the folder (albums by tags); empty without.
    QString tagAlbum;
};

/// Splits a run's files into album groups. With albumPerFolder an album is the files of one
/// kind in one album folder (albumFolderOf()); without it, the files of one kind in the whole
/// run. Groups come in the order their first file appears; files a tool does not take
/// (Kind::None) are left out.
/// Where tagAlbums names an album for a file (albums by tags), a folder's files of one kind
/// are split by it too.
QList<AlbumGroup> albumGroups(const QStringList& files, bool albumPerFolder,
                              const QHash<QString, QString>& tagAlbums = QHash<QString, QString>());

/// Argument list of the album tool for group: the leading arguments, then the files last
/// entry first (as the album pass has always passed them).
QStringList groupArguments(const AlbumGroup& group);

/// What a gain run did to one file.
enum class Verdict {
    Gained,
    Skipped,     // the file carries its gain already
    NotValid,    // not a media file the tool can read
    CannotRead,  // the file could not be opened for reading
    CannotWrite, // the file or its temporary copy could not be written
    Crashed,     // the tool died by a signal before it said anything about the file
    ExitStatus,  // the tool ended with a non-zero status and said nothing about the file
    NoResult,    // the tool ended with 0 but said nothing about the file: not gained
};

struct FileResult {
    FileResult(Verdict verdict = Verdict::NoResult, int exitCode = 0, QString said = QString())
        : verdict(verdict)
        , exitCode(exitCode)
        , said(std::move(said)) {}

    Verdict verdict = Verdict::NoResult;
    /// The tool's exit status, for Verdict::ExitStatus.
    int exitCode = 0;
    /// For the log: what the tool said about the file; for ExitStatus and NoResult the tool's
    /// whole output, since nothing in it named the file.
    QString said;
    /// For a file gained: the gain in dB the tool said it applied, where it says one.
    std::optional<double> gain;
};

/// A verdict reached before any tool runs. A zero-byte file is not valid media: mp3gain
/// prints only its name for it and ends with 0, so no output could tell; it is also kept out
/// of its album's run.
std::optional<Verdict> verdictBeforeRun(qint64 size);

/// The result of one track run on path. Texts of failure and of "already done" are matched
/// against what the tool said besides the file's name; Gained needs the tool's sign of
/// success where it gives one (mp3gain/aacgain "Applying ... gain change", vorbisgain's table
/// row), and metaflac's, which prints nothing, is its zero exit. A file gained carries the gain
/// the tool said: mp3gain's and aacgain's steps times 1.5 dB (0 for "No changes ... are
/// necessary"), the Gain column of vorbisgain's table.
/// mp3gain's and aacgain's sign with a non-zero exit is believed only when replaced says the
/// file under path is another one than before the run: the tool wrote its copy whole and
/// renamed it over the file, so the file was changed.
FileResult trackResult(Kind kind, const QString& path, const QString& text, const ToolEnd& end,
                       bool replaced = false);

/// The result of an album run for each file of group, in the order of group.files. text is
/// the tool's whole output, both channels. A file the tool named in one of its result texts
/// gets that result; the rest get Crashed or ExitStatus when the tool did not end well,
/// Gained for metaflac (which names only the files it fails on) and NoResult otherwise. A
/// non-zero exit that no file's failure explains fails the file the tool said it gained last,
/// unless replaced (in the order of group.files, missing entries false) says that file is
/// another one now than before the run: a file the tool changed is never reported as failed.
/// Files gained carry the gain the tool said: each file's steps from mp3gain and aacgain,
/// vorbisgain's "Recommended Album Gain".
QList<FileResult> albumResults(const AlbumGroup& group, const QString& text, const ToolEnd& end,
                               const QList<bool>& replaced = {});

/// How a file of a tool run ended, as a gain pass reports it: the verdict made into an
/// outcome and, for a failure, the log line that says why; the gain the tool said, as the
/// album's with album.
GainFileEnd fileEnd(const QString& path, const FileResult& result, bool album = false);

/// A tool that could not be started fails the file at path.
GainFileEnd notStarted(const QString& path, const QString& program);

/// The temporary copy mp3gain writes while it changes path: the last three bytes of the name
/// replaced by "TMP" ("a.mp3" -> "a.TMP", "a.b.MP3" -> "a.b.TMP", "noext" -> "noTMP"). mp3gain
/// overwrites a file of that name without asking and then renames it over path. Empty when the
/// name is shorter than three bytes (mp3gain then writes before its buffer and crashes) or the
/// result would not be valid UTF-8.
QString mp3gainTemporaryFile(const QString& path);

} // namespace GainRules
