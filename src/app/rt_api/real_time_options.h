#pragma once
// The real-time options record: defaults of a new record and the block a saved scene keeps.

#include "vorn/rt_api.h"

class vornScene_api;

vornRT_opt* real_time_options_new();
void real_time_options_delete(vornRT_opt* options);
void real_time_options_write(const vornRT_opt& options, vornScene& scene, vornScene_api& writer);

// The record a scene's parts share under the repository name "vornRT_opt": the one found there, or
// a new one with the defaults that is entered there (owned then says the caller must release it).
vornRT_opt* real_time_options_attach(vornScene* scene, bool& owned);
// Releases an attached record: an owned one leaves the repository and is deleted; a found one is
// left alone.
void real_time_options_detach(vornScene* scene, vornRT_opt* options, bool owned);
