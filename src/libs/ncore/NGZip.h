#pragma once

#include <QByteArray>

#include "NCoreGlobal.h"

// Single-member gzip streams (RFC 1952).
class NCORE_EXPORT NGZip {
public:
    // The gzip stream of the data deflated at zlib's level (-1 its default, 0 to 9).
    static QByteArray compress(const QByteArray& data, int level);
};
