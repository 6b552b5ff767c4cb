// Engine code that asks for a widget: must not compile.
#include "run/core.h"

#include <QWidget>

int main() {
    return 0;
}
