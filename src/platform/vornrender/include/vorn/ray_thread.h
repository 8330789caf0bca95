#pragma once
// Worker threads that each run one job with their own ray.

#include "vorn/types.h"

class VORN_API vornRay_thread {
public:
    vornRay_thread();
    // 0: called once on every worker with that worker's primary ray and its index 0..n-1.
    virtual void run(vornRay& ray, int index) = 0;
    virtual ~vornRay_thread();  // 1: waits for running workers

    // Starts n workers (n = 0: the scene's thread count); false when none could start.
    bool start_threads(vornScene& scene, unsigned n);
    // Waits until every worker has returned from run().
    void wait_for_threads();

private:
    struct Workers;
    Workers* workers_;
};
