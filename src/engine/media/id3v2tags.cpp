#include "media/id3v2tags.h"

#include "media/filebytes.h"
#include "media/tagreader.h"

#include <QSet>

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>

using namespace TagText;

namespace {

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
                const uint bom = part.size() >= 2 ? FileBytes::bigEndian(part, 0, 2) : 0;
                ascii = bom == 0xfeff || bom == 0xfffe;
                little = bom == 0xfffe;
                part = part.mid(2);
            }
            QByteArray text;
            for (qsizetype at = 0; ascii && at < part.size(); at += 2) {
                const uint unit = little ? (uint(uchar(part.at(at + 1))) << 8) | uchar(part.at(at))
                                         : FileBytes::bigEndian(part, at, 2);
                ascii = unit != 0 && unit < 0x80;
                text.append(char(unit));
            }
            part = text;
        } else {
            ascii = FileBytes::isAscii(part);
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

} // namespace

void Id3v2Tags::readNames(ID3Tags* tags) const {
    if (m_tag)
        TagReader::fillFrom(*tags, m_tag->properties());
}

void Id3v2Tags::readGain(GainTags::Stored* stored) const {
    if (!m_tag)
        return;
    for (TagLib::ID3v2::Frame* frame : m_tag->frameList("TXXX")) {
        auto* user = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
        if (!user)
            continue;
        const QString key = qs(user->description()).toUpper();
        const TagLib::StringList fields = user->fieldList();
        const QString text = fields.size() > 1 ? qs(fields[1]) : QString();
        if (key == QLatin1String(GainTags::markerKey))
            stored->marker = text;
        else if (key == QLatin1String(GainTags::trackGainKey))
            stored->trackGain = true;
        else if (key == QLatin1String(GainTags::albumGainKey))
            stored->albumGain = true;
    }
}

bool Id3v2Tags::writeGain(const QList<GainTags::Item>& items) {
    if (!m_tag)
        return false;
    for (const GainTags::Item& item : items) {
        // Every TXXX frame of the key, whatever the case of its description.
        TagLib::ID3v2::FrameList frames = m_tag->frameList("TXXX");
        for (TagLib::ID3v2::Frame* frame : frames) {
            auto* user = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
            if (user && qs(user->description()).compare(item.key, Qt::CaseInsensitive) == 0)
                m_tag->removeFrame(user);
        }
        if (item.text.isEmpty())
            continue;
        // Lower case as the ReplayGain frames of most writers; foobar2000 and rsgain alike.
        auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
        frame->setDescription(
            ts(item.key.startsWith(QLatin1String("REPLAYGAIN_")) ? item.key.toLower() : item.key));
        frame->setText(ts(item.text));
        m_tag->addFrame(frame);
    }
    return true;
}

void Id3v2Tags::readFrontCovers(QList<PictureTags::Picture>* pictures) const {
    if (!m_tag)
        return;
    for (TagLib::ID3v2::Frame* frame : m_tag->frameList("APIC")) {
        auto* apic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
        if (apic && apic->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover)
            *pictures << PictureTags::found(qbytes(apic->picture()), qs(apic->mimeType()));
    }
}

bool Id3v2Tags::writeFrontCover(const QByteArray& data, const QString& mimeType, QSize) {
    if (!m_tag)
        return false;
    const TagLib::ID3v2::FrameList frames = m_tag->frameList("APIC");
    QSet<QString> descriptions;
    for (TagLib::ID3v2::Frame* frame : frames) {
        auto* apic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
        if (apic && apic->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover)
            m_tag->removeFrame(apic);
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
    m_tag->addFrame(frame);
    return true;
}

// The ID3v2 tag at the very start of an MP3, which is where TagLib looks first.
std::optional<GainTags::Stored> Id3v2Tags::quickGain(FileBytes& file) {
    GainTags::Stored quick;
    const QByteArray header = file.at(0, 10);
    if (header.size() != 10 || !header.startsWith("ID3"))
        return std::nullopt;
    const int major = uchar(header.at(3));
    if ((major != 3 && major != 4) || uchar(header.at(4)) == 0xff || header.at(5) != 0)
        return std::nullopt;
    uint tagSize = 0;
    for (int i = 6; i < 10; ++i) {
        if (uchar(header.at(i)) & 0x80)
            return std::nullopt;
        tagSize = (tagSize << 7) | uchar(header.at(i));
    }
    const off_t end = 10 + off_t(tagSize);
    if (end > file.size() || !file.readHead(qsizetype(std::min<off_t>(end, FileBytes::tagBound))))
        return std::nullopt;
    for (off_t at = 10; at + 10 <= end;) {
        const QByteArray frame = file.at(at, 10);
        if (frame.size() != 10)
            return std::nullopt;
        if (frame.at(0) == 0)
            break; // padding
        const QByteArray id = frame.left(4);
        if (!validFrameId(id))
            return std::nullopt;
        uint size = 0;
        if (major == 4) {
            for (int i = 4; i < 8; ++i) {
                if (uchar(frame.at(i)) & 0x80)
                    return std::nullopt;
                size = (size << 7) | uchar(frame.at(i));
            }
        } else {
            size = FileBytes::bigEndian(frame, 4, 4);
        }
        const off_t next = at + 10 + off_t(size);
        if (size == 0 || next > end)
            return std::nullopt;
        // TagLib reads a v2.4 size as a plain number where that leads to the next frame and
        // the syncsafe one does not (iTunes writes such tags): such a tag is left to TagLib.
        if (major == 4 && size > 127 && next + 4 <= end && !validFrameId(file.at(next, 4)) &&
            at + 10 + off_t(FileBytes::bigEndian(frame, 4, 4)) + 4 <= end &&
            validFrameId(file.at(at + 10 + off_t(FileBytes::bigEndian(frame, 4, 4)), 4)))
            return std::nullopt;
        if (id == "TXXX") {
            if (frame.at(9) != 0)
                return std::nullopt; // compressed, encrypted, grouped or unsynchronised
            const std::optional<TxxxFields> fields = txxxFields(file.at(at + 10, qsizetype(size)));
            if (!fields)
                return std::nullopt;
            const QByteArray key = fields->texts.first().toUpper();
            if (key == GainTags::markerKey) {
                // TagLib keeps the last marker frame and its first value.
                if (fields->ascii.size() > 1 && !fields->ascii.at(1))
                    return std::nullopt;
                quick.marker = QString::fromLatin1(fields->texts.value(1));
            } else if (key == GainTags::trackGainKey) {
                quick.trackGain = true;
            } else if (key == GainTags::albumGainKey) {
                quick.albumGain = true;
            }
        }
        at = next;
    }
    return quick;
}
