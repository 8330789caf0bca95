#pragma once
// The program's debug trace for renderer-side code: a printf-style call whose text goes nowhere in
// this build. Kept in a library of its own below the model and the RT API so both may call it.

void debug_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
