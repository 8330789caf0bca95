#pragma once

#include <QDataStream>

#include "NColor.h"
#include "NCoreGlobal.h"

// The data-stream record of one colour, used for dragged colours and stored swatches: an int
// version, then X, Y, Z as floats (8 bytes each at the stream's default precision) and, from
// version 2 on, the name as a QString. Written always as version 2, so every colour is stored
// as XYZ.

// Colour body of a record without its version: X, Y, Z and, when `withName`, the name. Fills
// `color` (an XYZ colour) only when the stream is still good afterwards.
NCORE_EXPORT bool readColorBody(QDataStream& stream, NColor& color, bool withName);

// Reads one record. True when it was a version 1 or 2 record read in full; then `color` is the
// XYZ colour it holds (version 1 without a name). Another version consumes only the version int
// and leaves `color` as it was; so does a truncated record (the stream is then failed).
NCORE_EXPORT bool readColorRecord(QDataStream& stream, NColor& color);

NCORE_EXPORT QDataStream& operator<<(QDataStream& stream, const NColor& color);
NCORE_EXPORT QDataStream& operator>>(QDataStream& stream, NColor& color);
