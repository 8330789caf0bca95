/*
 * Limits sizes by a cap that applies only above 96 logical DPI.
 */
#include "screen_dpi.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace {

double largest_logical_dpi() {
    // Starting at 96 also gives an answer when there are no screens.
    double dpi = 96.0;
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen) dpi = std::max(dpi, screen->logicalDotsPerInch());
    return dpi;
}

}  // namespace

int dpi_limited_size(int size, int cap, double dpi) {
    // At 144 DPI a size of 12 counts as 144 / 72 * 12 = 24, so a cap of 14 returns 14. At 96 DPI
    // the cap is not looked at.
    if (dpi > 96.0 && dpi / 72.0 * double(size) > double(cap)) return cap;
    return size;
}

int screen_dpi_limited_size(int size, int cap) {
    // Evaluated on the first call, which therefore has to come after the application object
    // exists; screens connected later do not change it.
    static const double dpi = largest_logical_dpi();
    return dpi_limited_size(size, cap, dpi);
}
