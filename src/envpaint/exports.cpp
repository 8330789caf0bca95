// The library's boundary: createAVX2Painter, destroyAVX2Painter and
// vorn::hdri::blockedAVX2::createPainter (defined with the painter, kept whole in the library).
#include "painter.h"
