#include "NUndoStack.h"

#include <QDebug>
#include <limits>

#include "NSoftAssert.h"

namespace {

constexpr int unlimited = std::numeric_limits<int>::max();

// Sets a flag for the duration of one command call, also when the call throws.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& flag_;
};

template <typename List>
std::vector<const NUndoCommand*> constView(const List& list) {
    std::vector<const NUndoCommand*> out;
    out.reserve(list.size());
    for (const auto& cmd : list) out.push_back(cmd.get());
    return out;
}

}  // namespace

NUndoStack::NUndoStack(QObject* parent) : QObject(parent) {}

NUndoStack::~NUndoStack() {
    clear();
}

int NUndoStack::count() const {
    return undoCount() + redoCount();
}

bool NUndoStack::isEmpty() const {
    return undoCommands_.empty() && redoCommands_.empty() && macroStack_.empty();
}

bool NUndoStack::canUndo() const {
    return !undoCommands_.empty() && enabled_ && !isInUndoOrRedo() && !isInMacro();
}

bool NUndoStack::canRedo() const {
    return !redoCommands_.empty() && enabled_ && !isInUndoOrRedo() && !isInMacro();
}

bool NUndoStack::canUndoLast(NCommandId id) const {
    if (!enabled_ || isInMacro() || isInUndoOrRedo() || undoCommands_.empty()) return false;
    for (const auto& cmd : undoCommands_)
        if (cmd->hasIdRecursive(id)) return true;
    return false;
}

bool NUndoStack::canRedoNext(NCommandId id) const {
    if (!enabled_ || isInMacro() || isInUndoOrRedo() || redoCommands_.empty()) return false;
    for (const auto& cmd : redoCommands_)
        if (cmd->hasIdRecursive(id)) return true;
    return false;
}

const NUndoCommand* NUndoStack::nextUndoCommand() const {
    return undoCommands_.empty() ? nullptr : undoCommands_.back().get();
}

const NUndoCommand* NUndoStack::nextRedoCommand() const {
    return redoCommands_.empty() ? nullptr : redoCommands_.back().get();
}

NCommandId NUndoStack::nextUndoId() const {
    return undoCommands_.empty() ? NCommandId::None : undoCommands_.back()->id();
}

NCommandId NUndoStack::nextRedoId() const {
    return redoCommands_.empty() ? NCommandId::None : redoCommands_.back()->id();
}

const NUndoCommand* NUndoStack::findUndoCommand(NCommandId id) const {
    for (auto it = undoCommands_.rbegin(); it != undoCommands_.rend(); ++it)
        if ((*it)->id() == id) return it->get();
    return nullptr;
}

const NUndoCommand* NUndoStack::findRedoCommand(NCommandId id) const {
    for (auto it = redoCommands_.rbegin(); it != redoCommands_.rend(); ++it)
        if ((*it)->id() == id) return it->get();
    return nullptr;
}

std::vector<const NUndoCommand*> NUndoStack::undoCommands() const {
    return constView(undoCommands_);
}

std::vector<const NUndoCommand*> NUndoStack::redoCommands() const {
    return constView(redoCommands_);
}

std::vector<const NCompoundCommand*> NUndoStack::macroStack() const {
    std::vector<const NCompoundCommand*> out;
    for (const auto& macro : macroStack_) out.push_back(macro.get());
    return out;
}

QList<QString> NUndoStack::texts(const CommandList& list, std::optional<int> countLimit,
                                 const char* function) {
    QList<QString> out;
    if (list.empty()) return out;
    if (countLimit && !(*countLimit > 0)) {
        nSoftAssertionFailed("*countLimit > 0", function, __FILE__, __LINE__);
        return out;
    }
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (countLimit && out.size() >= *countLimit) break;
        out.append((*it)->text());
    }
    return out;
}

QList<QString> NUndoStack::undoTexts(std::optional<int> countLimit) const {
    return texts(undoCommands_, countLimit, "undoTexts");
}

QList<QString> NUndoStack::redoTexts(std::optional<int> countLimit) const {
    return texts(redoCommands_, countLimit, "redoTexts");
}

bool NUndoStack::push(NUndoCommand* cmd) {
    return push(std::unique_ptr<NUndoCommand>(cmd));
}

bool NUndoStack::push(std::unique_ptr<NUndoCommand> cmd) {
    if (!N_SOFT_ASSERT(cmd != nullptr)) return false;
    if (!N_SOFT_ASSERT(!inRedo_) || !N_SOFT_ASSERT(!inUndo_)) return false;
    if (!guardedRedo(*cmd)) return false;
    redoCommands_.clear();
    if (isInMacro()) {
        macroStack_.back()->append(cmd.release());
        return true;
    }
    if (!undoCommands_.empty()) {
        NUndoCommand& last = *undoCommands_.back();
        if (last.id() != NCommandId::None && last.id() == cmd->id() && last.mergeWith(cmd.get())) return true;
    }
    appendExecuted(std::move(cmd));
    return true;
}

void NUndoStack::appendExecuted(std::unique_ptr<NUndoCommand> cmd) {
    undoCommands_.push_back(std::move(cmd));
    if (undoCount() + redoCount() > commandLimit_) undoCommands_.erase(undoCommands_.begin());
    emit stackSizeChanged();
    emit indexChanged();
}

void NUndoStack::beginMacro(const QString& text) {
    if (!N_SOFT_ASSERT(isEnabled()) || !N_SOFT_ASSERT(!isInUndoOrRedo())) return;
    if (!isInMacro()) redoCommands_.clear();
    macroStack_.push_back(std::make_unique<NCompoundCommand>(NCommandId::Macro, text));
}

bool NUndoStack::endMacro(const QString& text) {
    if (!N_SOFT_ASSERT(isInMacro())) return false;
    std::unique_ptr<NCompoundCommand> macro = std::move(macroStack_.back());
    macroStack_.pop_back();
    if (macro->isEmpty()) return true;
    if (!text.isEmpty()) macro->setText(text);
    if (isInMacro())
        macroStack_.back()->append(macro.release());
    else
        appendExecuted(std::move(macro));
    return true;
}

bool NUndoStack::guardedUndo(NUndoCommand& cmd) {
    FlagGuard guard(inUndo_);
    return cmd.undo();
}

bool NUndoStack::guardedRedo(NUndoCommand& cmd) {
    FlagGuard guard(inRedo_);
    return cmd.redo();
}

bool NUndoStack::doUndo() {
    if (!N_SOFT_ASSERT(undoCommands_.size() > 0)) return false;
    const bool ok = guardedUndo(*undoCommands_.back());
    redoCommands_.push_back(std::move(undoCommands_.back()));
    undoCommands_.pop_back();
    return ok;
}

bool NUndoStack::doRedo() {
    if (!N_SOFT_ASSERT(redoCommands_.size() > 0)) return false;
    const bool ok = guardedRedo(*redoCommands_.back());
    undoCommands_.push_back(std::move(redoCommands_.back()));
    redoCommands_.pop_back();
    return ok;
}

bool NUndoStack::undo() {
    if (!N_SOFT_ASSERT(!isInUndoOrRedo()) || !N_SOFT_ASSERT(isEnabled()) || !N_SOFT_ASSERT(!isInMacro()) ||
        !N_SOFT_ASSERT(undoCount() > 0))
        return false;
    if (doUndo()) {
        emit indexChanged();
        return true;
    }
    // The failed command may have left the document half changed; older commands
    // would then undo on top of the wrong state.
    undoCommands_.clear();
    redoCommands_.pop_back();
    qDebug() << "undo failed, so undos have been cleared to avoid corruption";
    emit stackSizeChanged();
    emit indexChanged();
    return false;
}

bool NUndoStack::redo() {
    if (!N_SOFT_ASSERT(!isInUndoOrRedo()) || !N_SOFT_ASSERT(isEnabled()) || !N_SOFT_ASSERT(!isInMacro()) ||
        !N_SOFT_ASSERT(redoCount() > 0))
        return false;
    if (doRedo()) {
        emit indexChanged();
        return true;
    }
    qDebug() << "redo failed, so redos have been cleared to avoid corruption";
    redoCommands_.clear();
    undoCommands_.pop_back();
    emit stackSizeChanged();
    return false;
}

bool NUndoStack::undoLast(NCommandId type) {
    if (!N_SOFT_ASSERT(!isInUndoOrRedo()) || !N_SOFT_ASSERT(isEnabled()) || !N_SOFT_ASSERT(!isInMacro()) ||
        !N_SOFT_ASSERT(undoCount() > 0))
        return false;
    if (undoCommands_.back()->hasIdRecursive(type)) return undo();
    for (auto it = undoCommands_.rbegin(); it != undoCommands_.rend(); ++it) {
        if (!(*it)->hasIdRecursive(type)) continue;
        guardedUndo(**it);
        undoCommands_.erase(std::next(it).base());
        emit stackSizeChanged();
        emit indexChanged();
        return true;
    }
    return false;
}

bool NUndoStack::redoNext(NCommandId type) {
    if (!N_SOFT_ASSERT(!isInUndoOrRedo()) || !N_SOFT_ASSERT(isEnabled()) || !N_SOFT_ASSERT(!isInMacro()) ||
        !N_SOFT_ASSERT(redoCount() > 0))
        return false;
    if (redoCommands_.back()->hasIdRecursive(type)) return redo();
    for (auto it = redoCommands_.rbegin(); it != redoCommands_.rend(); ++it) {
        if (!(*it)->hasIdRecursive(type)) continue;
        guardedRedo(**it);
        redoCommands_.erase(std::next(it).base());
        emit stackSizeChanged();
        emit indexChanged();
        return true;
    }
    return false;
}

bool NUndoStack::setIndex(int idx) {
    if (!N_SOFT_ASSERT(isEnabled()) || !N_SOFT_ASSERT(!isInMacro()) || !N_SOFT_ASSERT(!isInUndoOrRedo()) ||
        !N_SOFT_ASSERT(idx >= 0 && idx <= count()))
        return false;
    if (idx == index()) return true;
    while (idx > index()) doRedo();
    while (idx < index()) doUndo();
    emit indexChanged();
    return true;
}

void NUndoStack::setCommandLimit(std::optional<int> limit) {
    if (!N_SOFT_ASSERT(isEmpty()) || !N_SOFT_ASSERT(isEnabled()) || !N_SOFT_ASSERT(!isInUndoOrRedo())) return;
    commandLimit_ = (limit && *limit > 0) ? *limit : unlimited;
}

void NUndoStack::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    clear();
    enabled_ = enabled;
}

void NUndoStack::clear() {
    if (isEmpty()) return;
    // Clearing from inside a command's undo or redo would delete the running command.
    if (!N_SOFT_ASSERT(!isInUndoOrRedo())) return;
    // Outermost macro first, then the oldest undo command, then redo in stored order.
    for (auto& macro : macroStack_) macro.reset();
    macroStack_.clear();
    for (auto& cmd : undoCommands_) cmd.reset();
    undoCommands_.clear();
    for (auto& cmd : redoCommands_) cmd.reset();
    redoCommands_.clear();
    emit stackSizeChanged();
    emit indexChanged();
}
