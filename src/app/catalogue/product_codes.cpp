/*
 * Returns the fixed code as a string literal built at compile time.
 */
#include "product_codes.h"

namespace catalogue {
QString default_roof_window_code() {
    return QStringLiteral("CPR104");
}
}  // namespace catalogue
