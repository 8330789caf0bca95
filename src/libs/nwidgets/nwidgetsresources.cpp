#include "nactionstate.h"

// Generated with the library's picture bundle.
int qInitResources_nwidgets_images();

int vantorwidgets_init_resources() {
    qInitResources_nwidgets_images();
    return 1;
}
