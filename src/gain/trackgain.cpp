#include "sonvel.h"

// Filled in with the track gain pass.
void Sonvel::processFiles_TrackGain() {}
void Sonvel::processOutput() {}
