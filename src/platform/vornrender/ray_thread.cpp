#include "vorn/ray_thread.h"

#include <thread>
#include <vector>

#include "scene_impl.h"
#include "vorn/ray.h"
#include "vorn/threads.h"

struct vornRay_thread::Workers {
    vornScene* scene = nullptr;
    std::vector<std::thread> threads;
    std::vector<int> slots;
};

vornRay_thread::vornRay_thread() : workers_(new Workers) {}

vornRay_thread::~vornRay_thread() {
    wait_for_threads();
    delete workers_;
}

bool vornRay_thread::start_threads(vornScene& scene, unsigned n) {
    wait_for_threads();
    workers_->scene = &scene;
    const unsigned count = n ? n : static_cast<unsigned>(vorn_thread_count(&scene));
    for (unsigned i = 0; i < count; ++i) {
        const int slot = vorn_thread_id_get(&scene);
        if (slot < 0 || !vorn_scene_thread_init(&scene, slot)) break;
        workers_->slots.push_back(slot);
    }
    for (size_t i = 0; i < workers_->slots.size(); ++i) {
        const int slot = workers_->slots[i];
        workers_->threads.emplace_back([this, &scene, slot, i] {
            vornRay* ray = vorn_get_primary_ray(&scene, slot, VORN_RAY_CAMERA);
            if (!ray) return;
            run(*ray, static_cast<int>(i));
            vorn_release_primary_ray(&scene, ray);
        });
    }
    return !workers_->threads.empty();
}

void vornRay_thread::wait_for_threads() {
    for (auto& t : workers_->threads) t.join();
    workers_->threads.clear();
    if (workers_->scene)
        for (int s : workers_->slots) vorn_scene_thread_exit(workers_->scene, s);
    workers_->slots.clear();
}
