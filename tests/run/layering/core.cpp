// The same as widget.cpp and window.cpp with an engine header in their place: compiles and
// links.
#include "base/logentry.h"

#include <QObject>

int main() {
    const LogEntry entry(LogEntry::NotValid);
    return entry.path.size();
}
