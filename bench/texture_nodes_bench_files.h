#pragma once
// Files the texture node benchmark reads (made on first use, removed at exit).

#include <string>

namespace texture_bench {

// A 64^3 float grid "density" of voxel size 0.1, smooth values in [0, 1].
std::string volumeFile();

}  // namespace texture_bench
