#pragma once

#include "run/catalogue.h"

/// Makes the compiled-in icons available; the program and the tests call it before any window.
void sonvelInitResources();
