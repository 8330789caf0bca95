#pragma once
// 3D paint: the painter manager (one per scene graph) fetches the renderer's painter
// "svdag_painter" and wraps it; the painter keeps one paint surface for every surface the
// renderer painter has and makes new ones (empty or with another surface's layer stack).

#include <memory>
#include <vector>

#include "NsgGlobal.h"
#include "NsgPaintSurface.h"
#include "NsgParameter.h"
#include "vorn/painter.h"

class vornRT_api;
class NTaskQueue;
class NUndoStack;
namespace vorn::painter {
class vornBrush_node;
}

namespace nsg {

class IEventQueue;

// A brush of the 3D painter.
class NSG_EXPORT IPainterBrush {
public:
    IPainterBrush() = default;
    IPainterBrush(const IPainterBrush&) = default;
    IPainterBrush& operator=(const IPainterBrush&) = default;
    virtual ~IPainterBrush();

    // The brush's parameter of that name (sharing its data); a null parameter when there is none.
    virtual Parameter parameter(const QString& name) const = 0;
    virtual void readFromRenderer() = 0;
    virtual void writeToRenderer() = 0;
    virtual vorn::painter::vornBrush_node* rendererNode() const = 0;
    virtual QString stencilFilePath() const = 0;
    // Whether any parameter was rescaled.
    virtual bool scaleLengths(float factor) = 0;
    virtual vorn::MaterialId materialId() const = 0;
};

class NSG_EXPORT IPainter {
public:
    IPainter() = default;
    IPainter(const IPainter&) = default;
    IPainter& operator=(const IPainter&) = default;
    virtual ~IPainter();

    virtual void reload() = 0;
    virtual std::vector<IPainterSurface*> surfaces() = 0;
    virtual IPainterSurface* surface(vorn::SurfaceId id) const = 0;
    virtual vorn::SurfaceId createSurface(int resolution, vorn::SurfaceId cloneFrom) = 0;
    virtual vorn::SurfaceId createSurface(int resolution) = 0;
    virtual void preview(IPainterBrush* brush, unsigned width, unsigned height, unsigned char* pixels) = 0;
    virtual vornPainter* painter() = 0;
    virtual bool changeResolution(vorn::SurfaceId id, unsigned resolution) = 0;
};

class NSG_EXPORT IPainterManager {
public:
    IPainterManager() = default;
    IPainterManager(const IPainterManager&) = default;
    IPainterManager& operator=(const IPainterManager&) = default;
    virtual ~IPainterManager();

    virtual IPainter* painter() = 0;
    virtual std::unique_ptr<IPainterBrush> loadBrush(vorn::painter::vornBrush_node* node,
                                                     vorn::MaterialId material) = 0;
    virtual std::unique_ptr<IPainterBrush> createBrush(float size, vorn::MaterialId material) = 0;
};

// The wrapper of a renderer painter. The paint surfaces it makes are shared by its copies; the
// last copy frees them.
class NSG_EXPORT NPainter : public IPainter {
public:
    NPainter(vornPainter* painter, vornRT_api* rtApi, NTaskQueue* taskQueue, IEventQueue* eventQueue,
             NUndoStack* undoStack);
    NPainter(const NPainter&) = default;
    NPainter(NPainter&&) = default;
    NPainter& operator=(const NPainter&) = default;
    NPainter& operator=(NPainter&&) = default;
    ~NPainter() override;

    // Adds a surface for every renderer surface the list does not have yet.
    void reload() override;
    std::vector<IPainterSurface*> surfaces() override;
    IPainterSurface* surface(vorn::SurfaceId id) const override;
    // A new surface with the layer stack of cloneFrom (a plain one when no surface has that id).
    vorn::SurfaceId createSurface(int resolution, vorn::SurfaceId cloneFrom) override;
    vorn::SurfaceId createSurface(int resolution) override;
    // Draws nothing.
    void preview(IPainterBrush* brush, unsigned width, unsigned height, unsigned char* pixels) override;
    vornPainter* painter() override { return painter_; }
    bool changeResolution(vorn::SurfaceId id, unsigned resolution) override;

private:
    void addSurface(vorn::SurfaceId id);

    vornPainter* painter_;
    vornRT_api* rtApi_;
    NTaskQueue* taskQueue_;
    IEventQueue* eventQueue_;
    NUndoStack* undoStack_;
    std::vector<std::shared_ptr<NPaintSurface>> surfaces_;
};

class NSG_EXPORT NPainterManager : public IPainterManager {
public:
    NPainterManager(vornRT_api* rtApi, NTaskQueue* taskQueue, IEventQueue* eventQueue, NUndoStack* undoStack);
    NPainterManager(NPainterManager&& other) noexcept;
    NPainterManager& operator=(NPainterManager&& other) noexcept;
    NPainterManager(const NPainterManager&) = delete;
    NPainterManager& operator=(const NPainterManager&) = delete;
    ~NPainterManager() override;

    // Null when the scene has no painter "svdag_painter".
    IPainter* painter() override { return painter_.get(); }
    // A brush over an existing brush node (null for a null node).
    std::unique_ptr<IPainterBrush> loadBrush(vorn::painter::vornBrush_node* node,
                                             vorn::MaterialId material) override;
    // Defines the default brush node tree in the RT API's scene and answers a brush over it; null
    // without a scene.
    std::unique_ptr<IPainterBrush> createBrush(float size, vorn::MaterialId material) override;

    IEventQueue* eventQueue() const { return eventQueue_; }

private:
    std::unique_ptr<IPainter> painter_;
    vornRT_api* rtApi_;
    NTaskQueue* taskQueue_;
    IEventQueue* eventQueue_;
    NUndoStack* undoStack_;
};

}  // namespace nsg
