#pragma once
// The two small interfaces per-texel producers work through: the registry of a target's output
// channels, and the evaluators that fill a texel record.

#include "vorn/bake.h"
#include "vorn/types.h"

class vornIllum_api;

namespace vorn::bake {

class ChannelRegistry {
public:
    virtual ~ChannelRegistry() = default;
    // A new channel of `components` floats per texel; its id.
    virtual TextureId create_channel(int components, const char* name) = 0;
    // The channel's offset in the texel record, -1 when unknown.
    virtual int32_t channel_offset(TextureId id) = 0;
    // Floats per texel: an offset is accepted only when offset + components fits.
    virtual int32_t floats_per_texel() const = 0;
};

// The offset of a channel of `components` floats, -1 when the registry has none or the channel
// would not fit the texel record.
int32_t bindOffset(ChannelRegistry& registry, TextureId id, int components);

class Evaluator {
public:
    virtual ~Evaluator() = default;
    virtual void prepare(vornRay& ray) { (void)ray; }
    virtual void bind(ChannelRegistry& registry) = 0;
    virtual void set_illum(vornIllum_api* module) { (void)module; }
    virtual void evaluate(vornRay& ray) = 0;
};

// Writes n floats at the offset of the ray's texel record (nothing when the offset is -1 or the
// record is too short).
void writeTexel(vornRay& ray, int32_t offset, const float* values, int n);

}  // namespace vorn::bake
