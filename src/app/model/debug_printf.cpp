#include "debug_printf.h"

void debug_printf(const char*, ...) {}
