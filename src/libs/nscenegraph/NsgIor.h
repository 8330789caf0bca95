#pragma once
// Reader of measured complex refractive indices: ".nk" / ".ior" files (a first line with the unit,
// range and interval count, then one n, k pair per line) and ".csv" files (wavelength, n, k).

#include <string>

#include "NsgGlobal.h"
#include "NsgValues.h"

namespace nsg {

// Fills out with (wavelength in nm, n, k) triples in file order. False, with out untouched, when
// the file gives no samples (missing, unreadable, another extension, no usable line). Problems are
// reported on standard error; nothing is thrown.
NSG_EXPORT bool loadIORFile(const std::string& path, FloatArray& out);

}  // namespace nsg
