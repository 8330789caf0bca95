#pragma once

// The main program's printf-style debug trace. It prints nothing: the texts stay in the code
// as the record of what the program would report.
void debug_trace(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
