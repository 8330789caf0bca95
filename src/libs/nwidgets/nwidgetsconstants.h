#pragma once

#include <map>
#include <string>

#include "nwidgets_export.h"

class QRegularExpression;

namespace nwidgets {

// A theme name mapped to its variables (name to value), both ordered by byte order.
using ColorPalette = std::map<std::string, std::map<std::string, std::string>>;

// The palette of the style sheet parsed last; replaced by every parse.
NWIDGETS_EXPORT ColorPalette& lastColorPalette();

// Matches one C-style block comment, line breaks included, as short as possible.
NWIDGETS_EXPORT const QRegularExpression& blockCommentPattern();

}  // namespace nwidgets
