// The program's factory keys: the keys of each window kind by the actions' names, one action per
// key wherever a key applies, actions the kinds' menus hold, and the whole set through "ravo.keys".
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/program_actions.h"
#include "app/program_keys.h"
#include "app/window_kinds.h"
#include "gui/input/input_event.h"
#include "gui/menus/key_bindings.h"
#include "tests/app/own_key_file.h"
#include "tests/support/test_support.h"

namespace {
// Gives each test a loaded set of key bindings and a key file of its own, open until the test
// ends. One test then asks what single keys do in a window kind, the other checks the whole
// default table and sends it through a save and a load.
class ProgramKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        (void)programActionCount();
        (void)programWindowKind(KindDefault);
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs its
        // loops over an empty key table.
        ASSERT_GT(programKeyCount(), 0u);
        keys.open();
        loadKeyBindings(true);
    }
    void TearDown() override { keys.close(); }
    OwnKeyFile keys;
};

// The action a key runs in a kind, by its name; "" for none.
std::string actionOf(u32 kind, u32 key, u32 modifiers) {
    GInputEvent e = GInputEvent::keyDown(key, modifiers);
    // The id goes on to actionById even when no binding matches, and the null action then becomes
    // "". The window kind is passed as the context in which the key is looked up.
    GActionItem* action = actionById(translateKeyBinding(&e, (i32)kind));
    return action ? action->keyName : "";
}

// Writes each binding as action, key, modifiers and context, so action 5 on key 65 without
// modifiers in context 2 gives "5 65 0 2". Duplicates stay as separate rows, and the binding's
// flag is left out.
std::vector<std::string> listed(const RecordArray<GKeyBinding>& table) {
    std::vector<std::string> rows;
    for (u32 i = 0; i < table.count; ++i)
        rows.push_back(std::to_string(table[i].actionId) + " " + std::to_string(table[i].virtualKey) + " " +
                       std::to_string(table[i].modifiers) + " " + std::to_string(table[i].context));
    // Sorting makes the comparison independent of table order. The order is that of text, with
    // "10" before "9", which is enough as both sides are sorted alike.
    std::sort(rows.begin(), rows.end());
    return rows;
}
}  // namespace

TEST_F(ProgramKeysTest, EachKindsKeysRunTheirActions) {
    const u32 C = ModCtrl, S = ModShift, A = ModAlt;
    // Rows with "" matter as much as the others: Space plays in the editor but must do nothing in
    // the spectrum, and Alt+Z shows that a modifier other than Ctrl does not reach UNDO. One key
    // may also differ by kind, as Ctrl+C does between editor and analyzer.
    const struct {
        u32 kind, key, modifiers;
        const char* action;
    } cases[] = {
        {KindEditor, 'N', C, "NEW"},
        {KindEditor, 'O', C, "OPEN"},
        {KindEditor, 'S', C, "SAVE"},
        {KindEditor, VK_F12, 0, "SAVE_AS"},
        {KindEditor, VK_F4, C, "GTab_CLOSE"},
        {KindEditor, 'W', C, "GTab_CLOSE"},
        {KindEditor, VK_F4, A, "CLOSE_WINDOW"},
        {KindEditor, 'Z', C, "UNDO"},
        {KindEditor, 'Y', C, "REDO"},
        {KindEditor, 'Z', C | S, "REDO"},
        {KindEditor, 'X', C, "CUT"},
        {KindEditor, 'C', C, "COPY"},
        {KindEditor, 'V', C, "PASTE"},
        {KindEditor, VK_DELETE, 0, "DELETE"},
        {KindEditor, 'A', C, "SELECT_ALL"},
        {KindEditor, 'F', C, "FIND"},
        {KindEditor, VK_F3, 0, "FINDNEXT"},
        {KindEditor, VK_SPACE, 0, "PLAY_STOP"},
        {KindEditor, VK_SPACE, S, "PLAY_SELECTION"},
        {KindEditor, VK_OEM_PLUS, C, "GGraph_HSCALE_PLUS"},
        {KindEditor, VK_ADD, C, "GGraph_HSCALE_PLUS"},
        {KindEditor, VK_OEM_MINUS, C, "GGraph_HSCALE_MINUS"},
        {KindEditor, VK_SUBTRACT, C, "GGraph_HSCALE_MINUS"},
        {KindEditor, '0', C, "GGraph_FIT_TO_WINDOW_X"},
        {KindEditor, VK_F1, 0, "HELP_CONTEXT"},
        {KindEditor, VK_TAB, C, "GTab_NEXT"},
        {KindEditor, VK_TAB, C | S, "GTab_PREV"},
        {KindEditor, 'Z', A, ""},
        {KindSpectrum, 'Z', C, "UNDO"},
        {KindSpectrum, VK_DELETE, 0, "DELETE"},
        {KindSpectrum, 'A', C, "SELECT_ALL"},
        {KindSpectrum, 'S', C, "SAVE"},
        {KindSpectrum, VK_SPACE, 0, ""},
        {KindAnalyzer, 'C', C, "GTable_COPY"},
        {KindAnalyzer, 'O', C, "OPEN"},
        {KindAnalyzer, 'Z', C, ""},
        {KindWelcome, 'O', C, "OPEN"},
        {KindWelcome, VK_DELETE, 0, ""},
        {KindWelcome, VK_SPACE, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.action, actionOf(c.kind, c.key, c.modifiers)) << c.kind << " key " << c.key << " " << c.modifiers;
}

TEST_F(ProgramKeysTest, EveryKeyIsOneKeyActionsWhereItAppliesAndGoesThroughTheFile) {
    const RecordArray<GKeyBinding>& defaults = defaultKeyBindings();
    ASSERT_EQ(programKeyCount(), defaults.count);
    for (u32 i = 0; i < defaults.count; ++i) {
        const GKeyBinding& b = defaults[i];
        const GActionItem* action = actionById((i32)b.actionId);
        // Fatal, because the action is dereferenced by the checks that follow, including the
        // messages of the inner loop.
        ASSERT_NE(nullptr, action) << b.actionId;
        EXPECT_FALSE(action->flags & ActionNotForKeys) << action->keyName;
        EXPECT_FALSE(b.flag) << action->keyName;  // the user may change every one
        // A kind's own key is for an action of its menus or tool bars, where it is shown (the
        // analyzer's table copy is in the table's row menu).
        if (b.context != -1 && b.actionId != 142) {
            WindowKind* kind = programWindowKind((u32)b.context);
            ASSERT_NE(nullptr, kind) << b.context;
            EXPECT_TRUE(kind->offersAction((i32)b.actionId)) << kind->name << " " << action->keyName;
        }
        // Starting at i + 1 compares each pair once and keeps a binding from being matched with
        // itself.
        for (u32 j = i + 1; j < defaults.count; ++j) {
            const GKeyBinding& o = defaults[j];
            // Context -1 applies in every kind, so it overlaps with any other context. Two
            // different kinds do not overlap and may both use Ctrl+C. The actions are not
            // compared, so the same action entered twice on one key fails too.
            const bool overlap = o.context == b.context || o.context == -1 || b.context == -1;
            EXPECT_FALSE(overlap && o.virtualKey == b.virtualKey && o.modifiers == b.modifiers)
                << action->keyName << " and " << o.actionId << " share key " << b.virtualKey;
        }
    }
    // Saved and read back whole.
    ASSERT_TRUE(saveKeyBindings());
    // Fatal like the save before it: after a failed step the active table could still be the one
    // from SetUp, and the comparison would prove nothing about the file.
    ASSERT_TRUE(loadKeyBindings(false));
    EXPECT_EQ(listed(defaults), listed(activeKeyBindings()));
}
