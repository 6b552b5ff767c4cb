#include "sonvel.h"

// Filled in with the settings store.
void Sonvel::loadSettings()
{
    replayGainEnabled = true;
    trackGainMode = true;
    targetVolume = 89;
}

void Sonvel::saveSettings() {}

void Sonvel::showPreferencesDialog() {}
