// A stand-in for the GPU path tracer's plug-in: it answers what the test asks through the
// environment and counts how often it was loaded.
#include <vorn/gpu_info.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

int loads = 0;
struct counter {
    counter() { ++loads; }
} count_load;

class test_gpu_info : public vornGPU_info {
public:
    unsigned nvDriverVersion() override { return 45182; }
    int validDeviceStatus() override {
        const char* status = std::getenv("SOLMERE_TEST_GPU_STATUS");
        return status ? std::atoi(status) : 0;
    }
    std::vector<std::string> validDevices() override { return {"Test GPU 1", "Test GPU \xc3\xa9"}; }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) vornGPU_info* vorn_gpu_info() {
    static test_gpu_info info;
    return &info;
}

extern "C" __attribute__((visibility("default"))) int test_gpu_load_count() {
    return loads;
}
