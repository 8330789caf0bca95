#pragma once
// The CUDA runtime's error names and texts by numeric code.
#include <vector>

namespace cuda_sim {
const char* errorName(int code);
const char* errorText(int code);
std::vector<int> knownErrors();
}  // namespace cuda_sim
