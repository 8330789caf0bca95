#pragma once
// The kinds of block a scene definition opens and closes (group_begin ... group_end), one list
// for the scene text reader, which closes the block its "}" ends, and the scene builder, which
// fills the innermost block of a kind.

namespace vorn::core {

enum class SceneBlock {
    Group,
    Object,
    Geometry,
    Module,
    Options,
    Camera,
    Image,
    Output,
    Accel,
    Matrix,
    Material,
    Shader,
    Array,
    Chunk,
    Section,
    Animation
};

}  // namespace vorn::core
