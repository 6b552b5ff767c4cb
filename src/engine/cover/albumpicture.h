#pragma once

#include "settings/runsettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

/// The picture an album has already, before any service is asked, and the size a cover is
/// kept at.
namespace AlbumPicture {

/// The folder's own picture, as players and taggers name it: cover.jpg first (the name this
/// program saves), then folder.jpg, front.jpg and their .jpeg forms, in any letter case. Empty
/// when the folder holds none; a link that leads nowhere is none.
QString folderPicture(const QString& folder);

/// True when every one of files carries a front cover of its own (and there is at least one).
bool filesCarryFront(const QStringList& files);

/// The longest side a cover of size is kept at; 0 keeps any size.
int longestSide(RunSettings::CoverSize size);

/// The JPEG quality of a cover scaled down to the size asked.
constexpr int scaledQuality = 90;

/// jpeg as it is when it fits size, or scaled down (smoothly, its proportions kept) so that
/// its longer side is the size's, saved as JPEG at scaledQuality. Empty when jpeg is no
/// picture Qt can read.
QByteArray fitToSize(const QByteArray& jpeg, RunSettings::CoverSize size);

} // namespace AlbumPicture
