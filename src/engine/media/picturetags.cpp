/*
 * Finds, compares and replaces the front cover of a media file, leaving the place of storage to
 * the tag family that MediaFile names as carrier. Both reading functions go through readFrom,
 * which opens the file, collects the covers and tells whether the format gives its pictures a
 * type. Types and sizes come from the image bytes where possible, without decoding the image.
 */
#include "media/picturetags.h"

#include "media/mediafile.h"
#include "media/tagfamily.h"

#include <QBuffer>
#include <QImageReader>
#include <QPixelFormat>

namespace PictureTags {

namespace {

// The front covers a file carries, in the order it keeps them; nothing when TagLib cannot
// read the file.
using Pictures = QList<Picture>;

// Nothing means the file could not be opened, an empty list that it has no cover. typed is set
// only on success, so callers give it a value first.
std::optional<Pictures> readFrom(const char* name, MediaKind::Kind kind, bool* typed) {
    MediaFile file(name, kind);
    if (!file.isValid())
        return std::nullopt;
    Pictures pictures;
    const TagFamily* tags = file.carrier(false);
    tags->readFrontCovers(&pictures);
    *typed = tags->typesItsPictures();
    return pictures;
}

} // namespace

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
    // An 8-bit palette or grey image gives 8, and one with 8 bits per colour and a used alpha of 8
    // gives 32. An unknown format leaves the depth at 0.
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

Picture found(const QByteArray& data, const QString& mimeType) {
    Picture picture;
    picture.data = data;
    picture.mimeType = mimeType.isEmpty() ? mimeTypeOf(data) : mimeType;
    picture.size = imageSize(data);
    return picture;
}

QString mimeTypeOf(const QByteArray& data) {
    if (data.startsWith("\xff\xd8\xff"))
        return QStringLiteral("image/jpeg");
    if (data.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("image/png");
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return QStringLiteral("image/gif");
    // Two letters alone could begin any text, so more than the 14 bytes of a BMP file header are
    // required.
    if (data.startsWith("BM") && data.size() > 14)
        return QStringLiteral("image/bmp");
    // RIFF also begins WAV files; the form name after the four size bytes, at offset 8, decides.
    if (data.startsWith("RIFF") && data.mid(8, 4) == "WEBP")
        return QStringLiteral("image/webp");
    return QString();
}

QSize imageSize(const QByteArray& data) {
    return headerOf(data).size;
}

std::optional<Picture> frontCover(const char* name, MediaKind::Kind kind) {
    bool typed = true;
    const std::optional<Pictures> pictures = readFrom(name, kind, &typed);
    if (!pictures || pictures->isEmpty())
        return std::nullopt;
    if (!typed)
        return pictures->front();
    // The largest in pixels; of those alike, the one with more bytes, then the first.
    const Picture* best = &pictures->front();
    // 64 bits, as 50000 by 50000 pixels already exceeds a 32-bit int. An unreadable size is -1 by
    // -1 and counts as area 1, so it loses to any image of more than one pixel.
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
    if (picture.data.isEmpty())
        return false;
    // The bytes say what they are; the given type serves only where they do not tell.
    QString mimeType = mimeTypeOf(picture.data);
    if (mimeType.isEmpty())
        mimeType = picture.mimeType.trimmed().toLower();
    if (mimeType.isEmpty())
        return false;
    MediaFile file(name, kind);
    // Checked before carrier(true), which would make a tag even in a file without any MPEG frame.
    if (!file.isValid() || !file.hasAudioFrames())
        return false;
    // A family that refuses the type returns false, and then nothing is saved.
    return file.carrier(true)->writeFrontCover(picture.data, mimeType, picture.size) && file.save();
}

bool carries(const char* name, MediaKind::Kind kind, const QByteArray& data) {
    bool typed = true;
    const std::optional<Pictures> pictures = readFrom(name, kind, &typed);
    if (!pictures || pictures->isEmpty())
        return false;
    if (!typed)
        return pictures->front().data == data;
    // A second front cover makes this false even when the first one matches; in MP4 further
    // pictures do not matter.
    return pictures->size() == 1 && pictures->front().data == data;
}

} // namespace PictureTags
