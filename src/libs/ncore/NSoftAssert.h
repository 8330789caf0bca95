#pragma once

#include "NCoreGlobal.h"

// Logs a broken internal condition as one debug message and lets the caller go on
// with its failure result instead of ending the program.
NCORE_EXPORT void nSoftAssertionFailed(const char* condition, const char* function, const char* file,
                                       int line);

// Evaluates to the condition's truth; logs when it fails.
//   if (!N_SOFT_ASSERT(cmd != nullptr)) return false;
#define N_SOFT_ASSERT(cond) \
    (static_cast<bool>(cond) ? true : (nSoftAssertionFailed(#cond, __func__, __FILE__, __LINE__), false))
