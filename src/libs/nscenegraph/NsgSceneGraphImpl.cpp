/*
 * Wires the services together through raw pointers to those made earlier: the material manager
 * gets the material API, the painter manager the event queue. Creation order therefore follows
 * these dependencies and cannot be shuffled freely.
 */
#include "NsgSceneGraphImpl.h"

namespace nsg {

NSceneGraph::Makers NSceneGraph::Makers::standard() {
    Makers m;
    m.materialApi = [](vornRT_api* rtApi) { return std::make_unique<NMaterialApi>(rtApi); };
    m.materialManager = [](NMaterialApi* api, IMaterialSupport* support, ISceneGraph* graph) {
        return std::unique_ptr<IMaterialManager>(new NMaterialManager(api, support, graph));
    };
    m.eventQueue = [] { return std::unique_ptr<IEventQueue>(new NEventQueue()); };
    m.cmfManager = [](ISceneGraph* graph) { return std::unique_ptr<ICMFManager>(new NCMFManager(graph)); };
    m.painterManager = [](vornRT_api* rtApi, NTaskQueue* tasks, IEventQueue* events, NUndoStack* undo) {
        return std::unique_ptr<IPainterManager>(new NPainterManager(rtApi, tasks, events, undo));
    };
    return m;
}

NSceneGraph::NSceneGraph(const SceneGraphPars& pars, const Makers& makers) : rtApi_(pars.rtApi) {
    materialApi_ = makers.materialApi(rtApi_);
    // The context travels as void*, so it must have been stored as an IMaterialSupport*; a pointer
    // to another base of the same object would be misread. The graph passes itself while still
    // under construction: rtApi() already answers, but materialManager() and the later services
    // are still null.
    materialManager_ = makers.materialManager(materialApi_.get(),
                                              static_cast<IMaterialSupport*>(pars.materialContext), this);
    eventQueue_ = makers.eventQueue();
    cmfManager_ = makers.cmfManager(this);
    painterManager_ = makers.painterManager(rtApi_, pars.taskQueue, eventQueue_.get(), pars.undoStack);
}

NSceneGraph::~NSceneGraph() {
    painterManager_.reset();
    cmfManager_.reset();
    eventQueue_.reset();
    materialManager_.reset();
    materialApi_.reset();
}

std::unique_ptr<ISceneGraph> ISceneGraph::create(const SceneGraphPars& pars) {
    return std::make_unique<NSceneGraph>(pars);
}

}  // namespace nsg
