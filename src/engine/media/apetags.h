#pragma once

#include "media/tagfamily.h"

namespace TagLib::APE {
class Tag;
}

/// The APE tag of WavPack files (and read for names in MP3): names from its items, the gain
/// fields as items, the front cover as the binary item "Cover Art (Front)" (a file name, a
/// zero byte, then the image), as the WavPack writers agree.
class ApeTags : public TagFamily {
public:
    explicit ApeTags(TagLib::APE::Tag* tag)
        : m_tag(tag) {}

    void readNames(ID3Tags* tags) const override;
    void readGain(GainTags::Stored* stored) const override;
    bool writeGain(const QList<GainTags::Item>& items) override;
    void readFrontCovers(QList<PictureTags::Picture>* pictures) const override;
    bool writeFrontCover(const QByteArray& data, const QString& mimeType, QSize size) override;

private:
    TagLib::APE::Tag* m_tag;
};
