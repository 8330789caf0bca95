#include "gpu/programs.h"

namespace vorn::tex {

// Without clang at configure time the build has no device programs: every texture answers none.
GpuProgram gpuProgram(GpuTexture) {
    return {};
}

}  // namespace vorn::tex
