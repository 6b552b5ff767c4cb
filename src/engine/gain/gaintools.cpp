#include "gain/gaintools.h"

#include <QFile>
#include <QRegularExpression>

namespace GainTools {

namespace {
bool containsAny(const QString& text, std::initializer_list<const char*> needles) {
    for (const char* needle : needles) {
        if (text.contains(QLatin1String(needle)))
            return true;
    }
    return false;
}
} // namespace

Kind kindOf(const QString& path) {
    const Kind kind = MediaKind::of(path);
    return MediaKind::hasGainTool(kind) ? kind : Kind::None;
}

ToolPaths pathsOf(const RunSettings::Tools& tools) {
    return {tools.mp3gain, tools.aacgain, tools.vorbisgain, tools.metaflac};
}

QString programFor(Kind kind, const ToolPaths& paths) {
    switch (kind) {
    case Kind::Mp3:
        return paths.mp3gain;
    case Kind::Mp4:
        return paths.aacgain;
    case Kind::Ogg:
        return paths.vorbisgain;
    case Kind::Flac:
        return paths.metaflac;
    default:
        break;
    }
    return QString();
}

QString iconFor(Kind kind) {
    switch (kind) {
    case Kind::Mp3:
        return QStringLiteral(":/Icons/mp3.png");
    case Kind::Mp4:
        return QStringLiteral(":/Icons/m4a.png");
    case Kind::Ogg:
        return QStringLiteral(":/Icons/ogg.png");
    case Kind::Flac:
        return QStringLiteral(":/Icons/flac.png");
    default:
        break;
    }
    return QString();
}

QString volumeOffset(int targetVolume) {
    return QStringLiteral("%1.0").arg(targetVolume - 89);
}

QStringList trackArguments(Kind kind, int targetVolume, const QString& path) {
    switch (kind) {
    case Kind::Mp3:
    case Kind::Mp4:
        // "-k" lowers the gain where it would clip, as the album pass does: a quiet track
        // with one loud peak would otherwise decode hard-clipped. "-p" keeps the file's time,
        // as the album pass does.
        return {QStringLiteral("-d"),
                volumeOffset(targetVolume),
                QStringLiteral("-r"),
                QStringLiteral("-k"),
                QStringLiteral("-c"),
                QStringLiteral("-p"),
                path};
    case Kind::Ogg:
        return {QStringLiteral("-f"), path};
    case Kind::Flac:
        return {QStringLiteral("--add-replay-gain"), QStringLiteral("--preserve-modtime"), path};
    default:
        break;
    }
    return {};
}

QStringList albumLeadingArguments(Kind kind) {
    switch (kind) {
    case Kind::Mp3:
    case Kind::Mp4:
        return {QStringLiteral("-a"), QStringLiteral("-k"), QStringLiteral("-c"),
                QStringLiteral("-p")};
    case Kind::Ogg:
        return {QStringLiteral("-a")};
    case Kind::Flac:
        return {QStringLiteral("--add-replay-gain"), QStringLiteral("--preserve-modtime")};
    default:
        break;
    }
    return {};
}

QString outputText(const QByteArray& bytes) {
    const qsizetype zero = bytes.indexOf('\0');
    return QString::fromLatin1(zero < 0 ? bytes : bytes.left(zero));
}

Outcome classify(const QString& text, const ToolEnd& end) {
    // mp3gain and aacgain print the first four texts; vorbisgain names a file that is not
    // Ogg Vorbis by the reason libvorbisfile gives.
    if (containsAny(text,
                    {"not a layer III file", "File does not contain Vorbis data",
                     "The file does not appear to be a FLAC file.",
                     "Can't find any valid MP3 frames in file", "Input is not an Ogg bitstream.",
                     "Input truncated or empty.", "Ogg bitstream does not contain vorbis data.",
                     "is free format (not currently supported)", "to do analysis",
                     "Unsupported number of channels", "Can't process chained file",
                     "Couldn't initialize gain analysis", "Couldn't analyze samples in file"}))
        return Outcome::NotValid;
    // vorbisgain: "Couldn't open file 'x.ogg': Permission denied", "Couldn't find 'x.ogg': No
    // such file or directory"; metaflac: "The FLAC file could not be opened.  Most likely the
    // file does not exist\nor is not readable."
    if (containsAny(text,
                    {"for reading", "Couldn't open file '", "Couldn't find '",
                     "The FLAC file could not be opened.", "or is not readable.", "' for input: "}))
        return Outcome::CannotRead;
    // mp3gain in a read-only folder: "Can't open x.TMP for temp writing"; vorbisgain on a
    // full disk: "Couldn't write replay gain tags for 'x.ogg': No space left on device".
    if (containsAny(text, {"Permission denied", "for modifying", "for temp writing",
                           "ERROR: writing tags", "Not enough temp space on disk",
                           "Couldn't write replay gain tags for",
                           "' for output: ", "Couldn't delete old file",
                           "Couldn't get information about old file", "ERROR: writing FLAC file"}))
        return Outcome::CannotWrite;
    if (containsAny(text, {"are necessary", "Tags present;"}) &&
        !text.contains(QLatin1String("but tag needs update:")))
        return Outcome::Skipped;
    // A tool that printed nothing we know but did not succeed has not gained the file.
    if (end.crashed || end.exitCode != 0)
        return Outcome::ToolFailed;
    return Outcome::Gained;
}

QString toolSpelling(const QString& path) {
    return outputText(QFile::encodeName(path));
}

QString withoutPath(const QString& text, const QString& path) {
    const QString spelling = toolSpelling(path);
    if (spelling.isEmpty())
        return text;
    QString stripped = text;
    // A control character: no row holds one, and it keeps the words on either side apart.
    return stripped.replace(spelling, QStringLiteral("\x01"));
}

Outcome classify(const QString& text, const ToolEnd& end, const QString& path) {
    return classify(withoutPath(text, path), end);
}

} // namespace GainTools
