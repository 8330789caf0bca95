/*
 * Keeps a surface's layer mirror and the renderer's layer stack in step. A public setter checks
 * the position against the mirror and pushes a command that names the layer by id; the worker
 * turns the id back into a position when it runs, because positions may have shifted by then. A
 * worker edits layers_ first and computes the renderer position from the result, so the tasks must
 * run in the order they were queued. Deleting a layer only sets a flag, so both position counts
 * include deleted layers.
 */
#include "NsgPaintSurface.h"

#include <algorithm>

#include "NSoftAssert.h"
#include "NUndoStack.h"
#include "NsgEvents.h"
#include "NsgLayerCommands.h"
#include "ntask/NTaskQueue.h"
#include "vorn/memory.h"
#include "vorn/rt_api.h"

namespace nsg {

IPainterSurface::~IPainterSurface() = default;

NPaintSurface::NPaintSurface(vorn::SurfaceId id, vornCustomSurface* surface, vornRT_api* rtApi,
                             NTaskQueue* taskQueue, IEventQueue* eventQueue, NUndoStack* undoStack)
    : surfaceId_(id),
      surface_(surface),
      rtApi_(rtApi),
      taskQueue_(taskQueue),
      eventQueue_(eventQueue),
      undoStack_(undoStack) {
    // Without a renderer surface the mirror stays empty, so the position checks turn the layer
    // setters away; only addLayer has no such check.
    if (!N_SOFT_ASSERT(surface_ != nullptr)) return;
    deleted_ = surface_->deleted();
    readFromRenderer();
    // New ids start above the highest one in use, so they cannot meet an id the renderer already
    // gave: ids 1, 4 and 2 make the next one 5.
    unsigned highest = 0;
    for (const vornLayerInfo& layer : layers_) highest = std::max(highest, layer.id);
    nextLayerId_ = layers_.empty() ? 1 : highest + 1;
}

NPaintSurface::~NPaintSurface() = default;

// Replaces the whole mirror. The renderer lists its layers bottom first, hence the reversal.
void NPaintSurface::readFromRenderer() {
    layers_ = surface_->layers();
    std::reverse(layers_.begin(), layers_.end());
    // The renderer reports its edit layer as a renderer position.
    const unsigned position = surface_->edit_layer();
    // rendererPosition is its own inverse, so it also turns a renderer position into a list
    // position: with 3 layers, renderer position 0 is list position 2. A position out of range, as
    // on an empty stack, falls back to 0.
    editLayer_ = position < nLayers() ? rendererPosition(position) : 0;
}

unsigned NPaintSurface::idToIdx(unsigned id) const {
    for (unsigned i = 0; i < nLayers(); ++i)
        if (layers_[i].id == id) return i;
    return noId;
}

// Takes over the task: without a queue it is deleted without being run, and the renderer does not
// get the change.
void NPaintSurface::queue(NTask* task) {
    if (!N_SOFT_ASSERT(taskQueue_ != nullptr)) {
        delete task;
        return;
    }
    taskQueue_->addBlockingRenderTask(task);
}

void NPaintSurface::restart() {
    if (rtApi_) rtApi_->render_restart(false);
}

void NPaintSurface::announce() {
    if (eventQueue_) eventQueue_->postEvent(new PaintLayersUpdatedEvent(surface_->id()));
}

// A layer record holds a bare char pointer, while the caller's std::string ends with the call, so
// the text is duplicated through the scene. Null, which reads as no name, when there is no scene.
const char* NPaintSurface::sceneText(const std::string& text) const {
    vornScene* scene = rtApi_ ? rtApi_->scene_get() : nullptr;
    if (!N_SOFT_ASSERT(scene != nullptr)) return nullptr;
    return vorn_string_dup(*scene, text.c_str());
}

void NPaintSurface::setDeleted(bool deleted) {
    deleted_ = deleted;
    surface_->set_deleted(deleted);
}

// ---- public operations: check, then push a command ----

void NPaintSurface::addLayer(int position) {
    // The sign is tested before the cast: -1 as unsigned would be the largest value and clamp to
    // the bottom of the list instead of the top.
    const unsigned p = position < 0 ? 0u : std::min(static_cast<unsigned>(position), nLayers());
    undoStack_->push(new NAddLayerCommand(p, this));
}

void NPaintSurface::setLayerDeleted(unsigned position, bool deleted) {
    // A request that changes nothing pushes no command, so it leaves no empty undo step. bool()
    // makes any nonzero stored flag compare equal to true.
    if (position >= nLayers() || bool(layers_[position].deleted) == deleted) return;
    // Restoring a deleted layer is a command of its own kind of redo: it un-deletes.
    undoStack_->push(new NDeleteLayerCommand(layers_[position].id, this, deleted));
}

void NPaintSurface::setLayerBlend(unsigned position, vorn::ColorBlendMode mode) {
    if (position >= nLayers() || layers_[position].blend_mode == mode) return;
    // The old mode goes along with the new one, so the command has the value to go back to.
    undoStack_->push(new NLayerBlendCommand(mode, layers_[position].blend_mode, layers_[position].id, this));
}

void NPaintSurface::setLayerVisibility(unsigned position, bool visible) {
    if (position >= nLayers() || bool(layers_[position].visible) == visible) return;
    undoStack_->push(new NLayerVisibilityCommand(visible, layers_[position].id, this));
}

void NPaintSurface::setLayerName(unsigned position, QString name) {
    if (position >= nLayers()) return;
    const vornLayerInfo& layer = layers_[position];
    undoStack_->push(new NLayerNameCommand(std::move(name), QString::fromUtf8(layer.name ? layer.name : ""),
                                           layer.id, this));
}

void NPaintSurface::moveLayer(unsigned from, unsigned to) {
    if (from == to || from >= nLayers() || to >= nLayers()) return;
    const unsigned predecessor = from == 0 ? noId : layers_[from - 1].id;
    undoStack_->push(new NMoveLayerCommand(layers_[from].id, predecessor, layers_[to].id, this));
}

bool NPaintSurface::setLayerBackgroundColor(unsigned position, vornColor_rgba color, bool undoable) {
    if (position >= nLayers() || equals(layers_[position].background, color)) return false;
    // Without undo the worker is called directly: the mirror and the renderer change, but the undo
    // stack has no record of it.
    if (undoable)
        undoStack_->push(
            new NLayerBackgroundCommand(color, layers_[position].background, layers_[position].id, this));
    else
        setLayerBackgroundColorInternal(layers_[position].id, color);
    return true;
}

void NPaintSurface::setEditLayer(unsigned position) {
    if (position >= nLayers() || position == editLayer_) return;
    editLayer_ = position;
    queue(new NEditLayerTask(rendererPosition(position), surface_));
}

// ---- workers ----

unsigned NPaintSurface::addLayerInternal(unsigned position, std::string name) {
    position = std::min(position, nLayers());
    vornLayerInfo layer;
    layer.name = sceneText(name);
    // The counter only grows, so an id stays with its layer even after that layer is flagged
    // deleted.
    layer.id = nextLayerId_++;
    layers_.insert(layers_.begin() + position, layer);
    editLayer_ = position;
    // The position is computed after the insertion and so counts the new layer: adding at list
    // position 0 of 3 layers gives renderer position 3, the new top. The name is moved only here,
    // after sceneText has copied it.
    queue(new NAddLayerTask(rendererPosition(position), layer.id, surface_, std::move(name)));
    announce();
    return layer.id;
}

void NPaintSurface::setLayerDeletedInternal(unsigned id, bool deleted) {
    const unsigned p = idToIdx(id);
    if (p == noId) return;
    layers_[p].deleted = deleted ? 1 : 0;
    queue(new NDeleteLayerTask(rendererPosition(p), surface_, deleted));
    // Picks a new edit layer that is not deleted, trying p itself, then the layers above it, then
    // those below. With layer 0 already deleted, deleting layer 1 of 4 tries 1 and 0, then settles
    // on 2. A restored layer matches at once and becomes the edit layer. If all are deleted, the
    // edit layer stays as it was.
    unsigned found = noId;
    for (unsigned q = p + 1; q-- > 0;)
        if (!layers_[q].deleted) {
            found = q;
            break;
        }
    if (found == noId)
        for (unsigned q = p; q < nLayers(); ++q)
            if (!layers_[q].deleted) {
                found = q;
                break;
            }
    if (found != noId) {
        editLayer_ = found;
        queue(new NEditLayerTask(rendererPosition(found), surface_));
    }
    restart();
    announce();
}

void NPaintSurface::setLayerBlendInternal(unsigned id, vorn::ColorBlendMode mode) {
    const unsigned p = idToIdx(id);
    if (p == noId) return;
    layers_[p].blend_mode = mode;
    queue(new NBlendModeTask(rendererPosition(p), surface_, mode));
    restart();
    announce();
}

void NPaintSurface::setLayerVisibilityInternal(unsigned id, bool visible) {
    const unsigned p = idToIdx(id);
    if (p == noId) return;
    layers_[p].visible = visible ? 1 : 0;
    queue(new NVisibilityLayerTask(rendererPosition(p), surface_, visible));
    restart();
    announce();
}

void NPaintSurface::setLayerNameInternal(unsigned id, QString name) {
    const unsigned p = idToIdx(id);
    if (p == noId) return;
    const std::string text = name.toUtf8().toStdString();
    // An empty name is stored as a null pointer, not as empty text; the renderer is told of the
    // same difference below.
    layers_[p].name = name.isEmpty() ? nullptr : sceneText(text);
    // Earlier layer tasks may still be queued: a direct call would meet the renderer's stack
    // before they changed it, so the rename joins the queue when there is one.
    if (taskQueue_)
        queue(new NLayerNameTask(rendererPosition(p), surface_, text, name.isEmpty()));
    else
        surface_->set_layer_name(rendererPosition(p), name.isEmpty() ? nullptr : text.c_str());
    announce();
}

void NPaintSurface::moveLayerInternal(unsigned id, unsigned targetId) {
    // noId has two meanings here: as an argument it selects position 0, as a result of idToIdx it
    // means the id is unknown.
    const unsigned a = id == noId ? 0 : idToIdx(id);
    const unsigned b = targetId == noId ? 0 : idToIdx(targetId);
    if (a == noId || b == noId) return;  // an id this surface does not have
    // The layers between the two positions shift by one to close the gap. For A B C D, moving 0 to
    // 2 gives B C A D, and moving 3 to 1 gives A D B C.
    if (a < b)
        std::rotate(layers_.begin() + a, layers_.begin() + a + 1, layers_.begin() + b + 1);
    else if (a > b)
        std::rotate(layers_.begin() + b, layers_.begin() + a, layers_.begin() + a + 1);
    // A move keeps the layer count, so both positions convert correctly after the rotation: with 4
    // layers, list 0 to 2 is renderer 3 to 1.
    queue(new NMoveLayerTask(rendererPosition(a), rendererPosition(b), surface_));
    restart();
    announce();
}

void NPaintSurface::setLayerBackgroundColorInternal(unsigned id, vornColor_rgba color) {
    const unsigned p = idToIdx(id);
    if (p == noId) return;
    layers_[p].background = color;
    // Returning here avoids the assertion in queue(); neither a restart nor an event follows.
    if (!taskQueue_) return;
    queue(new NBackgroundTask(rendererPosition(p), surface_, color));
    restart();
    announce();
}

// Expects a surface that already has its one bottom layer, since layers are added only from i = 1
// on. The calls go to the renderer at once, without commands or events.
void NPaintSurface::setupLayersAfterClone(const std::vector<vornLayerInfo>& source) {
    const unsigned m = static_cast<unsigned>(source.size());
    for (unsigned i = 0; i < m; ++i) {
        if (i > 0) surface_->add_layer(i, nextLayerId_++);
        // i counts renderer positions while the source is in list order, so it is read backwards:
        // with 3 layers, renderer position 0 takes source[2].
        const vornLayerInfo& from = source[m - 1 - i];
        surface_->set_layer_blend(i, from.blend_mode);
        surface_->set_layer_deleted(i, from.deleted != 0);
        surface_->set_layer_visible(i, from.visible != 0);
        surface_->set_layer_name(i, from.name);
        surface_->set_layer_background(i, &from.background);
    }
    // The loop changed only the renderer, so the mirror and the edit layer are read again.
    readFromRenderer();
}

}  // namespace nsg
