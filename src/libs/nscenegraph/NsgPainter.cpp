#include "NsgPainter.h"

#include <QDebug>

#include "NSoftAssert.h"
#include "vorn/rt_api.h"

namespace nsg {

IPainterBrush::~IPainterBrush() = default;
IPainter::~IPainter() = default;
IPainterManager::~IPainterManager() = default;

NPainter::NPainter(vornPainter* painter, vornRT_api* rtApi, NTaskQueue* taskQueue, IEventQueue* eventQueue,
                   NUndoStack* undoStack)
    : painter_(painter),
      rtApi_(rtApi),
      taskQueue_(taskQueue),
      eventQueue_(eventQueue),
      undoStack_(undoStack) {
    if (!N_SOFT_ASSERT(painter_ != nullptr)) return;
    for (const vornPainter_surface& entry : painter_->surfaces()) addSurface(entry.id);
}

NPainter::~NPainter() = default;

void NPainter::addSurface(vorn::SurfaceId id) {
    vornCustomSurface* custom = painter_->custom_surface(id);
    if (!N_SOFT_ASSERT(custom != nullptr)) return;
    surfaces_.push_back(
        std::make_shared<NPaintSurface>(id, custom, rtApi_, taskQueue_, eventQueue_, undoStack_));
}

void NPainter::reload() {
    if (!painter_) return;
    for (const vornPainter_surface& entry : painter_->surfaces())
        if (!surface(entry.id)) addSurface(entry.id);
}

std::vector<IPainterSurface*> NPainter::surfaces() {
    std::vector<IPainterSurface*> out;
    for (const auto& s : surfaces_) out.push_back(s.get());
    return out;
}

IPainterSurface* NPainter::surface(vorn::SurfaceId id) const {
    for (const auto& s : surfaces_)
        if (s->id() == id) return s.get();
    return nullptr;
}

vorn::SurfaceId NPainter::createSurface(int resolution) {
    if (!N_SOFT_ASSERT(painter_ != nullptr)) return 0xFFFFFFFFu;
    const vorn::SurfaceId id = painter_->create_surface(std::string(), resolution);
    addSurface(id);
    return id;
}

vorn::SurfaceId NPainter::createSurface(int resolution, vorn::SurfaceId cloneFrom) {
    const vorn::SurfaceId id = createSurface(resolution);
    IPainterSurface* source = cloneFrom != 0xFFFFFFFFu ? surface(cloneFrom) : nullptr;
    auto* made = static_cast<NPaintSurface*>(surface(id));
    if (source && made) made->setupLayersAfterClone(source->layers());
    return id;
}

void NPainter::preview(IPainterBrush*, unsigned, unsigned, unsigned char*) {}

bool NPainter::changeResolution(vorn::SurfaceId id, unsigned resolution) {
    if (!painter_) return false;
    return painter_->change_resolution(rtApi_ ? rtApi_->scene_get() : nullptr, id, resolution);
}

NPainterManager::NPainterManager(vornRT_api* rtApi, NTaskQueue* taskQueue, IEventQueue* eventQueue,
                                 NUndoStack* undoStack)
    : rtApi_(rtApi), taskQueue_(taskQueue), eventQueue_(eventQueue), undoStack_(undoStack) {
    vornScene* scene = rtApi_ ? rtApi_->scene_get() : nullptr;
    vornPainter_factory* factory = vorn_painter_factory(scene);
    vornPainter* painter = factory ? factory->get_painter("svdag_painter") : nullptr;
    if (!painter) {
        qDebug() << "No renderer painter \"svdag_painter\"";
        return;
    }
    painter_ = std::make_unique<NPainter>(painter, rtApi_, taskQueue_, eventQueue_, undoStack_);
}

NPainterManager::NPainterManager(NPainterManager&& other) noexcept
    : painter_(std::move(other.painter_)),
      rtApi_(other.rtApi_),
      taskQueue_(other.taskQueue_),
      eventQueue_(other.eventQueue_),
      undoStack_(other.undoStack_) {}

NPainterManager& NPainterManager::operator=(NPainterManager&& other) noexcept {
    if (this != &other) {
        painter_ = std::move(other.painter_);
        rtApi_ = other.rtApi_;
        taskQueue_ = other.taskQueue_;
        eventQueue_ = other.eventQueue_;
        undoStack_ = other.undoStack_;
    }
    return *this;
}

NPainterManager::~NPainterManager() = default;

std::unique_ptr<IPainterBrush> NPainterManager::loadBrush(vorn::painter::vornBrush_node*, vorn::MaterialId) {
    qDebug() << "Painter brushes are not available";
    return nullptr;
}

std::unique_ptr<IPainterBrush> NPainterManager::createBrush(float, vorn::MaterialId) {
    qDebug() << "Painter brushes are not available";
    return nullptr;
}

}  // namespace nsg
