// Engine code that asks for a header of the window's layer: must not compile, since the
// engine's include root is src/engine and the window's headers live under src/ui.
#include "base/logentry.h"
#include "ui/mainwindow.h"

int main() {
    return 0;
}
