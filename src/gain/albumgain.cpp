#include "sonvel.h"

// Filled in with the album gain pass.
void Sonvel::processFiles_AlbumGain() {}
void Sonvel::processOutput_AlbumGain() {}
void Sonvel::processAlbumGain_Coverdownload() {}
