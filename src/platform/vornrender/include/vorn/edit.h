#pragma once
// Older value records of the renderer interface describing edits to an animation or to a
// shader's parameters. Plain values: copies are deep and independent of their source, and
// assignment to itself changes nothing.

#include <cstdint>
#include <vector>

struct vornParameter_edit {
    unsigned char value_block[32] = {};
    int32_t first = 0;
    int32_t second = 0;
    unsigned char value[16] = {};
    uint64_t handle = 0;
    std::vector<uint64_t> list;
    uint64_t reference = 0;
    int32_t flags[3] = {0, 0, 0};
};

class vornAnimation_edit {
public:
    vornAnimation_edit() = default;
    vornAnimation_edit(const vornAnimation_edit&) = default;
    vornAnimation_edit& operator=(const vornAnimation_edit& o) {
        header = o.header;
        if (this != &o) edits = o.edits;
        trailer = o.trailer;
        return *this;
    }

    uint64_t header = 0;
    std::vector<vornParameter_edit> edits;
    int32_t trailer = 0;
};

class vornShader_edit {
public:
    vornShader_edit() = default;
    vornShader_edit(const vornShader_edit&) = default;
    vornShader_edit& operator=(const vornShader_edit& o) {
        for (int k = 0; k < 3; ++k) header[k] = o.header[k];
        if (this != &o) edits = o.edits;
        for (int k = 0; k < 3; ++k) trailer[k] = o.trailer[k];
        return *this;
    }

    uint64_t header[3] = {0, 0, 0};
    std::vector<vornParameter_edit> edits;
    int32_t trailer[3] = {0, 0, 0};
};
