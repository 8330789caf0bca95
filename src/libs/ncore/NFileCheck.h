#pragma once

#include <QString>

#include "NCoreGlobal.h"

namespace NFileCheck {

// True when the path names a regular file (or a link to one). A FIFO, a device or a folder would
// block a reader or never end; `reason`, when given, then says what the path is instead.
NCORE_EXPORT bool isRegularFile(const QString& path, QString* reason = nullptr);

}  // namespace NFileCheck
