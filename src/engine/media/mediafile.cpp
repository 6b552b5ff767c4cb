/*
 * Picks the TagLib file class for a media kind and turns the differences between kinds into a few
 * stored functions. open() runs once from either constructor and sets the carrier, name and save
 * functions only after TagLib has accepted the file; the public methods then call what is stored,
 * or answer with a default where nothing is. Those functions hold a raw pointer to the file that
 * m_file owns, and each tag family they build points into that file's tags. So a family handed out
 * is good only as long as its MediaFile, and changes made through it reach the disk only with
 * save().
 */
#include "media/mediafile.h"

#include "media/apetags.h"
#include "media/id3v2tags.h"
#include "media/mp4tags.h"
#include "media/nametags.h"
#include "media/xiphtags.h"

#include <taglib/aifffile.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/tfilestream.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>

namespace {

// The version to save: the chosen one, or the tag's own (2.4 for a file without one).
TagLib::ID3v2::Version versionOf(TagLib::ID3v2::Tag* tag, RunSettings::Id3Version chosen) {
    if (chosen == RunSettings::Id3Version::V23)
        return TagLib::ID3v2::v3;
    if (chosen == RunSettings::Id3Version::V24)
        return TagLib::ID3v2::v4;
    // Keep follows the tag's own major version: 3 stays 2.3, while 4, an older 2 or no tag at all
    // gives 2.4.
    return tag && tag->header()->majorVersion() == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4;
}

} // namespace

// A name that cannot be opened does not throw here: open() sees the closed stream and leaves the
// object invalid.
MediaFile::MediaFile(const char* name, MediaKind::Kind kind, bool readOnly)
    : m_ownStream(std::make_unique<TagLib::FileStream>(name, readOnly)) {
    open(m_ownStream.get(), kind);
}

MediaFile::MediaFile(TagLib::IOStream* stream, MediaKind::Kind kind) {
    open(stream, kind);
}

MediaFile::~MediaFile() {
    // The families point into the file's tags, and the file reads from the stream.
    m_families.clear();
    // The member m_ownStream is destroyed after this body, so the file is gone before its stream;
    // a stream passed in by the caller is left alone.
    m_file.reset();
}

// The vector holds pointers, so a family stays at its address when later calls make the vector
// grow. Each call adds a new object, even for the same tag, and they are freed together in the
// destructor.
TagFamily* MediaFile::keep(std::unique_ptr<TagFamily> family) {
    m_families.push_back(std::move(family));
    return m_families.back().get();
}

// Without a valid file m_carrier is empty and the result is null, so callers check isValid()
// before they use it.
TagFamily* MediaFile::carrier(bool create) {
    return m_carrier ? m_carrier(create) : nullptr;
}

QList<QList<const TagFamily*>> MediaFile::nameTiers() {
    return m_names ? m_names() : QList<QList<const TagFamily*>>();
}

bool MediaFile::save(RunSettings::Id3Version version) {
    return m_save && m_save(version);
}

// Only the MP3 case sets m_frames. A file that failed to open answers true as well, so this does
// not replace isValid().
bool MediaFile::hasAudioFrames() const {
    return !m_frames || m_frames();
}

bool MediaFile::isPlainFlac() const {
    return m_plainFlac;
}

void MediaFile::open(TagLib::IOStream* stream, MediaKind::Kind kind) {
    using MediaKind::Kind;
    // Returning here leaves the format None and the stored functions empty, so carrier() gives
    // null, nameTiers() an empty list and save() false.
    if (!stream || !stream->isOpen())
        return;
    // Each Xiph kind the same way: its comment is its one family.
    const auto xiphFile = [this](auto* file, Format format) {
        // m_file takes the object before the check, so a failed try is freed at once. TagLib does
        // not own a stream passed to it, which is why the same stream can serve the next try.
        m_file.reset(file);
        if (!file->isValid()) {
            m_file.reset();
            return false;
        }
        m_format = format;
        const bool opus = format == Format::Opus;
        // The create flag is ignored: the comment from tag() is handed over either way. The Opus
        // flag is passed only here, not for reading names.
        m_carrier = [this, file, opus](bool) {
            return keep(std::make_unique<XiphTags>(file->tag(), nullptr, opus));
        };
        m_names = [this, file] {
            return QList<QList<const TagFamily*>>{
                {keep(std::make_unique<XiphTags>(file->tag(), nullptr, false))}};
        };
        // The ID3 version has no meaning for a Vorbis comment, so it is dropped.
        m_save = [file](RunSettings::Id3Version) { return file->save(); };
        return true;
    };
    switch (kind) {
    case Kind::Mp3: {
        auto* file = new TagLib::MPEG::File(stream, TagLib::ID3v2::FrameFactory::instance(), false);
        m_file.reset(file);
        if (!file->isValid())
            break;
        m_format = Format::Mpeg;
        // Without create, a file that has no ID3v2 tag gives a family on a null tag, not a null
        // family, so the caller can still read from it.
        m_carrier = [this, file](bool create) {
            return keep(std::make_unique<Id3v2Tags>(create                ? file->ID3v2Tag(true)
                                                    : file->hasID3v2Tag() ? file->ID3v2Tag()
                                                                          : nullptr));
        };
        m_names = [this, file] {
            // The inner braces hold one tier of three families, so APE and ID3v1 can fill single
            // fields that ID3v2 lacks. A missing tag keeps its place in the order as a family on
            // null.
            return QList<QList<const TagFamily*>>{
                {keep(
                     std::make_unique<Id3v2Tags>(file->hasID3v2Tag() ? file->ID3v2Tag() : nullptr)),
                 keep(std::make_unique<ApeTags>(file->hasAPETag() ? file->APETag() : nullptr)),
                 keep(std::make_unique<Id3v1Tags>(file->hasID3v1Tag() ? file->ID3v1Tag()
                                                                      : nullptr))}};
        };
        // Only ID3v2 is written. StripNone keeps the APE and ID3v1 tags in the file, and
        // DoNotDuplicate stops TagLib from copying values between ID3v1 and ID3v2.
        m_save = [file](RunSettings::Id3Version version) {
            return file->save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone,
                              versionOf(file->hasID3v2Tag() ? file->ID3v2Tag() : nullptr, version),
                              TagLib::File::DoNotDuplicate);
        };
        // TagLib gives a negative offset when it finds no MPEG frame; an offset of 0 is a frame at
        // the very start and counts.
        m_frames = [file] { return file->firstFrameOffset() >= 0; };
        return;
    }
    case Kind::Flac: {
        auto* file = new TagLib::FLAC::File(stream, TagLib::ID3v2::FrameFactory::instance(), false);
        m_file.reset(file);
        if (!file->isValid())
            break;
        m_format = Format::Flac;
        // Taken once at opening; it describes the file as it was then.
        m_plainFlac = !file->hasID3v2Tag() && !file->hasID3v1Tag();
        // The file goes along with the comment because FLAC keeps its pictures in metadata blocks
        // of the file; reading names needs only the comment and passes null.
        m_carrier = [this, file](bool create) {
            return keep(std::make_unique<XiphTags>(create ? file->xiphComment(true)
                                                   : file->hasXiphComment() ? file->xiphComment()
                                                                            : nullptr,
                                                   file, false));
        };
        // Two inner lists make two tiers. Put into the first one, the ID3 tags would fill gaps in
        // a Vorbis comment that holds at least one name.
        m_names = [this, file] {
            return QList<QList<const TagFamily*>>{
                {keep(std::make_unique<XiphTags>(
                    file->hasXiphComment() ? file->xiphComment() : nullptr, nullptr, false))},
                {keep(
                     std::make_unique<Id3v2Tags>(file->hasID3v2Tag() ? file->ID3v2Tag() : nullptr)),
                 keep(std::make_unique<Id3v1Tags>(file->hasID3v1Tag() ? file->ID3v1Tag()
                                                                      : nullptr))}};
        };
        m_save = [file](RunSettings::Id3Version) { return file->save(); };
        return;
    }
    case Kind::Ogg:
        if (xiphFile(new TagLib::Ogg::Vorbis::File(stream, false), Format::OggVorbis))
            return;
        // The failed try has moved the read position and may have left an error state, so both are
        // reset before the next class parses from the start. An Opus stream named .ogg fails twice
        // this way and ends as Format::Opus.
        stream->clear();
        stream->seek(0);
        if (xiphFile(new TagLib::Ogg::FLAC::File(stream, false), Format::OggFlac))
            return;
        stream->clear();
        stream->seek(0);
        xiphFile(new TagLib::Ogg::Opus::File(stream, false), Format::Opus);
        return;
    case Kind::Opus:
        xiphFile(new TagLib::Ogg::Opus::File(stream, false), Format::Opus);
        return;
    case Kind::Mp4: {
        auto* file = new TagLib::MP4::File(stream, false);
        m_file.reset(file);
        if (!file->isValid())
            break;
        m_format = Format::Mp4;
        m_carrier = [this, file](bool) { return keep(std::make_unique<Mp4Tags>(file->tag())); };
        m_names = [this, file] {
            return QList<QList<const TagFamily*>>{{keep(std::make_unique<Mp4Tags>(file->tag()))}};
        };
        m_save = [file](RunSettings::Id3Version) { return file->save(); };
        return;
    }
    case Kind::Wav: {
        auto* file = new TagLib::RIFF::WAV::File(stream, false);
        m_file.reset(file);
        if (!file->isValid())
            break;
        m_format = Format::Wav;
        // ID3v2Tag() takes no create flag for WAV, so create decides here whether the tag is
        // handed out when the file holds none.
        m_carrier = [this, file](bool create) {
            return keep(std::make_unique<Id3v2Tags>(create || file->hasID3v2Tag() ? file->ID3v2Tag()
                                                                                  : nullptr));
        };
        m_names = [this, file] {
            return QList<QList<const TagFamily*>>{
                {keep(
                     std::make_unique<Id3v2Tags>(file->hasID3v2Tag() ? file->ID3v2Tag() : nullptr)),
                 keep(std::make_unique<RiffInfoTags>(file->hasInfoTag() ? file->InfoTag()
                                                                        : nullptr))}};
        };
        // AllTags covers RIFF INFO beside ID3v2, and StripNone removes neither. A file that had no
        // ID3v2 tag passes null to versionOf, so Keep saves 2.4.
        m_save = [file](RunSettings::Id3Version version) {
            return file->save(TagLib::RIFF::WAV::File::AllTags, TagLib::File::StripNone,
                              versionOf(file->hasID3v2Tag() ? file->ID3v2Tag() : nullptr, version));
        };
        return;
    }
    case Kind::Aiff: {
        auto* file = new TagLib::RIFF::AIFF::File(stream, false);
        m_file.reset(file);
        if (!file->isValid())
            break;
        m_format = Format::Aiff;
        // For AIFF tag() is the ID3v2 tag itself, so the same choice as for WAV is made on it.
        m_carrier = [this, file](bool create) {
            return keep(
                std::make_unique<Id3v2Tags>(create || file->hasID3v2Tag() ? file->tag() : nullptr));
        };
        m_names = [this, file] {
            return QList<QList<const TagFamily*>>{
                {keep(std::make_unique<Id3v2Tags>(file->hasID3v2Tag() ? file->tag() : nullptr))}};
        };
        m_save = [file](RunSettings::Id3Version version) {
            return file->save(versionOf(file->hasID3v2Tag() ? file->tag() : nullptr, version));
        };
        return;
    }
    case Kind::WavPack: {
        auto* file = new TagLib::WavPack::File(stream, false);
        m_file.reset(file);
        if (!file->isValid())
            break;
        m_format = Format::WavPack;
        m_carrier = [this, file](bool create) {
            return keep(std::make_unique<ApeTags>(file->APETag(create)));
        };
        m_names = [this, file] {
            return QList<QList<const TagFamily*>>{
                {keep(std::make_unique<ApeTags>(file->hasAPETag() ? file->APETag() : nullptr)),
                 keep(std::make_unique<Id3v1Tags>(file->hasID3v1Tag() ? file->ID3v1Tag()
                                                                      : nullptr))}};
        };
        m_save = [file](RunSettings::Id3Version) { return file->save(); };
        return;
    }
    case Kind::None:
        break;
    }
    // Reached by a break: the kind is None or TagLib refused the file. The format is still None
    // and no function has been set, so dropping the file is enough.
    m_file.reset();
}
