#pragma once
// Sizes of text and markers drawn over pictures, held back on high-DPI screens.

// The size, unless the largest logical DPI over all screens (found once, at least 96) is above 96
// and DPI / 72 x size exceeds the cap; then the cap.
int screen_dpi_limited_size(int size, int cap);

// The same rule for a given DPI.
int dpi_limited_size(int size, int cap, double dpi);
