#pragma once

#include <QString>

#include "NCoreGlobal.h"

namespace NFileCheck {

// True when the path names a regular file (or a link to one). A FIFO, a device or a folder would
// block a reader or never end; `reason`, when given, then says what the path is instead.
NCORE_EXPORT bool isRegularFile(const QString& path, QString* reason = nullptr);

// True when both paths name one file that exists, by any name (another spelling, a link, a hard
// link): a command's output must never replace its own input.
NCORE_EXPORT bool sameFile(const QString& a, const QString& b);

}  // namespace NFileCheck
