#pragma once
// The display driver's own query interface: whether an NVIDIA driver is installed, how many GPUs
// it drives and its version. On Linux the driver's management library "libnvidia-ml.so.1" is
// loaded at run time, by that name only, from the system's library paths; nothing is linked at
// build time. Every call answers 0 for success; initialize() must be paired with unload().
//
// Driver versions are numbered major x 100 + minor: on Linux the driver's version text
// "major.minor[.patch]" maps to major x 100 + min(minor, 99), so "451.82" gives 45182 and
// "535.104.05" gives 53599.

#include <cstddef>

namespace gpu_driver {

int initialize();
// The number of GPUs the driver drives (at most 64 are counted).
int physicalGpuCount(int* count);
// The driver's version number and its branch text (at most 63 characters and the terminator).
int driverVersion(unsigned* version, char* branch, size_t branchSize);
int unload();

// The version number of a version text as above; 0 for a text that is no version.
unsigned versionFromText(const char* text);

#if defined(SOLMERE_GPU_DRIVER_TEST_API)
// Test builds only: a scripted driver in place of the library.
namespace testing {

struct Script {
    bool initializes = true;
    bool counts = true;
    int gpus = 1;
    bool versionReadable = true;
    const char* versionText = "535.104.05";
};

// Scripts the answers from now on (the library is not loaded while a script is set).
void script(const Script& script);
// Back to the real library.
void unscript();
// Calls since the last script() (failed calls count), and the successful initialisations.
int initializeCalls();
int successfulInitializeCalls();
int unloadCalls();

}  // namespace testing
#endif

}  // namespace gpu_driver
