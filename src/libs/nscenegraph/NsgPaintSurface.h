#pragma once
// A paint surface: the scene graph's view of one paintable surface of the renderer's 3D painter.
// It keeps a mirror of the renderer surface's layer records in list order (list position 0 is
// the renderer's top layer: with n layers, list position p is renderer position n - 1 - p).
// Every user change is an undoable command on the shared undo stack; the command calls a worker
// (the ...Internal members, by layer id) that changes the mirror at once, queues the renderer's
// change as a task on the render queue, asks for a render restart and posts a
// PaintLayersUpdatedEvent. Renames go through the render queue as well (behind the tasks before
// them); only the surface's own deleted flag and clone set-up reach the renderer directly.

#include <QString>
#include <string>
#include <vector>

#include "NsgGlobal.h"
#include "vorn/painter.h"

class vornRT_api;
class NTaskQueue;
class NUndoStack;
class NTask;

namespace nsg {

class IEventQueue;

class NSG_EXPORT IPainterSurface {
public:
    IPainterSurface() = default;
    IPainterSurface(const IPainterSurface&) = default;
    IPainterSurface& operator=(const IPainterSurface&) = default;
    virtual ~IPainterSurface();

    virtual vorn::SurfaceId id() const = 0;
    virtual void setDeleted(bool deleted) = 0;
    virtual bool deleted() const = 0;
    virtual std::vector<vornLayerInfo> layers() const = 0;
    virtual void addLayer(int position) = 0;
    virtual void setLayerDeleted(unsigned position, bool deleted) = 0;
    virtual void setLayerBlend(unsigned position, vorn::ColorBlendMode mode) = 0;
    virtual void setLayerVisibility(unsigned position, bool visible) = 0;
    virtual void setLayerName(unsigned position, QString name) = 0;
    virtual void moveLayer(unsigned from, unsigned to) = 0;
    virtual bool setLayerBackgroundColor(unsigned position, vornColor_rgba color, bool undoable) = 0;
    virtual void setEditLayer(unsigned position) = 0;
    virtual unsigned editLayer() const = 0;
};

class NSG_EXPORT NPaintSurface : public IPainterSurface {
public:
    static constexpr unsigned noId = 0xFFFFFFFFu;

    // Reads the renderer surface's flag, layers and edit layer. None of the pointers is owned;
    // the task queue may be null (background colours then change the mirror alone).
    NPaintSurface(vorn::SurfaceId id, vornCustomSurface* surface, vornRT_api* rtApi, NTaskQueue* taskQueue,
                  IEventQueue* eventQueue, NUndoStack* undoStack);
    NPaintSurface(const NPaintSurface&) = default;
    NPaintSurface(NPaintSurface&&) = default;
    NPaintSurface& operator=(const NPaintSurface&) = default;
    NPaintSurface& operator=(NPaintSurface&&) = default;
    ~NPaintSurface() override;

    vorn::SurfaceId id() const override { return surfaceId_; }
    void setDeleted(bool deleted) override;
    bool deleted() const override { return deleted_; }
    std::vector<vornLayerInfo> layers() const override { return layers_; }
    // The position is clamped into [0, n]; the new layer becomes the edit layer.
    void addLayer(int position) override;
    void setLayerDeleted(unsigned position, bool deleted) override;
    void setLayerBlend(unsigned position, vorn::ColorBlendMode mode) override;
    void setLayerVisibility(unsigned position, bool visible) override;
    // An unchanged name still pushes a command.
    void setLayerName(unsigned position, QString name) override;
    void moveLayer(unsigned from, unsigned to) override;
    // False, changing nothing, for a position beyond the list or the colour the layer has.
    bool setLayerBackgroundColor(unsigned position, vornColor_rgba color, bool undoable) override;
    // No undo entry, restart or event; a position beyond the list does nothing.
    void setEditLayer(unsigned position) override;
    unsigned editLayer() const override { return editLayer_; }

    unsigned nLayers() const { return static_cast<unsigned>(layers_.size()); }
    vornCustomSurface* rendererSurface() const { return surface_; }

    // Workers, by layer id; an id no record has does nothing.
    unsigned addLayerInternal(unsigned position, std::string name);
    void setLayerDeletedInternal(unsigned id, bool deleted);
    void setLayerBlendInternal(unsigned id, vorn::ColorBlendMode mode);
    void setLayerVisibilityInternal(unsigned id, bool visible);
    void setLayerNameInternal(unsigned id, QString name);
    // The layer takes the target's list position (noId stands for position 0 in either place).
    void moveLayerInternal(unsigned id, unsigned targetId);
    void setLayerBackgroundColorInternal(unsigned id, vornColor_rgba color);

    // Copies a layer stack (list order) onto a fresh renderer surface and re-reads the mirror.
    void setupLayersAfterClone(const std::vector<vornLayerInfo>& source);

private:
    unsigned idToIdx(unsigned id) const;
    unsigned rendererPosition(unsigned listPosition) const { return nLayers() - 1 - listPosition; }
    void readFromRenderer();
    void queue(NTask* task);
    void restart();
    void announce();
    const char* sceneText(const std::string& text) const;

    std::vector<vornLayerInfo> layers_;
    unsigned editLayer_ = 0;
    vorn::SurfaceId surfaceId_;
    vornCustomSurface* surface_;
    vornRT_api* rtApi_;
    bool deleted_ = false;
    NTaskQueue* taskQueue_;
    IEventQueue* eventQueue_;
    NUndoStack* undoStack_;
    unsigned nextLayerId_ = 0;
};

}  // namespace nsg
