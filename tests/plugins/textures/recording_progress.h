#pragma once
// A progress class that counts its begin and end calls, installed with a scene for its life.

#include "vorn/progress.h"

namespace vorn_test {

class RecordingProgress : public vornProgress_class {
public:
    explicit RecordingProgress(vornScene* scene) : scene_(scene) { vorn_progress_class_set(scene_, this); }
    ~RecordingProgress() override { vorn_progress_class_set(scene_, nullptr); }
    void begin() override { ++begins; }
    void end() override { ++ends; }
    int begins = 0, ends = 0;

private:
    vornScene* scene_;
};

}  // namespace vorn_test
