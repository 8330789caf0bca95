#include "NUndoCommand.h"

#include "NSoftAssert.h"

NUndoCommand::NUndoCommand(NCommandId id) : id_(id) {}

NUndoCommand::NUndoCommand(NCommandId id, const QString& text) : id_(id), text_(text) {}

NUndoCommand::~NUndoCommand() = default;

QString NUndoCommand::text() const {
    return text_;
}

bool NUndoCommand::mergeWith(const NUndoCommand*) {
    return false;
}

bool NUndoCommand::hasIdRecursive(NCommandId id) const {
    return id_ == id;
}

NCompoundCommand::NCompoundCommand(NCommandId id) : NUndoCommand(id) {}

NCompoundCommand::NCompoundCommand(NCommandId id, const QString& text) : NUndoCommand(id, text) {}

NCompoundCommand::~NCompoundCommand() {
    for (NUndoCommand* cmd : std::as_const(commands_)) delete cmd;
}

bool NCompoundCommand::append(NUndoCommand* cmd) {
    if (!N_SOFT_ASSERT(cmd != nullptr)) return false;
    if (!commands_.isEmpty()) {
        NUndoCommand* last = commands_.last();
        if (last->id() == cmd->id() && cmd->id() != NCommandId::None && last->mergeWith(cmd)) {
            delete cmd;
            return true;
        }
    }
    commands_.append(cmd);
    return true;
}

bool NCompoundCommand::append(std::unique_ptr<NUndoCommand> cmd) {
    return append(cmd.release());
}

std::vector<const NUndoCommand*> NCompoundCommand::commands() const {
    return {commands_.cbegin(), commands_.cend()};
}

bool NCompoundCommand::undo() {
    bool ok = true;
    for (qsizetype i = commands_.size() - 1; i >= 0; --i) ok = commands_[i]->undo() && ok;
    finalize();
    return ok;
}

bool NCompoundCommand::redo() {
    bool ok = true;
    for (NUndoCommand* cmd : std::as_const(commands_)) ok = cmd->redo() && ok;
    finalize();
    return ok;
}

QString NCompoundCommand::text() const {
    const QString own = NUndoCommand::text();
    if (!own.isEmpty() || commands_.isEmpty()) return own;
    return commands_.first()->text();
}

bool NCompoundCommand::mergeWith(const NUndoCommand* other) {
    if (!shouldMerge(other)) return false;
    // The caller deletes other after a merge; its children move here first, so it
    // is handed over as a const pointer but emptied.
    auto* compound = dynamic_cast<NCompoundCommand*>(const_cast<NUndoCommand*>(other));
    if (!compound) return false;
    if (compound->commands_.isEmpty()) return true;
    append(compound->commands_.takeFirst());
    commands_.append(compound->commands_);
    compound->commands_.clear();
    return true;
}

bool NCompoundCommand::hasIdRecursive(NCommandId id) const {
    if (this->id() != NCommandId::Macro && this->id() != id) return false;
    for (const NUndoCommand* cmd : commands_)
        if (!cmd->hasIdRecursive(id)) return false;
    return true;
}

bool NCompoundCommand::shouldMerge(const NUndoCommand*) {
    return false;
}

void NCompoundCommand::finalize() {}
