/*
 * Makes paint-layer edits undoable and performs their renderer-side counterparts. Commands store a
 * layer id with the values needed for both directions, and undo and redo pass these to the paint
 * surface's internal setters. Apart from the add command, whose constructor already creates the
 * layer, constructing a command changes nothing on the surface. Tasks instead hold a position
 * fixed when they are made, so they must run in the order in which those positions were worked
 * out. Both keep plain surface pointers, which have to stay valid until the last use.
 */
#include "NsgLayerCommands.h"

#include <QCoreApplication>
#include <QObject>
#include <atomic>

#include "NStringUtils.h"
#include "NsgPaintSurface.h"

namespace nsg {

namespace {

// Counts on from the highest number and does not fill gaps: "Layer 1" and "Layer 3" lead to "Layer
// 4", and no match at all gives "Layer 1". The word is translated, so names made under another
// interface language do not count unless the word is the same.
QString layerName(const NPaintSurface& surface) {
    const QString word = QObject::tr("Layer");
    int highest = 0;
    for (const vornLayerInfo& layer : surface.layers()) {
        const auto [base, number] = splitTrailingNumber(QString::fromUtf8(layer.name ? layer.name : ""));
        if (base == word) highest = std::max(highest, number);
    }
    return QString("%1 %2").arg(word).arg(highest + 1);
}

// Atomic, so tasks can be created and deleted on different threads without losing a count.
std::atomic<int> liveTasks{0};

}  // namespace

// id_ is declared before surface_ and therefore initialised first, which is why its initialiser
// must use the parameter and not the member. The name is worked out before the layer is added, so
// the new layer does not take part in the numbering.
NAddLayerCommand::NAddLayerCommand(unsigned position, NPaintSurface* surface)
    : NUndoCommand(addLayerCommandId, QCoreApplication::translate("NAddLayerCommand", "3D Paint add layer")),
      id_(surface->addLayerInternal(position, layerName(*surface).toUtf8().toStdString())),
      surface_(surface) {}
NAddLayerCommand::~NAddLayerCommand() = default;

// The layer is flagged and not removed, so its id still works for a later redo.
bool NAddLayerCommand::undo() {
    surface_->setLayerDeletedInternal(id_, true);
    return true;
}

// Reuses the layer made in the constructor; a repeated redo never adds a second one.
bool NAddLayerCommand::redo() {
    surface_->setLayerDeletedInternal(id_, false);
    return true;
}

// One class serves both directions: with deleted false, redo restores the layer and undo deletes
// it again.
NDeleteLayerCommand::NDeleteLayerCommand(unsigned id, NPaintSurface* surface, bool deleted)
    : NUndoCommand(deleteLayerCommandId,
                   QCoreApplication::translate("NDeleteLayerCommand", "3D Paint delete layer")),
      id_(id),
      surface_(surface),
      deleted_(deleted) {}
NDeleteLayerCommand::~NDeleteLayerCommand() = default;

bool NDeleteLayerCommand::undo() {
    surface_->setLayerDeletedInternal(id_, !deleted_);
    return true;
}

bool NDeleteLayerCommand::redo() {
    surface_->setLayerDeletedInternal(id_, deleted_);
    return true;
}

// The caller supplies both modes; the old one is not read from the surface, so it must be captured
// before the change.
NLayerBlendCommand::NLayerBlendCommand(vorn::ColorBlendMode newMode, vorn::ColorBlendMode oldMode,
                                       unsigned id, NPaintSurface* surface)
    : NUndoCommand(layerBlendCommandId,
                   QCoreApplication::translate("NLayerBlendCommand", "3D Paint change layer blend mode")),
      newMode_(newMode),
      oldMode_(oldMode),
      id_(id),
      surface_(surface) {}
NLayerBlendCommand::~NLayerBlendCommand() = default;

bool NLayerBlendCommand::undo() {
    surface_->setLayerBlendInternal(id_, oldMode_);
    return true;
}

bool NLayerBlendCommand::redo() {
    surface_->setLayerBlendInternal(id_, newMode_);
    return true;
}

NLayerVisibilityCommand::NLayerVisibilityCommand(bool visible, unsigned id, NPaintSurface* surface)
    : NUndoCommand(layerVisibilityCommandId, QCoreApplication::translate("NLayerVisibilityCommand",
                                                                         "3D Paint change layer visibility")),
      visible_(visible),
      id_(id),
      surface_(surface) {}
NLayerVisibilityCommand::~NLayerVisibilityCommand() = default;

// No former state is stored: a command made with visible true always hides the layer on undo.
bool NLayerVisibilityCommand::undo() {
    surface_->setLayerVisibilityInternal(id_, !visible_);
    return true;
}

bool NLayerVisibilityCommand::redo() {
    surface_->setLayerVisibilityInternal(id_, visible_);
    return true;
}

// The old name must be the one before the change, as undo writes it back unchecked.
NLayerNameCommand::NLayerNameCommand(QString newName, QString oldName, unsigned id, NPaintSurface* surface)
    : NUndoCommand(layerNameCommandId,
                   QCoreApplication::translate("NLayerNameCommand", "3D Paint change layer name")),
      newName_(std::move(newName)),
      oldName_(std::move(oldName)),
      id_(id),
      surface_(surface) {}
NLayerNameCommand::~NLayerNameCommand() = default;

bool NLayerNameCommand::undo() {
    surface_->setLayerNameInternal(id_, oldName_);
    return true;
}

bool NLayerNameCommand::redo() {
    surface_->setLayerNameInternal(id_, newName_);
    return true;
}

// Takes ids throughout; a predecessorId of noId records that the layer was first.
NMoveLayerCommand::NMoveLayerCommand(unsigned id, unsigned predecessorId, unsigned targetId,
                                     NPaintSurface* surface)
    : NUndoCommand(moveLayerCommandId,
                   QCoreApplication::translate("NMoveLayerCommand", "3D Paint move layer")),
      id_(id),
      predecessorId_(predecessorId),
      targetId_(targetId),
      surface_(surface) {}
NMoveLayerCommand::~NMoveLayerCommand() = default;

bool NMoveLayerCommand::undo() {
    if (predecessorId_ == NPaintSurface::noId) {
        surface_->moveLayerInternal(id_, NPaintSurface::noId);
        return true;
    }
    // Read afresh, because the order now decides which neighbour to aim at.
    const std::vector<vornLayerInfo> layers = surface_->layers();
    // Here noId marks an index as not found yet, which also makes the first match win.
    unsigned a = NPaintSurface::noId, u = NPaintSurface::noId;
    for (unsigned i = 0; i < layers.size(); ++i) {
        if (a == NPaintSurface::noId && layers[i].id == id_) a = i;
        if (u == NPaintSurface::noId && layers[i].id == predecessorId_) u = i;
    }
    if (a == NPaintSurface::noId || u == NPaintSurface::noId) return true;  // not recorded from this surface
    // A moved layer takes its target's position. From X P Q, taking P's index 1 gives P X Q, since
    // P slides down as X leaves. From P Q X, P does not slide, so the target is the layer after
    // it, Q, again giving P X Q. As a > u, index u + 1 exists.
    if (a < u)
        surface_->moveLayerInternal(id_, predecessorId_);
    else if (a > u)
        surface_->moveLayerInternal(id_, layers[u + 1].id);
    return true;
}

// The target is looked up by id, so its present position counts, not the one at recording time.
bool NMoveLayerCommand::redo() {
    surface_->moveLayerInternal(id_, targetId_);
    return true;
}

NLayerBackgroundCommand::NLayerBackgroundCommand(vornColor_rgba newColor, vornColor_rgba oldColor,
                                                 unsigned id, NPaintSurface* surface)
    : NUndoCommand(layerBackgroundCommandId, QCoreApplication::translate("NLayerBackgroundCommand",
                                                                         "3D Paint change layer background")),
      newColor_(newColor),
      oldColor_(oldColor),
      id_(id),
      surface_(surface) {}
NLayerBackgroundCommand::~NLayerBackgroundCommand() = default;

bool NLayerBackgroundCommand::undo() {
    surface_->setLayerBackgroundColorInternal(id_, oldColor_);
    return true;
}

bool NLayerBackgroundCommand::redo() {
    surface_->setLayerBackgroundColorInternal(id_, newColor_);
    return true;
}

// Keeps its own old colour and takes the later new one: red to green followed by green to blue
// becomes red to blue, undone in one step. Nothing is applied to the surface here.
bool NLayerBackgroundCommand::mergeWith(const NUndoCommand* other) {
    if (!other || other->id() != id()) return false;
    // The id check is not enough, because NMoveLayerCommand shares this id; the cast yields null
    // for it.
    auto* background = dynamic_cast<const NLayerBackgroundCommand*>(other);
    // Only changes of the same layer of the same surface become one entry.
    if (!background || background->surface_ != surface_ || background->id_ != id_) return false;
    newColor_ = background->newColor_;
    return true;
}

// ---- tasks ----

NLayerTask::NLayerTask() {
    // The task deletes itself, so it must be allocated with new and not used by its creator once
    // it may have run.
    setDeleteOnDone(true);
    ++liveTasks;
}

NLayerTask::~NLayerTask() {
    --liveTasks;
}

// Only a snapshot when other threads create or finish tasks.
int NLayerTask::alive() {
    return liveTasks.load();
}

NAddLayerTask::NAddLayerTask(unsigned position, unsigned id, vornCustomSurface* surface, std::string name)
    : position_(position), id_(id), surface_(surface), name_(std::move(name)) {}
NAddLayerTask::~NAddLayerTask() = default;

// The layer has to be added first, since the next two calls address it by its position. The added
// layer also becomes the edit layer.
void NAddLayerTask::execute() {
    surface_->add_layer(position_, id_);
    surface_->set_edit_layer(position_);
    surface_->set_layer_name(position_, name_.c_str());
}

NDeleteLayerTask::NDeleteLayerTask(unsigned position, vornCustomSurface* surface, bool deleted)
    : position_(position), surface_(surface), deleted_(deleted) {}

void NDeleteLayerTask::execute() {
    surface_->set_layer_deleted(position_, deleted_);
}

NBlendModeTask::NBlendModeTask(unsigned position, vornCustomSurface* surface, vorn::ColorBlendMode mode)
    : position_(position), surface_(surface), mode_(mode) {}

void NBlendModeTask::execute() {
    surface_->set_layer_blend(position_, mode_);
}

NVisibilityLayerTask::NVisibilityLayerTask(unsigned position, vornCustomSurface* surface, bool visible)
    : position_(position), surface_(surface), visible_(visible) {}

void NVisibilityLayerTask::execute() {
    surface_->set_layer_visible(position_, visible_);
}

// Both values are renderer positions, unlike the layer ids held by NMoveLayerCommand.
NMoveLayerTask::NMoveLayerTask(unsigned from, unsigned to, vornCustomSurface* surface)
    : from_(from), to_(to), surface_(surface) {}

void NMoveLayerTask::execute() {
    surface_->move_layer(from_, to_);
}

// The colour is copied into the task, because execute runs later than the caller's code.
NBackgroundTask::NBackgroundTask(unsigned position, vornCustomSurface* surface, vornColor_rgba color)
    : position_(position), surface_(surface), color_(color) {}

void NBackgroundTask::execute() {
    surface_->set_layer_background(position_, &color_);
}

NLayerNameTask::NLayerNameTask(unsigned position, vornCustomSurface* surface, std::string name, bool clear)
    : position_(position), surface_(surface), name_(std::move(name)), clear_(clear) {}

// Clearing passes a null pointer and not an empty string, and name_ is then ignored.
void NLayerNameTask::execute() {
    surface_->set_layer_name(position_, clear_ ? nullptr : name_.c_str());
}

// Changes which layer is edited without adding or altering one.
NEditLayerTask::NEditLayerTask(unsigned position, vornCustomSurface* surface)
    : position_(position), surface_(surface) {}

void NEditLayerTask::execute() {
    surface_->set_edit_layer(position_);
}

}  // namespace nsg
