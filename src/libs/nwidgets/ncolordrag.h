#pragma once

#include <NsgColor.h>

#include <QByteArray>
#include <QDataStream>
#include <QMetaType>

#include "nwidgets_export.h"

class QMimeData;

Q_DECLARE_METATYPE(nsg::Color)

// Reading dragged colours: the data-stream record of one nsg::Color and the payloads of the
// colour MIME types (NMimeTypes::COLOR, NMimeTypes::MULTI_COLOR, Qt's own colour data).

// Reads one colour record into `color`: versions 1 and 2 hold one colour, version 3 a count,
// the multi-colour flag, the active index, the colour's own name and that many colour bodies,
// which replace the entries at their positions or are appended. True when a known version was
// read in full. A count that is negative or larger than the bytes left can hold is refused
// before anything is changed; reading stops at the first body that leaves the stream failed.
// Another version consumes only its version int. Detaches `color` before changing it.
NWIDGETS_EXPORT bool readColorRecord(QDataStream& stream, nsg::Color& color);
NWIDGETS_EXPORT QDataStream& operator>>(QDataStream& stream, nsg::Color& color);

// The colour of one "vantor/ncolor" payload, read into a default nsg::Color.
NWIDGETS_EXPORT nsg::Color colorFromColorRecord(const QByteArray& payload);
// The colour of a "vantor/multincolor" payload: the first record read into a default colour,
// every entry of each further record appended to it. Reading stops at the first record that
// fails; an empty payload gives the default colour.
NWIDGETS_EXPORT nsg::Color colorFromMultiColorRecords(const QByteArray& payload);
// Qt's colour data as a one-entry RGB colour without name (alpha dropped).
NWIDGETS_EXPORT nsg::Color colorFromQtColorData(const QMimeData& data);

// The smallest colour body with a name: three floats and an empty string.
constexpr qint64 kSmallestNamedColorBody = 3 * 8 + 4;
