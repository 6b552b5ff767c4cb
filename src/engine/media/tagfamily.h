#pragma once

#include "media/gaintags.h"
#include "media/id3tags.h"
#include "media/picturetags.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <taglib/tbytevector.h>
#include <taglib/tstring.h>

/// One family of tags inside a media file (ID3v2, Vorbis comments, MP4 atoms, APE, ID3v1,
/// RIFF INFO) with everything the program reads and writes in it: the texts names are made
/// of, the scanner's gain fields, the front cover. MediaFile hands out the families a file
/// holds; a family wraps a tag of its file (null where the file has none) and lives no longer
/// than it. What a family does not hold it reads as nothing and refuses to write.
class TagFamily {
public:
    virtual ~TagFamily() = default;

    /// Takes every value still missing in tags from this tag.
    virtual void readNames(ID3Tags* tags) const = 0;

    /// What the tag holds of the scanner's marker and gains.
    virtual void readGain(GainTags::Stored* stored) const { Q_UNUSED(stored) }
    /// Sets each item's key to its text, or removes it where the text is empty; false when
    /// there is no tag to write into.
    virtual bool writeGain(const QList<GainTags::Item>& items) {
        Q_UNUSED(items)
        return false;
    }
    /// The REPLAYGAIN_* fields, key upper case to its values (what vorbisgain and metaflac
    /// write); only Vorbis comments are read so.
    virtual QHash<QString, QStringList> replayGainFields() const { return {}; }
    /// Gives the tag the REPLAYGAIN_* fields of fields again, and none other.
    virtual bool restoreReplayGainFields(const QHash<QString, QStringList>& fields) {
        Q_UNUSED(fields)
        return false;
    }

    /// The front covers, in the order the tag keeps them.
    virtual void readFrontCovers(QList<PictureTags::Picture>* pictures) const { Q_UNUSED(pictures) }
    /// Puts data (of mimeType, size in pixels when known) in as the only front cover; false
    /// when the family cannot hold it.
    virtual bool writeFrontCover(const QByteArray& data, const QString& mimeType, QSize size) {
        Q_UNUSED(data)
        Q_UNUSED(mimeType)
        Q_UNUSED(size)
        return false;
    }
    /// False where pictures carry no type (MP4): the first one is then the front cover.
    virtual bool typesItsPictures() const { return true; }
};

/// Conversions between TagLib's texts and bytes and Qt's, for the families.
namespace TagText {
inline TagLib::String ts(const QString& text) {
    return TagLib::String(text.toUtf8().constData(), TagLib::String::UTF8);
}
inline QString qs(const TagLib::String& text) {
    return QString::fromStdString(text.to8Bit(true));
}
inline TagLib::ByteVector bytes(const QByteArray& data) {
    return TagLib::ByteVector(data.constData(), uint(data.size()));
}
inline QByteArray qbytes(const TagLib::ByteVector& data) {
    return QByteArray(data.data(), qsizetype(data.size()));
}
} // namespace TagText
