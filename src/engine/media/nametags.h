#pragma once

#include "media/tagfamily.h"

namespace TagLib::ID3v1 {
class Tag;
}
namespace TagLib::RIFF::Info {
class Tag;
}

/// The ID3v1 tag at the end of MP3, FLAC and WavPack files: names only, which the program
/// never writes.
class Id3v1Tags : public TagFamily {
public:
    explicit Id3v1Tags(TagLib::ID3v1::Tag* tag)
        : m_tag(tag) {}
    void readNames(ID3Tags* tags) const override;

private:
    TagLib::ID3v1::Tag* m_tag;
};

/// The RIFF INFO chunk of WAV files: names only, which the program never writes.
class RiffInfoTags : public TagFamily {
public:
    explicit RiffInfoTags(TagLib::RIFF::Info::Tag* tag)
        : m_tag(tag) {}
    void readNames(ID3Tags* tags) const override;

private:
    TagLib::RIFF::Info::Tag* m_tag;
};
