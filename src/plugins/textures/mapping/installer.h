#pragma once
// The installer every colour texture of the plug-in uses: RGB result, the ordinary texture flags,
// the core's availability, an instance of class T constructed with its defaults.

#include <new>

#include "vorn/installer.h"
#include "vorn/shader.h"
#include "vorn/types.h"

namespace vorn::tex {

enum : unsigned { kTextureFlags = 0x800 };

template <class T>
class TextureInstaller : public vornInstaller {
public:
    // availability 0 keeps the core's answer.
    TextureInstaller(const vornParameter_info* table, int resultType = VORN_TYPE_COLOR,
                     unsigned flags = kTextureFlags, int availability = 0)
        : table_(table), resultType_(resultType), flags_(flags), availability_(availability) {}
    int return_type() const override { return resultType_; }
    int availability() const override {
        return availability_ ? availability_ : vornInstaller::availability();
    }
    size_t instance_size() const override { return sizeof(T); }
    void* construct(vornScene*, void* memory) const override { return new (memory) T(); }
    const vornParameter_info* parameter_info() const override { return table_; }
    unsigned flags() const override { return flags_; }

private:
    const vornParameter_info* table_;
    int resultType_;
    unsigned flags_;
    int availability_;
};

}  // namespace vorn::tex
