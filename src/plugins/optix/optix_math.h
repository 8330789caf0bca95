#pragma once
// Matrix and device helpers of the GPU back end. Matrices are 4 x 4 doubles stored as four
// columns (element (row r, column c) at [4c + r]).

namespace vorn_optix {

void transpose4x4(double m[16]);
void toFloat4x4(const double m[16], float out[16]);
// out = a b (out may not alias a or b).
void multiply4x4(const double a[16], const double b[16], double out[16]);
// Inverts in place; refused (false, matrix unchanged) when |determinant| < 1e-30.
bool invert4x4(double m[16]);
// The largest length among the three axis columns of the upper 3 x 3 part.
double maxAxisScale(const double m[16]);
// m (p, 1), without division.
void transformPoint(const double m[16], const double p[3], double out[3]);
// The current CUDA device (0 when the device layer cannot tell).
int currentDevice();

}  // namespace vorn_optix
