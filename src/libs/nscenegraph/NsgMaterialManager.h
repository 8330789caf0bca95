#pragma once
// The material manager and the material API: fetch a material's descriptor from the renderer,
// store an edited one back, ask a material's name. The API does the renderer work through the
// RT API and the core's material records; the manager adds the change events.

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

#include "NsgGlobal.h"
#include "NsgMaterialDescriptor.h"
#include "NsgValues.h"

class vornRT_api;

namespace nsg {

class ISceneGraph;

class NSG_EXPORT IMaterialApi {
public:
    virtual ~IMaterialApi();
    virtual std::unique_ptr<IMaterialDescriptor> descriptor(MaterialId id) const = 0;
    virtual QString materialName(MaterialId id) const = 0;
    virtual bool setDescriptor(const IMaterialDescriptor& descriptor) = 0;

protected:
    IMaterialApi() = default;
};

// Reads and writes the materials of the scene the RT API drives (asked afresh on every call).
// The caller keeps other threads from changing the renderer's materials meanwhile.
class NSG_EXPORT NMaterialApi : public IMaterialApi {
public:
    explicit NMaterialApi(vornRT_api* rtApi);
    ~NMaterialApi() override;

    // Empty when the scene has no material of that id.
    std::unique_ptr<IMaterialDescriptor> descriptor(MaterialId id) const override;
    // Empty when there is no such material.
    QString materialName(MaterialId id) const override;
    // Replaces the material's information chain (bytewise key order) and hands the meta data to
    // the RT API; false, changing nothing, when there is no such material. Sub-material ids are
    // not written back.
    bool setDescriptor(const IMaterialDescriptor& descriptor) override;

private:
    vornRT_api* rtApi_;
};

// The object a client hands over as the material support of the scene graph; the manager only
// forwards calls to it.
class NSG_EXPORT IMaterialSupport {
public:
    virtual ~IMaterialSupport();
    virtual QVariant call(const QVariantList& arguments) = 0;
};

class NSG_EXPORT IMaterialManager {
public:
    IMaterialManager(const IMaterialManager&) = default;
    IMaterialManager& operator=(const IMaterialManager&) = default;
    virtual ~IMaterialManager();

    virtual std::unique_ptr<IMaterialDescriptor> descriptor(MaterialId id) = 0;
    virtual void setDescriptor(const IMaterialDescriptor& descriptor) = 0;
    virtual QVariant forwardToSupport(const QVariantList& arguments) = 0;
    virtual QString materialName(MaterialId id) = 0;

protected:
    IMaterialManager() = default;
};

class NSG_EXPORT NMaterialManager : public IMaterialManager {
public:
    // None of the three is owned; support and sceneGraph may be null.
    NMaterialManager(NMaterialApi* api, IMaterialSupport* support, ISceneGraph* sceneGraph);
    ~NMaterialManager() override;

    std::unique_ptr<IMaterialDescriptor> descriptor(MaterialId id) override;
    // Stores through the API and posts one MaterialDescriptionChangedEvent, stored or not.
    void setDescriptor(const IMaterialDescriptor& descriptor) override;
    // The support object's answer (an invalid value without support object).
    QVariant forwardToSupport(const QVariantList& arguments) override;
    QString materialName(MaterialId id) override;

private:
    NMaterialApi* api_;
    IMaterialSupport* support_;
    ISceneGraph* sceneGraph_;
};

// A material graph as clients may offer it; nothing in the library implements or calls it.
class NSG_EXPORT IMaterialGraph {
public:
    IMaterialGraph() = default;
    IMaterialGraph(const IMaterialGraph&) = default;
    IMaterialGraph& operator=(const IMaterialGraph&) = default;
    virtual ~IMaterialGraph();

    virtual MaterialId materialId() const = 0;
    virtual int nodeCount() const = 0;
    virtual ShaderNodeId nodeAt(int index) const = 0;
    virtual ShaderNodeId addNode(const QString& typeName) = 0;
    virtual bool removeNode(ShaderNodeId node) = 0;
    virtual QString nodeName(ShaderNodeId node) const = 0;
    virtual bool setNodeName(ShaderNodeId node, const QString& name) = 0;
    virtual QString nodeTypeName(ShaderNodeId node) const = 0;
    virtual int edgeCount() const = 0;
    virtual ShaderEdgeId edgeAt(int index) const = 0;
    virtual ShaderEdgeId connect(ShaderNodeId from, int output, ShaderNodeId to, int input) = 0;
    virtual bool disconnect(ShaderEdgeId edge) = 0;
    virtual ShaderNodeId edgeSource(ShaderEdgeId edge) const = 0;
    virtual ShaderNodeId edgeTarget(ShaderEdgeId edge) const = 0;
    virtual ShaderNodeId outputNode() const = 0;
    virtual bool setOutputNode(ShaderNodeId node) = 0;
    virtual QVariant parameter(ShaderNodeId node, const QString& name) const = 0;
    virtual bool setParameter(ShaderNodeId node, const QString& name, const QVariant& value) = 0;
    virtual bool apply() = 0;
    virtual void clear() = 0;
};

}  // namespace nsg
