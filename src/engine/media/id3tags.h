#pragma once

#include <QString>

/// The tag values of one file that names are made of; 0, empty or false where the file has
/// none.
struct ID3Tags {
    int track = 0;
    int year = 0;
    QString title;
    QString album;
    QString artist;
    QString genre;
    /// The artist the album as a whole goes by (TPE2, ALBUMARTIST, aART): "Various Artists"
    /// on most compilations.
    QString albumArtist;
    /// The disc of a set, the number before "/" (TPOS, DISCNUMBER, disk).
    int disc = 0;
    /// The file says it belongs to a compilation (TCMP, COMPILATION, cpil).
    bool compilation = false;
};
