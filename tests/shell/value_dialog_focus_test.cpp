// The dialogs that ask one value in a unit of the user's choice, as a user opens them in the main
// window: each opens with the focus in the value's edit line, its text selected, so that a digit
// typed through the system's input queue replaces it; the unit list lies one Shift+Tab away.
#include <gtest/gtest.h>

#include <string>

#include "editor/editor_window.h"
#include "gui/controls/combo.h"
#include "gui/controls/edit_line.h"
#include "gui/controls/page_switch_item.h"
#include "gui/kernel/window_behaviour.h"
#include "gui/kernel/window_procedure.h"
#include "gui/views/table.h"
#include "spectrum/harmonic_window.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/shell/main_window_keys_fixture.h"

namespace {
// The first unit combo of the dialog in layout order (the header of a page switch) and the edit
// line its shown page holds.
struct UnitField {
    GCombo* combo = nullptr;
    GEditLine* line = nullptr;
};
UnitField firstUnitField(GDialog& d) {
    UnitField f;
    for (GChildWindow* w = firstChildWindow(&d); w; w = nextWindow(w)) {
        auto* chooser = dynamic_cast<GPageSwitchItem*>(w->container);
        if (!f.combo && chooser && chooser->childAt(0) == w) f.combo = dynamic_cast<GCombo*>(w);
        else if (f.combo && w->isKindOf(TypeEditLine) && IsWindowVisible(w->hwnd))
            return UnitField{f.combo, static_cast<GEditLine*>(w)};
    }
    return UnitField{};
}

std::string lineText(HWND line) {
    char text[64] = {};
    GetWindowTextA(line, text, sizeof text);
    return text;
}
}  // namespace

TEST_F(MainWindowKeysTest, ADialogAskingAValueOpensWithTheValueSelected) {
    EditorWindow* page = openTone("square");
    ASSERT_NE(nullptr, page);
    page->pane->selectAllPlain();
    const struct {
        const char* name;
        u32 command;
        bool spectrum;
    } cases[] = {
        {"amplify", 523, false}, {"change max volume", 397, false}, {"echo", 503, false},
        {"pitch", 403, false},   {"vibrato", 515, false},           {"pulsation", 506, false},
        {"range", 320, false},   {"go to", 549, false},             {"spectrum multiply", 396, true},
        {"spectrum change max volume", 397, true},                  {"spectrum pitch", 403, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.spectrum && kindOfCurrent(w) != KindSpectrum) {
            SpectrumWindow* spectrum = spectrumOf(page);
            ASSERT_NE(nullptr, spectrum);
            ASSERT_GE(spectrum->list.count, 2u);
            spectrum->table->selectAll();
        }
        bool seen = false;
        ModalScript script(TypeDialog, {[&](GDialog& d) {
            seen = true;
            // Active, and past its first idle refresh: the focus is in one of its windows.
            ASSERT_TRUE(pumpUntil([&] { return GetActiveWindow() == d.hwnd && focusWindow && IsChild(d.hwnd, GetFocus()); }));
            const UnitField field = firstUnitField(d);
            ASSERT_NE(nullptr, field.line) << "no unit field";
            EXPECT_EQ(field.line->hwnd, GetFocus()) << windowFromHandle(GetFocus())->className();
            const std::string before = lineText(field.line->hwnd);
            DWORD from = 1, to = 0;
            SendMessageA(field.line->hwnd, EM_GETSEL, (WPARAM)&from, (LPARAM)&to);
            EXPECT_FALSE(before.empty());
            EXPECT_EQ(0u, from);
            EXPECT_EQ(before.size(), to);
            typeKey('7');
            EXPECT_TRUE(pumpUntil([&] { return lineText(field.line->hwnd) == "7"; })) << lineText(field.line->hwnd);
            typeKey(VK_TAB, Shift);
            EXPECT_TRUE(pumpUntil([&] { return GetFocus() == field.combo->hwnd; }));
            ModalScript::post(d, IDCANCEL);
        }});
        command(w, c.command);
        EXPECT_TRUE(pumpUntil([&] { return seen && !pendingModalDialog(); }));
    }
}
