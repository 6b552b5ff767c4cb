#include "media/xiphtags.h"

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

void readFlacPictures(const TagLib::List<TagLib::FLAC::Picture*>& list,
                      QList<PictureTags::Picture>* pictures) {
    for (TagLib::FLAC::Picture* picture : list) {
        if (picture->type() == TagLib::FLAC::Picture::FrontCover)
            *pictures << PictureTags::found(qbytes(picture->data()), qs(picture->mimeType()));
    }
}

TagLib::FLAC::Picture* flacPicture(const QByteArray& data, const QString& mimeType, QSize size) {
    const PictureTags::ImageHeader header = PictureTags::headerOf(data);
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

} // namespace

void XiphTags::readNames(ID3Tags* tags) const {
    if (m_tag)
        TagReader::fillFrom(*tags, m_tag->properties());
}

void XiphTags::readGain(GainTags::Stored* stored) const {
    if (!m_tag)
        return;
    const TagLib::Ogg::FieldListMap fields = m_tag->fieldListMap();
    const auto has = [&](const char* key) {
        return fields.contains(key) && !fields[key].isEmpty();
    };
    if (has(GainTags::markerKey))
        stored->marker = qs(fields[GainTags::markerKey].front());
    stored->opus = m_opus;
    stored->trackGain = has(m_opus ? GainTags::opusTrackKey : GainTags::trackGainKey);
    stored->albumGain = has(m_opus ? GainTags::opusAlbumKey : GainTags::albumGainKey);
}

bool XiphTags::writeGain(const QList<GainTags::Item>& items) {
    if (!m_tag)
        return false;
    for (const GainTags::Item& item : items) {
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
    const TagLib::Ogg::FieldListMap map = m_tag->fieldListMap();
    for (auto field = map.begin(); field != map.end(); ++field) {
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
    for (const QString& key : replayGainFields().keys())
        m_tag->removeFields(ts(key));
    for (auto field = fields.begin(); field != fields.end(); ++field) {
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
        if (data.size() + ts(mimeType).size() + 32 > flacBlockLimit)
            return false;
        for (TagLib::FLAC::Picture* old : frontsOf(m_flac->pictureList()))
            m_flac->removePicture(old, true);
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
