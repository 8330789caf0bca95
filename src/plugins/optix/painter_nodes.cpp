// The painter node classes as the GPU plug-in carries them: their inline parts come from the
// core's declarations; the layout checks keep the plug-in's copy member for member the core's.
#include "vorn/painter_nodes.h"

#include <cstddef>

namespace vorn::painter {
static_assert(sizeof(vornNode_buffer) == 16);
// The node classes derive from vornNode (virtual functions), so they are no standard layout and
// offsetof on them is only conditionally supported; GCC supports it for single inheritance, and
// pinning exactly that layout is the point here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(HashDAGNode, nodes) == sizeof(vornNode) + 16);
static_assert(offsetof(StrokeNode, points) == sizeof(vornNode) + 8);
static_assert(offsetof(StampNode, index) == sizeof(vornNode) + 20 + 36 + 4);
#pragma GCC diagnostic pop
}  // namespace vorn::painter
