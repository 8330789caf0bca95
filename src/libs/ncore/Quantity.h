#pragma once

// The kinds of value that the unit code converts and labels.
enum class Quantity : int {
    Numeric = 0,
    Length = 1,
    LinearDensity = 2,
    VolumeDensity = 3,
    SurfaceThickness = 4,
    Angle = 5,
    Pixel = 6,
    Percent = 7,
};
