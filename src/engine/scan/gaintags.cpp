#include "scan/gaintags.h"

#include "scan/tagwrite.h"

#include <QFile>
#include <QFileInfo>

#include <taglib/aifffile.h>
#include <taglib/apetag.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/textidentificationframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace GainTags {

namespace {

// The keys, upper case as Vorbis comments and APE items hold them; MP4 and ID3v2 writers
// differ in case, so every look-up ignores it.
const char* const trackGainKey = "REPLAYGAIN_TRACK_GAIN";
const char* const trackPeakKey = "REPLAYGAIN_TRACK_PEAK";
const char* const albumGainKey = "REPLAYGAIN_ALBUM_GAIN";
const char* const albumPeakKey = "REPLAYGAIN_ALBUM_PEAK";
const char* const referenceKey = "REPLAYGAIN_REFERENCE_LOUDNESS";
const char* const opusTrackKey = "R128_TRACK_GAIN";
const char* const opusAlbumKey = "R128_ALBUM_GAIN";

// One key and its text; an empty text removes the key.
struct Item {
    QString key;
    QString text;
};

TagLib::String ts(const QString& text) {
    return TagLib::String(text.toUtf8().constData(), TagLib::String::UTF8);
}
QString qs(const TagLib::String& text) {
    return QString::fromStdString(text.to8Bit(true));
}

QList<Item> itemsFor(const Values& values, bool opus) {
    const bool album = values.albumGain.has_value();
    QList<Item> items;
    const QString marker =
        ScanRules::markerText(values.target, album, values.truePeak, values.choices, opus);
    using OpusGain = RunSettings::OpusGain;
    const OpusGain opusGain = values.choices.opusGain;
    const bool replayGain = !opus || opusGain == OpusGain::R128AndReplayGain;
    if (opus) {
        // With the header gained, the comments say what is left to gain after it.
        const int header =
            opusGain == OpusGain::HeaderGain
                ? ScanRules::opusHeaderQ78(album ? *values.albumGain : values.trackGain)
                : 0;
        const auto r128 = [header](double gain) {
            return QString::number(std::clamp(ScanRules::opusQ78(gain) - header, -32768, 32767));
        };
        items << Item{QLatin1String(opusTrackKey), r128(values.trackGain)}
              << Item{QLatin1String(opusAlbumKey), album ? r128(*values.albumGain) : QString()};
    }
    if (replayGain) {
        items << Item{QLatin1String(trackGainKey), ScanRules::gainText(values.trackGain)}
              << Item{QLatin1String(trackPeakKey), ScanRules::peakText(values.trackPeak)}
              << Item{QLatin1String(albumGainKey),
                      album ? ScanRules::gainText(*values.albumGain) : QString()}
              << Item{QLatin1String(albumPeakKey),
                      album ? ScanRules::peakText(values.albumPeak.value_or(values.trackPeak))
                            : QString()};
    } else {
        for (const char* key : {trackGainKey, trackPeakKey, albumGainKey, albumPeakKey})
            items << Item{QLatin1String(key), QString()};
    }
    // Read by GStreamer as a level in dB, which makes it drop the gain: never written.
    items << Item{QLatin1String(referenceKey), QString()};
    items << Item{QLatin1String(ScanRules::markerKey), marker};
    return items;
}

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

// ---- ID3v2 (MP3, WAV, AIFF) ----

void applyId3(TagLib::ID3v2::Tag* tag, const QList<Item>& items) {
    for (const Item& item : items) {
        // Every TXXX frame of the key, whatever the case of its description.
        TagLib::ID3v2::FrameList frames = tag->frameList("TXXX");
        for (TagLib::ID3v2::Frame* frame : frames) {
            auto* user = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
            if (user && qs(user->description()).compare(item.key, Qt::CaseInsensitive) == 0)
                tag->removeFrame(user);
        }
        if (item.text.isEmpty())
            continue;
        // Lower case as the ReplayGain frames of most writers; foobar2000 and rsgain alike.
        auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
        frame->setDescription(
            ts(item.key.startsWith(QLatin1String("REPLAYGAIN_")) ? item.key.toLower() : item.key));
        frame->setText(ts(item.text));
        tag->addFrame(frame);
    }
}

void readId3(TagLib::ID3v2::Tag* tag, ScanRules::StoredTags* stored) {
    if (!tag)
        return;
    for (TagLib::ID3v2::Frame* frame : tag->frameList("TXXX")) {
        auto* user = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
        if (!user)
            continue;
        const QString key = qs(user->description()).toUpper();
        const TagLib::StringList fields = user->fieldList();
        const QString text = fields.size() > 1 ? qs(fields[1]) : QString();
        if (key == QLatin1String(ScanRules::markerKey))
            stored->marker = text;
        else if (key == QLatin1String(trackGainKey))
            stored->trackGain = true;
        else if (key == QLatin1String(albumGainKey))
            stored->albumGain = true;
    }
}

// The version to save: the chosen one, or the tag's own (2.4 for a file without one).
TagLib::ID3v2::Version versionOf(TagLib::ID3v2::Tag* tag, RunSettings::Id3Version chosen) {
    if (chosen == RunSettings::Id3Version::V23)
        return TagLib::ID3v2::v3;
    if (chosen == RunSettings::Id3Version::V24)
        return TagLib::ID3v2::v4;
    return tag && tag->header()->majorVersion() == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4;
}

// ---- Vorbis comments (FLAC, Ogg Vorbis, Ogg FLAC, Opus) ----

void applyXiph(TagLib::Ogg::XiphComment* tag, const QList<Item>& items) {
    for (const Item& item : items) {
        tag->removeFields(ts(item.key));
        if (!item.text.isEmpty())
            tag->addField(ts(item.key), ts(item.text), true);
    }
}

void readXiph(TagLib::Ogg::XiphComment* tag, ScanRules::StoredTags* stored, bool opus) {
    if (!tag)
        return;
    const TagLib::Ogg::FieldListMap& fields = tag->fieldListMap();
    const auto has = [&](const char* key) {
        return fields.contains(key) && !fields[key].isEmpty();
    };
    if (has(ScanRules::markerKey))
        stored->marker = qs(fields[ScanRules::markerKey].front());
    stored->opus = opus;
    stored->trackGain = has(opus ? opusTrackKey : trackGainKey);
    stored->albumGain = has(opus ? opusAlbumKey : albumGainKey);
}

// ---- MP4 freeform atoms ----

QString mp4Name(const QString& key) {
    const QString name = key.startsWith(QLatin1String("REPLAYGAIN_")) ? key.toLower() : key;
    return QStringLiteral("----:com.apple.iTunes:") + name;
}

void applyMp4(TagLib::MP4::Tag* tag, const QList<Item>& items) {
    for (const Item& item : items) {
        const QString name = mp4Name(item.key);
        QList<TagLib::String> gone;
        for (const auto& entry : tag->itemMap()) {
            if (qs(entry.first).compare(name, Qt::CaseInsensitive) == 0)
                gone << entry.first;
        }
        for (const TagLib::String& key : gone)
            tag->removeItem(key);
        if (!item.text.isEmpty())
            tag->setItem(ts(name), TagLib::MP4::Item(TagLib::StringList(ts(item.text))));
    }
}

void readMp4(TagLib::MP4::Tag* tag, ScanRules::StoredTags* stored) {
    if (!tag)
        return;
    for (const auto& entry : tag->itemMap()) {
        const QString name = qs(entry.first);
        const auto is = [&](const char* key) {
            return name.compare(mp4Name(QLatin1String(key)), Qt::CaseInsensitive) == 0;
        };
        const TagLib::StringList texts = entry.second.toStringList();
        if (is(ScanRules::markerKey) && !texts.isEmpty())
            stored->marker = qs(texts.front());
        else if (is(trackGainKey))
            stored->trackGain = true;
        else if (is(albumGainKey))
            stored->albumGain = true;
    }
}

// ---- APE (WavPack) ----

void applyApe(TagLib::APE::Tag* tag, const QList<Item>& items) {
    for (const Item& item : items) {
        tag->removeItem(ts(item.key));
        if (!item.text.isEmpty())
            tag->addValue(ts(item.key), ts(item.text), true);
    }
}

void readApe(TagLib::APE::Tag* tag, ScanRules::StoredTags* stored) {
    if (!tag)
        return;
    const TagLib::APE::ItemListMap& items = tag->itemListMap(); // keys upper case
    const auto has = [&](const char* key) { return items.contains(key) && !items[key].isEmpty(); };
    if (has(ScanRules::markerKey))
        stored->marker = qs(items[ScanRules::markerKey].toString());
    stored->trackGain = has(trackGainKey);
    stored->albumGain = has(albumGainKey);
}

// Applies values to the file at name (a copy) and saves it; false when TagLib could not. An
// Opus header that is gained gives its new output gain to header.
bool applyTo(const char* name, MediaKind::Kind kind, const Values& values,
             std::optional<int>* header) {
    using MediaKind::Kind;
    switch (kind) {
    case Kind::Mp3: {
        TagLib::MPEG::File file(name, false);
        if (!file.isValid())
            return false;
        const TagLib::ID3v2::Version version =
            versionOf(file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr, values.id3Version);
        applyId3(file.ID3v2Tag(true), itemsFor(values, false));
        return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, version,
                         TagLib::File::DoNotDuplicate);
    }
    case Kind::Mp4: {
        TagLib::MP4::File file(name, false);
        if (!file.isValid() || !file.tag())
            return false;
        applyMp4(file.tag(), itemsFor(values, false));
        return file.save();
    }
    case Kind::Flac: {
        TagLib::FLAC::File file(name, false);
        if (!file.isValid())
            return false;
        applyXiph(file.xiphComment(true), itemsFor(values, false));
        return file.save();
    }
    case Kind::Ogg: {
        // ".ogg" holds Vorbis, FLAC or, now and then, Opus.
        {
            TagLib::Ogg::Vorbis::File file(name, false);
            if (file.isValid()) {
                applyXiph(file.tag(), itemsFor(values, false));
                return file.save();
            }
        }
        {
            TagLib::Ogg::FLAC::File file(name, false);
            if (file.isValid()) {
                applyXiph(file.tag(), itemsFor(values, false));
                return file.save();
            }
        }
        return applyTo(name, Kind::Opus, values, header);
    }
    case Kind::Opus: {
        {
            TagLib::Ogg::Opus::File file(name, false);
            if (!file.isValid())
                return false;
            applyXiph(file.tag(), itemsFor(values, true));
            if (!file.save())
                return false;
        }
        if (values.choices.opusGain != RunSettings::OpusGain::HeaderGain)
            return true;
        *header =
            gainHeader(name, ScanRules::opusHeaderQ78(values.albumGain.value_or(values.trackGain)));
        return header->has_value();
    }
    case Kind::Wav: {
        TagLib::RIFF::WAV::File file(name, false);
        if (!file.isValid())
            return false;
        const TagLib::ID3v2::Version version =
            versionOf(file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr, values.id3Version);
        applyId3(file.ID3v2Tag(), itemsFor(values, false));
        return file.save(TagLib::RIFF::WAV::File::AllTags, TagLib::File::StripNone, version);
    }
    case Kind::Aiff: {
        TagLib::RIFF::AIFF::File file(name, false);
        if (!file.isValid())
            return false;
        const TagLib::ID3v2::Version version =
            versionOf(file.hasID3v2Tag() ? file.tag() : nullptr, values.id3Version);
        applyId3(file.tag(), itemsFor(values, false));
        return file.save(version);
    }
    case Kind::WavPack: {
        TagLib::WavPack::File file(name, false);
        if (!file.isValid())
            return false;
        applyApe(file.APETag(true), itemsFor(values, false));
        return file.save();
    }
    case Kind::None:
        break;
    }
    return false;
}

std::optional<ScanRules::StoredTags> readFrom(const char* name, MediaKind::Kind kind) {
    using MediaKind::Kind;
    ScanRules::StoredTags stored;
    switch (kind) {
    case Kind::Mp3: {
        TagLib::MPEG::File file(name, false);
        if (!file.isValid())
            return std::nullopt;
        readId3(file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr, &stored);
        return stored;
    }
    case Kind::Mp4: {
        TagLib::MP4::File file(name, false);
        if (!file.isValid())
            return std::nullopt;
        readMp4(file.tag(), &stored);
        return stored;
    }
    case Kind::Flac: {
        TagLib::FLAC::File file(name, false);
        if (!file.isValid())
            return std::nullopt;
        readXiph(file.hasXiphComment() ? file.xiphComment() : nullptr, &stored, false);
        return stored;
    }
    case Kind::Ogg: {
        {
            TagLib::Ogg::Vorbis::File file(name, false);
            if (file.isValid()) {
                readXiph(file.tag(), &stored, false);
                return stored;
            }
        }
        {
            TagLib::Ogg::FLAC::File file(name, false);
            if (file.isValid()) {
                readXiph(file.tag(), &stored, false);
                return stored;
            }
        }
        return readFrom(name, Kind::Opus);
    }
    case Kind::Opus: {
        TagLib::Ogg::Opus::File file(name, false);
        if (!file.isValid())
            return std::nullopt;
        readXiph(file.tag(), &stored, true);
        return stored;
    }
    case Kind::Wav: {
        TagLib::RIFF::WAV::File file(name, false);
        if (!file.isValid())
            return std::nullopt;
        readId3(file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr, &stored);
        return stored;
    }
    case Kind::Aiff: {
        TagLib::RIFF::AIFF::File file(name, false);
        if (!file.isValid())
            return std::nullopt;
        readId3(file.hasID3v2Tag() ? file.tag() : nullptr, &stored);
        return stored;
    }
    case Kind::WavPack: {
        TagLib::WavPack::File file(name, false);
        if (!file.isValid())
            return std::nullopt;
        readApe(file.APETag(false), &stored);
        return stored;
    }
    case Kind::None:
        break;
    }
    return std::nullopt;
}

} // namespace

WriteResult write(const QString& path, const Values& values, RenameJournal* journal) {
    // TagLib keeps what it could parse of a broken comment block and writes that alone back.
    if (MediaKind::of(path) == MediaKind::Kind::Flac) {
        if (const QString fault = flacCommentFault(path); !fault.isEmpty())
            return {false, fault};
    }
    const auto carries = [&values](const std::optional<ScanRules::StoredTags>& stored) {
        return stored &&
               ScanRules::carriesResult(*stored, values.target, values.albumGain.has_value(),
                                        values.truePeak, values.choices);
    };
    std::optional<int> header;
    TagWrite::Edit edit;
    edit.apply = [&values, &header](const char* name, MediaKind::Kind kind) {
        header.reset();
        return applyTo(name, kind, values, &header);
    };
    edit.check = [&](const char* name, MediaKind::Kind kind) {
        return carries(readFrom(name, kind)) && (!header || headerGainOf(name) == header);
    };
    edit.applyFlac = [&](TagLib::FLAC::File* file) {
        applyXiph(file->xiphComment(true), itemsFor(values, false));
        return true;
    };
    edit.checkFlac = [&](TagLib::FLAC::File* file) {
        ScanRules::StoredTags stored;
        readXiph(file->xiphComment(), &stored, false);
        return carries(stored);
    };
    edit.journal = journal;
    edit.kind = RenameJournal::WriteKind::Gain;
    const TagWrite::Result result = TagWrite::write(path, edit);
    return {result.written, result.why};
}

namespace {

// The Vorbis comment of a FLAC or Ogg Vorbis file, for the gain tools' undo.
template <typename Use>
bool withXiph(const char* name, MediaKind::Kind kind, bool save, const Use& use) {
    if (kind == MediaKind::Kind::Flac) {
        TagLib::FLAC::File file(name, false);
        if (!file.isValid())
            return false;
        use(file.xiphComment(true));
        return !save || file.save();
    }
    if (kind == MediaKind::Kind::Ogg) {
        TagLib::Ogg::Vorbis::File file(name, false);
        if (!file.isValid() || !file.tag())
            return false;
        use(file.tag());
        return !save || file.save();
    }
    return false;
}

QHash<QString, QStringList> replayGainOf(TagLib::Ogg::XiphComment* tag) {
    QHash<QString, QStringList> fields;
    if (!tag)
        return fields;
    const TagLib::Ogg::FieldListMap& map = tag->fieldListMap();
    for (auto field = map.begin(); field != map.end(); ++field) {
        const QString key = qs(field->first).toUpper();
        if (!key.startsWith(QLatin1String("REPLAYGAIN_")))
            continue;
        for (const TagLib::String& value : field->second)
            fields[key] << qs(value);
    }
    return fields;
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
            if (key == ScanRules::markerKey) {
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
        const bool ours = key == ScanRules::markerKey || key == trackGainKey || key == albumGainKey;
        if (!ours)
            continue;
        if (value.isEmpty() || !isAscii(value))
            return unsure();
        if (key == ScanRules::markerKey && !quick.haveMarker) {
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

std::optional<QHash<QString, QStringList>> replayGainFields(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    QHash<QString, QStringList> fields;
    if (!withXiph(name.constData(), MediaKind::of(path), false,
                  [&](TagLib::Ogg::XiphComment* tag) { fields = replayGainOf(tag); }))
        return std::nullopt;
    return fields;
}

WriteResult restoreReplayGain(const QString& path, const QHash<QString, QStringList>& fields) {
    const auto apply = [&fields](TagLib::Ogg::XiphComment* tag) {
        for (const QString& key : replayGainOf(tag).keys())
            tag->removeFields(ts(key));
        for (auto field = fields.begin(); field != fields.end(); ++field) {
            for (const QString& value : field.value())
                tag->addField(ts(field.key()), ts(value), false);
        }
    };
    TagWrite::Edit edit;
    edit.apply = [&](const char* name, MediaKind::Kind kind) {
        return withXiph(name, kind, true, apply);
    };
    edit.check = [&](const char* name, MediaKind::Kind kind) {
        QHash<QString, QStringList> now;
        return withXiph(name, kind, false,
                        [&](TagLib::Ogg::XiphComment* tag) { now = replayGainOf(tag); }) &&
               now == fields;
    };
    edit.applyFlac = [&](TagLib::FLAC::File* file) {
        apply(file->xiphComment(true));
        return true;
    };
    edit.checkFlac = [&](TagLib::FLAC::File* file) {
        return replayGainOf(file->xiphComment()) == fields;
    };
    const TagWrite::Result result = TagWrite::write(path, edit);
    return {result.written, result.why};
}

std::optional<ScanRules::StoredTags> readStored(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    return readFrom(name.constData(), MediaKind::of(path));
}

bool carriesResultQuickly(const QString& path, double target, bool albumMode, bool truePeak,
                          const ScanRules::Choices& choices) {
    const MediaKind::Kind kind = MediaKind::of(path);
    if (kind != MediaKind::Kind::Mp3 && kind != MediaKind::Kind::Flac)
        return false;
    Bytes file(QFile::encodeName(path));
    if (file.size() < 10 || !file.readHead(quickHead))
        return false;
    const Quick quick = kind == MediaKind::Kind::Mp3 ? quickId3(file) : quickFlac(file);
    return quick.ok && quick.haveMarker && quick.trackGain && (!albumMode || quick.albumGain) &&
           quick.marker == ScanRules::markerText(target, albumMode, truePeak, choices).toLatin1();
}

bool carriesResult(const QString& path, double target, bool albumMode, bool truePeak,
                   const ScanRules::Choices& choices) {
    if (carriesResultQuickly(path, target, albumMode, truePeak, choices))
        return true;
    const std::optional<ScanRules::StoredTags> stored = readStored(path);
    return stored && ScanRules::carriesResult(*stored, target, albumMode, truePeak, choices);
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
    TagLib::FLAC::File file(name.constData(), false);
    if (!file.isValid() || !file.hasXiphComment())
        return false;
    const TagLib::Ogg::FieldListMap fields = file.xiphComment()->fieldListMap();
    const auto has = [&](const char* key) {
        return fields.contains(key) && !fields[key].isEmpty();
    };
    return has(trackGainKey) && has(trackPeakKey) &&
           (!albumMode || (has(albumGainKey) && has(albumPeakKey)));
}

} // namespace GainTags
