#pragma once
// The scene graph's entry interface: it hands out the RT API it was made over and the services
// it owns (material manager, event queue, material-information manager, painter manager).

#include <memory>

#include "NsgGlobal.h"

class vornRT_api;

namespace nsg {

class IMaterialManager;
class IEventQueue;
class ICMFManager;
class IPainterManager;
struct SceneGraphPars;

class NSG_EXPORT ISceneGraph {
public:
    ISceneGraph() = default;
    ISceneGraph(const ISceneGraph&) = default;
    ISceneGraph& operator=(const ISceneGraph&) = default;
    virtual ~ISceneGraph();

    virtual vornRT_api* rtApi() const = 0;
    virtual IMaterialManager* materialManager() const = 0;
    virtual IEventQueue* eventQueue() const = 0;
    virtual ICMFManager* cmfManager() const = 0;
    virtual IPainterManager* painterManager() const = 0;

    // A scene graph over the record's RT API with its own material API and manager, event queue,
    // material-information manager and painter manager. The record's material context, when set,
    // is the client's IMaterialSupport object.
    static std::unique_ptr<ISceneGraph> create(const SceneGraphPars& pars);
};

}  // namespace nsg
