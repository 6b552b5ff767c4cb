// The same as widget.cpp and window.cpp with an engine header in their place: compiles and
// links.
#include "base/logentry.h"

#include <QObject>

int main() {
    LogEntry entry;
    return entry.path.size();
}
