#pragma once
// The real-time options record: defaults of a new record and the block a saved scene keeps.

#include "vorn/rt_api.h"

class vornScene_api;

vornRT_opt* real_time_options_new();
void real_time_options_delete(vornRT_opt* options);
void real_time_options_write(const vornRT_opt& options, vornScene& scene, vornScene_api& writer);
