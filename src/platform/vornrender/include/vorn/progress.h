#pragma once
// Progress of long work: a client installs a progress class with a scene; the core's progress
// value and text follow every vorn_progress_set.

#include "vorn/types.h"

class VORN_API vornProgress_class {
public:
    virtual ~vornProgress_class();
    virtual void begin();
    virtual void end();
    // Called on every change of text or value (any thread).
    virtual void update(const char* text, float value);
};

// The scene's progress class (null when none is installed).
VORN_API void vorn_progress_class_set(vornScene* scene, vornProgress_class* progress);
VORN_API vornProgress_class* vorn_progress_class_get(vornScene* scene);
// Text and value; the text is copied.
VORN_API void vorn_progress_set(vornScene* scene, const char* text, float value);
// Adds to the value (thread-safe; worker threads call it).
VORN_API void vorn_progress_add(vornScene* scene, float delta);
// The text of the last vorn_progress_set with text ("" at first).
VORN_API const char* vorn_progress_text(vornScene* scene);

// Where an image rendering is: its current pass, and its region (band) out of the count.
VORN_API void vorn_sample_progress_set(vornScene* scene, int pass);
VORN_API int vorn_sample_progress_get(vornScene* scene);
VORN_API void vorn_region_progress_set(vornScene* scene, int region, int count);
VORN_API void vorn_region_progress_get(vornScene* scene, int* region, int* count);
