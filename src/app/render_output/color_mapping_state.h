#pragma once
// How the values of one result become colours, as every tool set of the results window holds it:
// the value range, the colour mapping, the false-colour map and the exposure.

#include "color_mapper.h"
#include "false_color_map.h"

namespace render_output {

struct ColorMappingState {
    float minimum = 0.0f;
    float maximum = 100.0f;
    ColorMapping mapping = FalseColor;
    FalseColorMap map;
    float exposure = 0.0f;
};

}  // namespace render_output
