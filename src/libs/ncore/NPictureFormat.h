#pragma once
// The picture formats the program writes: one row per format, read by the renderer's output
// settings (the format number of the render options, its output driver and extension), by the
// image descriptions (NImageInfo's format codes and extensions) and by the results window's save
// (its file types, filters and writers). A new format is one row here.

#include <QString>

#include "NCoreGlobal.h"

struct NPictureFormat {
    const char* name;
    // The format number of the render options and the renderer's output driver; -1 and nullptr
    // for a format the renderer does not write.
    int outputType;
    const char* driver;
    // The extension the renderer's output file gets.
    const char* outputExtension;
    // The extensions that name the format, the one written first; nullptr ends the list.
    const char* extensions[3];
    // The results window's file type (0 JPEG, 1 PNG, 2 OpenEXR), its save filter and Qt's writer
    // for it (nullptr: the program's own); -1 for a format the results window does not save.
    int pictureType;
    const char* filter;
    const char* qtWriter;
    bool keepsFloats;  // half or float channels
    bool keepsAlpha;   // the renderer writes "rgba" when alpha is asked for
    // The results window's save: the dialog's first filter, and the type of a name whose
    // extension names none.
    bool firstFilter;
    bool withoutExtension;
};

namespace NPictureFormats {

// Every format, in the order the image descriptions list their extensions.
NCORE_EXPORT const NPictureFormat* begin();
NCORE_EXPORT const NPictureFormat* end();

// The row of a render-options format number, of a results-window file type; nullptr for none.
NCORE_EXPORT const NPictureFormat* fromOutputType(int outputType);
NCORE_EXPORT const NPictureFormat* fromPictureType(int pictureType);
// The first row one of whose extensions is `extension` (lower case, no dot); nullptr for none.
NCORE_EXPORT const NPictureFormat* fromExtension(const char* extension);

// The results window's save filters ("PNG Image (*.png);; ..."): the first filter, then the
// others in the table's order.
NCORE_EXPORT QString saveFilter();

}  // namespace NPictureFormats
