/*
 * Registers the icons by hand, as a static library needs.
 */
#include "ui/resources.h"

#include <QtGlobal>

void sonvelInitResources() {
    Q_INIT_RESOURCE(Ressourcen);
}
