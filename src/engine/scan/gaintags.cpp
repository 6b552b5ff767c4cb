#include "scan/gaintags.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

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

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/statvfs.h>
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
    const QString marker = ScanRules::markerText(values.target, album, values.truePeak);
    if (opus) {
        items << Item{QLatin1String(opusTrackKey), ScanRules::opusGainText(values.trackGain)}
              << Item{QLatin1String(opusAlbumKey),
                      album ? ScanRules::opusGainText(*values.albumGain) : QString()};
        for (const char* key :
             {trackGainKey, trackPeakKey, albumGainKey, albumPeakKey, referenceKey})
            items << Item{QLatin1String(key), QString()};
    } else {
        items << Item{QLatin1String(trackGainKey), ScanRules::gainText(values.trackGain)}
              << Item{QLatin1String(trackPeakKey), ScanRules::peakText(values.trackPeak)}
              << Item{QLatin1String(albumGainKey),
                      album ? ScanRules::gainText(*values.albumGain) : QString()}
              << Item{QLatin1String(albumPeakKey),
                      album ? ScanRules::peakText(values.albumPeak.value_or(values.trackPeak))
                            : QString()}
              << Item{QLatin1String(referenceKey), ScanRules::referenceText(values.target)};
    }
    items << Item{QLatin1String(ScanRules::markerKey), marker};
    return items;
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

TagLib::ID3v2::Version versionOf(TagLib::ID3v2::Tag* tag) {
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
    const TagLib::Ogg::FieldListMap fields = tag->fieldListMap();
    const auto has = [&](const char* key) {
        return fields.contains(key) && !fields[key].isEmpty();
    };
    if (has(ScanRules::markerKey))
        stored->marker = qs(fields[ScanRules::markerKey].front());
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
    const TagLib::APE::ItemListMap items = tag->itemListMap(); // keys upper case
    const auto has = [&](const char* key) { return items.contains(key) && !items[key].isEmpty(); };
    if (has(ScanRules::markerKey))
        stored->marker = qs(items[ScanRules::markerKey].toString());
    stored->trackGain = has(trackGainKey);
    stored->albumGain = has(albumGainKey);
}

// Applies values to the file at name (a copy) and saves it; false when TagLib could not.
bool applyTo(const char* name, MediaKind::Kind kind, const Values& values) {
    using MediaKind::Kind;
    switch (kind) {
    case Kind::Mp3: {
        TagLib::MPEG::File file(name, false);
        if (!file.isValid())
            return false;
        const TagLib::ID3v2::Version version =
            versionOf(file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr);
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
        return applyTo(name, Kind::Opus, values);
    }
    case Kind::Opus: {
        TagLib::Ogg::Opus::File file(name, false);
        if (!file.isValid())
            return false;
        applyXiph(file.tag(), itemsFor(values, true));
        return file.save();
    }
    case Kind::Wav: {
        TagLib::RIFF::WAV::File file(name, false);
        if (!file.isValid())
            return false;
        const TagLib::ID3v2::Version version =
            versionOf(file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr);
        applyId3(file.ID3v2Tag(), itemsFor(values, false));
        return file.save(TagLib::RIFF::WAV::File::AllTags, TagLib::File::StripNone, version);
    }
    case Kind::Aiff: {
        TagLib::RIFF::AIFF::File file(name, false);
        if (!file.isValid())
            return false;
        const TagLib::ID3v2::Version version = versionOf(file.hasID3v2Tag() ? file.tag() : nullptr);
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

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Copies the bytes of from into the open descriptor to; 0 or the errno of the failure.
int copyInto(const QByteArray& from, int to) {
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    char buffer[1 << 16];
    int error = 0;
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        if (got == 0)
            break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer + done, size_t(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                error = errno;
                break;
            }
            done += put;
        }
        if (error)
            break;
    }
    ::close(in);
    return error;
}

// The hidden copy beside name: ".name.sonvel-1a2b3c4d.tmp", the name cut so that the whole
// stays within what a folder entry may hold; made with O_EXCL, so nothing is ever overwritten.
int createTemporary(const QString& folder, const QString& fileName, QByteArray* made) {
    QByteArray base = QFile::encodeName(fileName);
    if (base.size() > 200)
        base.truncate(200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = QFile::encodeName(folder) + "/." + base + ".sonvel-" +
                                QByteArray::number(QRandomGenerator::global()->generate(), 16) +
                                ".tmp";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            *made = name;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// Reads exactly size bytes at offset; false when the file is shorter or cannot be read.
bool readAt(int fd, char* into, size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t got = ::pread(fd, into, size, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        into += got;
        size -= size_t(got);
        offset += got;
    }
    return true;
}

// Grows or shrinks the PADDING block of the FLAC metadata in blocks so that they take size
// bytes; false when there is none or it cannot shrink that far.
bool refitPadding(TagLib::ByteVector* blocks, uint size) {
    const long long delta = (long long)size - (long long)blocks->size();
    uint at = 4;
    for (bool last = false; !last && at + 4 <= blocks->size();) {
        const unsigned char* block = reinterpret_cast<const unsigned char*>(blocks->data()) + at;
        last = block[0] & 0x80;
        const uint length = (uint(block[1]) << 16) | (uint(block[2]) << 8) | uint(block[3]);
        if ((block[0] & 0x7f) == 1) {
            const long long grown = (long long)length + delta;
            if (grown < 0 || grown >= (1 << 24) || at + 4 + length > blocks->size())
                return false;
            TagLib::ByteVector result = blocks->mid(0, at + 1);
            result.append(char((grown >> 16) & 0xff));
            result.append(char((grown >> 8) & 0xff));
            result.append(char(grown & 0xff));
            result.append(TagLib::ByteVector(uint(grown), '\0'));
            result.append(blocks->mid(at + 4 + length));
            *blocks = result;
            return blocks->size() == size;
        }
        at += 4 + length;
    }
    return false;
}

// FLAC keeps its tags in metadata blocks before the audio, with padding to grow into: when
// the new tags fit, the blocks are rewritten where they are and the file keeps its size, so
// the audio is neither copied nor moved. Nothing when the file is no plain FLAC or the tags do
// not fit; then the file is written as a copy.
std::optional<WriteResult> writeFlacInPlace(const QByteArray& name, const Values& values,
                                            const struct stat& original) {
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const auto done = [fd](std::optional<WriteResult> result) {
        ::close(fd);
        return result;
    };
    char header[4];
    if (!readAt(fd, header, 4, 0) || std::memcmp(header, "fLaC", 4) != 0)
        return done(std::nullopt);
    // The blocks: a last-block flag and a type in the first byte, then a 24-bit length.
    off_t audio = 4;
    for (bool last = false; !last;) {
        unsigned char block[4];
        if (!readAt(fd, reinterpret_cast<char*>(block), 4, audio))
            return done(std::nullopt);
        last = block[0] & 0x80;
        audio += 4 + ((off_t(block[1]) << 16) | (off_t(block[2]) << 8) | off_t(block[3]));
        if (audio > original.st_size || audio > (64 << 20))
            return done(std::nullopt);
    }
    TagLib::ByteVector head(uint(audio), '\0');
    if (!readAt(fd, head.data(), size_t(audio), 0))
        return done(std::nullopt);

    TagLib::ByteVectorStream stream(head);
    {
        TagLib::FLAC::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
        if (!file.isValid() || file.hasID3v2Tag() || file.hasID3v1Tag())
            return done(std::nullopt);
        applyXiph(file.xiphComment(true), itemsFor(values, false));
        if (!file.save())
            return done(std::nullopt);
    }
    // TagLib sizes the padding after the length it sees, which is the head alone; the
    // padding block takes back the difference, so the head keeps its size.
    TagLib::ByteVector written = *stream.data();
    if (written.size() != head.size() && !refitPadding(&written, head.size()))
        return done(std::nullopt);
    {
        TagLib::ByteVectorStream check(written);
        TagLib::FLAC::File file(&check, TagLib::ID3v2::FrameFactory::instance(), false);
        ScanRules::StoredTags stored;
        readXiph(file.isValid() ? file.xiphComment() : nullptr, &stored, false);
        if (!ScanRules::carriesResult(stored, values.target, values.albumGain.has_value(),
                                      values.truePeak))
            return done(std::nullopt);
    }
    // Only the bytes that differ are written.
    uint first = 0;
    while (first < head.size() && head[first] == written[first])
        ++first;
    uint end = head.size();
    while (end > first && head[end - 1] == written[end - 1])
        --end;
    for (uint at = first; at < end;) {
        const ssize_t put = ::pwrite(fd, written.data() + at, end - at, off_t(at));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return done(WriteResult{false, systemText(errno ? errno : EIO)});
        at += uint(put);
    }
    const struct timespec times[2] = {original.st_atim, original.st_mtim};
    if (::futimens(fd, times) != 0 || ::fsync(fd) != 0)
        return done(WriteResult{false, systemText(errno)});
    return done(WriteResult{true, QString()});
}

} // namespace

WriteResult write(const QString& path, const Values& values) {
    const MediaKind::Kind kind = MediaKind::of(path);
    if (kind == MediaKind::Kind::None)
        return {false, QStringLiteral("not a kind the scanner tags")};
    const QFileInfo info(path);
    const QString target = info.canonicalFilePath();
    if (target.isEmpty())
        return {false, systemText(ENOENT)};
    const QByteArray targetName = QFile::encodeName(target);
    struct stat original = {};
    if (::stat(targetName.constData(), &original) != 0)
        return {false, systemText(errno)};
    // The rename below needs only the folder: a file someone made read-only stays as it is,
    // and so does a folder, even for root, whom access() lets through.
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    struct stat folderStat = {};
    errno = 0;
    if (::access(targetName.constData(), W_OK) != 0 || (original.st_mode & 0222) == 0)
        return {false, systemText(errno ? errno : EACCES)};
    errno = 0;
    if (::stat(QFile::encodeName(folder).constData(), &folderStat) != 0 ||
        ::access(QFile::encodeName(folder).constData(), W_OK) != 0 ||
        (folderStat.st_mode & 0222) == 0)
        return {false, systemText(errno ? errno : EACCES)};
    // TagLib does not tell when a write fails; a disk without room for the copy and its grown
    // tags is refused before anything is written.
    struct statvfs space = {};
    if (::statvfs(QFile::encodeName(folder).constData(), &space) == 0) {
        const unsigned long long room =
            (unsigned long long)space.f_bavail * (unsigned long long)space.f_frsize;
        if (room < (unsigned long long)original.st_size + (1u << 20))
            return {false, systemText(ENOSPC)};
    }

    if (kind == MediaKind::Kind::Flac) {
        if (const std::optional<WriteResult> result =
                writeFlacInPlace(targetName, values, original))
            return *result;
    }

    QByteArray temporary;
    int fd = createTemporary(folder, targetInfo.fileName(), &temporary);
    if (fd < 0)
        return {false, systemText(errno)};
    const auto fail = [&](const QString& why) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.constData());
        return WriteResult{false, why};
    };
    if (const int error = copyInto(targetName, fd))
        return fail(systemText(error));
    if (!applyTo(temporary.constData(), kind, values))
        return fail(QStringLiteral("the tags could not be written"));
    // What TagLib wrote must read back, or the copy is not what it should be.
    const std::optional<ScanRules::StoredTags> back = readFrom(temporary.constData(), kind);
    if (!back || !ScanRules::carriesResult(*back, values.target, values.albumGain.has_value(),
                                           values.truePeak))
        return fail(QStringLiteral("the tags could not be written"));
    if (::fchmod(fd, original.st_mode & 07777) != 0)
        return fail(systemText(errno));
    const struct timespec times[2] = {original.st_atim, original.st_mtim};
    if (::futimens(fd, times) != 0 || ::fsync(fd) != 0)
        return fail(systemText(errno));
    if (::close(fd) != 0) {
        fd = -1;
        return fail(systemText(errno));
    }
    fd = -1;
    // The copy is on disk before it takes the name, so after a crash the name holds the old
    // file or the new one. The folder is not synced as well: at worst a crash brings the old
    // file back, and a rerun gains it again.
    if (::rename(temporary.constData(), targetName.constData()) != 0)
        return fail(systemText(errno));
    return {true, QString()};
}

std::optional<ScanRules::StoredTags> readStored(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    return readFrom(name.constData(), MediaKind::of(path));
}

bool carriesResult(const QString& path, double target, bool albumMode, bool truePeak) {
    const std::optional<ScanRules::StoredTags> stored = readStored(path);
    return stored && ScanRules::carriesResult(*stored, target, albumMode, truePeak);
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
