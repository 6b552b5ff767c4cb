/*
 * Finds an album's existing cover, in its folder or inside its files, and shrinks a downloaded
 * JPEG to the size the settings allow. The functions keep no state between calls; fitToSize takes
 * its limit from longestSide.
 */
#include "cover/albumpicture.h"

#include "base/mediakind.h"
#include "media/picturetags.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

namespace AlbumPicture {

QString folderPicture(const QString& folder) {
    static const QStringList names = {
        QStringLiteral("cover.jpg"),  QStringLiteral("folder.jpg"),  QStringLiteral("front.jpg"),
        QStringLiteral("cover.jpeg"), QStringLiteral("folder.jpeg"), QStringLiteral("front.jpeg"),
    };
    const QDir dir(folder);
    // The exact name first: a cover.jpg beside a Cover.JPG is the one this program saved.
    for (const QString& name : names) {
        const QFileInfo info(dir.filePath(name));
        if (info.isFile())
            return info.filePath();
    }
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // The names form the outer loop so that their order decides, not the folder's: with Folder.JPG
    // and Cover.JPG present, Cover.JPG is returned.
    for (const QString& name : names) {
        for (const QFileInfo& entry : entries) {
            if (entry.fileName().compare(name, Qt::CaseInsensitive) == 0 && entry.isFile())
                return entry.filePath();
        }
    }
    return QString();
}

bool filesCarryFront(const QStringList& files) {
    if (files.isEmpty())
        return false;
    // One file without a front cover settles the answer for the whole list.
    for (const QString& file : files) {
        const MediaKind::Kind kind = MediaKind::of(file);
        if (!PictureTags::frontCover(QFile::encodeName(file).constData(), kind))
            return false;
    }
    return true;
}

int longestSide(RunSettings::CoverSize size) {
    switch (size) {
    case RunSettings::CoverSize::Standard:
        return 500;
    case RunSettings::CoverSize::Large:
        return 1200;
    case RunSettings::CoverSize::Largest:
        break;
    }
    // 0 stands for no limit, and fitToSize tests for it before comparing sizes.
    return 0;
}

QByteArray fitToSize(const QByteArray& jpeg, RunSettings::CoverSize size) {
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize original = reader.size();
    const int limit = longestSide(size);
    // The size comes from the header, so a picture that fits is returned byte for byte without
    // being decoded or compressed again.
    if (original.isValid() && (limit == 0 || qMax(original.width(), original.height()) <= limit))
        return jpeg;
    const QImage image = reader.read();
    if (image.isNull())
        return QByteArray();
    if (limit == 0 || qMax(image.width(), image.height()) <= limit)
        return jpeg;
    // Only larger pictures get here: 3000 x 1500 with a limit of 1200 becomes 1200 x 600.
    const QImage scaled = image.scaled(limit, limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer target(&out);
    target.open(QIODevice::WriteOnly);
    if (!scaled.convertToFormat(QImage::Format_RGB32).save(&target, "JPG", scaledQuality))
        return QByteArray();
    return out;
}

} // namespace AlbumPicture
