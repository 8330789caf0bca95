#pragma once
// The undoable commands of paint-layer changes and the render-queue tasks that carry each change
// to the renderer surface. A command keeps layer ids (list positions move) and changes the
// surface only through its workers; a task keeps a renderer position and makes one call on the
// renderer surface when the render queue runs it. Tasks delete themselves after running.

#include <QString>
#include <string>

#include "NUndoCommand.h"
#include "NsgGlobal.h"
#include "ntask/NTask.h"
#include "vorn/painter.h"

namespace nsg {

class NPaintSurface;

// Command kinds; add and delete share one, move and background another.
constexpr NCommandId addLayerCommandId = static_cast<NCommandId>(162);
constexpr NCommandId deleteLayerCommandId = static_cast<NCommandId>(162);
constexpr NCommandId layerBlendCommandId = static_cast<NCommandId>(164);
constexpr NCommandId layerVisibilityCommandId = static_cast<NCommandId>(165);
constexpr NCommandId layerNameCommandId = static_cast<NCommandId>(166);
constexpr NCommandId moveLayerCommandId = static_cast<NCommandId>(167);
constexpr NCommandId layerBackgroundCommandId = static_cast<NCommandId>(167);

// Adds the layer while it is constructed (named after the word "Layer" and one more than the
// highest number any layer named that way carries); redo un-deletes it, undo deletes it.
class NSG_EXPORT NAddLayerCommand : public NUndoCommand {
public:
    NAddLayerCommand(unsigned position, NPaintSurface* surface);
    ~NAddLayerCommand() override;
    bool undo() override;
    bool redo() override;
    unsigned layerId() const { return id_; }

private:
    unsigned id_;
    NPaintSurface* surface_;
};

// Redo gives the layer the deleted flag, undo the opposite (a restore has deleted false).
class NSG_EXPORT NDeleteLayerCommand : public NUndoCommand {
public:
    NDeleteLayerCommand(unsigned id, NPaintSurface* surface, bool deleted = true);
    ~NDeleteLayerCommand() override;
    bool undo() override;
    bool redo() override;

private:
    unsigned id_;
    NPaintSurface* surface_;
    bool deleted_;
};

class NSG_EXPORT NLayerBlendCommand : public NUndoCommand {
public:
    NLayerBlendCommand(vorn::ColorBlendMode newMode, vorn::ColorBlendMode oldMode, unsigned id,
                       NPaintSurface* surface);
    ~NLayerBlendCommand() override;
    bool undo() override;
    bool redo() override;

private:
    vorn::ColorBlendMode newMode_;
    vorn::ColorBlendMode oldMode_;
    unsigned id_;
    NPaintSurface* surface_;
};

// Undo sets the opposite of the flag it was made with, whatever the state.
class NSG_EXPORT NLayerVisibilityCommand : public NUndoCommand {
public:
    NLayerVisibilityCommand(bool visible, unsigned id, NPaintSurface* surface);
    ~NLayerVisibilityCommand() override;
    bool undo() override;
    bool redo() override;

private:
    bool visible_;
    unsigned id_;
    NPaintSurface* surface_;
};

class NSG_EXPORT NLayerNameCommand : public NUndoCommand {
public:
    NLayerNameCommand(QString newName, QString oldName, unsigned id, NPaintSurface* surface);
    ~NLayerNameCommand() override;
    bool undo() override;
    bool redo() override;

private:
    QString newName_;
    QString oldName_;
    unsigned id_;
    NPaintSurface* surface_;
};

// Redo moves the layer to the target's position; undo puts it back directly after its former
// predecessor (or at position 0 when it had none).
class NSG_EXPORT NMoveLayerCommand : public NUndoCommand {
public:
    NMoveLayerCommand(unsigned id, unsigned predecessorId, unsigned targetId, NPaintSurface* surface);
    ~NMoveLayerCommand() override;
    bool undo() override;
    bool redo() override;

private:
    unsigned id_;
    unsigned predecessorId_;
    unsigned targetId_;
    NPaintSurface* surface_;
};

// Consecutive changes of one layer of one surface merge into one entry.
class NSG_EXPORT NLayerBackgroundCommand : public NUndoCommand {
public:
    NLayerBackgroundCommand(vornColor_rgba newColor, vornColor_rgba oldColor, unsigned id,
                            NPaintSurface* surface);
    ~NLayerBackgroundCommand() override;
    bool undo() override;
    bool redo() override;
    bool mergeWith(const NUndoCommand* other) override;

private:
    vornColor_rgba newColor_;
    vornColor_rgba oldColor_;
    unsigned id_;
    NPaintSurface* surface_;
};

// ---- tasks ----

// Base of the layer tasks: marks them delete-on-done and counts the live ones.
class NSG_EXPORT NLayerTask : public NTask {
public:
    NLayerTask();
    ~NLayerTask() override;
    // Layer tasks made and not yet deleted, process-wide.
    static int alive();
};

class NSG_EXPORT NAddLayerTask : public NLayerTask {
public:
    NAddLayerTask(unsigned position, unsigned id, vornCustomSurface* surface, std::string name);
    ~NAddLayerTask() override;

protected:
    void execute() override;

private:
    unsigned position_;
    unsigned id_;
    vornCustomSurface* surface_;
    std::string name_;
};

class NSG_EXPORT NDeleteLayerTask : public NLayerTask {
public:
    NDeleteLayerTask(unsigned position, vornCustomSurface* surface, bool deleted);

protected:
    void execute() override;

private:
    unsigned position_;
    vornCustomSurface* surface_;
    bool deleted_;
};

class NSG_EXPORT NBlendModeTask : public NLayerTask {
public:
    NBlendModeTask(unsigned position, vornCustomSurface* surface, vorn::ColorBlendMode mode);

protected:
    void execute() override;

private:
    unsigned position_;
    vornCustomSurface* surface_;
    vorn::ColorBlendMode mode_;
};

class NSG_EXPORT NVisibilityLayerTask : public NLayerTask {
public:
    NVisibilityLayerTask(unsigned position, vornCustomSurface* surface, bool visible);

protected:
    void execute() override;

private:
    unsigned position_;
    vornCustomSurface* surface_;
    bool visible_;
};

class NSG_EXPORT NMoveLayerTask : public NLayerTask {
public:
    NMoveLayerTask(unsigned from, unsigned to, vornCustomSurface* surface);

protected:
    void execute() override;

private:
    unsigned from_;
    unsigned to_;
    vornCustomSurface* surface_;
};

class NSG_EXPORT NBackgroundTask : public NLayerTask {
public:
    NBackgroundTask(unsigned position, vornCustomSurface* surface, vornColor_rgba color);

protected:
    void execute() override;

private:
    unsigned position_;
    vornCustomSurface* surface_;
    vornColor_rgba color_;
};

// A rename, queued behind the tasks before it so that its renderer position is the one the
// surface has by then.
class NSG_EXPORT NLayerNameTask : public NLayerTask {
public:
    NLayerNameTask(unsigned position, vornCustomSurface* surface, std::string name, bool clear);

protected:
    void execute() override;

private:
    unsigned position_;
    vornCustomSurface* surface_;
    std::string name_;
    bool clear_;
};

class NSG_EXPORT NEditLayerTask : public NLayerTask {
public:
    NEditLayerTask(unsigned position, vornCustomSurface* surface);

protected:
    void execute() override;

private:
    unsigned position_;
    vornCustomSurface* surface_;
};

}  // namespace nsg
