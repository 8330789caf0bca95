#pragma once

#include <QString>
#include <utility>

#include "NCoreGlobal.h"

// Splits a trailing number off a name: "Wall #12" gives ("Wall", 12), "Wall12" gives
// ("Wall", 12). Without a trailing number (or one too large for an int): the whole
// text and -1.
NCORE_EXPORT std::pair<QString, int> splitTrailingNumber(const QString& text);
