#pragma once
// The atomic image-file writer lives in the core, shared with the baked channels.
#include "vorn/atomic_image_file.h"
