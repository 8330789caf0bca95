// A library that looks like the driver's OptiX library but lacks its entry point.
extern "C" __attribute__((visibility("default"))) int optixSimNoEntry() {
    return 0;
}
