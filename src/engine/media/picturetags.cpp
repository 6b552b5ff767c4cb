#include "media/picturetags.h"

#include "media/gaintags.h"
#include "scan/loudnessscan.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixelFormat>
#include <QSet>

#include <taglib/aifffile.h>
#include <taglib/apetag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <vector>

namespace PictureTags {

namespace {

// The APE item the WavPack writers agree on: a file name, a zero byte, then the image.
const char* const apeFrontKey = "Cover Art (Front)";
const char* const mp4CoverKey = "covr";
// A FLAC metadata block holds at most 2^24 - 1 bytes; the picture block spends 32 of them on
// its fields, besides its type and description.
const qsizetype flacBlockLimit = (1 << 24) - 1;

TagLib::String ts(const QString& text) {
    return TagLib::String(text.toUtf8().constData(), TagLib::String::UTF8);
}
QString qs(const TagLib::String& text) {
    return QString::fromStdString(text.to8Bit(true));
}
TagLib::ByteVector bytes(const QByteArray& data) {
    return TagLib::ByteVector(data.constData(), uint(data.size()));
}
QByteArray qbytes(const TagLib::ByteVector& data) {
    return QByteArray(data.data(), qsizetype(data.size()));
}

// What the header of an image says, without decoding it.
struct ImageHeader {
    QSize size;
    int depth = 0; // bits per pixel, alpha included
};

ImageHeader headerOf(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    ImageHeader header;
    header.size = reader.size();
    if (!header.size.isValid()) {
        header.size = QSize();
        return header;
    }
    const QImage::Format format = reader.imageFormat();
    if (format != QImage::Format_Invalid) {
        const QPixelFormat pixels = QImage::toPixelFormat(format);
        // RGB32 spends 8 bits on an alpha it ignores; a colour JPEG is 24 bits deep.
        if (pixels.colorModel() == QPixelFormat::Indexed ||
            pixels.colorModel() == QPixelFormat::Grayscale)
            header.depth = pixels.bitsPerPixel();
        else
            header.depth =
                pixels.redSize() + pixels.greenSize() + pixels.blueSize() +
                (pixels.alphaUsage() == QPixelFormat::UsesAlpha ? pixels.alphaSize() : 0);
    }
    return header;
}

// A picture as a file names it; the type is told from the bytes where the file names none.
Picture found(const QByteArray& data, const QString& mimeType) {
    Picture picture;
    picture.data = data;
    picture.mimeType = mimeType.isEmpty() ? mimeTypeOf(data) : mimeType;
    picture.size = imageSize(data);
    return picture;
}

// The front covers a file carries, in the order it keeps them; nothing when TagLib cannot
// read the file.
using Pictures = QList<Picture>;

// ---- ID3v2 (MP3, WAV, AIFF) ----

void readId3(TagLib::ID3v2::Tag* tag, Pictures* pictures) {
    if (!tag)
        return;
    for (TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
        auto* apic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
        if (apic && apic->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover)
            *pictures << found(qbytes(apic->picture()), qs(apic->mimeType()));
    }
}

void applyId3(TagLib::ID3v2::Tag* tag, const QByteArray& data, const QString& mimeType) {
    const TagLib::ID3v2::FrameList frames = tag->frameList("APIC");
    QSet<QString> descriptions;
    for (TagLib::ID3v2::Frame* frame : frames) {
        auto* apic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
        if (apic && apic->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover)
            tag->removeFrame(apic);
        else if (apic)
            descriptions << qs(apic->description());
    }
    // Two APIC frames may not share a description, and a back cover often has none.
    QString description;
    for (int n = 1; descriptions.contains(description); ++n)
        description =
            n == 1 ? QStringLiteral("Front Cover") : QStringLiteral("Front Cover %1").arg(n);
    auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
    frame->setTextEncoding(TagLib::String::UTF8);
    frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    frame->setMimeType(ts(mimeType));
    frame->setDescription(ts(description));
    frame->setPicture(bytes(data));
    tag->addFrame(frame);
}

TagLib::ID3v2::Version versionOf(TagLib::ID3v2::Tag* tag) {
    return tag && tag->header()->majorVersion() == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4;
}

// ---- FLAC pictures (FLAC blocks, and METADATA_BLOCK_PICTURE in Vorbis comments) ----

void readFlacPictures(const TagLib::List<TagLib::FLAC::Picture*>& list, Pictures* pictures) {
    for (TagLib::FLAC::Picture* picture : list) {
        if (picture->type() == TagLib::FLAC::Picture::FrontCover)
            *pictures << found(qbytes(picture->data()), qs(picture->mimeType()));
    }
}

TagLib::FLAC::Picture* flacPicture(const QByteArray& data, const QString& mimeType, QSize size) {
    const ImageHeader header = headerOf(data);
    if (!size.isValid())
        size = header.size;
    auto* picture = new TagLib::FLAC::Picture;
    picture->setType(TagLib::FLAC::Picture::FrontCover);
    picture->setMimeType(ts(mimeType));
    picture->setWidth(size.isValid() ? size.width() : 0);
    picture->setHeight(size.isValid() ? size.height() : 0);
    picture->setColorDepth(header.depth);
    picture->setNumColors(0);
    picture->setData(bytes(data));
    return picture;
}

// The front covers of list, taken out of it first: a copy of a TagLib list shares the
// original's pictures, and removing one detaches the original from a copy that would then
// delete them all.
std::vector<TagLib::FLAC::Picture*> frontsOf(const TagLib::List<TagLib::FLAC::Picture*>& list) {
    std::vector<TagLib::FLAC::Picture*> fronts;
    for (TagLib::FLAC::Picture* picture : list) {
        if (picture->type() == TagLib::FLAC::Picture::FrontCover)
            fronts.push_back(picture);
    }
    return fronts;
}

void removeFront(TagLib::Ogg::XiphComment* tag) {
    for (TagLib::FLAC::Picture* picture : frontsOf(tag->pictureList()))
        tag->removePicture(picture, true);
}

void readXiph(TagLib::Ogg::XiphComment* tag, Pictures* pictures) {
    if (tag)
        readFlacPictures(tag->pictureList(), pictures);
}

// ---- MP4 covr ----

void readMp4(TagLib::MP4::Tag* tag, Pictures* pictures) {
    if (!tag || !tag->contains(mp4CoverKey))
        return;
    const TagLib::MP4::CoverArtList list = tag->item(mp4CoverKey).toCoverArtList();
    if (list.isEmpty())
        return;
    const TagLib::MP4::CoverArt& art = list.front();
    QString mimeType;
    switch (art.format()) {
    case TagLib::MP4::CoverArt::JPEG:
        mimeType = QStringLiteral("image/jpeg");
        break;
    case TagLib::MP4::CoverArt::PNG:
        mimeType = QStringLiteral("image/png");
        break;
    case TagLib::MP4::CoverArt::GIF:
        mimeType = QStringLiteral("image/gif");
        break;
    case TagLib::MP4::CoverArt::BMP:
        mimeType = QStringLiteral("image/bmp");
        break;
    default:
        break;
    }
    *pictures << found(qbytes(art.data()), mimeType);
}

std::optional<TagLib::MP4::CoverArt::Format> mp4Format(const QString& mimeType) {
    if (mimeType == QLatin1String("image/jpeg"))
        return TagLib::MP4::CoverArt::JPEG;
    if (mimeType == QLatin1String("image/png"))
        return TagLib::MP4::CoverArt::PNG;
    if (mimeType == QLatin1String("image/gif"))
        return TagLib::MP4::CoverArt::GIF;
    if (mimeType == QLatin1String("image/bmp"))
        return TagLib::MP4::CoverArt::BMP;
    return std::nullopt;
}

// ---- APE (WavPack) ----

void readApe(TagLib::APE::Tag* tag, Pictures* pictures) {
    if (!tag)
        return;
    const TagLib::APE::ItemListMap& items = tag->itemListMap(); // keys upper case
    const TagLib::String key = TagLib::String(apeFrontKey).upper();
    if (!items.contains(key))
        return;
    const TagLib::APE::Item& item = items[key];
    if (item.type() != TagLib::APE::Item::Binary)
        return;
    QByteArray value = qbytes(item.binaryData());
    const qsizetype zero = value.indexOf('\0');
    if (zero >= 0)
        value.remove(0, zero + 1);
    if (!value.isEmpty())
        *pictures << found(value, QString());
}

void applyApe(TagLib::APE::Tag* tag, const QByteArray& data, const QString& mimeType) {
    const QString suffix =
        mimeType.startsWith(QLatin1String("image/"))
            ? mimeType.mid(6).replace(QLatin1String("jpeg"), QLatin1String("jpg"))
            : QStringLiteral("jpg");
    TagLib::ByteVector value = bytes((QStringLiteral("cover.") + suffix).toUtf8());
    value.append('\0');
    value.append(bytes(data));
    tag->setItem(apeFrontKey, TagLib::APE::Item(apeFrontKey, value, true));
}

std::optional<Pictures> readFrom(const char* name, MediaKind::Kind kind) {
    using MediaKind::Kind;
    Pictures pictures;
    switch (kind) {
    case Kind::Mp3: {
        TagLib::MPEG::File file(name, false);
        if (!file.isValid())
            return std::nullopt;
        readId3(file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr, &pictures);
        return pictures;
    }
    case Kind::Mp4: {
        TagLib::MP4::File file(name, false);
        if (!file.isValid())
            return std::nullopt;
        readMp4(file.tag(), &pictures);
        return pictures;
    }
    case Kind::Flac: {
        TagLib::FLAC::File file(name, false);
        if (!file.isValid())
            return std::nullopt;
        readFlacPictures(file.pictureList(), &pictures);
        // Some writers put the picture into the Vorbis comment of a FLAC file too.
        readXiph(file.hasXiphComment() ? file.xiphComment() : nullptr, &pictures);
        return pictures;
    }
    case Kind::Ogg: {
        {
            TagLib::Ogg::Vorbis::File file(name, false);
            if (file.isValid()) {
                readXiph(file.tag(), &pictures);
                return pictures;
            }
        }
        {
            TagLib::Ogg::FLAC::File file(name, false);
            if (file.isValid()) {
                readXiph(file.tag(), &pictures);
                return pictures;
            }
        }
        return readFrom(name, Kind::Opus);
    }
    case Kind::Opus: {
        TagLib::Ogg::Opus::File file(name, false);
        if (!file.isValid())
            return std::nullopt;
        readXiph(file.tag(), &pictures);
        return pictures;
    }
    case Kind::Wav: {
        TagLib::RIFF::WAV::File file(name, false);
        if (!file.isValid())
            return std::nullopt;
        readId3(file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr, &pictures);
        return pictures;
    }
    case Kind::Aiff: {
        TagLib::RIFF::AIFF::File file(name, false);
        if (!file.isValid())
            return std::nullopt;
        readId3(file.hasID3v2Tag() ? file.tag() : nullptr, &pictures);
        return pictures;
    }
    case Kind::WavPack: {
        TagLib::WavPack::File file(name, false);
        if (!file.isValid())
            return std::nullopt;
        readApe(file.APETag(false), &pictures);
        return pictures;
    }
    case Kind::None:
        break;
    }
    return std::nullopt;
}

bool applyXiph(TagLib::Ogg::XiphComment* tag, const QByteArray& data, const QString& mimeType,
               QSize size) {
    if (!tag)
        return false;
    removeFront(tag);
    tag->addPicture(flacPicture(data, mimeType, size));
    return true;
}

} // namespace

QString mimeTypeOf(const QByteArray& data) {
    if (data.startsWith("\xff\xd8\xff"))
        return QStringLiteral("image/jpeg");
    if (data.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("image/png");
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return QStringLiteral("image/gif");
    if (data.startsWith("BM") && data.size() > 14)
        return QStringLiteral("image/bmp");
    if (data.startsWith("RIFF") && data.mid(8, 4) == "WEBP")
        return QStringLiteral("image/webp");
    return QString();
}

QSize imageSize(const QByteArray& data) {
    return headerOf(data).size;
}

std::optional<Picture> frontCover(const char* name, MediaKind::Kind kind) {
    const std::optional<Pictures> pictures = readFrom(name, kind);
    if (!pictures || pictures->isEmpty())
        return std::nullopt;
    if (kind == MediaKind::Kind::Mp4)
        return pictures->front();
    // The largest in pixels; of those alike, the one with more bytes, then the first.
    const Picture* best = &pictures->front();
    const auto area = [](const Picture& picture) {
        return qint64(picture.size.width()) * qint64(picture.size.height());
    };
    for (const Picture& picture : *pictures) {
        if (area(picture) > area(*best) ||
            (area(picture) == area(*best) && picture.data.size() > best->data.size()))
            best = &picture;
    }
    return *best;
}

bool applyTo(const char* name, MediaKind::Kind kind, const Picture& picture) {
    using MediaKind::Kind;
    if (picture.data.isEmpty())
        return false;
    // The bytes say what they are; the given type serves only where they do not tell.
    QString mimeType = mimeTypeOf(picture.data);
    if (mimeType.isEmpty())
        mimeType = picture.mimeType.trimmed().toLower();
    if (mimeType.isEmpty())
        return false;
    switch (kind) {
    case Kind::Mp3: {
        // TagLib takes any file for MPEG and would put a tag in front of a text; an MP3 has
        // at least one frame.
        TagLib::MPEG::File file(name, false);
        if (!file.isValid() || file.firstFrameOffset() < 0)
            return false;
        const TagLib::ID3v2::Version version =
            versionOf(file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr);
        applyId3(file.ID3v2Tag(true), picture.data, mimeType);
        return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, version,
                         TagLib::File::DoNotDuplicate);
    }
    case Kind::Mp4: {
        const std::optional<TagLib::MP4::CoverArt::Format> format = mp4Format(mimeType);
        if (!format)
            return false;
        TagLib::MP4::File file(name, false);
        if (!file.isValid() || !file.tag())
            return false;
        TagLib::MP4::CoverArtList list;
        if (file.tag()->contains(mp4CoverKey))
            list = file.tag()->item(mp4CoverKey).toCoverArtList();
        const TagLib::MP4::CoverArt art(*format, bytes(picture.data));
        if (list.isEmpty())
            list.append(art);
        else
            list[0] = art;
        file.tag()->setItem(mp4CoverKey, list);
        return file.save();
    }
    case Kind::Flac: {
        if (picture.data.size() + ts(mimeType).size() + 32 > flacBlockLimit)
            return false;
        TagLib::FLAC::File file(name, false);
        if (!file.isValid())
            return false;
        for (TagLib::FLAC::Picture* old : frontsOf(file.pictureList()))
            file.removePicture(old, true);
        if (file.hasXiphComment())
            removeFront(file.xiphComment());
        file.addPicture(flacPicture(picture.data, mimeType, picture.size));
        return file.save();
    }
    case Kind::Ogg: {
        {
            TagLib::Ogg::Vorbis::File file(name, false);
            if (file.isValid())
                return applyXiph(file.tag(), picture.data, mimeType, picture.size) && file.save();
        }
        {
            TagLib::Ogg::FLAC::File file(name, false);
            if (file.isValid())
                return applyXiph(file.tag(), picture.data, mimeType, picture.size) && file.save();
        }
        return applyTo(name, Kind::Opus, picture);
    }
    case Kind::Opus: {
        TagLib::Ogg::Opus::File file(name, false);
        if (!file.isValid())
            return false;
        return applyXiph(file.tag(), picture.data, mimeType, picture.size) && file.save();
    }
    case Kind::Wav: {
        TagLib::RIFF::WAV::File file(name, false);
        if (!file.isValid())
            return false;
        const TagLib::ID3v2::Version version =
            versionOf(file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr);
        applyId3(file.ID3v2Tag(), picture.data, mimeType);
        return file.save(TagLib::RIFF::WAV::File::AllTags, TagLib::File::StripNone, version);
    }
    case Kind::Aiff: {
        TagLib::RIFF::AIFF::File file(name, false);
        if (!file.isValid())
            return false;
        const TagLib::ID3v2::Version version = versionOf(file.hasID3v2Tag() ? file.tag() : nullptr);
        applyId3(file.tag(), picture.data, mimeType);
        return file.save(version);
    }
    case Kind::WavPack: {
        TagLib::WavPack::File file(name, false);
        if (!file.isValid())
            return false;
        applyApe(file.APETag(true), picture.data, mimeType);
        return file.save();
    }
    case Kind::None:
        break;
    }
    return false;
}

bool carries(const char* name, MediaKind::Kind kind, const QByteArray& data) {
    const std::optional<Pictures> pictures = readFrom(name, kind);
    if (!pictures || pictures->isEmpty())
        return false;
    if (kind == MediaKind::Kind::Mp4)
        return pictures->front().data == data;
    return pictures->size() == 1 && pictures->front().data == data;
}

TagWrite::Result write(const QString& path, const Picture& picture, WriteLog* log,
                       const std::atomic<bool>* stop) {
    using Result = LoudnessScan::Measurement::Result;
    // The scanner's refusals hold here too: a file whose tags or audio are broken is not
    // written into, for a save would keep only what TagLib made of it.
    if (MediaKind::of(path) == MediaKind::Kind::Flac) {
        if (const QString fault = GainTags::flacCommentFault(path); !fault.isEmpty())
            return {false, fault};
    }
    const LoudnessScan::Reach before = LoudnessScan::reach(path, stop);
    switch (before.result) {
    case Result::Stopped:
        return {false, QString()};
    case Result::NotDecodable:
        return {false, QStringLiteral("its audio cannot be decoded (%1)").arg(before.why)};
    case Result::Partly:
        return {false, QStringLiteral("its audio breaks off (%1)").arg(before.why)};
    case Result::Measured:
    case Result::NoGatedBlock:
        break;
    }
    TagWrite::Edit edit;
    edit.apply = [&picture](const char* copy, MediaKind::Kind kind) {
        return applyTo(copy, kind, picture);
    };
    QString lost;
    // The copy must carry the picture, decode as far as the file did and keep every tag
    // FFmpeg read in it, else it does not take the file's place.
    edit.check = [&](const char* copy, MediaKind::Kind kind) {
        if (!carries(copy, kind, picture.data))
            return false;
        const LoudnessScan::Reach after = LoudnessScan::reach(QFile::decodeName(copy), stop);
        if (after.result != before.result || after.frames != before.frames) {
            lost = QStringLiteral("the audio would change");
            return false;
        }
        for (auto tag = before.tags.begin(); tag != before.tags.end(); ++tag) {
            if (after.tags.value(tag.key()) != tag.value()) {
                lost = QStringLiteral("the tag %1 would not read back").arg(tag.key());
                return false;
            }
        }
        return true;
    };
    edit.log = log;
    edit.kind = WriteLog::WriteKind::Picture;
    edit.room = picture.data.size() * 2 + (1 << 20);
    TagWrite::Result result = TagWrite::write(path, edit);
    if (!result.written && !lost.isEmpty())
        result.why = lost;
    return result;
}

} // namespace PictureTags
