// Out-of-line destructors of the library's abstract interfaces (one home for their vtables).

#include "NsgSceneGraph.h"
#include "NsgShaderGraph.h"

namespace nsg {

ISceneGraph::~ISceneGraph() = default;
IShaderNode::~IShaderNode() = default;
IShaderEdge::~IShaderEdge() = default;
IShaderNodeType::~IShaderNodeType() = default;

}  // namespace nsg
