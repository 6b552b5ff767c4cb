#include "media/gaintags.h"

#include "media/filebytes.h"
#include "media/id3v2tags.h"
#include "media/mediafile.h"
#include "media/tagfamily.h"
#include "media/tagwrite.h"
#include "media/xiphtags.h"

#include <QFile>

#include <taglib/flacfile.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace GainTags {

namespace {

// ---- The output gain of an OpusHead packet ----

// The CRC of an Ogg page: polynomial 0x04c11db7, no reflection, over the page with its CRC
// field zero.
quint32 oggCrc(const QByteArray& page) {
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 r = i << 24;
            for (int bit = 0; bit < 8; ++bit)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    quint32 crc = 0;
    for (const char c : page)
        crc = (crc << 8) ^ table[((crc >> 24) ^ uchar(c)) & 0xff];
    return crc;
}

// The first page of an Ogg Opus file and where its output gain sits; nothing when the file
// does not begin with an OpusHead packet on its own page. The file is read by its bytes'
// name, which need not be UTF-8.
struct OpusPage {
    QByteArray page;
    qsizetype gainAt = 0;
};
std::optional<OpusPage> opusPage(int fd) {
    QByteArray head(27, Qt::Uninitialized);
    if (fd < 0 || !TagWrite::readAt(fd, head.data(), size_t(head.size()), 0) ||
        !head.startsWith("OggS"))
        return std::nullopt;
    const int segments = uchar(head.at(26));
    QByteArray lacing(segments, Qt::Uninitialized);
    if (!TagWrite::readAt(fd, lacing.data(), size_t(segments), 27))
        return std::nullopt;
    qsizetype body = 0;
    for (const char length : lacing)
        body += uchar(length);
    OpusPage result;
    result.page = QByteArray(27 + segments + body, Qt::Uninitialized);
    result.gainAt = 27 + segments + 16;
    if (body < 19 || !TagWrite::readAt(fd, result.page.data(), size_t(result.page.size()), 0) ||
        result.page.mid(27 + segments, 8) != "OpusHead")
        return std::nullopt;
    return result;
}

int gainAt(const QByteArray& page, qsizetype at) {
    return qint16(quint16(uchar(page.at(at)) | (uchar(page.at(at + 1)) << 8)));
}

std::optional<int> headerGainOf(const char* name) {
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    const std::optional<OpusPage> page = opusPage(fd);
    if (fd >= 0)
        ::close(fd);
    if (!page)
        return std::nullopt;
    return gainAt(page->page, page->gainAt);
}

// Adds delta to the output gain of the Opus file at name (a copy), in place; the new gain,
// or nothing when the file has no OpusHead page or cannot be written. The page keeps its
// size; its CRC is made anew.
std::optional<int> gainHeader(const char* name, int delta) {
    const int fd = ::open(name, O_RDWR | O_CLOEXEC);
    std::optional<OpusPage> page = opusPage(fd);
    std::optional<int> gain;
    if (page) {
        gain = std::clamp(gainAt(page->page, page->gainAt) + delta, -32768, 32767);
        page->page[page->gainAt] = char(quint16(*gain) & 0xff);
        page->page[page->gainAt + 1] = char(quint16(*gain) >> 8);
        for (int i = 22; i < 26; ++i)
            page->page[i] = 0;
        const quint32 crc = oggCrc(page->page);
        for (int i = 0; i < 4; ++i)
            page->page[22 + i] = char((crc >> (8 * i)) & 0xff);
        if (::pwrite(fd, page->page.constData(), size_t(page->page.size()), 0) !=
            ssize_t(page->page.size()))
            gain.reset();
    }
    if (fd >= 0 && ::close(fd) != 0)
        gain.reset();
    return gain;
}

// What the tags of the file at name hold; nothing when TagLib cannot read it.
std::optional<Stored> readFrom(const char* name, MediaKind::Kind kind) {
    MediaFile file(name, kind);
    if (!file.isValid())
        return std::nullopt;
    Stored stored;
    file.carrier(false)->readGain(&stored);
    return stored;
}

// Writes the items of what (opusItems in Opus) into the file at name (a copy) and saves it;
// false when TagLib could not.
// An Opus header that is gained gives its new output gain to header.
bool applyTo(const char* name, MediaKind::Kind kind, const Write& what,
             std::optional<int>* header) {
    bool opus = false;
    {
        MediaFile file(name, kind);
        if (!file.isValid())
            return false;
        opus = file.format() == MediaFile::Format::Opus;
        if (!file.carrier(true)->writeGain(opus ? what.opusItems : what.items) ||
            !file.save(what.id3Version))
            return false;
    }
    if (!opus || !what.opusHeaderGain)
        return true;
    *header = gainHeader(name, *what.opusHeaderGain);
    return header->has_value();
}

// The Vorbis comment of a FLAC or Ogg Vorbis file, for the gain tools' undo.
template <typename Use>
bool withXiph(const char* name, MediaKind::Kind kind, bool save, const Use& use) {
    MediaFile file(name, kind);
    const MediaFile::Format format = file.format();
    if (format != MediaFile::Format::Flac && format != MediaFile::Format::OggVorbis)
        return false;
    use(file.carrier(true));
    return !save || file.save();
}

} // namespace

QString flacCommentFault(const QString& path) {
    FileBytes file(QFile::encodeName(path));
    if (!file.readHead(FileBytes::headBytes))
        return QString();
    return XiphTags::flacCommentFault(file);
}

WriteResult write(const QString& path, const Write& what, WriteLog* log) {
    // TagLib keeps what it could parse of a broken comment block and writes that alone back.
    if (MediaKind::of(path) == MediaKind::Kind::Flac) {
        if (const QString fault = flacCommentFault(path); !fault.isEmpty())
            return {false, fault};
    }
    std::optional<int> header;
    TagWrite::Edit edit;
    edit.apply = [&what, &header](const char* name, MediaKind::Kind kind) {
        header.reset();
        return applyTo(name, kind, what, &header);
    };
    edit.check = [&](const char* name, MediaKind::Kind kind) {
        const std::optional<Stored> stored = readFrom(name, kind);
        return stored && what.holds(*stored) && (!header || headerGainOf(name) == header);
    };
    edit.applyInPlace = [&](MediaFile& file) { return file.carrier(true)->writeGain(what.items); };
    edit.checkInPlace = [&](MediaFile& file) {
        Stored stored;
        file.carrier(false)->readGain(&stored);
        return what.holds(stored);
    };
    edit.log = log;
    edit.kind = WriteLog::WriteKind::Gain;
    const TagWrite::Result result = TagWrite::write(path, edit);
    return {result.written, result.why};
}

std::optional<QHash<QString, QStringList>> replayGainFields(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    QHash<QString, QStringList> fields;
    if (!withXiph(name.constData(), MediaKind::of(path), false,
                  [&](TagFamily* tags) { fields = tags->replayGainFields(); }))
        return std::nullopt;
    return fields;
}

WriteResult restoreReplayGain(const QString& path, const QHash<QString, QStringList>& fields) {
    TagWrite::Edit edit;
    edit.apply = [&](const char* name, MediaKind::Kind kind) {
        return withXiph(name, kind, true,
                        [&](TagFamily* tags) { tags->restoreReplayGainFields(fields); });
    };
    edit.check = [&](const char* name, MediaKind::Kind kind) {
        QHash<QString, QStringList> now;
        return withXiph(name, kind, false,
                        [&](TagFamily* tags) { now = tags->replayGainFields(); }) &&
               now == fields;
    };
    edit.applyInPlace = [&](MediaFile& file) {
        file.carrier(true)->restoreReplayGainFields(fields);
        return true;
    };
    edit.checkInPlace = [&](MediaFile& file) {
        return file.carrier(false)->replayGainFields() == fields;
    };
    const TagWrite::Result result = TagWrite::write(path, edit);
    return {result.written, result.why};
}

std::optional<Stored> read(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    return readFrom(name.constData(), MediaKind::of(path));
}

std::optional<Stored> readQuickly(const QString& path) {
    const MediaKind::Kind kind = MediaKind::of(path);
    if (kind != MediaKind::Kind::Mp3 && kind != MediaKind::Kind::Flac)
        return std::nullopt;
    // A rerun asks every file whether it carries the result, and most do; TagLib builds every
    // frame of a tag for that. The two commonest kinds are looked at in their bytes first: the
    // ID3v2 tag at the start of an MP3 and the Vorbis comment block of a FLAC file.
    FileBytes file(QFile::encodeName(path));
    if (file.size() < 10 || !file.readHead(FileBytes::headBytes))
        return std::nullopt;
    return kind == MediaKind::Kind::Mp3 ? Id3v2Tags::quickGain(file)
                                        : XiphTags::quickFlacGain(file);
}

WriteResult dropReferenceLoudness(const QString& path) {
    std::optional<QHash<QString, QStringList>> fields = replayGainFields(path);
    if (!fields || !fields->contains(QLatin1String(referenceKey)))
        return {true, QString()};
    fields->remove(QLatin1String(referenceKey));
    return restoreReplayGain(path, *fields);
}

bool flacCarriesReplayGain(const QString& path, bool albumMode) {
    const QByteArray name = QFile::encodeName(path);
    MediaFile file(name.constData(), MediaKind::Kind::Flac);
    if (!file.isValid())
        return false;
    const QHash<QString, QStringList> fields = file.carrier(false)->replayGainFields();
    const auto has = [&](const char* key) { return !fields.value(QLatin1String(key)).isEmpty(); };
    return has(trackGainKey) && has(trackPeakKey) &&
           (!albumMode || (has(albumGainKey) && has(albumPeakKey)));
}

} // namespace GainTags
