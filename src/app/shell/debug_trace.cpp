#include "debug_trace.h"

void debug_trace(const char* /*format*/, ...) {}
