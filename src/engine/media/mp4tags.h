#pragma once

#include "media/tagfamily.h"

namespace TagLib::MP4 {
class Tag;
}

/// The atoms of MP4/M4A files: names from the iTunes atoms, the gain fields as freeform
/// "----:com.apple.iTunes:replaygain_*" atoms (whatever their case), the front cover as the
/// first picture of covr, whose pictures carry no type.
class Mp4Tags : public TagFamily {
public:
    explicit Mp4Tags(TagLib::MP4::Tag* tag)
        : m_tag(tag) {}

    void readNames(ID3Tags* tags) const override;
    void readGain(GainTags::Stored* stored) const override;
    bool writeGain(const QList<GainTags::Item>& items) override;
    void readFrontCovers(QList<PictureTags::Picture>* pictures) const override;
    /// JPEG, PNG, GIF or BMP only, as covr knows no other.
    bool writeFrontCover(const QByteArray& data, const QString& mimeType, QSize size) override;
    bool typesItsPictures() const override { return false; }

private:
    TagLib::MP4::Tag* m_tag;
};
