#include "media/id3v2tags.h"

#include "media/tagreader.h"

#include <QSet>

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>

using namespace TagText;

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
