#include "gpu_managers.h"

int vornOptix_programs::find(const char*) const {
    return -1;
}

const std::vector<OptixProgramGroup>& vornOptix_programs::callable_groups() {
    changed_ = false;
    return groups_;
}

OptixStackSizes vornOptix_programs::stack_sizes(const char*) const {
    return OptixStackSizes{};
}

void vornOptix_programs::fill_callables(OptixShaderBindingTable& sbt) const {
    sbt.callablesRecordBase = 0;
    sbt.callablesRecordStrideInBytes = 48;  // the record size, also while there are none
    sbt.callablesRecordCount = 0;
}
