#include "scan/picturewrite.h"

#include "media/gaintags.h"
#include "scan/loudnessscan.h"

#include <QFile>

namespace PictureWrite {

TagWrite::Result write(const QString& path, const PictureTags::Picture& picture, WriteLog* log,
                       const std::atomic<bool>* stop) {
    using Result = LoudnessScan::Measurement::Result;
    // The scanner's refusals hold here too: a file whose tags or audio are broken is not
    // written into, for a save would keep only what TagLib made of it.
    if (MediaKind::of(path) == MediaKind::Kind::Flac) {
        if (const QString fault = GainTags::flacCommentFault(path); !fault.isEmpty())
            return {false, fault};
    }
    const LoudnessScan::Reach before = LoudnessScan::reach(path, stop);
    switch (before.result) {
    case Result::Stopped:
        return {false, QString()};
    case Result::NotDecodable:
        return {false, QStringLiteral("its audio cannot be decoded (%1)").arg(before.why)};
    case Result::Partly:
        return {false, QStringLiteral("its audio breaks off (%1)").arg(before.why)};
    case Result::Measured:
    case Result::NoGatedBlock:
        break;
    }
    TagWrite::Edit edit;
    edit.apply = [&picture](const char* copy, MediaKind::Kind kind) {
        return PictureTags::applyTo(copy, kind, picture);
    };
    QString lost;
    // The copy must carry the picture, decode as far as the file did and keep every tag
    // FFmpeg read in it, else it does not take the file's place.
    edit.check = [&](const char* copy, MediaKind::Kind kind) {
        if (!PictureTags::carries(copy, kind, picture.data))
            return false;
        const LoudnessScan::Reach after = LoudnessScan::reach(QFile::decodeName(copy), stop);
        if (after.result != before.result || after.frames != before.frames) {
            lost = QStringLiteral("the audio would change");
            return false;
        }
        for (auto tag = before.tags.begin(); tag != before.tags.end(); ++tag) {
            if (after.tags.value(tag.key()) != tag.value()) {
                lost = QStringLiteral("the tag %1 would not read back").arg(tag.key());
                return false;
            }
        }
        return true;
    };
    edit.log = log;
    edit.kind = WriteLog::WriteKind::Picture;
    edit.room = picture.data.size() * 2 + (1 << 20);
    TagWrite::Result result = TagWrite::write(path, edit);
    if (!result.written && !lost.isEmpty())
        result.why = lost;
    return result;
}

} // namespace PictureWrite
