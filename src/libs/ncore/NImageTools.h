#pragma once

#include <QPixmap>
#include <QSize>

#include "NCoreGlobal.h"

namespace NImageTools {
// Paints the source centred into the target (a larger source is cropped, centred, with a warning);
// an equal-size target becomes a copy of the source.
NCORE_EXPORT void centerPixmapOnPixmap(QPixmap& target, const QPixmap& source);
// The pixmap fitted into the size (shrunk keeping its aspect ratio, never enlarged), centred on
// a transparent pixmap of that size.
NCORE_EXPORT QPixmap transparantScalePixmap(const QPixmap& pixmap, const QSize& size);
}  // namespace NImageTools
