/*
 * Reads and changes names, gain fields and the cover in the item map of an MP4 tag. Gain fields
 * are looked up under a freeform name without regard to case, and the cover is the first entry of
 * the covr list. The writing methods change only the tag in memory, so the owner of the file has
 * to save it afterwards. A null tag reads as empty and makes writes return false.
 */
#include "media/mp4tags.h"

#include "media/tagreader.h"

#include <taglib/mp4coverart.h>
#include <taglib/mp4tag.h>
#include <taglib/tpropertymap.h>

#include <optional>

using namespace TagText;

namespace {

const char* const coverKey = "covr";

// Only the ReplayGain keys are put in lower case: REPLAYGAIN_TRACK_GAIN becomes
// ----:com.apple.iTunes:replaygain_track_gain, while another key keeps its case.
QString freeformName(const QString& key) {
    const QString name = key.startsWith(QLatin1String("REPLAYGAIN_")) ? key.toLower() : key;
    return QStringLiteral("----:com.apple.iTunes:") + name;
}

// The match is exact, so the type must come in lower case; image/webp, for one, gives nothing and
// the write is refused.
std::optional<TagLib::MP4::CoverArt::Format> formatOf(const QString& mimeType) {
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

} // namespace

void Mp4Tags::readNames(ID3Tags* tags) const {
    if (m_tag)
        TagReader::fillFrom(*tags, m_tag->properties());
}

void Mp4Tags::readGain(GainTags::Stored* stored) const {
    if (!m_tag)
        return;
    // The two gains count as stored by their mere presence, whatever their text, while the marker
    // needs a text to be taken. If the marker exists in several spellings, the last one in map
    // order wins.
    for (const auto& entry : m_tag->itemMap()) {
        const QString name = qs(entry.first);
        const auto is = [&](const char* key) {
            return name.compare(freeformName(QLatin1String(key)), Qt::CaseInsensitive) == 0;
        };
        const TagLib::StringList texts = entry.second.toStringList();
        if (is(GainTags::markerKey) && !texts.isEmpty())
            stored->marker = qs(texts.front());
        else if (is(GainTags::trackGainKey))
            stored->trackGain = true;
        else if (is(GainTags::albumGainKey))
            stored->albumGain = true;
    }
}

bool Mp4Tags::writeGain(const QList<GainTags::Item>& items) {
    if (!m_tag)
        return false;
    for (const GainTags::Item& item : items) {
        const QString name = freeformName(item.key);
        // The matching keys are collected first because removing an item while walking the map
        // would break the loop. Removing every spelling keeps an old one from surviving beside the
        // new item.
        QList<TagLib::String> gone;
        for (const auto& entry : m_tag->itemMap()) {
            if (qs(entry.first).compare(name, Qt::CaseInsensitive) == 0)
                gone << entry.first;
        }
        for (const TagLib::String& key : gone)
            m_tag->removeItem(key);
        // An empty text means delete: the old items are gone and none is set.
        if (!item.text.isEmpty())
            m_tag->setItem(ts(name), TagLib::MP4::Item(TagLib::StringList(ts(item.text))));
    }
    return true;
}

void Mp4Tags::readFrontCovers(QList<PictureTags::Picture>* pictures) const {
    if (!m_tag || !m_tag->contains(coverKey))
        return;
    const TagLib::MP4::CoverArtList list = m_tag->item(coverKey).toCoverArtList();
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
    // For other formats the type stays empty, and found() tells it from the bytes.
    default:
        break;
    }
    *pictures << PictureTags::found(qbytes(art.data()), mimeType);
}

bool Mp4Tags::writeFrontCover(const QByteArray& data, const QString& mimeType, QSize) {
    const std::optional<TagLib::MP4::CoverArt::Format> format = formatOf(mimeType);
    if (!format || !m_tag)
        return false;
    // setItem replaces the whole item, so the list is read, changed and set back. With pictures A
    // and B, a new N gives N and B; with none it gives N alone.
    TagLib::MP4::CoverArtList list;
    if (m_tag->contains(coverKey))
        list = m_tag->item(coverKey).toCoverArtList();
    const TagLib::MP4::CoverArt art(*format, bytes(data));
    if (list.isEmpty())
        list.append(art);
    else
        list[0] = art;
    m_tag->setItem(coverKey, list);
    return true;
}
