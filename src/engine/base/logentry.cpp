/*
 * Turns an outcome of a run, given as a kind with a few loose values, into its area, its failure
 * status and its translated words. The constructor fixes the area through areaOf, and isFailure
 * judges from kind and code alone. LogFormat::text picks the sentence for the kind, translates it,
 * fills its placeholders and adds a severity and perhaps a subject; plain joins that result into
 * one line. Severity and failure are decided separately: NoTag reads as an error yet is no
 * failure, CoverTimedOut is a warning yet counts as one. A new kind therefore has to be considered
 * in areaOf, isFailure and text.
 */
#include "base/logentry.h"

#include <QCoreApplication>

#include <utility>

namespace {

// The texts keep the translation contexts of the classes that wrote them first, so the
// catalogues stay valid.
QString gainText(const char* text) {
    // The context has to equal the one in the QT_TRANSLATE_NOOP around each text passed in, since
    // the catalogue files the text under the macro's context. A lookup that finds nothing returns
    // the source text. The text is the key, so it comes with %1 unfilled and the caller puts the
    // values in afterwards.
    return QCoreApplication::translate("Sonvel", text);
}
QString renameText(const char* text) {
    return QCoreApplication::translate("renameFiles", text);
}
QString coverText(const char* text) {
    return QCoreApplication::translate("CoverDownload", text);
}

// Lists the kinds without a default, so a compiler that warns about enum switches can name a kind
// left out.
LogEntry::Area areaOf(LogEntry::Kind kind) {
    switch (kind) {
    case LogEntry::NotValid:
    case LogEntry::CannotRead:
    case LogEntry::CannotWrite:
    case LogEntry::AlreadyGained:
    case LogEntry::ToolCrashed:
    case LogEntry::ToolFailed:
    case LogEntry::CannotStartTrack:
    case LogEntry::AlbumToolExit:
    case LogEntry::NoResult:
    case LogEntry::TemporaryInTheWay:
    case LogEntry::AlbumToolCrashed:
    case LogEntry::UnnamedEntry:
    case LogEntry::PathTooLong:
    case LogEntry::ScanNotDecodable:
    case LogEntry::ScanPartly:
    case LogEntry::ScanNoLoudness:
    case LogEntry::ScanCannotWrite:
    case LogEntry::ScannerStandsIn:
    case LogEntry::MixedAlbumScanned:
    case LogEntry::ClippingLowered:
    case LogEntry::AlbumGainsEvened:
        return LogEntry::Area::Gain;
    case LogEntry::NoTag:
    case LogEntry::TagsInvalid:
    case LogEntry::IgnoredPattern:
    case LogEntry::RenameFileFailed:
    case LogEntry::NameRefused:
    case LogEntry::FolderProtected:
    case LogEntry::RenameFolderFailed:
    case LogEntry::JournalWriteFailed:
    case LogEntry::NoTagFound:
    case LogEntry::FolderTagsDiffer:
    case LogEntry::NoCoverTags:
    case LogEntry::NameTakenBy:
    case LogEntry::FolderAlbumsDiffer:
        return LogEntry::Area::Rename;
    case LogEntry::SearchFoundNothing:
    case LogEntry::CoverNotFound:
    case LogEntry::DownloadError:
    case LogEntry::CannotSaveCover:
    case LogEntry::CoverTimedOut:
    case LogEntry::CoverIsLink:
    case LogEntry::AddressRefused:
    case LogEntry::DownloadTooLarge:
    case LogEntry::PictureKept:
    case LogEntry::PictureFailed:
    case LogEntry::PictureRefused:
        return LogEntry::Area::Covers;
    // The area does not follow the translation context: these kinds take their words from
    // "renameFiles" but are counted as Undo.
    case LogEntry::UndoNameTaken:
    case LogEntry::UndoNameGone:
    case LogEntry::UndoFailed:
    case LogEntry::UndoCoverChanged:
    case LogEntry::UndoJournalError:
    case LogEntry::UndoEntryChanged:
    case LogEntry::UndoRecordRefused:
    case LogEntry::UndoBusy:
    case LogEntry::UndoWriteChanged:
    case LogEntry::UndoWriteGone:
    case LogEntry::UndoWriteFailed:
    case LogEntry::UndoJournalTooNew:
    case LogEntry::UndoLineDamaged:
        return LogEntry::Area::Undo;
    case LogEntry::RunTreeBusy:
        return LogEntry::Area::Run;
    }
    // Reached only by a value without a case above, which then counts for the run as a whole.
    return LogEntry::Area::Run;
}

} // namespace

// The parameters carry the names of the members, so areaOf(kind) and the moves read the
// parameters. The area is worked out once, here; assigning kind later would leave the old area in
// place.
LogEntry::LogEntry(Kind kind, QString path, QString target, QString detail, int code)
    : kind(kind)
    , area(areaOf(kind))
    , path(std::move(path))
    , target(std::move(target))
    , detail(std::move(detail))
    , code(code) {}

// The kinds listed are the ones passed over on purpose or merely reported. Anything else falls to
// the default and is a failure, so a new harmless kind has to be added here or it will be counted
// as one.
bool LogEntry::isFailure() const {
    switch (kind) {
    // Code 1 marks a run that takes albums by their tags, where a mixed folder is expected. With
    // the constructor's default code 0 the same kind is a failure. LogFormat::text makes the same
    // distinction between note and error, and the two have to stay in step.
    case FolderAlbumsDiffer:
        return code != 1;
    case AlreadyGained:
    case NoTag:
    case NoTagFound:
    case FolderTagsDiffer:
    case NoCoverTags:
    case TagsInvalid:
    case IgnoredPattern:
    case FolderProtected:
    case SearchFoundNothing:
    case CoverNotFound:
    case UndoCoverChanged:
    case ScanNoLoudness:
    case ScannerStandsIn:
    case MixedAlbumScanned:
    case PictureKept:
    case ClippingLowered:
    case AlbumGainsEvened:
        return false;
    default:
        return true;
    }
}

namespace LogFormat {

namespace {

// A QString handed in as subject makes the optional hold a value even when the string is empty,
// and plain then still prints the " :: ". Leave the argument out where the message already names
// what it is about.
Text error(QString message, std::optional<QString> subject = std::nullopt) {
    return {Severity::Error, std::move(message), std::move(subject)};
}
Text note(QString message, std::optional<QString> subject = std::nullopt) {
    return {Severity::Note, std::move(message), std::move(subject)};
}
// Takes no subject, because the messages given to it name the album themselves.
Text warning(QString message) {
    return {Severity::Warning, std::move(message), std::nullopt};
}
// For lines whose variable part is glued to the end of the message, so there is no separate
// subject either.
Text plainText(QString message) {
    return {Severity::Plain, std::move(message), std::nullopt};
}

} // namespace

// Each case reads only the fields its kind fills, and a field the maker of the entry left out
// shows up as an empty string or 0 in the sentence. Translation comes first and arg second, so a
// translator may move the placeholders. Paths and details go in as they are, without any escaping
// for rich text.
Text text(const LogEntry& entry) {
    const QString& path = entry.path;
    switch (entry.kind) {
    case LogEntry::NotValid:
        return error(gainText(QT_TRANSLATE_NOOP("Sonvel", "Not a valid media file")), path);
    case LogEntry::CannotRead:
        return error(gainText(QT_TRANSLATE_NOOP("Sonvel", "Cannot read file")), path);
    case LogEntry::CannotWrite:
        return error(gainText(QT_TRANSLATE_NOOP("Sonvel", "Cannot write file")), path);
    case LogEntry::AlreadyGained:
        return note(gainText(QT_TRANSLATE_NOOP("Sonvel", "File already gained -> skipped")), path);
    case LogEntry::ToolCrashed:
        return error(gainText(QT_TRANSLATE_NOOP("Sonvel", "The gain tool crashed")), path);
    case LogEntry::ToolFailed:
        // The exit status goes into the message while the file stays the subject: code 2 on
        // /m/a.mp3 gives "The gain tool failed with exit status 2" about /m/a.mp3.
        return error(
            gainText(QT_TRANSLATE_NOOP("Sonvel", "The gain tool failed with exit status %1"))
                .arg(entry.code),
            path);
    case LogEntry::CannotStartTrack:
        return error(gainText(QT_TRANSLATE_NOOP("Sonvel", "Cannot start %1")).arg(entry.detail),
                     path);
    case LogEntry::AlbumToolExit:
        // The number is made a string first because arg(QString, int) is another overload, which
        // takes the int as a field width and would leave %2 unfilled. There is no subject, as the
        // entry stands for a whole album and carries only the program's name.
        return error(gainText(QT_TRANSLATE_NOOP("Sonvel", "%1 ended with exit status %2"))
                         .arg(entry.detail, QString::number(entry.code)));
    case LogEntry::NoResult: {
        // The tool's words on one line, and not the whole of a long progress output.
        QString said = entry.detail.simplified();
        // Counted after simplified() has turned line breaks and runs of blanks into single spaces.
        // 300 characters stay whole; 450 become the first 300 and an ellipsis, 301 in all.
        if (said.size() > 300)
            said = said.left(300) + QChar(0x2026);
        // The tool's output joins the path in the subject with the same separator plain uses, so a
        // terminal line has three parts: message :: path :: output.
        return error(gainText(QT_TRANSLATE_NOOP("Sonvel", "The gain tool reported no result")),
                     path + QLatin1String(" :: ") + said);
    }
    // Two files are involved: target, the one in the way, is named in the message, and path, the
    // media file that was skipped, is the subject.
    case LogEntry::TemporaryInTheWay:
        return error(gainText(QT_TRANSLATE_NOOP("Sonvel", "%1 is in the way of the gain tool's "
                                                          "temporary copy -> skipped"))
                         .arg(entry.target),
                     path);
    case LogEntry::AlbumToolCrashed:
        return error(gainText(QT_TRANSLATE_NOOP("Sonvel", "%1 crashed")).arg(entry.detail));
    case LogEntry::UnnamedEntry:
        return error(gainText(QT_TRANSLATE_NOOP("Sonvel", "Name is not valid UTF-8 -> skipped")),
                     path);
    case LogEntry::NoTag:
        return error(renameText(QT_TRANSLATE_NOOP("renameFiles", "No ID3-Tag found -> skipped")),
                     path);
    case LogEntry::TagsInvalid:
        return error(renameText(QT_TRANSLATE_NOOP("renameFiles",
                                                  "Not all ID3-Tags found or not all tags are "
                                                  "valid -> skipped")),
                     path);
    case LogEntry::IgnoredPattern:
        return error(renameText(QT_TRANSLATE_NOOP(
                         "renameFiles", "Found 'to ignore' pattern in ID3-Tags -> skipped")),
                     path);
    case LogEntry::RenameFileFailed:
        // Both names go into one arg call, which replaces the placeholders in a single pass. With
        // two chained calls a path that itself contains "%2" would have that part replaced by the
        // new name.
        return error(renameText(QT_TRANSLATE_NOOP("renameFiles", "Could not rename file %1 to %2"))
                         .arg(path, entry.target));
    case LogEntry::NameRefused:
        return error(
            renameText(QT_TRANSLATE_NOOP("renameFiles", "The tags and the template give no usable "
                                                        "name -> not renamed")),
            path);
    case LogEntry::FolderProtected:
        return error(
            renameText(QT_TRANSLATE_NOOP("renameFiles", "Skipped renaming of '%1'")).arg(path));
    case LogEntry::RenameFolderFailed:
        return error(
            renameText(QT_TRANSLATE_NOOP("renameFiles", "Could not rename folder '%1' to '%2'"))
                .arg(path, entry.target));
    case LogEntry::SearchFoundNothing:
        // Written untranslated where the search page gave no candidate.
        return warning(QStringLiteral("Can't find cover artwork for '%1'").arg(entry.detail));
    case LogEntry::CoverNotFound:
        return warning(
            coverText(QT_TRANSLATE_NOOP("CoverDownload", "Can't find cover artwork for '%1'"))
                .arg(entry.detail));
    // The prefix ends in a blank because the network's text is appended directly; the blank is
    // part of the catalogue key and of each translation.
    case LogEntry::DownloadError:
        return plainText(coverText(QT_TRANSLATE_NOOP("CoverDownload", "Download error: ")) +
                         entry.detail);
    case LogEntry::CannotSaveCover:
        return plainText(coverText(QT_TRANSLATE_NOOP("CoverDownload", "Can't save cover: ")) +
                         path);
    case LogEntry::CoverTimedOut:
        // The limit is turned into a string so that both values fit the one arg call, which also
        // keeps a "%1" in an album title from being filled. Code 30 gives "No answer within 30 s,
        // ...".
        return warning(coverText(QT_TRANSLATE_NOOP("CoverDownload",
                                                   "No answer within %1 s, no cover artwork for "
                                                   "'%2'"))
                           .arg(QString::number(entry.code), entry.detail));
    case LogEntry::CoverIsLink:
        return error(coverText(QT_TRANSLATE_NOOP("CoverDownload",
                                                 "The cover is a symbolic link, album left alone")),
                     path);
    case LogEntry::AddressRefused:
        return plainText(
            coverText(QT_TRANSLATE_NOOP("CoverDownload",
                                        "Address refused, only http and https are fetched: ")) +
            entry.detail);
    case LogEntry::UndoNameTaken:
        // The message names the old name, which is occupied again; the subject is the name the
        // file has now.
        return error(
            renameText(QT_TRANSLATE_NOOP("renameFiles", "Not renamed back: %1 is taken again"))
                .arg(entry.target),
            path);
    case LogEntry::UndoNameGone:
        return error(
            renameText(QT_TRANSLATE_NOOP("renameFiles", "Not renamed back: it is no longer there")),
            path);
    case LogEntry::UndoFailed:
        // Three values in one pass, so percent signs in either path or in the system's text stay
        // as they are. Both paths are in the message, hence no subject.
        return error(
            renameText(QT_TRANSLATE_NOOP("renameFiles", "Could not rename %1 back to %2: %3"))
                .arg(path, entry.target, entry.detail));
    case LogEntry::UndoCoverChanged:
        return note(renameText(QT_TRANSLATE_NOOP("renameFiles",
                                                 "Cover kept, it changed since the run saved it")),
                    path);
    case LogEntry::UndoJournalError:
        return error(
            renameText(QT_TRANSLATE_NOOP("renameFiles", "The rename journal cannot be used: %1"))
                .arg(entry.detail),
            path);
    case LogEntry::JournalWriteFailed:
        // The reason takes the place of the subject when there is one, and the path is then not
        // shown at all. Only an entry without detail falls back to the path.
        return error(renameText(QT_TRANSLATE_NOOP("renameFiles",
                                                  "The rename journal cannot be written, nothing "
                                                  "more is renamed")),
                     entry.detail.isEmpty() ? path : entry.detail);
    case LogEntry::UndoEntryChanged:
        return error(renameText(QT_TRANSLATE_NOOP("renameFiles",
                                                  "Not renamed back: it changed since the run")),
                     path);
    case LogEntry::UndoRecordRefused: {
        // code is a JournalUndo::Refusal: 1 not clean, 2 not one folder, 3 no identity,
        // 4 outside the given folders, 5 a protected folder.
        const char* why = QT_TRANSLATE_NOOP("renameFiles", "a path is not absolute and clean");
        // Code 1 keeps the text set above, and so does a number outside 2 to 5, so a new refusal
        // needs its own branch here to be told apart.
        if (entry.code == 2)
            why = QT_TRANSLATE_NOOP("renameFiles", "the two names are not in one folder");
        else if (entry.code == 3)
            why = QT_TRANSLATE_NOOP("renameFiles", "it holds nothing to check the file or folder "
                                                   "against (an older journal)");
        else if (entry.code == 4)
            why = QT_TRANSLATE_NOOP("renameFiles", "it lies outside the folders the run was given");
        else if (entry.code == 5)
            why = QT_TRANSLATE_NOOP("renameFiles", "the run never renames this folder");
        // The reason is only marked for translation where it is chosen, so it is translated here
        // on its own before it fills %1. The subject runs from the new name to the old one, the
        // direction the undo would have taken.
        return error(renameText(QT_TRANSLATE_NOOP("renameFiles", "Journal record refused: %1"))
                         .arg(renameText(why)),
                     path + QLatin1String(" -> ") + entry.target);
    }
    case LogEntry::UndoBusy:
        return error(renameText(QT_TRANSLATE_NOOP("renameFiles",
                                                  "Another undo or a renaming run is under way, "
                                                  "nothing was undone")),
                     path);
    case LogEntry::NoTagFound:
        return error(renameText(QT_TRANSLATE_NOOP("renameFiles", "No tags found -> skipped")),
                     path);
    case LogEntry::FolderTagsDiffer:
        return error(
            renameText(QT_TRANSLATE_NOOP("renameFiles", "The files of this folder share no tags to "
                                                        "name it by -> not renamed")),
            path);
    case LogEntry::NoCoverTags:
        return error(
            renameText(QT_TRANSLATE_NOOP("renameFiles", "No file of this folder names artist and "
                                                        "album -> no cover searched")),
            path);
    case LogEntry::NameTakenBy:
        // Here target is the file that already holds the wanted name, whereas for RenameFileFailed
        // it is the wanted name itself.
        return error(renameText(QT_TRANSLATE_NOOP("renameFiles",
                                                  "Could not rename file %1: the name is taken "
                                                  "by %2"))
                         .arg(path, entry.target));
    case LogEntry::DownloadTooLarge:
        // The code is a whole number of megabytes: 20 gives "Download stopped at 20 MB, the answer
        // is larger", with the address as subject.
        return error(coverText(QT_TRANSLATE_NOOP("CoverDownload",
                                                 "Download stopped at %1 MB, the answer is larger"))
                         .arg(entry.code),
                     entry.detail);
    case LogEntry::ScanNotDecodable:
        return error(gainText(QT_TRANSLATE_NOOP("Sonvel", "The audio cannot be decoded (%1)"))
                         .arg(entry.detail),
                     path);
    case LogEntry::ScanPartly:
        return error(
            gainText(QT_TRANSLATE_NOOP("Sonvel", "The audio breaks off (%1) -> not gained"))
                .arg(entry.detail),
            path);
    case LogEntry::ScanNoLoudness:
        return error(gainText(QT_TRANSLATE_NOOP(
                         "Sonvel", "Too short or too quiet to measure -> no gain tag")),
                     path);
    case LogEntry::ScanCannotWrite:
        return error(gainText(QT_TRANSLATE_NOOP("Sonvel", "Cannot write the gain tags (%1)"))
                         .arg(entry.detail),
                     path);
    case LogEntry::ScannerStandsIn:
        return note(gainText(QT_TRANSLATE_NOOP("Sonvel",
                                               "No gain tool for %1 files, Sonvel's scanner gains "
                                               "them"))
                        .arg(entry.detail));
    case LogEntry::MixedAlbumScanned:
        return note(
            gainText(QT_TRANSLATE_NOOP("Sonvel", "The album's files need several gain tools, "
                                                 "Sonvel's scanner gains it as one album")),
            path);
    // The braces are needed for the local variable, which hides the function text inside this case
    // only.
    case LogEntry::FolderAlbumsDiffer: {
        const QString text =
            renameText(QT_TRANSLATE_NOOP("renameFiles", "The files of this folder name "
                                                        "different albums (%1) -> not named "
                                                        "after one, no cover searched"))
                .arg(entry.detail);
        // Asked for albums by their tags, the person expects a folder of several albums.
        return entry.code == 1 ? note(text, path) : error(text, path);
    }
    case LogEntry::ClippingLowered:
        // The code is a count of files, not a status. It stands after the colon, so the sentence
        // reads the same for 1 and for 12.
        return note(gainText(QT_TRANSLATE_NOOP("Sonvel",
                                               "Files whose gain the clipping prevention lowered: "
                                               "%1"))
                        .arg(entry.code));
    case LogEntry::PathTooLong:
        return error(gainText(QT_TRANSLATE_NOOP(
                         "Sonvel", "Path is longer than the system allows -> skipped")),
                     path);
    case LogEntry::PictureKept:
        return note(coverText(QT_TRANSLATE_NOOP(
                        "CoverDownload", "The file's own cover is as large or larger, kept")),
                    path);
    case LogEntry::PictureFailed:
        return error(
            coverText(QT_TRANSLATE_NOOP("CoverDownload", "Cover not put into the file: %1"))
                .arg(entry.detail),
            path);
    case LogEntry::UndoWriteChanged:
        return error(renameText(QT_TRANSLATE_NOOP("renameFiles",
                                                  "Not put back: the file changed since the run")),
                     path);
    case LogEntry::UndoWriteGone:
        return error(
            renameText(QT_TRANSLATE_NOOP("renameFiles", "Not put back: it is no longer there")),
            path);
    case LogEntry::UndoWriteFailed:
        return error(renameText(QT_TRANSLATE_NOOP("renameFiles", "Could not put %1 back: %2"))
                         .arg(path, entry.detail));
    case LogEntry::UndoJournalTooNew:
        // The code is the journal's format number here, and the number of the damaged line in
        // UndoLineDamaged below; both have the journal as subject.
        return error(renameText(QT_TRANSLATE_NOOP("renameFiles",
                                                  "Nothing undone: the journal is of format %1, "
                                                  "newer than this program reads"))
                         .arg(entry.code),
                     path);
    case LogEntry::UndoLineDamaged:
        return error(renameText(QT_TRANSLATE_NOOP("renameFiles",
                                                  "Not undone: the journal's line %1 is damaged"))
                         .arg(entry.code),
                     path);
    case LogEntry::PictureRefused: {
        const char* said = nullptr;
        // The code is a PictureFault, counted from 0. An entry made without a code therefore reads
        // as WebPage, and the default takes SmallPicture along with any number the enum does not
        // have.
        switch (entry.code) {
        case LogEntry::WebPage:
            said = QT_TRANSLATE_NOOP("CoverDownload", "The answer is a web page, not a picture");
            break;
        case LogEntry::NoPicture:
            said = QT_TRANSLATE_NOOP("CoverDownload", "The answer is no picture");
            break;
        case LogEntry::DamagedPicture:
            said = QT_TRANSLATE_NOOP("CoverDownload", "The picture is damaged");
            break;
        default:
            said = QT_TRANSLATE_NOOP("CoverDownload", "The picture is too small");
            break;
        }
        return error(coverText(said), entry.detail);
    }
    case LogEntry::RunTreeBusy:
        // The subject holds both places, what was given and, in brackets, what the other run works
        // on: "/m/a (/m)".
        return error(
            gainText(QT_TRANSLATE_NOOP("Sonvel", "Another run is working on this -> skipped")),
            path + QLatin1String(" (") + entry.target + QLatin1Char(')'));
    case LogEntry::AlbumGainsEvened:
        return note(
            gainText(QT_TRANSLATE_NOOP("Sonvel", "The files of this album carried different gains: "
                                                 "taken back and gained as one album")),
            path);
    }
    // Keeps the function returning a value for a kind that has no case: an empty plain line
    // without a subject.
    return plainText(QString());
}

// Drops the severity, which the line does not show. AlreadyGained for /m/a.mp3 gives "File already
// gained -> skipped :: /m/a.mp3", while a message without subject stands alone.
QString plain(const LogEntry& entry) {
    const Text said = text(entry);
    return said.subject ? said.message + QLatin1String(" :: ") + *said.subject : said.message;
}

} // namespace LogFormat
