// The same as widget.cpp with a Core header in its place: compiles and links.
#include "run/core.h"

#include <QObject>

int main() {
    Core core;
    return core.fileList.size();
}
