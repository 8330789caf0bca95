/*
 * Abstract views of a shader graph that a client keeps. A node leads to its input edges by
 * pointer, while an edge names both ends by node id and port number, so walking on from an edge
 * needs the client's own lookup from id to node. Apart from setName, the declared operations only
 * read.
 */
#pragma once
// Shader-graph interfaces: nodes, the edges between their ports, and node types. The library
// itself implements none of them; clients that keep a shader graph do.

#include <QString>
#include <QStringList>

#include "NsgGlobal.h"
#include "NsgValues.h"

namespace nsg {

class IShaderNodeType;
class IShaderEdge;

class NSG_EXPORT IShaderNode {
public:
    IShaderNode() = default;
    IShaderNode(const IShaderNode&) = default;
    IShaderNode& operator=(const IShaderNode&) = default;
    virtual ~IShaderNode();

    virtual ShaderNodeId id() const = 0;
    virtual MaterialId materialId() const = 0;
    virtual const IShaderNodeType* nodeType() const = 0;
    virtual QString name() const = 0;
    virtual void setName(const QString& name) = 0;
    virtual int inputCount() const = 0;
    virtual int outputCount() const = 0;
    virtual QString inputName(int index) const = 0;
    virtual QString outputName(int index) const = 0;
    // Only inputs lead to an edge. To find what an output feeds, go through the inputs of the
    // other nodes and compare sourceNode() and sourcePort() with it.
    virtual const IShaderEdge* inputEdge(int index) const = 0;
};

class NSG_EXPORT IShaderEdge {
public:
    IShaderEdge() = default;
    IShaderEdge(const IShaderEdge&) = default;
    IShaderEdge& operator=(const IShaderEdge&) = default;
    virtual ~IShaderEdge();

    virtual ShaderEdgeId id() const = 0;
    virtual ShaderNodeId sourceNode() const = 0;
    virtual int sourcePort() const = 0;
    virtual ShaderNodeId targetNode() const = 0;
    virtual int targetPort() const = 0;
};

class NSG_EXPORT IShaderNodeType {
public:
    IShaderNodeType() = default;
    IShaderNodeType(const IShaderNodeType&) = default;
    IShaderNodeType& operator=(const IShaderNodeType&) = default;
    virtual ~IShaderNodeType();

    virtual QString typeName() const = 0;
    virtual QStringList parameterNames() const = 0;
};

}  // namespace nsg
