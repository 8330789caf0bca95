#pragma once
// Fixed product codes of the catalogue.

#include <QString>

namespace catalogue {
// The centre-pivot roof window that projects from before product names were stored were made
// with; their openings take this name when read.
QString default_roof_window_code();
}  // namespace catalogue
