#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "NCoreGlobal.h"

// The kind of an undoable command. Kinds are compared for equality only; the
// libraries that define commands give themselves their own values.
enum class NCommandId : std::int32_t {
    None = 0,   // never merges with its predecessor
    Macro = 1,  // compound made by the undo stack for a macro
};

// An undoable action. undo() and redo() report success; a command that merges
// another one in mergeWith() has taken over its effect, and the caller deletes it.
class NCORE_EXPORT NUndoCommand {
    Q_DECLARE_TR_FUNCTIONS(NUndoCommand)

public:
    virtual ~NUndoCommand();

    NUndoCommand(const NUndoCommand&) = delete;
    NUndoCommand& operator=(const NUndoCommand&) = delete;

    virtual bool undo() = 0;
    virtual bool redo() = 0;
    virtual QString text() const;
    virtual bool mergeWith(const NUndoCommand* other);
    virtual bool hasIdRecursive(NCommandId id) const;

    NCommandId id() const { return id_; }
    void setText(const QString& text) { text_ = text; }

protected:
    explicit NUndoCommand(NCommandId id);
    NUndoCommand(NCommandId id, const QString& text);

private:
    NCommandId id_;
    QString text_;
};

// A command made of an ordered list of child commands that it owns. Undo walks the
// children backwards, redo forwards; a failing child does not stop the walk.
class NCORE_EXPORT NCompoundCommand : public NUndoCommand {
public:
    explicit NCompoundCommand(NCommandId id);
    NCompoundCommand(NCommandId id, const QString& text);
    ~NCompoundCommand() override;

    // Takes ownership; a command of the same non-zero kind as the last child may be
    // merged into it (and is then deleted).
    bool append(NUndoCommand* cmd);
    bool append(std::unique_ptr<NUndoCommand> cmd);

    std::vector<const NUndoCommand*> commands() const;
    int count() const { return int(commands_.size()); }
    bool isEmpty() const { return commands_.isEmpty(); }

    bool undo() override;
    bool redo() override;
    QString text() const override;
    bool mergeWith(const NUndoCommand* other) override;
    bool hasIdRecursive(NCommandId id) const override;

protected:
    // Whether mergeWith may take over the other compound's children.
    virtual bool shouldMerge(const NUndoCommand* other);
    // Called once after every undo or redo of the whole compound.
    virtual void finalize();

private:
    QList<NUndoCommand*> commands_;
};
