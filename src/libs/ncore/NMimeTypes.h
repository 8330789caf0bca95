#pragma once

#include <QString>

#include "NCoreGlobal.h"

// MIME types under which the libraries drag their data between widgets.
class NCORE_EXPORT NMimeTypes {
public:
    // One colour record ("vantor/ncolor").
    static const QString COLOR;
    // Colour records one after the other until the data ends ("vantor/multincolor").
    static const QString MULTI_COLOR;
};
