#pragma once

#include <QString>

/// The six tag values of one file; 0 or empty where the file has none.
struct ID3Tags {
    int track = 0;
    int year = 0;
    QString title;
    QString album;
    QString artist;
    QString genre;
};
