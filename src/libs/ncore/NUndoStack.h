#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "NCoreGlobal.h"
#include "NUndoCommand.h"

// The undo history: executes pushed commands, keeps executed ones for undo and undone
// ones for redo, collects macros, merges consecutive commands of one kind and limits
// the number of kept commands. Used from the thread that owns it; no locks.
class NCORE_EXPORT NUndoStack : public QObject {
    Q_OBJECT

public:
    explicit NUndoStack(QObject* parent = nullptr);
    ~NUndoStack() override;

    int count() const;
    int index() const { return undoCount(); }
    int undoCount() const { return int(undoCommands_.size()); }
    int redoCount() const { return int(redoCommands_.size()); }
    int macroDepth() const { return int(macroStack_.size()); }
    int commandLimit() const { return commandLimit_; }

    bool isEmpty() const;
    bool isInMacro() const { return !macroStack_.empty(); }
    bool isEnabled() const { return enabled_; }
    bool isInUndoOrRedo() const { return inUndo_ || inRedo_; }

    bool canUndo() const;
    bool canRedo() const;
    bool canUndoLast(NCommandId id) const;
    bool canRedoNext(NCommandId id) const;

    const NUndoCommand* nextUndoCommand() const;
    const NUndoCommand* nextRedoCommand() const;
    NCommandId nextUndoId() const;
    NCommandId nextRedoId() const;
    const NUndoCommand* findUndoCommand(NCommandId id) const;
    const NUndoCommand* findRedoCommand(NCommandId id) const;

    std::vector<const NUndoCommand*> undoCommands() const;
    std::vector<const NUndoCommand*> redoCommands() const;
    std::vector<const NCompoundCommand*> macroStack() const;

    // Texts of the next commands to undo (or redo), the next one first.
    QList<QString> undoTexts(std::optional<int> countLimit) const;
    QList<QString> redoTexts(std::optional<int> countLimit) const;

    // Executes the command and keeps it; a refused or failing command is deleted.
    bool push(std::unique_ptr<NUndoCommand> cmd);
    bool push(NUndoCommand* cmd);

    void beginMacro(const QString& text);
    bool endMacro(const QString& text);

    // Only on an empty stack; no value, or one of 0 or less, means unlimited.
    void setCommandLimit(std::optional<int> limit);
    // Changing the state clears the whole history.
    void setEnabled(bool enabled);
    void clear();

public slots:
    bool setIndex(int idx);
    bool undo();
    bool redo();
    bool undoLast(NCommandId type);
    bool redoNext(NCommandId type);

signals:
    void indexChanged();
    void stackSizeChanged();

private:
    using CommandList = std::vector<std::unique_ptr<NUndoCommand>>;

    bool doUndo();
    bool doRedo();
    bool guardedUndo(NUndoCommand& cmd);
    bool guardedRedo(NUndoCommand& cmd);
    void appendExecuted(std::unique_ptr<NUndoCommand> cmd);
    static QList<QString> texts(const CommandList& list, std::optional<int> countLimit, const char* function);

    CommandList undoCommands_;
    CommandList redoCommands_;
    std::vector<std::unique_ptr<NCompoundCommand>> macroStack_;
    int commandLimit_ = 2147483647;
    bool enabled_ = true;
    bool inUndo_ = false;
    bool inRedo_ = false;
};
