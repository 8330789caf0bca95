#pragma once

// The library is built with hidden visibility; its public classes are exported.
#define NTASK_EXPORT __attribute__((visibility("default")))
