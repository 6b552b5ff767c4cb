#include "base/logentry.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <utility>

namespace {

QString e(const QString& text) {
    return text.toHtmlEscaped();
}

// The texts keep the translation contexts of the classes that wrote them first, so the
// catalogues stay valid.
QString gainText(const char* text) {
    return QCoreApplication::translate("Sonvel", text);
}
QString renameText(const char* text) {
    return QCoreApplication::translate("renameFiles", text);
}
QString coverText(const char* text) {
    return QCoreApplication::translate("CoverDownload", text);
}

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
    return LogEntry::Area::Run;
}

} // namespace

LogEntry::LogEntry(Kind kind, QString path, QString target, QString detail, int code)
    : kind(kind)
    , area(areaOf(kind))
    , path(std::move(path))
    , target(std::move(target))
    , detail(std::move(detail))
    , code(code) {}

bool LogEntry::isFailure() const {
    switch (kind) {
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

QString html(const LogEntry& entry) {
    const QString path = e(entry.path);
    switch (entry.kind) {
    case LogEntry::NotValid:
        return gainText(QT_TRANSLATE_NOOP(
                            "Sonvel", "<font color='red'>Not a valid media file</font> :: %1<br>"))
            .arg(path);
    case LogEntry::CannotRead:
        return gainText(QT_TRANSLATE_NOOP("Sonvel",
                                          "<font color='red'>Cannot read file</font> :: %1<br>"))
            .arg(path);
    case LogEntry::CannotWrite:
        return gainText(QT_TRANSLATE_NOOP("Sonvel",
                                          "<font color='red'>Cannot write file</font> :: %1<br>"))
            .arg(path);
    case LogEntry::AlreadyGained:
        return gainText(QT_TRANSLATE_NOOP(
                            "Sonvel",
                            "<font color='green'>File already gained -> skipped</font> :: %1<br>"))
            .arg(path);
    case LogEntry::ToolCrashed:
        return gainText(QT_TRANSLATE_NOOP(
                            "Sonvel", "<font color='red'>The gain tool crashed</font> :: %1<br>"))
            .arg(path);
    case LogEntry::ToolFailed:
        return gainText(QT_TRANSLATE_NOOP(
                            "Sonvel",
                            "<font color='red'>The gain tool failed with exit status %2</font> :: "
                            "%1<br>"))
            .arg(path, QString::number(entry.code));
    case LogEntry::CannotStartTrack:
        return gainText(QT_TRANSLATE_NOOP("Sonvel",
                                          "<font color='red'>Cannot start %2</font> :: %1<br>"))
            .arg(path, e(entry.detail));
    case LogEntry::AlbumToolExit:
        return gainText(QT_TRANSLATE_NOOP(
                            "Sonvel", "<font color='red'>%1 ended with exit status %2</font><br>"))
            .arg(e(entry.detail), QString::number(entry.code));
    case LogEntry::NoResult: {
        // The tool's words on one line, and not the whole of a long progress output.
        QString said = entry.detail.simplified();
        if (said.size() > 300)
            said = said.left(300) + QChar(0x2026);
        return gainText(QT_TRANSLATE_NOOP("Sonvel", "<font color='red'>The gain tool reported no "
                                                    "result</font> :: %1 :: %2<br>"))
            .arg(path, e(said));
    }
    case LogEntry::TemporaryInTheWay:
        return gainText(QT_TRANSLATE_NOOP("Sonvel",
                                          "<font color='red'>%2 is in the way of the gain tool's "
                                          "temporary copy -> skipped</font> :: %1<br>"))
            .arg(path, e(entry.target));
    case LogEntry::AlbumToolCrashed:
        return gainText(QT_TRANSLATE_NOOP("Sonvel", "<font color='red'>%1 crashed</font><br>"))
            .arg(e(entry.detail));
    case LogEntry::UnnamedEntry:
        return gainText(
                   QT_TRANSLATE_NOOP(
                       "Sonvel",
                       "<font color='red'>Name is not valid UTF-8 -> skipped</font> :: %1<br>"))
            .arg(path);
    case LogEntry::NoTag:
        return renameText(QT_TRANSLATE_NOOP(
                              "renameFiles",
                              "<font color='red'>No ID3-Tag found -> skipped</font> :: %1<br>"))
            .arg(path);
    case LogEntry::TagsInvalid:
        return renameText(QT_TRANSLATE_NOOP(
                              "renameFiles",
                              "<font color='red'>Not all ID3-Tags found or not all tags are valid "
                              "-> skipped</font> :: %1<br>"))
            .arg(path);
    case LogEntry::IgnoredPattern:
        return renameText(
                   QT_TRANSLATE_NOOP("renameFiles",
                                     "<font color='red'>Found 'to ignore' pattern in ID3-Tags -> "
                                     "skipped</font> :: %1<br>"))
            .arg(path);
    case LogEntry::RenameFileFailed:
        return renameText(
                   QT_TRANSLATE_NOOP("renameFiles",
                                     "<font color='red'>Could not rename file %1 to %2</font><br>"))
            .arg(path, e(entry.target));
    case LogEntry::NameRefused:
        return renameText(QT_TRANSLATE_NOOP("renameFiles",
                                            "<font color='red'>The tags and the template give no "
                                            "usable name -> not renamed</font> :: %1<br>"))
            .arg(path);
    case LogEntry::FolderProtected:
        return renameText(
                   QT_TRANSLATE_NOOP("renameFiles",
                                     "<font color='red'>Skipped renaming of '%1'</font><br>"))
            .arg(path);
    case LogEntry::RenameFolderFailed:
        return renameText(QT_TRANSLATE_NOOP(
                              "renameFiles",
                              "<font color='red'>Could not rename folder '%1' to '%2'</font><br>"))
            .arg(path, e(entry.target));
    case LogEntry::SearchFoundNothing:
        // Written untranslated where the search page gave no candidate.
        return QStringLiteral("<b>Can't find cover artwork for '%1'</b><br>").arg(e(entry.detail));
    case LogEntry::CoverNotFound:
        return coverText(QT_TRANSLATE_NOOP("CoverDownload",
                                           "<b>Can't find cover artwork for '%1'</b><br>"))
            .arg(e(entry.detail));
    case LogEntry::DownloadError:
        // Each its own line of the error log, as every other entry.
        return coverText(QT_TRANSLATE_NOOP("CoverDownload", "Download error: ")) + e(entry.detail) +
               QStringLiteral("<br>");
    case LogEntry::CannotSaveCover:
        return coverText(QT_TRANSLATE_NOOP("CoverDownload", "Can't save cover: ")) + path +
               QStringLiteral("<br>");
    case LogEntry::CoverTimedOut:
        return coverText(QT_TRANSLATE_NOOP("CoverDownload",
                                           "<b>No answer within %1 s, no cover artwork for "
                                           "'%2'</b><br>"))
            .arg(QString::number(entry.code), e(entry.detail));
    case LogEntry::CoverIsLink:
        return coverText(QT_TRANSLATE_NOOP("CoverDownload",
                                           "<font color='red'>The cover is a symbolic link, "
                                           "album left alone</font> :: %1<br>"))
            .arg(path);
    case LogEntry::AddressRefused:
        return coverText(QT_TRANSLATE_NOOP("CoverDownload",
                                           "Address refused, only http and https are fetched: ")) +
               e(entry.detail) + QStringLiteral("<br>");
    case LogEntry::UndoNameTaken:
        return renameText(QT_TRANSLATE_NOOP("renameFiles",
                                            "<font color='red'>Not renamed back: %2 is taken "
                                            "again</font> :: %1<br>"))
            .arg(path, e(entry.target));
    case LogEntry::UndoNameGone:
        return renameText(QT_TRANSLATE_NOOP("renameFiles", "<font color='red'>Not renamed back: "
                                                           "it is no longer there</font> :: "
                                                           "%1<br>"))
            .arg(path);
    case LogEntry::UndoFailed:
        return renameText(QT_TRANSLATE_NOOP("renameFiles",
                                            "<font color='red'>Could not rename %1 back to "
                                            "%2: %3</font><br>"))
            .arg(path, e(entry.target), e(entry.detail));
    case LogEntry::UndoCoverChanged:
        return renameText(QT_TRANSLATE_NOOP("renameFiles",
                                            "<font color='green'>Cover kept, it changed since "
                                            "the run saved it</font> :: %1<br>"))
            .arg(path);
    case LogEntry::UndoJournalError:
        return renameText(QT_TRANSLATE_NOOP("renameFiles",
                                            "<font color='red'>The rename journal cannot be "
                                            "used: %2</font> :: %1<br>"))
            .arg(path, e(entry.detail));
    case LogEntry::JournalWriteFailed:
        return renameText(QT_TRANSLATE_NOOP("renameFiles",
                                            "<font color='red'>The rename journal cannot be "
                                            "written, nothing more is renamed</font> :: %1<br>"))
            .arg(e(entry.detail.isEmpty() ? entry.path : entry.detail));
    case LogEntry::UndoEntryChanged:
        return renameText(QT_TRANSLATE_NOOP("renameFiles",
                                            "<font color='red'>Not renamed back: it changed "
                                            "since the run</font> :: %1<br>"))
            .arg(path);
    case LogEntry::UndoRecordRefused: {
        // code is a JournalUndo::Refusal: 1 not clean, 2 not one folder, 3 no identity,
        // 4 outside the given folders, 5 a protected folder.
        const char* why = QT_TRANSLATE_NOOP("renameFiles", "a path is not absolute and clean");
        if (entry.code == 2)
            why = QT_TRANSLATE_NOOP("renameFiles", "the two names are not in one folder");
        else if (entry.code == 3)
            why = QT_TRANSLATE_NOOP("renameFiles", "it holds nothing to check the file or folder "
                                                   "against (an older journal)");
        else if (entry.code == 4)
            why = QT_TRANSLATE_NOOP("renameFiles", "it lies outside the folders the run was given");
        else if (entry.code == 5)
            why = QT_TRANSLATE_NOOP("renameFiles", "the run never renames this folder");
        return renameText(QT_TRANSLATE_NOOP("renameFiles",
                                            "<font color='red'>Journal record refused: "
                                            "%3</font> :: %1 -> %2<br>"))
            .arg(path, e(entry.target), e(renameText(why)));
    }
    case LogEntry::UndoBusy:
        return renameText(QT_TRANSLATE_NOOP("renameFiles",
                                            "<font color='red'>Another undo or a renaming run "
                                            "is under way, nothing was undone</font> :: %1<br>"))
            .arg(path);
    case LogEntry::NoTagFound:
        return renameText(
                   QT_TRANSLATE_NOOP("renameFiles",
                                     "<font color='red'>No tags found -> skipped</font> :: %1<br>"))
            .arg(path);
    case LogEntry::FolderTagsDiffer:
        return renameText(QT_TRANSLATE_NOOP("renameFiles",
                                            "<font color='red'>The files of this folder share "
                                            "no tags to name it by -> not renamed</font> :: "
                                            "%1<br>"))
            .arg(path);
    case LogEntry::NoCoverTags:
        return renameText(QT_TRANSLATE_NOOP("renameFiles",
                                            "<font color='red'>No file of this folder names "
                                            "artist and album -> no cover searched</font> :: "
                                            "%1<br>"))
            .arg(path);
    case LogEntry::NameTakenBy:
        return renameText(QT_TRANSLATE_NOOP("renameFiles",
                                            "<font color='red'>Could not rename file %1: the "
                                            "name is taken by %2</font><br>"))
            .arg(path, e(entry.target));
    case LogEntry::DownloadTooLarge:
        return coverText(QT_TRANSLATE_NOOP("CoverDownload",
                                           "<font color='red'>Download stopped at %1 MB, the "
                                           "answer is larger</font> :: %2<br>"))
            .arg(QString::number(entry.code), e(entry.detail));
    case LogEntry::ScanNotDecodable:
        return gainText(QT_TRANSLATE_NOOP("Sonvel", "<font color='red'>The audio cannot be "
                                                    "decoded (%2)</font> :: %1<br>"))
            .arg(path, e(entry.detail));
    case LogEntry::ScanPartly:
        return gainText(QT_TRANSLATE_NOOP("Sonvel", "<font color='red'>The audio breaks off (%2) "
                                                    "-> not gained</font> :: %1<br>"))
            .arg(path, e(entry.detail));
    case LogEntry::ScanNoLoudness:
        return gainText(QT_TRANSLATE_NOOP("Sonvel",
                                          "<font color='red'>Too short or too quiet to measure "
                                          "-> no gain tag</font> :: %1<br>"))
            .arg(path);
    case LogEntry::ScanCannotWrite:
        return gainText(QT_TRANSLATE_NOOP("Sonvel", "<font color='red'>Cannot write the gain "
                                                    "tags (%2)</font> :: %1<br>"))
            .arg(path, e(entry.detail));
    case LogEntry::ScannerStandsIn:
        return gainText(QT_TRANSLATE_NOOP("Sonvel",
                                          "<font color='green'>No gain tool for %1 files, "
                                          "Sonvel's scanner gains them</font><br>"))
            .arg(e(entry.detail));
    case LogEntry::MixedAlbumScanned:
        return gainText(QT_TRANSLATE_NOOP("Sonvel",
                                          "<font color='green'>The album's files need several "
                                          "gain tools, Sonvel's scanner gains it as one "
                                          "album</font> :: %1<br>"))
            .arg(path);
    case LogEntry::FolderAlbumsDiffer:
        return renameText(QT_TRANSLATE_NOOP("renameFiles",
                                            "<font color='red'>The files of this folder name "
                                            "different albums (%2) -> not named after one, no "
                                            "cover searched</font> :: %1<br>"))
            .arg(path, e(entry.detail));
    case LogEntry::ClippingLowered:
        return gainText(QT_TRANSLATE_NOOP("Sonvel",
                                          "<font color='green'>Files whose gain the clipping "
                                          "prevention lowered: %1</font><br>"))
            .arg(entry.code);
    case LogEntry::PathTooLong:
        return gainText(QT_TRANSLATE_NOOP("Sonvel",
                                          "<font color='red'>Path is longer than the system "
                                          "allows -> skipped</font> :: %1<br>"))
            .arg(path);
    case LogEntry::PictureKept:
        return coverText(QT_TRANSLATE_NOOP("CoverDownload",
                                           "<font color='green'>The file's own cover is as large "
                                           "or larger, kept</font> :: %1<br>"))
            .arg(path);
    case LogEntry::PictureFailed:
        return coverText(QT_TRANSLATE_NOOP("CoverDownload",
                                           "<font color='red'>Cover not put into the file: "
                                           "%2</font> :: %1<br>"))
            .arg(path, e(entry.detail));
    case LogEntry::UndoWriteChanged:
        return renameText(QT_TRANSLATE_NOOP("renameFiles",
                                            "<font color='red'>Not put back: the file changed "
                                            "since the run</font> :: %1<br>"))
            .arg(path);
    case LogEntry::UndoWriteGone:
        return renameText(QT_TRANSLATE_NOOP("renameFiles",
                                            "<font color='red'>Not put back: it is no longer "
                                            "there</font> :: %1<br>"))
            .arg(path);
    case LogEntry::UndoWriteFailed:
        return renameText(QT_TRANSLATE_NOOP("renameFiles",
                                            "<font color='red'>Could not put %1 back: "
                                            "%2</font><br>"))
            .arg(path, e(entry.detail));
    case LogEntry::UndoJournalTooNew:
        return renameText(QT_TRANSLATE_NOOP("renameFiles",
                                            "<font color='red'>Nothing undone: the journal is of "
                                            "format %2, newer than this program reads</font> :: "
                                            "%1<br>"))
            .arg(path, QString::number(entry.code));
    case LogEntry::UndoLineDamaged:
        return renameText(QT_TRANSLATE_NOOP("renameFiles",
                                            "<font color='red'>Not undone: the journal's line %2 "
                                            "is damaged</font> :: %1<br>"))
            .arg(path, QString::number(entry.code));
    case LogEntry::PictureRefused: {
        const char* text = nullptr;
        switch (entry.code) {
        case LogEntry::WebPage:
            text = QT_TRANSLATE_NOOP("CoverDownload", "<font color='red'>The answer is a web page, "
                                                      "not a picture</font> :: %1<br>");
            break;
        case LogEntry::NoPicture:
            text = QT_TRANSLATE_NOOP("CoverDownload", "<font color='red'>The answer is no "
                                                      "picture</font> :: %1<br>");
            break;
        case LogEntry::DamagedPicture:
            text = QT_TRANSLATE_NOOP("CoverDownload", "<font color='red'>The picture is "
                                                      "damaged</font> :: %1<br>");
            break;
        default:
            text = QT_TRANSLATE_NOOP("CoverDownload", "<font color='red'>The picture is too "
                                                      "small</font> :: %1<br>");
            break;
        }
        return coverText(text).arg(e(entry.detail));
    }
    case LogEntry::RunTreeBusy:
        return gainText(QT_TRANSLATE_NOOP("Sonvel",
                                          "<font color='red'>Another run is working on this "
                                          "-> skipped</font> :: %1 (%2)<br>"))
            .arg(path, e(entry.target));
    case LogEntry::AlbumGainsEvened:
        return gainText(QT_TRANSLATE_NOOP("Sonvel",
                                          "<font color='green'>The files of this album carried "
                                          "different gains: taken back and gained as one "
                                          "album</font> :: %1<br>"))
            .arg(path);
    }
    return QString();
}

QString plainFromHtml(const QString& html) {
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString text = html;
    text.remove(tag);
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&#39;"), QLatin1String("'"));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

QString plain(const LogEntry& entry) {
    return plainFromHtml(html(entry));
}

} // namespace LogFormat
