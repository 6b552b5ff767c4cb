#pragma once

#include "media/picturetags.h"
#include "media/tagwrite.h"

#include <QString>

#include <atomic>

/// Puts a front cover into a media file under the scanner's eye: the file must decode before
/// and after as it did.
namespace PictureWrite {

/// Puts picture into the file at path as PictureTags::applyTo() does, through TagWrite (a
/// checked copy renamed over it, written down in log first). A file the scanner would refuse
/// (a broken FLAC comment block, audio that does not decode to its end) is left alone, and so
/// is one whose written copy would not decode as far as it did or would lose a tag FFmpeg
/// reads in it; why says which. stop, when set, ends the decoding (why is then empty).
TagWrite::Result write(const QString& path, const PictureTags::Picture& picture, WriteLog* log,
                       const std::atomic<bool>* stop = nullptr);

} // namespace PictureWrite
