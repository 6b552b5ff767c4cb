#include "base/mediakind.h"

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
        if (path.endsWith(QLatin1String(extension.text), Qt::CaseInsensitive))
            return extension.kind;
    }
    return Kind::None;
}

bool hasGainTool(Kind kind) {
    return kind == Kind::Mp3 || kind == Kind::Mp4 || kind == Kind::Ogg || kind == Kind::Flac;
}

} // namespace MediaKind
