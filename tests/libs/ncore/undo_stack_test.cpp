#include <NUndoStack.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "test_support.h"

namespace {

struct Journal {
    QStringList events;
    QStringList deleted;
};

struct Opt {
    int id_ = 0;
    bool redoOk_ = true;
    bool undoOk_ = true;
    bool merges_ = false;
    std::function<void()> duringRedo_;
    Opt& id(int v) { return id_ = v, *this; }
    Opt& redoFails() { return redoOk_ = false, *this; }
    Opt& undoFails() { return undoOk_ = false, *this; }
    Opt& merges() { return merges_ = true, *this; }
    Opt& duringRedo(std::function<void()> f) { return duringRedo_ = std::move(f), *this; }
};

// A command that records what happens to it.
class Cmd : public NUndoCommand {
public:
    using Options = Opt;

    Cmd(Journal& j, const QString& text, Options o = Opt())
        : NUndoCommand(NCommandId(o.id_), text), j_(j), o_(std::move(o)) {}
    ~Cmd() override { j_.deleted.append(text()); }

    bool redo() override {
        j_.events.append("redo " + text());
        if (o_.duringRedo_) o_.duringRedo_();
        return o_.redoOk_;
    }
    bool undo() override {
        j_.events.append("undo " + text());
        return o_.undoOk_;
    }
    bool mergeWith(const NUndoCommand* other) override {
        if (!o_.merges_) return false;
        setText(text() + "+" + other->text());
        return true;
    }
    void setRedoOk(bool ok) { o_.redoOk_ = ok; }
    void setUndoOk(bool ok) { o_.undoOk_ = ok; }

private:
    Journal& j_;
    Options o_;
};

QStringList texts(const std::vector<const NUndoCommand*>& list) {
    QStringList out;
    for (const NUndoCommand* c : list) out.append(c->text());
    return out;
}

struct Harness {
    // The journal and counters outlive the stack, which deletes commands as it goes.
    Journal j;
    QList<bool> results;
    int indexSignals = 0;
    int sizeSignals = 0;
    NUndoStack stack;
    Harness() {
        QObject::connect(&stack, &NUndoStack::indexChanged, [this] { ++indexSignals; });
        QObject::connect(&stack, &NUndoStack::stackSizeChanged, [this] { ++sizeSignals; });
    }
    Cmd* cmd(const QString& text, Opt o = Opt()) { return new Cmd(j, text, std::move(o)); }
    void push(const QString& text, Opt o = Opt()) { results.append(stack.push(cmd(text, std::move(o)))); }
    void resetSignals() { indexSignals = sizeSignals = 0; }
};

struct Case {
    const char* name;
    std::function<void(Harness&)> script;
    QStringList undo;     // undo list, oldest first
    QStringList redo;     // redo list, as stored
    QList<bool> results;  // results the script collected
    int indexSignals;     // counted after the script's last resetSignals()
    int sizeSignals;
    QStringList softAssertions;  // conditions logged, in order
    QStringList deleted = {};    // commands deleted by the stack, in order (when checked)
    bool checkDeleted = false;
};

const Case cases[] = {
    {"MergingPushLeavesOneCommandAndNoSignal",
     [](Harness& r) {
         r.push("a", Opt().id(5).merges());
         r.push("b", Opt().id(5));
     },
     {"a+b"},
     {},
     {true, true},
     1,
     1,
     {},
     {"b"},
     true},
    {"KindZeroNeverMerges",
     [](Harness& r) {
         r.push("a", Opt().merges());
         r.push("b");
     },
     {"a", "b"},
     {},
     {true, true},
     2,
     2,
     {}},
    {"DifferentKindsDoNotMerge",
     [](Harness& r) {
         r.push("a", Opt().id(5).merges());
         r.push("b", Opt().id(6));
     },
     {"a", "b"},
     {},
     {true, true},
     2,
     2,
     {}},
    {"LimitOfThreeDropsTheOldest",
     [](Harness& r) {
         r.stack.setCommandLimit(3);
         for (auto t : {"a", "b", "c", "d"}) r.push(t);
     },
     {"b", "c", "d"},
     {},
     {true, true, true, true},
     4,
     4,
     {},
     {"a"},
     true},
    {"LimitCountsRedoCommands",
     [](Harness& r) {
         r.stack.setCommandLimit(2);
         r.push("a");
         r.push("b");
         r.results.append(r.stack.undo());
         r.resetSignals();
         r.push("c");  // clears the redo list first, so nothing is dropped
     },
     {"a", "c"},
     {},
     {true, true, true, true},
     1,
     1,
     {},
     {"b"},
     true},
    {"LimitOnNonEmptyStackIsRefused",
     [](Harness& r) {
         r.push("a");
         r.stack.setCommandLimit(1);
         r.results.append(r.stack.commandLimit() == 2147483647);
     },
     {"a"},
     {},
     {true, true},
     1,
     1,
     {"isEmpty()"}},
    {"LimitZeroMeansUnlimited",
     [](Harness& r) {
         r.stack.setCommandLimit(5);
         r.results.append(r.stack.commandLimit() == 5);
         r.stack.setCommandLimit(0);
         r.results.append(r.stack.commandLimit() == 2147483647);
         r.stack.setCommandLimit(7);
         r.stack.setCommandLimit(std::nullopt);
         r.results.append(r.stack.commandLimit() == 2147483647);
     },
     {},
     {},
     {true, true, true},
     0,
     0,
     {}},
    {"EmptyMacroLeavesNoTraceButDropsRedo",
     [](Harness& r) {
         r.push("a");
         r.results.append(r.stack.undo());
         r.resetSignals();
         r.stack.beginMacro("m");
         r.results.append(r.stack.endMacro("x"));
     },
     {},
     {},
     {true, true, true},
     0,
     0,
     {},
     {"a"},
     true},
    {"MacroCollectsAndMergesItsCommands",
     [](Harness& r) {
         r.stack.beginMacro("m");
         r.push("a", Opt().id(4).merges());
         r.push("b", Opt().id(4));
         r.push("c");
         r.results.append(r.stack.macroDepth() == 1 && r.indexSignals == 0);
         r.results.append(r.stack.endMacro(""));
     },
     {"m"},
     {},
     {true, true, true, true, true},
     1,
     1,
     {}},
    {"NestedMacrosBecomeOneCompound",
     [](Harness& r) {
         r.stack.beginMacro("outer");
         r.push("a");
         r.stack.beginMacro("inner");
         r.push("b");
         r.results.append(r.stack.endMacro("renamed"));
         r.results.append(r.indexSignals == 0 && r.sizeSignals == 0);
         r.results.append(r.stack.endMacro(""));
         auto* outer = static_cast<const NCompoundCommand*>(r.stack.nextUndoCommand());
         r.results.append(outer->count() == 2 && outer->commands()[1]->text() == "renamed");
     },
     {"outer"},
     {},
     {true, true, true, true, true, true},
     1,
     1,
     {}},
    {"UndoAndRedoMoveTheIndex",
     [](Harness& r) {
         r.push("a");
         r.push("b");
         r.resetSignals();
         r.results.append(r.stack.undo());
         r.results.append(r.stack.undo());
         r.results.append(r.stack.redo());
     },
     {"a"},
     {"b"},
     {true, true, true, true, true},
     3,
     0,
     {}},
    {"SetIndexToCountRedoesEverything",
     [](Harness& r) {
         for (auto t : {"a", "b", "c"}) r.push(t);
         r.results.append(r.stack.setIndex(0));
         r.resetSignals();
         r.results.append(r.stack.setIndex(r.stack.count()));
         r.results.append(r.stack.setIndex(3));  // already there: no signal
     },
     {"a", "b", "c"},
     {},
     {true, true, true, true, true, true},
     1,
     0,
     {}},
    {"SetIndexOutOfRangeIsRefused",
     [](Harness& r) {
         r.push("a");
         r.resetSignals();
         r.results.append(r.stack.setIndex(-1));
         r.results.append(r.stack.setIndex(2));
     },
     {"a"},
     {},
     {true, false, false},
     0,
     0,
     {"idx >= 0 && idx <= count()", "idx >= 0 && idx <= count()"}},
    {"UndoLastBelowTheTopUndoesOnlyThatCommand",
     [](Harness& r) {
         r.push("a", Opt().id(7));
         r.push("b", Opt().id(8));
         r.push("c", Opt().id(9));
         r.resetSignals();
         r.results.append(r.stack.undoLast(NCommandId(7)));
         r.results.append(r.stack.undoLast(NCommandId(42)));
     },
     {"b", "c"},
     {},
     {true, true, true, true, false},
     1,
     1,
     {},
     {"a"},
     true},
    {"UndoLastOfTheTopIsAPlainUndo",
     [](Harness& r) {
         r.push("a", Opt().id(7));
         r.push("b", Opt().id(8));
         r.resetSignals();
         r.results.append(r.stack.undoLast(NCommandId(8)));
     },
     {"a"},
     {"b"},
     {true, true, true},
     1,
     0,
     {}},
    {"RedoNextBelowTheTopRedoesOnlyThatCommand",
     [](Harness& r) {
         r.push("a", Opt().id(7));
         r.push("b", Opt().id(8));
         r.results.append(r.stack.setIndex(0));  // redo list: b, a (a redone next)
         r.resetSignals();
         r.results.append(r.stack.redoNext(NCommandId(8)));
     },
     {},
     {"a"},
     {true, true, true, true},
     1,
     1,
     {},
     {"b"},
     true},
    {"FailingRedoClearsRedosAndKeepsTheIndex",
     [](Harness& r) {
         r.push("a");
         r.push("b", Opt());
         r.results.append(r.stack.undo());
         const_cast<Cmd*>(static_cast<const Cmd*>(r.stack.nextRedoCommand()))->setRedoOk(false);
         r.resetSignals();
         r.results.append(r.stack.redo());
         r.results.append(r.stack.index() == 1);
     },
     {"a"},
     {},
     {true, true, true, false, true},
     0,
     1,
     {},
     {"b"},
     true},
    {"FailingUndoClearsUndosAndKeepsRedos",
     [](Harness& r) {
         r.push("a");
         r.push("b", Opt().undoFails());
         r.push("c");
         r.results.append(r.stack.undo());
         r.resetSignals();
         r.results.append(r.stack.undo());
     },
     {},
     {"c"},
     {true, true, true, true, false},
     1,
     1,
     {},
     {"a", "b"},
     true},
    {"FailingPushIsDeletedAndChangesNothing",
     [](Harness& r) {
         r.push("a");
         r.push("b");
         r.results.append(r.stack.undo());
         r.resetSignals();
         r.push("c", Opt().redoFails());
     },
     {"a"},
     {"b"},
     {true, true, true, false},
     0,
     0,
     {},
     {"c"},
     true},
    {"UndoTextsMostRecentFirst",
     [](Harness& r) {
         for (auto t : {"a", "b", "c"}) r.push(t);
         r.results.append(r.stack.undoTexts(std::nullopt) == QStringList({"c", "b", "a"}));
         r.results.append(r.stack.undoTexts(2) == QStringList({"c", "b"}));
         r.results.append(r.stack.undoTexts(0).isEmpty());
         r.results.append(r.stack.redoTexts(0).isEmpty());  // empty list: no check
     },
     {"a", "b", "c"},
     {},
     {true, true, true, true, true, true, true},
     3,
     3,
     {"*countLimit > 0"}},
    {"RefusalsInTheirOrder",
     [](Harness& r) {
         r.results.append(r.stack.undo());
         r.results.append(r.stack.redo());
         r.results.append(r.stack.endMacro(""));
         r.push("a");
         r.stack.beginMacro("m");
         r.results.append(r.stack.undo());
         r.results.append(r.stack.setIndex(0));
     },
     {"a"},
     {},
     {false, false, false, true, false, false},
     1,
     1,
     {"undoCount() > 0", "redoCount() > 0", "isInMacro()", "!isInMacro()", "!isInMacro()"}},
    {"DisabledStackRefusesButStillPushes",
     [](Harness& r) {
         r.push("a");
         r.stack.setEnabled(false);  // clears
         r.resetSignals();
         r.stack.beginMacro("m");
         r.push("b");
         r.results.append(r.stack.undo());
         r.results.append(r.stack.canUndo());
     },
     {"b"},
     {},
     {true, true, false, false},
     1,
     1,
     {"isEnabled()", "isEnabled()"},
     {"a"},
     true},
    {"PushFromInsideARedoIsRefused",
     [](Harness& r) {
         r.push("outer", Opt().duringRedo([&r] { r.results.append(r.stack.push(r.cmd("inner"))); }));
     },
     {"outer"},
     {},
     {false, true},
     1,
     1,
     {"!inRedo_"},
     {"inner"},
     true},
    {"ClearEmitsOnceAndDeletesInOrder",
     [](Harness& r) {
         for (auto t : {"a", "b", "c"}) r.push(t);
         r.results.append(r.stack.undo());
         r.stack.beginMacro("m");
         r.push("d");
         r.resetSignals();
         r.stack.clear();
         r.stack.clear();  // nothing left: no signal
     },
     {},
     {},
     {true, true, true, true, true},
     1,
     1,
     {},
     {"c", "d", "a", "b"},
     true},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class UndoStackCases : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(UndoStackCases, BehaveAsTheHistoryRulesSay) {
    ensureApp();
    const Case& c = GetParam();
    MessageLog log;
    auto run = std::make_unique<Harness>();
    Journal* journal = &run->j;
    c.script(*run);
    EXPECT_EQ(texts(run->stack.undoCommands()), c.undo);
    EXPECT_EQ(texts(run->stack.redoCommands()), c.redo);
    EXPECT_EQ(run->results, c.results);
    EXPECT_EQ(run->indexSignals, c.indexSignals);
    EXPECT_EQ(run->sizeSignals, c.sizeSignals);
    EXPECT_EQ(log.softAssertions(), c.softAssertions);
    EXPECT_FALSE(run->stack.isInUndoOrRedo());
    if (c.checkDeleted) {
        EXPECT_EQ(journal->deleted, c.deleted);
    }
}

INSTANTIATE_TEST_SUITE_P(NUndoStack, UndoStackCases, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

TEST(NUndoStack, UndoRunsCommandsBackwardsAndRedoForwards) {
    ensureApp();
    Harness r;
    r.stack.beginMacro("m");
    r.push("a");
    r.push("b");
    r.stack.endMacro("");
    r.push("c");
    r.j.events.clear();
    r.stack.setIndex(0);
    r.stack.setIndex(2);
    EXPECT_EQ(r.j.events, QStringList({"undo c", "undo b", "undo a", "redo a", "redo b", "redo c"}));
}

TEST(NUndoStack, FlagsAreResetWhenACommandThrows) {
    ensureApp();
    Harness r;
    EXPECT_THROW(r.stack.push(r.cmd("x", Opt().duringRedo([] { throw std::runtime_error("x"); }))),
                 std::runtime_error);
    EXPECT_FALSE(r.stack.isInUndoOrRedo());
    r.push("a");
    EXPECT_TRUE(r.stack.canUndo());
}

TEST(NUndoStack, QueriesFindCommandsByKind) {
    ensureApp();
    Harness r;
    r.push("a", Opt().id(3));
    r.push("b", Opt().id(4));
    r.push("c", Opt().id(3));
    EXPECT_EQ(r.stack.findUndoCommand(NCommandId(3))->text(), "c");
    EXPECT_EQ(r.stack.findUndoCommand(NCommandId(9)), nullptr);
    EXPECT_EQ(r.stack.nextUndoId(), NCommandId(3));
    EXPECT_EQ(r.stack.nextRedoId(), NCommandId::None);
    EXPECT_TRUE(r.stack.canUndoLast(NCommandId(4)));
    EXPECT_FALSE(r.stack.canRedoNext(NCommandId(4)));
    r.stack.setIndex(0);
    EXPECT_EQ(r.stack.findRedoCommand(NCommandId(3))->text(), "a");  // the next redo is "a"
    EXPECT_TRUE(r.stack.canRedoNext(NCommandId(4)));
}

TEST(NUndoStack, SoftAssertionNamesFunctionFileAndLine) {
    ensureApp();
    MessageLog log;
    NUndoStack stack;
    stack.undo();
    ASSERT_EQ(log.messages().size(), 1);
    const QString m = log.messages().first();
    // The pieces of the message are streamed with a blank between them.
    EXPECT_TRUE(
        m.startsWith("soft assertion: \" undoCount() > 0 \" failed in function:  undo \n in file:  "
                     "src/libs/ncore/NUndoStack \n line:  "))
        << m.toStdString();
    EXPECT_TRUE(m.endsWith(" \n")) << m.toStdString();
}

// Compound commands on their own.
namespace {

class Compound : public NCompoundCommand {
public:
    using NCompoundCommand::NCompoundCommand;
    int finalized = 0;
    bool allowMerge = false;

protected:
    bool shouldMerge(const NUndoCommand*) override { return allowMerge; }
    void finalize() override { ++finalized; }
};

}  // namespace

TEST(NCompoundCommand, AppendMergesOnlyEqualNonZeroKinds) {
    Journal j;
    NCompoundCommand c(NCommandId(2));
    EXPECT_TRUE(c.append(new Cmd(j, "a", Opt().merges())));
    EXPECT_TRUE(c.append(new Cmd(j, "b", {})));
    EXPECT_TRUE(c.append(std::make_unique<Cmd>(j, "c", Opt().id(3).merges())));
    EXPECT_TRUE(c.append(new Cmd(j, "d", Opt().id(3))));
    EXPECT_EQ(texts(c.commands()), QStringList({"a", "b", "c+d"}));
    MessageLog log;
    EXPECT_FALSE(c.append(static_cast<NUndoCommand*>(nullptr)));
    EXPECT_EQ(log.softAssertions(), QStringList({"cmd != nullptr"}));
}

TEST(NCompoundCommand, FailingChildrenDoNotStopTheWalk) {
    Journal j;
    Compound c(NCommandId(2));
    EXPECT_TRUE(c.redo());  // no children
    EXPECT_EQ(c.finalized, 1);
    c.append(new Cmd(j, "a", Opt().redoFails().undoFails()));
    c.append(new Cmd(j, "b", Opt().redoFails().undoFails()));
    j.events.clear();
    EXPECT_FALSE(c.undo());
    EXPECT_FALSE(c.redo());
    EXPECT_EQ(c.finalized, 3);
    EXPECT_EQ(j.events, QStringList({"undo b", "undo a", "redo a", "redo b"}));
}

TEST(NCompoundCommand, TextFollowsFirstChildWhenUntitled) {
    Journal j;
    NCompoundCommand c(NCommandId(2));
    EXPECT_EQ(c.text(), "");
    c.append(new Cmd(j, "first"));
    c.append(new Cmd(j, "second"));
    EXPECT_EQ(c.text(), "first");
    c.setText("own");
    EXPECT_EQ(c.text(), "own");
}

TEST(NCompoundCommand, HasIdRecursive) {
    Journal j;
    NCompoundCommand macro(NCommandId::Macro);
    EXPECT_TRUE(macro.hasIdRecursive(NCommandId(7)));  // empty, matching kind
    macro.append(new Cmd(j, "a", Opt().id(7)));
    macro.append(new Cmd(j, "b", Opt().id(7)));
    EXPECT_TRUE(macro.hasIdRecursive(NCommandId(7)));
    NCompoundCommand seven(NCommandId(7));
    seven.append(new Cmd(j, "c", Opt().id(8)));
    EXPECT_FALSE(seven.hasIdRecursive(NCommandId(7)));
    NCompoundCommand other(NCommandId(5));
    EXPECT_FALSE(other.hasIdRecursive(NCommandId(7)));
}

TEST(NCompoundCommand, MergeWithTakesOverTheOthersChildren) {
    Journal j;
    Compound plain(NCommandId(2));
    Compound donor0(NCommandId(2));
    EXPECT_FALSE(plain.mergeWith(&donor0));  // default shouldMerge refuses

    Compound c(NCommandId(2));
    c.allowMerge = true;
    c.append(new Cmd(j, "a", Opt().id(3).merges()));
    Compound donor(NCommandId(2));
    donor.append(new Cmd(j, "b", Opt().id(3)));
    donor.append(new Cmd(j, "c", Opt().id(3)));
    EXPECT_TRUE(c.mergeWith(&donor));
    // The first child merges through append; the rest are moved as they are.
    EXPECT_EQ(texts(c.commands()), QStringList({"a+b", "c"}));
    EXPECT_TRUE(donor.isEmpty());
    Compound empty(NCommandId(2));
    EXPECT_TRUE(c.mergeWith(&empty));
    Journal j2;
    Cmd notCompound(j2, "x");
    EXPECT_FALSE(c.mergeWith(&notCompound));
}
