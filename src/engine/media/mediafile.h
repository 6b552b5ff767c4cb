#pragma once

#include "base/mediakind.h"
#include "settings/runsettings.h"

#include <QList>

#include <functional>
#include <memory>
#include <vector>

class TagFamily;

namespace TagLib {
class File;
class IOStream;
} // namespace TagLib

/// The one place that opens a media file with TagLib: the TagLib class for its kind, and
/// which tag families each kind holds, where the program's own tags go in it and how it is
/// saved. ".ogg" holds Vorbis, FLAC (flac --ogg) or, now and then, Opus, tried in that order.
/// The audio properties are never read. A new kind is one case in the constructor.
class MediaFile {
public:
    /// What the file was opened as.
    enum class Format { None, Mpeg, Flac, OggVorbis, OggFlac, Opus, Mp4, Wav, Aiff, WavPack };

    /// Opens the file at name (by the bytes the file system stores) as kind says; for writing
    /// where it may be written, unless readOnly.
    MediaFile(const char* name, MediaKind::Kind kind, bool readOnly = false);
    /// Opens what stream holds as kind says; stream stays the caller's and must outlive it.
    MediaFile(TagLib::IOStream* stream, MediaKind::Kind kind);
    ~MediaFile();
    MediaFile(const MediaFile&) = delete;
    MediaFile& operator=(const MediaFile&) = delete;

    /// False when TagLib could not open the file as its kind.
    bool isValid() const { return m_format != Format::None; }
    Format format() const { return m_format; }

    /// The family that carries the program's own tags (the gain fields, the front cover):
    /// ID3v2 in MP3, WAV and AIFF; the Vorbis comment in FLAC (with its picture blocks), Ogg
    /// and Opus; the atoms in MP4; APE in WavPack. With create the tag is made where the file
    /// has none, as a write needs it; without, such a family reads as empty. Null when the file
    /// is not valid.
    TagFamily* carrier(bool create);

    /// The families names are read from, in tiers: the families of one tier fill the fields
    /// one by one in their order (a field one holds is never taken from the next), and a later
    /// tier counts only when the ones before it left every name empty. MP3: ID3v2, APE, ID3v1;
    /// FLAC: the Vorbis comment, then ID3v2 and ID3v1; WAV: ID3v2, RIFF INFO; WavPack: APE,
    /// ID3v1; the others their one family.
    QList<QList<const TagFamily*>> nameTiers();

    /// Saves the tags; the ID3v2 tag of MP3, WAV and AIFF in version, where Keep is the
    /// version the file had (2.4 for a new tag). Nothing else of the file changes: no other
    /// tag family is stripped or added.
    bool save(RunSettings::Id3Version version = RunSettings::Id3Version::Keep);

    /// False for an "MP3" in which TagLib finds no MPEG frame (it takes any file for MPEG, and
    /// would put a tag in front of a text); true for every other kind.
    bool hasAudioFrames() const;

    /// FLAC with neither an ID3v2 nor an ID3v1 tag around it, whose metadata blocks are all of
    /// its head.
    bool isPlainFlac() const;

private:
    void open(TagLib::IOStream* stream, MediaKind::Kind kind);
    TagFamily* keep(std::unique_ptr<TagFamily> family);

    Format m_format = Format::None;
    std::unique_ptr<TagLib::IOStream> m_ownStream;
    std::unique_ptr<TagLib::File> m_file;
    std::vector<std::unique_ptr<TagFamily>> m_families;
    std::function<TagFamily*(bool create)> m_carrier;
    std::function<QList<QList<const TagFamily*>>()> m_names;
    std::function<bool(RunSettings::Id3Version)> m_save;
    std::function<bool()> m_frames;
    bool m_plainFlac = false;
};
