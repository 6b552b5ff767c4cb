#include "gain/albumpass.h"
#include "gain/trackpass.h"
#include "run/sonvelrun.h"
#include "ui/sonvel.h"

// The window's names for the steps of the gain passes, which the engine runs.

void Sonvel::processFiles_TrackGain() {
    run->trackPass()->processFiles_TrackGain();
}

void Sonvel::processFiles_AlbumGain() {
    run->albumPass()->processFiles_AlbumGain();
}

void Sonvel::processOutput_AlbumGain() {
    run->albumPass()->processOutput_AlbumGain();
}

void Sonvel::processAlbumGain_Coverdownload() {
    run->albumPass()->processAlbumGain_Coverdownload();
}
