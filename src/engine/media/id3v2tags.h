#pragma once

#include "media/tagfamily.h"

#include <optional>

class FileBytes;

namespace TagLib::ID3v2 {
class Tag;
}

/// The ID3v2 tag of MP3, WAV and AIFF files (and read for names in FLAC): names from its text
/// frames, the gain fields as TXXX frames (whatever the case of their description), the front
/// cover as the APIC frame of type 3.
class Id3v2Tags : public TagFamily {
public:
    explicit Id3v2Tags(TagLib::ID3v2::Tag* tag)
        : m_tag(tag) {}

    void readNames(ID3Tags* tags) const override;
    void readGain(GainTags::Stored* stored) const override;
    bool writeGain(const QList<GainTags::Item>& items) override;
    void readFrontCovers(QList<PictureTags::Picture>* pictures) const override;
    bool writeFrontCover(const QByteArray& data, const QString& mimeType, QSize size) override;

    /// The marker and gains of the ID3v2 tag at the very start of file (an MP3, where TagLib
    /// looks first), read from its bytes without TagLib; nothing when it is not sure TagLib
    /// would read the same (unsynchronisation, compression, an extended header, a text that
    /// is not ASCII, a frame that breaks off).
    static std::optional<GainTags::Stored> quickGain(FileBytes& file);

private:
    TagLib::ID3v2::Tag* m_tag;
};
