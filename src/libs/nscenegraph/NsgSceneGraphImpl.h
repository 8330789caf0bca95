#pragma once
// The scene graph behind ISceneGraph::create. It makes its services in a fixed order and
// destroys them in the reverse one (the painter manager first, before the event queue it posts
// to); when making one throws, those made before are destroyed the same way and the exception
// goes on. The makers can be replaced, so that tests can watch the services' lives.

#include <functional>
#include <memory>

#include "NsgCMF.h"
#include "NsgEvents.h"
#include "NsgMaterialManager.h"
#include "NsgPainter.h"
#include "NsgSceneGraph.h"
#include "NsgValues.h"

namespace nsg {

class NSG_EXPORT NSceneGraph : public ISceneGraph {
public:
    struct Makers {
        std::function<std::unique_ptr<NMaterialApi>(vornRT_api*)> materialApi;
        std::function<std::unique_ptr<IMaterialManager>(NMaterialApi*, IMaterialSupport*, ISceneGraph*)>
            materialManager;
        std::function<std::unique_ptr<IEventQueue>()> eventQueue;
        std::function<std::unique_ptr<ICMFManager>(ISceneGraph*)> cmfManager;
        std::function<std::unique_ptr<IPainterManager>(vornRT_api*, NTaskQueue*, IEventQueue*, NUndoStack*)>
            painterManager;
        // The library's own services.
        static Makers standard();
    };

    NSceneGraph(const SceneGraphPars& pars, const Makers& makers = Makers::standard());
    NSceneGraph(const NSceneGraph&) = delete;
    NSceneGraph& operator=(const NSceneGraph&) = delete;
    ~NSceneGraph() override;

    vornRT_api* rtApi() const override { return rtApi_; }
    IMaterialManager* materialManager() const override { return materialManager_.get(); }
    IEventQueue* eventQueue() const override { return eventQueue_.get(); }
    ICMFManager* cmfManager() const override { return cmfManager_.get(); }
    IPainterManager* painterManager() const override { return painterManager_.get(); }

private:
    // Declared in the order of creation: members are destroyed in the reverse one.
    vornRT_api* rtApi_;
    std::unique_ptr<NMaterialApi> materialApi_;
    std::unique_ptr<IMaterialManager> materialManager_;
    std::unique_ptr<IEventQueue> eventQueue_;
    std::unique_ptr<ICMFManager> cmfManager_;
    std::unique_ptr<IPainterManager> painterManager_;
};

}  // namespace nsg
