#pragma once
// The companions of a context that translate the rest of the scene, each in its own header:
// lights (gpu_emitters.h), the photon pass (gpu_photons.h), the output layers
// (gpu_output_layers.h), the constant tables (gpu_sample_tables.h), the environment
// (gpu_environment.h) and the scene instances (gpu_instances.h); textures are the texture
// cache's (gpu_texture_cache.h).

#include "gpu_emitters.h"
#include "gpu_environment.h"
#include "gpu_instances.h"
#include "gpu_output_layers.h"
#include "gpu_photons.h"
#include "gpu_sample_tables.h"
