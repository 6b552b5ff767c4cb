#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

/// One entry of a run's log: what happened, to which file or folder, and the detail that goes
/// with it. The window shows entries as rich text, the command-line program as plain lines;
/// both are made from the one text below (LogFormat::text), so they always say the same.
struct LogEntry {
    enum Kind {
        // gain
        NotValid,          ///< path
        CannotRead,        ///< path
        CannotWrite,       ///< path
        AlreadyGained,     ///< path
        ToolCrashed,       ///< path
        ToolFailed,        ///< path, code = exit status
        CannotStartTrack,  ///< path, detail = program
        AlbumToolExit,     ///< detail = program, code = exit status
        NoResult,          ///< path, detail = what the tool printed
        TemporaryInTheWay, ///< path, target = the file where mp3gain writes its copy
        AlbumToolCrashed,  ///< detail = program
        UnnamedEntry,      ///< path = the name with its bytes that are not UTF-8 as \xNN
        // rename
        NoTag,              ///< path
        TagsInvalid,        ///< path
        IgnoredPattern,     ///< path
        RenameFileFailed,   ///< path, target = new name
        NameRefused,        ///< path (file or folder): the templates give no usable name
        FolderProtected,    ///< path
        RenameFolderFailed, ///< path, target = new path
        // covers
        SearchFoundNothing, ///< detail = album shown
        CoverNotFound,      ///< detail = album shown
        DownloadError,      ///< detail = the network's error text
        CannotSaveCover,    ///< path
        CoverTimedOut,      ///< detail = album shown, code = the time limit in seconds
        CoverIsLink,        ///< path = the cover.jpg that is a symbolic link
        AddressRefused,     ///< detail = the address, neither http nor https
        // undo of a renaming run
        UndoNameTaken,    ///< path = the name now, target = the old name, taken meanwhile
        UndoNameGone,     ///< path = the name the run gave, no longer there
        UndoFailed,       ///< path, target, detail = the system's text
        UndoCoverChanged, ///< path: a cover the run saved, changed since, kept
        UndoJournalError, ///< path = the journal, detail = why it cannot be used
        // the journal of a renaming run
        JournalWriteFailed, ///< path = the journal folder, detail = why: nothing more renamed
        // undo of a renaming run, continued
        UndoEntryChanged,  ///< path = the name the run gave, now another file or folder's
        UndoRecordRefused, ///< path = new name, target = old name, code = JournalUndo::Refusal
        UndoBusy,          ///< path = the journal folder: another undo or a run holds it
        // rename, continued
        NoTagFound,       ///< path: a file other than MP3 without tags
        FolderTagsDiffer, ///< path = the album folder: its files share no usable name
        NoCoverTags,      ///< path = the album folder: no artist and album to search a cover by
        NameTakenBy,      ///< path = the file, target = the file that holds its new name
        // covers, later
        DownloadTooLarge, ///< detail = the address, code = the limit in MB
        // the loudness scanner
        ScanNotDecodable, ///< path, detail = why (FFmpeg's words)
        ScanPartly,       ///< path, detail = why: the audio breaks off
        ScanNoLoudness,   ///< path: too short or too quiet to measure, no gain tag
        ScanCannotWrite,  ///< path, detail = why the tags could not be written
        ScannerStandsIn,  ///< detail = the kinds no gain tool takes, the scanner does
        // gain, later
        PathTooLong, ///< path = a media file or folder longer than the system allows, as \xNN
        // covers inside the files
        PictureKept,   ///< path: the file's own front cover is as large or larger, kept
        PictureFailed, ///< path, detail = why the cover could not be put into the file
        // undo of what a run wrote into files
        UndoWriteChanged, ///< path: the file changed since the run wrote into it, left alone
        UndoWriteGone,    ///< path: the file the run wrote into is no longer there
        UndoWriteFailed,  ///< path, detail = why the file could not be put back
        // undo of a journal it cannot read in full
        UndoJournalTooNew, ///< path = the journal, code = its format, newer than this program's
        UndoLineDamaged,   ///< path = the journal, code = the number of the damaged line
        // covers, the answers refused
        PictureRefused, ///< detail = the address, code = PictureFault: what it held instead
        // a run over files another run works on
        RunTreeBusy, ///< path = what was given, target = what the other run works on: skipped
        // albums
        MixedAlbumScanned,  ///< path = the album folder: its kinds need several tools, scanned
        FolderAlbumsDiffer, ///< path = the folder, detail = the albums its files name; code 1:
                            ///< the run takes albums by their tags, so a notice, no failure
        // the loudness scanner, at the end of a run
        ClippingLowered, ///< code = the files whose gain the clipping prevention lowered
        // gain tools, stopped runs
        AlbumGainsEvened, ///< path = the album folder: its files carried different tool gains
    };
    /// What a cover service's answer held instead of a picture to save (PictureRefused).
    enum PictureFault { WebPage, NoPicture, DamagedPicture, SmallPicture };

    /// The part of the program an entry comes from. The gain pass counts its failed files
    /// itself, so the run counts only the failures of the other areas by their entries.
    enum class Area { Gain, Rename, Covers, Undo, Run };

    /// The one way an entry is made: the area follows from the kind. Which of path, target,
    /// detail and code an entry fills is said beside its kind. There is no empty entry to fill
    /// in field by field afterwards: its area would not follow a kind set later.
    explicit LogEntry(Kind kind, QString path = QString(), QString target = QString(),
                      QString detail = QString(), int code = 0);

    Kind kind;
    Area area;
    QString path;
    QString target;
    QString detail;
    int code;

    /// True for entries that tell of a failure (a file not gained, a rename or a cover that
    /// could not be made), as opposed to files passed over on purpose.
    bool isFailure() const;
};

Q_DECLARE_METATYPE(LogEntry)

namespace LogFormat {
/// How an entry asks to be read; the window gives each its colour, a terminal none.
enum class Severity {
    Error,   ///< something was not done, or not as asked
    Note,    ///< done otherwise than asked, on purpose, or a figure of the run
    Warning, ///< an album the services found no cover for
    Plain,   ///< a line as it is: what a network or a save said
};
/// An entry's words, translated and without markup: the message the severity belongs to, and
/// the file, folder or address it is about where the message does not name it itself.
struct Text {
    Severity severity;
    QString message;
    std::optional<QString> subject;
};
Text text(const LogEntry& entry);
/// "message :: subject", for a terminal or a log file.
QString plain(const LogEntry& entry);
} // namespace LogFormat
