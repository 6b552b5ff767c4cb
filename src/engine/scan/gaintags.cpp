#include "scan/gaintags.h"

#include "scan/tagwrite.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <taglib/aifffile.h>
#include <taglib/apetag.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/textidentificationframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace GainTags {

namespace {

// The keys, upper case as Vorbis comments and APE items hold them; MP4 and ID3v2 writers
// differ in case, so every look-up ignores it.
const char* const trackGainKey = "REPLAYGAIN_TRACK_GAIN";
const char* const trackPeakKey = "REPLAYGAIN_TRACK_PEAK";
const char* const albumGainKey = "REPLAYGAIN_ALBUM_GAIN";
const char* const albumPeakKey = "REPLAYGAIN_ALBUM_PEAK";
const char* const referenceKey = "REPLAYGAIN_REFERENCE_LOUDNESS";
const char* const opusTrackKey = "R128_TRACK_GAIN";
const char* const opusAlbumKey = "R128_ALBUM_GAIN";

// One key and its text; an empty text removes the key.
struct Item {
    QString key;
    QString text;
};

TagLib::String ts(const QString& text) {
    return TagLib::String(text.toUtf8().constData(), TagLib::String::UTF8);
}
QString qs(const TagLib::String& text) {
    return QString::fromStdString(text.to8Bit(true));
}

QList<Item> itemsFor(const Values& values, bool opus) {
    const bool album = values.albumGain.has_value();
    QList<Item> items;
    const QString marker = ScanRules::markerText(values.target, album, values.truePeak);
    if (opus) {
        items << Item{QLatin1String(opusTrackKey), ScanRules::opusGainText(values.trackGain)}
              << Item{QLatin1String(opusAlbumKey),
                      album ? ScanRules::opusGainText(*values.albumGain) : QString()};
        for (const char* key :
             {trackGainKey, trackPeakKey, albumGainKey, albumPeakKey, referenceKey})
            items << Item{QLatin1String(key), QString()};
    } else {
        items << Item{QLatin1String(trackGainKey), ScanRules::gainText(values.trackGain)}
              << Item{QLatin1String(trackPeakKey), ScanRules::peakText(values.trackPeak)}
              << Item{QLatin1String(albumGainKey),
                      album ? ScanRules::gainText(*values.albumGain) : QString()}
              << Item{QLatin1String(albumPeakKey),
                      album ? ScanRules::peakText(values.albumPeak.value_or(values.trackPeak))
                            : QString()}
              << Item{QLatin1String(referenceKey), ScanRules::referenceText(values.target)};
    }
    items << Item{QLatin1String(ScanRules::markerKey), marker};
    return items;
}

// ---- ID3v2 (MP3, WAV, AIFF) ----

void applyId3(TagLib::ID3v2::Tag* tag, const QList<Item>& items) {
    for (const Item& item : items) {
        // Every TXXX frame of the key, whatever the case of its description.
        TagLib::ID3v2::FrameList frames = tag->frameList("TXXX");
        for (TagLib::ID3v2::Frame* frame : frames) {
            auto* user = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
            if (user && qs(user->description()).compare(item.key, Qt::CaseInsensitive) == 0)
                tag->removeFrame(user);
        }
        if (item.text.isEmpty())
            continue;
        // Lower case as the ReplayGain frames of most writers; foobar2000 and rsgain alike.
        auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
        frame->setDescription(
            ts(item.key.startsWith(QLatin1String("REPLAYGAIN_")) ? item.key.toLower() : item.key));
        frame->setText(ts(item.text));
        tag->addFrame(frame);
    }
}

void readId3(TagLib::ID3v2::Tag* tag, ScanRules::StoredTags* stored) {
    if (!tag)
        return;
    for (TagLib::ID3v2::Frame* frame : tag->frameList("TXXX")) {
        auto* user = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
        if (!user)
            continue;
        const QString key = qs(user->description()).toUpper();
        const TagLib::StringList fields = user->fieldList();
        const QString text = fields.size() > 1 ? qs(fields[1]) : QString();
        if (key == QLatin1String(ScanRules::markerKey))
            stored->marker = text;
        else if (key == QLatin1String(trackGainKey))
            stored->trackGain = true;
        else if (key == QLatin1String(albumGainKey))
            stored->albumGain = true;
    }
}

TagLib::ID3v2::Version versionOf(TagLib::ID3v2::Tag* tag) {
    return tag && tag->header()->majorVersion() == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4;
}

// ---- Vorbis comments (FLAC, Ogg Vorbis, Ogg FLAC, Opus) ----

void applyXiph(TagLib::Ogg::XiphComment* tag, const QList<Item>& items) {
    for (const Item& item : items) {
        tag->removeFields(ts(item.key));
        if (!item.text.isEmpty())
            tag->addField(ts(item.key), ts(item.text), true);
    }
}

void readXiph(TagLib::Ogg::XiphComment* tag, ScanRules::StoredTags* stored, bool opus) {
    if (!tag)
        return;
    const TagLib::Ogg::FieldListMap fields = tag->fieldListMap();
    const auto has = [&](const char* key) {
        return fields.contains(key) && !fields[key].isEmpty();
    };
    if (has(ScanRules::markerKey))
        stored->marker = qs(fields[ScanRules::markerKey].front());
    stored->trackGain = has(opus ? opusTrackKey : trackGainKey);
    stored->albumGain = has(opus ? opusAlbumKey : albumGainKey);
}

// ---- MP4 freeform atoms ----

QString mp4Name(const QString& key) {
    const QString name = key.startsWith(QLatin1String("REPLAYGAIN_")) ? key.toLower() : key;
    return QStringLiteral("----:com.apple.iTunes:") + name;
}

void applyMp4(TagLib::MP4::Tag* tag, const QList<Item>& items) {
    for (const Item& item : items) {
        const QString name = mp4Name(item.key);
        QList<TagLib::String> gone;
        for (const auto& entry : tag->itemMap()) {
            if (qs(entry.first).compare(name, Qt::CaseInsensitive) == 0)
                gone << entry.first;
        }
        for (const TagLib::String& key : gone)
            tag->removeItem(key);
        if (!item.text.isEmpty())
            tag->setItem(ts(name), TagLib::MP4::Item(TagLib::StringList(ts(item.text))));
    }
}

void readMp4(TagLib::MP4::Tag* tag, ScanRules::StoredTags* stored) {
    if (!tag)
        return;
    for (const auto& entry : tag->itemMap()) {
        const QString name = qs(entry.first);
        const auto is = [&](const char* key) {
            return name.compare(mp4Name(QLatin1String(key)), Qt::CaseInsensitive) == 0;
        };
        const TagLib::StringList texts = entry.second.toStringList();
        if (is(ScanRules::markerKey) && !texts.isEmpty())
            stored->marker = qs(texts.front());
        else if (is(trackGainKey))
            stored->trackGain = true;
        else if (is(albumGainKey))
            stored->albumGain = true;
    }
}

// ---- APE (WavPack) ----

void applyApe(TagLib::APE::Tag* tag, const QList<Item>& items) {
    for (const Item& item : items) {
        tag->removeItem(ts(item.key));
        if (!item.text.isEmpty())
            tag->addValue(ts(item.key), ts(item.text), true);
    }
}

void readApe(TagLib::APE::Tag* tag, ScanRules::StoredTags* stored) {
    if (!tag)
        return;
    const TagLib::APE::ItemListMap items = tag->itemListMap(); // keys upper case
    const auto has = [&](const char* key) { return items.contains(key) && !items[key].isEmpty(); };
    if (has(ScanRules::markerKey))
        stored->marker = qs(items[ScanRules::markerKey].toString());
    stored->trackGain = has(trackGainKey);
    stored->albumGain = has(albumGainKey);
}

// Applies values to the file at name (a copy) and saves it; false when TagLib could not.
bool applyTo(const char* name, MediaKind::Kind kind, const Values& values) {
    using MediaKind::Kind;
    switch (kind) {
    case Kind::Mp3: {
        TagLib::MPEG::File file(name, false);
        if (!file.isValid())
            return false;
        const TagLib::ID3v2::Version version =
            versionOf(file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr);
        applyId3(file.ID3v2Tag(true), itemsFor(values, false));
        return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, version,
                         TagLib::File::DoNotDuplicate);
    }
    case Kind::Mp4: {
        TagLib::MP4::File file(name, false);
        if (!file.isValid() || !file.tag())
            return false;
        applyMp4(file.tag(), itemsFor(values, false));
        return file.save();
    }
    case Kind::Flac: {
        TagLib::FLAC::File file(name, false);
        if (!file.isValid())
            return false;
        applyXiph(file.xiphComment(true), itemsFor(values, false));
        return file.save();
    }
    case Kind::Ogg: {
        // ".ogg" holds Vorbis, FLAC or, now and then, Opus.
        {
            TagLib::Ogg::Vorbis::File file(name, false);
            if (file.isValid()) {
                applyXiph(file.tag(), itemsFor(values, false));
                return file.save();
            }
        }
        {
            TagLib::Ogg::FLAC::File file(name, false);
            if (file.isValid()) {
                applyXiph(file.tag(), itemsFor(values, false));
                return file.save();
            }
        }
        return applyTo(name, Kind::Opus, values);
    }
    case Kind::Opus: {
        TagLib::Ogg::Opus::File file(name, false);
        if (!file.isValid())
            return false;
        applyXiph(file.tag(), itemsFor(values, true));
        return file.save();
    }
    case Kind::Wav: {
        TagLib::RIFF::WAV::File file(name, false);
        if (!file.isValid())
            return false;
        const TagLib::ID3v2::Version version =
            versionOf(file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr);
        applyId3(file.ID3v2Tag(), itemsFor(values, false));
        return file.save(TagLib::RIFF::WAV::File::AllTags, TagLib::File::StripNone, version);
    }
    case Kind::Aiff: {
        TagLib::RIFF::AIFF::File file(name, false);
        if (!file.isValid())
            return false;
        const TagLib::ID3v2::Version version = versionOf(file.hasID3v2Tag() ? file.tag() : nullptr);
        applyId3(file.tag(), itemsFor(values, false));
        return file.save(version);
    }
    case Kind::WavPack: {
        TagLib::WavPack::File file(name, false);
        if (!file.isValid())
            return false;
        applyApe(file.APETag(true), itemsFor(values, false));
        return file.save();
    }
    case Kind::None:
        break;
    }
    return false;
}

std::optional<ScanRules::StoredTags> readFrom(const char* name, MediaKind::Kind kind) {
    using MediaKind::Kind;
    ScanRules::StoredTags stored;
    switch (kind) {
    case Kind::Mp3: {
        TagLib::MPEG::File file(name, false);
        if (!file.isValid())
            return std::nullopt;
        readId3(file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr, &stored);
        return stored;
    }
    case Kind::Mp4: {
        TagLib::MP4::File file(name, false);
        if (!file.isValid())
            return std::nullopt;
        readMp4(file.tag(), &stored);
        return stored;
    }
    case Kind::Flac: {
        TagLib::FLAC::File file(name, false);
        if (!file.isValid())
            return std::nullopt;
        readXiph(file.hasXiphComment() ? file.xiphComment() : nullptr, &stored, false);
        return stored;
    }
    case Kind::Ogg: {
        {
            TagLib::Ogg::Vorbis::File file(name, false);
            if (file.isValid()) {
                readXiph(file.tag(), &stored, false);
                return stored;
            }
        }
        {
            TagLib::Ogg::FLAC::File file(name, false);
            if (file.isValid()) {
                readXiph(file.tag(), &stored, false);
                return stored;
            }
        }
        return readFrom(name, Kind::Opus);
    }
    case Kind::Opus: {
        TagLib::Ogg::Opus::File file(name, false);
        if (!file.isValid())
            return std::nullopt;
        readXiph(file.tag(), &stored, true);
        return stored;
    }
    case Kind::Wav: {
        TagLib::RIFF::WAV::File file(name, false);
        if (!file.isValid())
            return std::nullopt;
        readId3(file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr, &stored);
        return stored;
    }
    case Kind::Aiff: {
        TagLib::RIFF::AIFF::File file(name, false);
        if (!file.isValid())
            return std::nullopt;
        readId3(file.hasID3v2Tag() ? file.tag() : nullptr, &stored);
        return stored;
    }
    case Kind::WavPack: {
        TagLib::WavPack::File file(name, false);
        if (!file.isValid())
            return std::nullopt;
        readApe(file.APETag(false), &stored);
        return stored;
    }
    case Kind::None:
        break;
    }
    return std::nullopt;
}

} // namespace

WriteResult write(const QString& path, const Values& values, RenameJournal* journal) {
    const auto carries = [&values](const std::optional<ScanRules::StoredTags>& stored) {
        return stored && ScanRules::carriesResult(*stored, values.target,
                                                  values.albumGain.has_value(), values.truePeak);
    };
    TagWrite::Edit edit;
    edit.apply = [&values](const char* name, MediaKind::Kind kind) {
        return applyTo(name, kind, values);
    };
    edit.check = [&](const char* name, MediaKind::Kind kind) {
        return carries(readFrom(name, kind));
    };
    edit.applyFlac = [&](TagLib::FLAC::File* file) {
        applyXiph(file->xiphComment(true), itemsFor(values, false));
        return true;
    };
    edit.checkFlac = [&](TagLib::FLAC::File* file) {
        ScanRules::StoredTags stored;
        readXiph(file->xiphComment(), &stored, false);
        return carries(stored);
    };
    edit.journal = journal;
    edit.kind = RenameJournal::WriteKind::Gain;
    const TagWrite::Result result = TagWrite::write(path, edit);
    return {result.written, result.why};
}

namespace {

// The Vorbis comment of a FLAC or Ogg Vorbis file, for the gain tools' undo.
template <typename Use>
bool withXiph(const char* name, MediaKind::Kind kind, bool save, const Use& use) {
    if (kind == MediaKind::Kind::Flac) {
        TagLib::FLAC::File file(name, false);
        if (!file.isValid())
            return false;
        use(file.xiphComment(true));
        return !save || file.save();
    }
    if (kind == MediaKind::Kind::Ogg) {
        TagLib::Ogg::Vorbis::File file(name, false);
        if (!file.isValid() || !file.tag())
            return false;
        use(file.tag());
        return !save || file.save();
    }
    return false;
}

QHash<QString, QStringList> replayGainOf(TagLib::Ogg::XiphComment* tag) {
    QHash<QString, QStringList> fields;
    if (!tag)
        return fields;
    const TagLib::Ogg::FieldListMap map = tag->fieldListMap();
    for (auto field = map.begin(); field != map.end(); ++field) {
        const QString key = qs(field->first).toUpper();
        if (!key.startsWith(QLatin1String("REPLAYGAIN_")))
            continue;
        for (const TagLib::String& value : field->second)
            fields[key] << qs(value);
    }
    return fields;
}

} // namespace

std::optional<QHash<QString, QStringList>> replayGainFields(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    QHash<QString, QStringList> fields;
    if (!withXiph(name.constData(), MediaKind::of(path), false,
                  [&](TagLib::Ogg::XiphComment* tag) { fields = replayGainOf(tag); }))
        return std::nullopt;
    return fields;
}

WriteResult restoreReplayGain(const QString& path, const QHash<QString, QStringList>& fields) {
    const auto apply = [&fields](TagLib::Ogg::XiphComment* tag) {
        for (const QString& key : replayGainOf(tag).keys())
            tag->removeFields(ts(key));
        for (auto field = fields.begin(); field != fields.end(); ++field) {
            for (const QString& value : field.value())
                tag->addField(ts(field.key()), ts(value), false);
        }
    };
    TagWrite::Edit edit;
    edit.apply = [&](const char* name, MediaKind::Kind kind) {
        return withXiph(name, kind, true, apply);
    };
    edit.check = [&](const char* name, MediaKind::Kind kind) {
        QHash<QString, QStringList> now;
        return withXiph(name, kind, false,
                        [&](TagLib::Ogg::XiphComment* tag) { now = replayGainOf(tag); }) &&
               now == fields;
    };
    edit.applyFlac = [&](TagLib::FLAC::File* file) {
        apply(file->xiphComment(true));
        return true;
    };
    edit.checkFlac = [&](TagLib::FLAC::File* file) {
        return replayGainOf(file->xiphComment()) == fields;
    };
    const TagWrite::Result result = TagWrite::write(path, edit);
    return {result.written, result.why};
}

std::optional<ScanRules::StoredTags> readStored(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    return readFrom(name.constData(), MediaKind::of(path));
}

bool carriesResult(const QString& path, double target, bool albumMode, bool truePeak) {
    const std::optional<ScanRules::StoredTags> stored = readStored(path);
    return stored && ScanRules::carriesResult(*stored, target, albumMode, truePeak);
}

bool flacCarriesReplayGain(const QString& path, bool albumMode) {
    const QByteArray name = QFile::encodeName(path);
    TagLib::FLAC::File file(name.constData(), false);
    if (!file.isValid() || !file.hasXiphComment())
        return false;
    const TagLib::Ogg::FieldListMap fields = file.xiphComment()->fieldListMap();
    const auto has = [&](const char* key) {
        return fields.contains(key) && !fields[key].isEmpty();
    };
    return has(trackGainKey) && has(trackPeakKey) &&
           (!albumMode || (has(albumGainKey) && has(albumPeakKey)));
}

} // namespace GainTags
