// Engine code that asks for a widget: must not compile.
#include "base/logentry.h"

#include <QWidget>

int main() {
    return 0;
}
