#pragma once

#include "media/tagfamily.h"

#include <optional>

class FileBytes;

namespace TagLib::Ogg {
class XiphComment;
}
namespace TagLib::FLAC {
class File;
}

/// The Vorbis comment of FLAC, Ogg Vorbis, Ogg FLAC and Opus files: names from its fields,
/// the gain fields as comments (R128_* in Opus), the REPLAYGAIN_* fields the gain tools write,
/// the front cover as a METADATA_BLOCK_PICTURE comment or, in FLAC, as a PICTURE metadata
/// block beside the comment (flac, when given, is the file whose blocks those are).
class XiphTags : public TagFamily {
public:
    XiphTags(TagLib::Ogg::XiphComment* tag, TagLib::FLAC::File* flac, bool opus)
        : m_tag(tag)
        , m_flac(flac)
        , m_opus(opus) {}

    void readNames(ID3Tags* tags) const override;
    void readGain(GainTags::Stored* stored) const override;
    bool writeGain(const QList<GainTags::Item>& items) override;
    QHash<QString, QStringList> replayGainFields() const override;
    bool restoreReplayGainFields(const QHash<QString, QStringList>& fields) override;
    void readFrontCovers(QList<PictureTags::Picture>* pictures) const override;
    bool writeFrontCover(const QByteArray& data, const QString& mimeType, QSize size) override;

    /// The marker and gains of the Vorbis comment block of file (a FLAC that begins with its
    /// "fLaC" mark), read from its bytes without TagLib; nothing when it is not sure TagLib
    /// would read the same.
    static std::optional<GainTags::Stored> quickFlacGain(FileBytes& file);
    /// Why the Vorbis comment block of file (a FLAC, perhaps after an ID3v2 tag) does not hold
    /// what it claims; empty when it does, when it has none or when file is no FLAC.
    static QString flacCommentFault(FileBytes& file);

private:
    TagLib::Ogg::XiphComment* m_tag;
    TagLib::FLAC::File* m_flac;
    bool m_opus;
};
