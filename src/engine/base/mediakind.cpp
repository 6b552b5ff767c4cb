/*
 * Sorts audio files by the end of their names and, for Ogg, looks into the first page to tell
 * Vorbis from other streams.
 */
#include "base/mediakind.h"

#include <QFile>
#include <QLatin1String>

namespace MediaKind {

Kind of(const QString& path) {
    struct Extension {
        const char* text;
        Kind kind;
    };
    static const Extension extensions[] = {
        {".mp3", Kind::Mp3},   {".mp4", Kind::Mp4},   {".m4a", Kind::Mp4},    {".ogg", Kind::Ogg},
        {".oga", Kind::Ogg},   {".flac", Kind::Flac}, {".opus", Kind::Opus},  {".wav", Kind::Wav},
        {".aiff", Kind::Aiff}, {".aif", Kind::Aiff},  {".wv", Kind::WavPack},
    };
    for (const Extension& extension : extensions) {
        // The dot is part of each entry, so "song.MP3" matches and "songmp3" does not.
        if (path.endsWith(QLatin1String(extension.text), Qt::CaseInsensitive))
            return extension.kind;
    }
    return Kind::None;
}

bool oggHoldsVorbis(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    // The first page: "OggS", its header to the segment count at byte 26, the segment table,
    // then the stream's first packet, which names the codec.
    const QByteArray page = file.read(27 + 255 + 16);
    if (page.size() < 27 || !page.startsWith("OggS"))
        return true;
    // Byte 26 gives the length of the segment table, 0 to 255, hence the 255 in the read above.
    // With one segment the packet starts at byte 28.
    const int segments = static_cast<unsigned char>(page.at(26));
    const QByteArray packet = page.mid(27 + segments, 7);
    if (packet.size() < 5)
        return true;
    // An Opus stream starts with "OpusHead" and so gives false.
    return packet.startsWith("\x01vorbis");
}

bool hasGainTool(Kind kind) {
    return kind == Kind::Mp3 || kind == Kind::Mp4 || kind == Kind::Ogg || kind == Kind::Flac;
}

} // namespace MediaKind
