#pragma once

#include "base/catalogue.h"

/// Makes the compiled-in icons available; the program and the tests call it before any window.
void sonvelInitResources();
