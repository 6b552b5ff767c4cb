/*
 * Moves names, gain fields and the front cover between the program's own types and one APE tag
 * held by a plain pointer. Without a tag the readers leave their output untouched and the writers
 * return false. The writers change the tag in memory only, so the caller has to save the file
 * afterwards.
 */
#include "media/apetags.h"

#include "media/tagreader.h"

#include <taglib/apetag.h>
#include <taglib/tpropertymap.h>

using namespace TagText;

namespace {

const char* const frontKey = "Cover Art (Front)";

} // namespace

void ApeTags::readNames(ID3Tags* tags) const {
    if (m_tag)
        TagReader::fillFrom(*tags, m_tag->properties());
}

void ApeTags::readGain(GainTags::Stored* stored) const {
    if (!m_tag)
        return;
    const TagLib::APE::ItemListMap& items = m_tag->itemListMap(); // keys upper case
    // An item that is present but empty counts as absent.
    const auto has = [&](const char* key) { return items.contains(key) && !items[key].isEmpty(); };
    if (has(GainTags::markerKey))
        stored->marker = qs(items[GainTags::markerKey].toString());
    stored->trackGain = has(GainTags::trackGainKey);
    stored->albumGain = has(GainTags::albumGainKey);
}

bool ApeTags::writeGain(const QList<GainTags::Item>& items) {
    if (!m_tag)
        return false;
    for (const GainTags::Item& item : items) {
        // Removing first lets an empty text delete the key; if a key is listed twice, its last
        // item wins.
        m_tag->removeItem(ts(item.key));
        if (!item.text.isEmpty())
            m_tag->addValue(ts(item.key), ts(item.text), true);
    }
    return true;
}

void ApeTags::readFrontCovers(QList<PictureTags::Picture>* pictures) const {
    if (!m_tag)
        return;
    const TagLib::APE::ItemListMap& items = m_tag->itemListMap(); // keys upper case
    const TagLib::String key = TagLib::String(frontKey).upper();
    if (!items.contains(key))
        return;
    const TagLib::APE::Item& item = items[key];
    if (item.type() != TagLib::APE::Item::Binary)
        return;
    QByteArray value = qbytes(item.binaryData());
    // Only the first zero ends the file name, as the image has zeros of its own: "cover.jpg" and
    // its zero drop 10 bytes. Without a zero the whole value is taken as the image.
    const qsizetype zero = value.indexOf('\0');
    if (zero >= 0)
        value.remove(0, zero + 1);
    if (!value.isEmpty())
        *pictures << PictureTags::found(value, QString());
}

bool ApeTags::writeFrontCover(const QByteArray& data, const QString& mimeType, QSize) {
    if (!m_tag)
        return false;
    // "image/jpeg" gives "jpg" and "image/png" gives "png"; a type without the prefix falls back
    // to "jpg".
    const QString suffix =
        mimeType.startsWith(QLatin1String("image/"))
            ? QString(mimeType).mid(6).replace(QLatin1String("jpeg"), QLatin1String("jpg"))
            : QStringLiteral("jpg");
    TagLib::ByteVector value = bytes((QStringLiteral("cover.") + suffix).toUtf8());
    value.append('\0');
    value.append(bytes(data));
    m_tag->setItem(frontKey, TagLib::APE::Item(frontKey, value, true));
    return true;
}
