/*
 * Reads and writes names, gain fields and front covers in a Vorbis comment, and in FLAC's own
 * picture blocks, through TagLib objects that it neither deletes nor saves: the setters change
 * them in memory only, and the caller has to save the file. Without a comment the readers leave
 * their output as it was. Two static functions go over a FLAC's raw bytes instead, walking the
 * metadata blocks and then the comment's entries: one is a quick look at the gains that gives up
 * when in doubt, the other puts a broken comment block into words.
 */
#include "media/xiphtags.h"

#include "media/filebytes.h"
#include "media/tagreader.h"

#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/tpropertymap.h>
#include <taglib/xiphcomment.h>

#include <vector>

using namespace TagText;

namespace {

// A FLAC metadata block holds at most 2^24 - 1 bytes; the picture block spends 32 of them on
// its fields, besides its type and description.
const qsizetype flacBlockLimit = (1 << 24) - 1;

// Appends to pictures without clearing it, so that the covers of a file's blocks and of its
// comment can be gathered in one list.
void readFlacPictures(const TagLib::List<TagLib::FLAC::Picture*>& list,
                      QList<PictureTags::Picture>* pictures) {
    for (TagLib::FLAC::Picture* picture : list) {
        if (picture->type() == TagLib::FLAC::Picture::FrontCover)
            *pictures << PictureTags::found(qbytes(picture->data()), qs(picture->mimeType()));
    }
}

// The picture returned belongs to the caller until addPicture() takes it over.
TagLib::FLAC::Picture* flacPicture(const QByteArray& data, const QString& mimeType, QSize size) {
    const PictureTags::ImageHeader header = PictureTags::headerOf(data);
    // A caller without a size passes an invalid QSize and the image's own header decides. If that
    // has none either, 0 is stored below, as the -1 of an invalid QSize has no place in an
    // unsigned field.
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

// The true makes TagLib delete each picture as well as unlink it, so no pointer from the list may
// be used afterwards.
void removeFront(TagLib::Ogg::XiphComment* tag) {
    for (TagLib::FLAC::Picture* picture : frontsOf(tag->pictureList()))
        tag->removePicture(picture, true);
}

} // namespace

void XiphTags::readNames(ID3Tags* tags) const {
    if (m_tag)
        TagReader::fillFrom(*tags, m_tag->properties());
}

void XiphTags::readGain(GainTags::Stored* stored) const {
    if (!m_tag)
        return;
    const TagLib::Ogg::FieldListMap& fields = m_tag->fieldListMap();
    // A key can stand in the map with an empty list, and front() below needs at least one value.
    const auto has = [&](const char* key) {
        return fields.contains(key) && !fields[key].isEmpty();
    };
    if (has(GainTags::markerKey))
        stored->marker = qs(fields[GainTags::markerKey].front());
    stored->opus = m_opus;
    // Only the pair of keys that fits the format counts: R128 fields in a FLAC, or REPLAYGAIN ones
    // in an Opus file, leave both flags false.
    stored->trackGain = has(m_opus ? GainTags::opusTrackKey : GainTags::trackGainKey);
    stored->albumGain = has(m_opus ? GainTags::opusAlbumKey : GainTags::albumGainKey);
}

bool XiphTags::writeGain(const QList<GainTags::Item>& items) {
    if (!m_tag)
        return false;
    for (const GainTags::Item& item : items) {
        // All values of the key go first, so an item with empty text just deletes its field.
        // Fields no item names are kept.
        m_tag->removeFields(ts(item.key));
        if (!item.text.isEmpty())
            m_tag->addField(ts(item.key), ts(item.text), true);
    }
    return true;
}

QHash<QString, QStringList> XiphTags::replayGainFields() const {
    QHash<QString, QStringList> fields;
    if (!m_tag)
        return fields;
    const TagLib::Ogg::FieldListMap& map = m_tag->fieldListMap();
    for (auto field = map.begin(); field != map.end(); ++field) {
        // Keys are returned in upper case, each with all its values in their order, which is the
        // form restoreReplayGainFields() takes back.
        const QString key = qs(field->first).toUpper();
        if (!key.startsWith(QLatin1String("REPLAYGAIN_")))
            continue;
        for (const TagLib::String& value : field->second)
            fields[key] << qs(value);
    }
    return fields;
}

bool XiphTags::restoreReplayGainFields(const QHash<QString, QStringList>& fields) {
    if (!m_tag)
        return false;
    // Fields that are missing from the saved set go too, so an empty set leaves the file with
    // none. The loop runs over a copy of the keys, which the removals do not disturb.
    for (const QString& key : replayGainFields().keys())
        m_tag->removeFields(ts(key));
    for (auto field = fields.begin(); field != fields.end(); ++field) {
        // The false appends; with true a key saved with two values would come back with the last
        // one only.
        for (const QString& value : field.value())
            m_tag->addField(ts(field.key()), ts(value), false);
    }
    return true;
}

void XiphTags::readFrontCovers(QList<PictureTags::Picture>* pictures) const {
    if (m_flac)
        readFlacPictures(m_flac->pictureList(), pictures);
    // Some writers put the picture into the Vorbis comment of a FLAC file too.
    if (m_tag)
        readFlacPictures(m_tag->pictureList(), pictures);
}

bool XiphTags::writeFrontCover(const QByteArray& data, const QString& mimeType, QSize size) {
    if (m_flac) {
        // Checked before anything is removed, so a picture that is too big leaves the old covers
        // in place. With "image/jpeg" (10 characters) the data may have 16777215 - 32 - 10 =
        // 16777173 bytes.
        if (data.size() + ts(mimeType).size() + 32 > flacBlockLimit)
            return false;
        for (TagLib::FLAC::Picture* old : frontsOf(m_flac->pictureList()))
            m_flac->removePicture(old, true);
        // A cover left in the comment would still be found by readFrontCovers() beside the new
        // one.
        if (m_tag)
            removeFront(m_tag);
        m_flac->addPicture(flacPicture(data, mimeType, size));
        return true;
    }
    if (!m_tag)
        return false;
    removeFront(m_tag);
    m_tag->addPicture(flacPicture(data, mimeType, size));
    return true;
}

// The Vorbis comment block of a FLAC file that begins with its "fLaC" mark; every metadata
// block up to the last is walked, as TagLib does before it calls a file valid.
std::optional<GainTags::Stored> XiphTags::quickFlacGain(FileBytes& file) {
    // Returned with nothing set, this is a definite answer that the file has no gains; nullopt
    // means that TagLib has to be asked.
    GainTags::Stored quick;
    bool haveMarker = false;
    if (file.at(0, 4) != "fLaC")
        return std::nullopt;
    QByteArray comment;
    bool first = true;
    for (off_t at = 4;;) {
        const QByteArray block = file.at(at, 4);
        if (block.size() != 4)
            return std::nullopt;
        // The top bit marks the last block, the other seven are the type, and three bytes of
        // length follow: 84 00 01 00 is a last block of type 4 with 256 bytes.
        const int type = uchar(block.at(0)) & 0x7f;
        const bool last = uchar(block.at(0)) & 0x80;
        const uint length = FileBytes::bigEndian(block, 1, 3);
        // STREAMINFO (type 0) has to come first, 127 is not a valid type, and only padding (1) and
        // a seek table (3) may be empty.
        if ((first && type != 0) || type == 127 || (length == 0 && type != 1 && type != 3) ||
            at + 4 + off_t(length) > file.size())
            return std::nullopt;
        first = false;
        if (type == 4) {
            if (!comment.isNull())
                return std::nullopt; // TagLib keeps the first; rare enough to leave to it
            comment = file.at(at + 4, qsizetype(length));
            if (comment.isNull())
                return std::nullopt;
        }
        at += 4 + off_t(length);
        if (last)
            break;
    }
    if (comment.isNull())
        return quick;
    // Little-endian lengths: the vendor's text, the count, then each "KEY=value".
    const auto number = [&comment](qsizetype at) {
        // Goes from the highest byte down: 05 01 00 00 gives 261. The caller makes sure that four
        // bytes are there.
        uint value = 0;
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | uchar(comment.at(at + i));
        return value;
    };
    // The two length fields alone take 8 bytes; with fewer, the subtraction below would go
    // negative and turn into a huge unsigned number.
    if (comment.size() < 8)
        return std::nullopt;
    const uint vendor = number(0);
    if (vendor > uint(comment.size() - 8))
        return std::nullopt;
    // Skips both four-byte numbers and the vendor's text: with a vendor of 10 bytes the count is
    // at 14 and the first entry at 18.
    qsizetype at = 8 + qsizetype(vendor);
    const uint count = number(at - 4);
    // Each entry needs at least its four length bytes, so a larger count cannot be true.
    if (count > uint((comment.size() - at) / 4))
        return std::nullopt;
    for (uint i = 0; i < count; ++i) {
        if (at + 4 > comment.size())
            return std::nullopt;
        const uint length = number(at);
        at += 4;
        if (length > uint(comment.size() - at))
            return std::nullopt;
        const QByteArray entry = comment.mid(at, length);
        at += qsizetype(length);
        // Below 1 covers both an entry without "=" (-1) and one with an empty key (0).
        const qsizetype equals = entry.indexOf('=');
        if (equals < 1)
            continue; // TagLib passes such a field over too
        const QByteArray key = entry.left(equals).toUpper();
        const QByteArray value = entry.mid(equals + 1);
        const bool ours = key == GainTags::markerKey || key == GainTags::trackGainKey ||
                          key == GainTags::albumGainKey;
        if (!ours)
            continue;
        // Only the values of these keys must be plain ASCII, which reads the same in Latin-1 and
        // UTF-8; other fields may hold anything.
        if (value.isEmpty() || !FileBytes::isAscii(value))
            return std::nullopt;
        if (key == GainTags::markerKey && !haveMarker) {
            haveMarker = true; // the first one counts, as in TagLib's field map
            quick.marker = QString::fromLatin1(value);
        } else if (key == GainTags::trackGainKey) {
            // Only the field's presence is noted, its number is not parsed.
            quick.trackGain = true;
        } else if (key == GainTags::albumGainKey) {
            quick.albumGain = true;
        }
    }
    return quick;
}

QString XiphTags::flacCommentFault(FileBytes& file) {
    off_t at = 0;
    // An ID3v2 tag some taggers put before the mark: ten bytes, a synchsafe size, a footer.
    if (const QByteArray id3 = file.at(0, 10); id3.startsWith("ID3")) {
        // Each size byte carries seven bits: 00 00 02 01 is 2 * 128 + 1 = 257, so the mark is
        // expected at 267, or at 277 with a footer.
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
        const uint length = FileBytes::bigEndian(block, 1, 3);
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
            // Counts the entries that really fit. The test for four more bytes comes first, as
            // number() reads them and the subtraction must not go below zero. A block that claims
            // 3 and ends after the second stops with held at 2.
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
        // The walk goes on after a sound comment block, so a second one is checked as well.
        at += 4 + off_t(length);
        if (last)
            return QString();
    }
}
