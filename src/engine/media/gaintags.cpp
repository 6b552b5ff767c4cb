#include "media/gaintags.h"

#include "media/mediafile.h"
#include "media/tagfamily.h"
#include "media/tagwrite.h"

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

// Sets what's items in the file at name (a copy) and saves it; false when TagLib could not.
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

// ---- A quick look for the marker, before TagLib ----
//
// A rerun asks every file whether it carries the result, and most do; TagLib builds every
// frame of a tag for that. The reader below looks at the bytes of the two commonest kinds
// itself: the ID3v2 tag at the start of an MP3 and the Vorbis comment block of a FLAC file.
// It answers yes only where TagLib's reading would surely say the same, and "not sure" on
// anything out of the ordinary (unsynchronisation, compression, an extended header, a text
// that is not ASCII, a frame that breaks off); TagLib then reads the file as before.

// The bytes of an open file, read in one go up to a bound and by pread beyond it.
class Bytes {
public:
    explicit Bytes(const QByteArray& name)
        : m_fd(::open(name.constData(), O_RDONLY | O_CLOEXEC)) {
        struct stat info = {};
        if (m_fd >= 0 && ::fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode))
            m_size = info.st_size;
    }
    ~Bytes() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;

    off_t size() const { return m_size; }
    // length bytes at offset, or an empty array when the file is shorter.
    QByteArray at(off_t offset, qsizetype length) {
        if (m_fd < 0 || offset < 0 || length < 0 || offset + length > m_size)
            return QByteArray();
        if (offset + length <= m_headSize)
            return QByteArray::fromRawData(m_head.constData() + offset, length);
        QByteArray data(length, Qt::Uninitialized);
        return TagWrite::readAt(m_fd, data.data(), size_t(length), offset) ? data : QByteArray();
    }
    // Reads the first length bytes (capped at the file's size) into the buffer.
    bool readHead(qsizetype length) {
        length = qsizetype(std::min<off_t>(length, m_size));
        if (length <= m_headSize)
            return true;
        m_head.resize(length);
        if (m_fd < 0 || !TagWrite::readAt(m_fd, m_head.data(), size_t(length), 0))
            return false;
        m_headSize = length;
        return true;
    }

private:
    int m_fd = -1;
    off_t m_size = 0;
    QByteArray m_head;
    off_t m_headSize = 0;
};

// Most tags that carry no cover fit in the first read; a larger one is read to its end, as
// far as this bound, and beyond it a frame at a time.
constexpr qsizetype quickHead = 4096;
constexpr qsizetype quickTag = 1 << 20;

uint bigEndian(const QByteArray& data, qsizetype at, int bytes) {
    uint value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | uchar(data.at(at + i));
    return value;
}

bool isAscii(const QByteArray& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x80; });
}

// What the quick reader found of the three keys it looks for; ok is false when it is unsure.
struct Quick {
    bool ok = true;
    bool haveMarker = false;
    QByteArray marker;
    bool trackGain = false;
    bool albumGain = false;
};

// The fields of a TXXX frame as TagLib splits them: the description, then the values that
// are not empty. A field that is not plain ASCII is left empty and marked in ascii; nothing
// when the frame is not what TagLib would read the same way (a description that is not
// ASCII, UTF-16 without its byte order mark).
struct TxxxFields {
    QList<QByteArray> texts;
    QList<bool> ascii;
};
std::optional<TxxxFields> txxxFields(const QByteArray& data) {
    if (data.isEmpty())
        return std::nullopt;
    const int encoding = uchar(data.at(0));
    if (encoding > 3)
        return std::nullopt;
    const int align = encoding == 1 || encoding == 2 ? 2 : 1;
    // Trailing NULs go, then the length comes back to the width of a character.
    qsizetype length = data.size() - 1;
    while (length > 0 && data.at(length) == 0)
        --length;
    while (length % align != 0)
        ++length;
    const QByteArray body = data.mid(1, length);
    QList<QByteArray> parts;
    qsizetype start = 0;
    for (qsizetype at = 0; at + align <= body.size(); at += align) {
        if (body.at(at) == 0 && (align == 1 || body.at(at + 1) == 0)) {
            parts << body.mid(start, at - start);
            start = at + align;
        }
    }
    if (start < body.size())
        parts << body.mid(start);
    TxxxFields fields;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QByteArray part = parts.at(i);
        if (part.isEmpty() && i > 0)
            continue;
        bool ascii = true;
        if (align == 2 && !part.isEmpty()) {
            bool little = false;
            if (part.size() % 2 != 0)
                ascii = false;
            if (ascii && encoding == 1) {
                // Every text of UTF-16 with a byte order mark begins with its own.
                const uint bom = part.size() >= 2 ? bigEndian(part, 0, 2) : 0;
                ascii = bom == 0xfeff || bom == 0xfffe;
                little = bom == 0xfffe;
                part = part.mid(2);
            }
            QByteArray text;
            for (qsizetype at = 0; ascii && at < part.size(); at += 2) {
                const uint unit = little ? (uint(uchar(part.at(at + 1))) << 8) | uchar(part.at(at))
                                         : bigEndian(part, at, 2);
                ascii = unit != 0 && unit < 0x80;
                text.append(char(unit));
            }
            part = text;
        } else {
            ascii = isAscii(part);
        }
        if (!ascii && i == 0)
            return std::nullopt;
        fields.texts << (ascii ? part : QByteArray());
        fields.ascii << ascii;
    }
    if (fields.texts.isEmpty())
        return std::nullopt;
    return fields;
}

bool validFrameId(const QByteArray& id) {
    return id.size() == 4 && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

// The ID3v2 tag at the very start of an MP3, which is where TagLib looks first.
Quick quickId3(Bytes& file) {
    Quick quick;
    const auto unsure = [] { return Quick{false, false, {}, false, false}; };
    const QByteArray header = file.at(0, 10);
    if (header.size() != 10 || !header.startsWith("ID3"))
        return unsure();
    const int major = uchar(header.at(3));
    if ((major != 3 && major != 4) || uchar(header.at(4)) == 0xff || header.at(5) != 0)
        return unsure();
    uint tagSize = 0;
    for (int i = 6; i < 10; ++i) {
        if (uchar(header.at(i)) & 0x80)
            return unsure();
        tagSize = (tagSize << 7) | uchar(header.at(i));
    }
    const off_t end = 10 + off_t(tagSize);
    if (end > file.size() || !file.readHead(qsizetype(std::min<off_t>(end, quickTag))))
        return unsure();
    for (off_t at = 10; at + 10 <= end;) {
        const QByteArray frame = file.at(at, 10);
        if (frame.size() != 10)
            return unsure();
        if (frame.at(0) == 0)
            break; // padding
        const QByteArray id = frame.left(4);
        if (!validFrameId(id))
            return unsure();
        uint size = 0;
        if (major == 4) {
            for (int i = 4; i < 8; ++i) {
                if (uchar(frame.at(i)) & 0x80)
                    return unsure();
                size = (size << 7) | uchar(frame.at(i));
            }
        } else {
            size = bigEndian(frame, 4, 4);
        }
        const off_t next = at + 10 + off_t(size);
        if (size == 0 || next > end)
            return unsure();
        // TagLib reads a v2.4 size as a plain number where that leads to the next frame and
        // the syncsafe one does not (iTunes writes such tags): such a tag is left to TagLib.
        if (major == 4 && size > 127 && next + 4 <= end && !validFrameId(file.at(next, 4)) &&
            at + 10 + off_t(bigEndian(frame, 4, 4)) + 4 <= end &&
            validFrameId(file.at(at + 10 + off_t(bigEndian(frame, 4, 4)), 4)))
            return unsure();
        if (id == "TXXX") {
            if (frame.at(9) != 0)
                return unsure(); // compressed, encrypted, grouped or unsynchronised
            const std::optional<TxxxFields> fields = txxxFields(file.at(at + 10, qsizetype(size)));
            if (!fields)
                return unsure();
            const QByteArray key = fields->texts.first().toUpper();
            if (key == markerKey) {
                // TagLib keeps the last marker frame and its first value.
                if (fields->ascii.size() > 1 && !fields->ascii.at(1))
                    return unsure();
                quick.haveMarker = true;
                quick.marker = fields->texts.value(1);
            } else if (key == trackGainKey) {
                quick.trackGain = true;
            } else if (key == albumGainKey) {
                quick.albumGain = true;
            }
        }
        at = next;
    }
    return quick;
}

// The Vorbis comment block of a FLAC file that begins with its "fLaC" mark; every metadata
// block up to the last is walked, as TagLib does before it calls a file valid.
Quick quickFlac(Bytes& file) {
    Quick quick;
    const auto unsure = [] { return Quick{false, false, {}, false, false}; };
    if (file.at(0, 4) != "fLaC")
        return unsure();
    QByteArray comment;
    bool first = true;
    for (off_t at = 4;;) {
        const QByteArray block = file.at(at, 4);
        if (block.size() != 4)
            return unsure();
        const int type = uchar(block.at(0)) & 0x7f;
        const bool last = uchar(block.at(0)) & 0x80;
        const uint length = bigEndian(block, 1, 3);
        if ((first && type != 0) || type == 127 || (length == 0 && type != 1 && type != 3) ||
            at + 4 + off_t(length) > file.size())
            return unsure();
        first = false;
        if (type == 4) {
            if (!comment.isNull())
                return unsure(); // TagLib keeps the first; rare enough to leave to it
            comment = file.at(at + 4, qsizetype(length));
            if (comment.isNull())
                return unsure();
        }
        at += 4 + off_t(length);
        if (last)
            break;
    }
    if (comment.isNull())
        return quick;
    // Little-endian lengths: the vendor's text, the count, then each "KEY=value".
    const auto number = [&comment](qsizetype at) {
        uint value = 0;
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | uchar(comment.at(at + i));
        return value;
    };
    if (comment.size() < 8)
        return unsure();
    const uint vendor = number(0);
    if (vendor > uint(comment.size() - 8))
        return unsure();
    qsizetype at = 8 + qsizetype(vendor);
    const uint count = number(at - 4);
    if (count > uint((comment.size() - at) / 4))
        return unsure();
    for (uint i = 0; i < count; ++i) {
        if (at + 4 > comment.size())
            return unsure();
        const uint length = number(at);
        at += 4;
        if (length > uint(comment.size() - at))
            return unsure();
        const QByteArray entry = comment.mid(at, length);
        at += qsizetype(length);
        const qsizetype equals = entry.indexOf('=');
        if (equals < 1)
            continue; // TagLib passes such a field over too
        const QByteArray key = entry.left(equals).toUpper();
        const QByteArray value = entry.mid(equals + 1);
        const bool ours = key == markerKey || key == trackGainKey || key == albumGainKey;
        if (!ours)
            continue;
        if (value.isEmpty() || !isAscii(value))
            return unsure();
        if (key == markerKey && !quick.haveMarker) {
            quick.haveMarker = true; // the first one counts, as in TagLib's field map
            quick.marker = value;
        } else if (key == trackGainKey) {
            quick.trackGain = true;
        } else if (key == albumGainKey) {
            quick.albumGain = true;
        }
    }
    return quick;
}

} // namespace

QString flacCommentFault(const QString& path) {
    Bytes file(QFile::encodeName(path));
    if (!file.readHead(quickHead))
        return QString();
    off_t at = 0;
    // An ID3v2 tag some taggers put before the mark: ten bytes, a synchsafe size, a footer.
    if (const QByteArray id3 = file.at(0, 10); id3.startsWith("ID3")) {
        at = 10 + ((off_t(id3.at(6) & 0x7f) << 21) | (off_t(id3.at(7) & 0x7f) << 14) |
                   (off_t(id3.at(8) & 0x7f) << 7) | off_t(id3.at(9) & 0x7f));
        if (id3.at(5) & 0x10)
            at += 10;
    }
    if (file.at(at, 4) != "fLaC")
        return QString();
    for (at += 4;;) {
        const QByteArray block = file.at(at, 4);
        if (block.size() != 4)
            return QString(); // the blocks run past the end: the decoder has its say on that
        const bool last = uchar(block.at(0)) & 0x80;
        const uint length = bigEndian(block, 1, 3);
        if ((uchar(block.at(0)) & 0x7f) == 4) {
            const QByteArray comment = file.at(at + 4, qsizetype(length));
            if (comment.size() != qsizetype(length))
                return QStringLiteral("its tag block runs past the end of the file");
            // Little-endian lengths: the vendor's text, the count, then each "KEY=value".
            const auto number = [&comment](qsizetype from) {
                uint value = 0;
                for (int i = 3; i >= 0; --i)
                    value = (value << 8) | uchar(comment.at(from + i));
                return value;
            };
            if (comment.size() < 8 || number(0) > uint(comment.size() - 8))
                return QStringLiteral("its tag block does not parse");
            qsizetype from = 8 + qsizetype(number(0));
            const uint count = number(from - 4);
            uint held = 0;
            while (held < count && from + 4 <= comment.size() &&
                   number(from) <= uint(comment.size() - from - 4)) {
                from += 4 + qsizetype(number(from));
                ++held;
            }
            if (held < count)
                return QStringLiteral("its tag block claims %1 tags and holds %2")
                    .arg(count)
                    .arg(held);
        }
        at += 4 + off_t(length);
        if (last)
            return QString();
    }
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

std::optional<int> opusHeaderGain(const QString& path) {
    return headerGainOf(QFile::encodeName(path).constData());
}

std::optional<Stored> readQuickly(const QString& path) {
    const MediaKind::Kind kind = MediaKind::of(path);
    if (kind != MediaKind::Kind::Mp3 && kind != MediaKind::Kind::Flac)
        return std::nullopt;
    Bytes file(QFile::encodeName(path));
    if (file.size() < 10 || !file.readHead(quickHead))
        return std::nullopt;
    const Quick quick = kind == MediaKind::Kind::Mp3 ? quickId3(file) : quickFlac(file);
    if (!quick.ok)
        return std::nullopt;
    Stored stored;
    if (quick.haveMarker)
        stored.marker = QString::fromLatin1(quick.marker);
    stored.trackGain = quick.trackGain;
    stored.albumGain = quick.albumGain;
    return stored;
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
