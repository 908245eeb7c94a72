// Pages and dialogs keep their controls apart and off the edge of their area: gaps between
// neighbours and margins to the edge, measured where the windows place them.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/echo_dialog.h"
#include "app/editor_settings.h"
#include "app/format_panels.h"
#include "app/program_texts.h"
#include "app/sound_format_dialogs.h"
#include "editor/track_dialogs.h"
#include "gui/controls/button.h"
#include "gui/controls/image_button.h"
#include "gui/controls/label.h"
#include "gui/controls/mark_window.h"
#include "gui/controls/multi_label.h"
#include "gui/controls/regulator.h"
#include "gui/controls/spinner_field.h"
#include "gui/dialogs/path_field.h"
#include "gui/kernel/window_procedure.h"
#include "gui/views/table.h"
#include "gui/views/tree_table.h"
#include "mm/mm_texts.h"
#include "tests/shell/main_window_fixture.h"
#include "tools/acm_codecs_dialog.h"
#include "tools/converter_window.h"

namespace {

// A cell where it stands in its owner's client area: a control's window as placed, else the
// layout rectangle of the item.
RECT placed(GLayoutCell* cell) {
    GChildWindow* window = cell->asChildWindow();
    // A cell that is no window, or whose window has no handle yet, has only its layout rectangle.
    // Gaps mix both kinds, so the two must be in the coordinates of the same client area.
    if (!window || !window->hwnd) return cell->rect;
    RECT r;
    GetWindowRect(window->hwnd, &r);
    // GetWindowRect answers in screen coordinates. The null source window stands for the screen,
    // and the count of 2 converts the rectangle's two corners in one call.
    MapWindowPoints(nullptr, GetParent(window->hwnd), (POINT*)&r, 2);
    return r;
}

// From the right edge of a to the left edge of b.
i32 across(GLayoutCell* a, GLayoutCell* b) { return placed(b).left - placed(a).right; }

// From the lowest bottom of the upper cells to the highest top of the lower ones.
i32 down(std::initializer_list<GLayoutCell*> upper, std::initializer_list<GLayoutCell*> lower) {
    // The start values lose to the first cell compared, so both lists need at least one cell; with
    // an empty one the subtraction would work on LONG_MIN or LONG_MAX. Upper bottoms of 40 and 44
    // and a lower top of 52 give 52 - 44 = 8; a negative result means that the rows overlap.
    LONG bottom = LONG_MIN, top = LONG_MAX;
    for (GLayoutCell* c : upper) bottom = std::max(bottom, placed(c).bottom);
    for (GLayoutCell* c : lower) top = std::min(top, placed(c).top);
    return top - bottom;
}

// Margins to the edges of the page's or dialog's area.
i32 leftMargin(GLayoutCell* c, const RECT& area) { return placed(c).left - area.left; }
i32 topMargin(GLayoutCell* c, const RECT& area) { return placed(c).top - area.top; }
// Right and bottom subtract the other way round from left and top, so a cell inside the area gives
// a positive margin on each side and one that sticks out a negative one. A right edge at 792 in an
// area that ends at 800 gives 8.
i32 rightMargin(GLayoutCell* c, const RECT& area) { return area.right - placed(c).right; }
i32 bottomMargin(GLayoutCell* c, const RECT& area) { return area.bottom - placed(c).bottom; }

// What the tree search looks for. The text is read only for TypeLabel and may be null for another
// type.
struct TextMatch {
    const char* text;
    u32 type;
};
// The search passes the TextMatch through its untyped context. The type is tested before the cast
// to GLabel, and a label must match in its whole text, case included.
bool labelWithText(GChildWindow* window, void* context) {
    auto* match = static_cast<TextMatch*>(context);
    if (!window->isKindOf(match->type)) return false;
    if (match->type != TypeLabel) return true;
    return std::strcmp(static_cast<GLabel*>(window)->text.c_str(), match->text) == 0;
}
// The label with the text in the tree, or the first multi-line label for TypeMultiLabel.
GChildWindow* labelIn(GLayoutCell* root, const char* text, u32 type = TypeLabel) {
    TextMatch match{text, type};
    GChildWindow* found = findWindowInSubtree(root, labelWithText, &match);
    // A missing label is reported here by its text, but the test runs on. Callers must check the
    // pointer before they measure, since placed() dereferences it.
    EXPECT_NE(found, nullptr) << (text ? text : "a multi-line label");
    return found;
}

// One gap or margin in pixels, with the words that name it in a failure. Measures are collected
// first and compared at the end of the test, because the dialogs they come from are destroyed in
// between.
struct Measure {
    std::string what;
    i32 seen, expected;
};

// Shows the dialog without taking the activation from another window, paints it at once, then
// pumps messages. The condition is never true, so the pump runs to its limit and pending layout
// and paint messages are handled before anything is measured.
void showUnactivated(GDialog& d) {
    SetWindowPos(d.hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    UpdateWindow(d.hwnd);
    pumpUntil([] { return false; }, 30);
}

}  // namespace

// The converter and codecs pages opened from the program's commands in an 800 x 600 main window,
// the dialogs made as the program makes them: the gaps between neighbours, the margins to the
// page's edge and the echo dialog's columns shared by its rows.
TEST_F(MainWindowTest, ControlsKeepTheirGapsAndMargins) {
    std::vector<Measure> measures;
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    // The size is fixed before a page is opened, so the pages are laid out for the same window on
    // each run. Z-order and activation stay as they are.
    SetWindowPos(w->hwnd, nullptr, 0, 0, 800, 600, SWP_NOZORDER | SWP_NOACTIVATE);

    {
        // The cast is unchecked: it relies on openTab returning a page of the kind asked for, and
        // the assertion below only catches null.
        auto* page = static_cast<ConverterWindow*>(openTab(w, 340, KindConverter));
        ASSERT_NE(nullptr, page);
        GChildWindow* source = labelIn(page, mmText(MmText::ConverterSourceLabel));
        GChildWindow* target = labelIn(page, mmText(MmText::ConverterTargetLabel));
        GChildWindow* help = labelIn(page, nullptr, TypeMultiLabel);
        ASSERT_TRUE(source && target && help);
        const RECT area = page->rect;
        // The gaps are computed while this list is built, so the page must be laid out by now. The
        // target row counts as one: its field and button are passed together, and the higher of
        // their tops decides the gap to the tree.
        measures.insert(measures.end(), {
            {"converter: Source's left margin", leftMargin(source, area), 8},
            {"converter: Source's top margin", topMargin(source, area), 8},
            {"converter: source field's left margin", leftMargin(page->sourceField, area), 8},
            {"converter: Target's left margin", leftMargin(target, area), 8},
            {"converter: help text's left margin", leftMargin(help, area), 8},
            {"converter: Load's right margin", rightMargin(page->loadButton, area), 8},
            {"converter: Name's right margin", rightMargin(page->targetButton, area), 8},
            {"converter: Convert's bottom margin", bottomMargin(page->convertButton, area), 8},
            {"converter: source field to Load", across(page->sourceField, page->loadButton), 8},
            {"converter: Target to its field", across(target, page->targetField), 8},
            {"converter: format tree to the target row",
             down({page->formatTree}, {page->targetField, page->targetButton}), 8},
        });
    }
    {
        auto* page = static_cast<AcmCodecsDialog*>(openTab(w, 338, KindAcm));
        ASSERT_NE(nullptr, page);
        ASSERT_NE(nullptr, page->driverTable);
        const RECT area = page->rect;
        // Named because two gaps use the whole row; the array behind the list lives as long as
        // this variable. The highest top counts towards the table and the lowest bottom towards
        // the details, so one tall control is enough to narrow a gap.
        const std::initializer_list<GLayoutCell*> row = {page->upButton,      page->downButton,  page->enabledBox,
                                                         page->installButton, page->aboutButton, page->configureButton};
        measures.insert(measures.end(), {
            {"codecs: driver table to the button row", down({page->driverTable}, row), 8},
            {"codecs: button row to the details", down(row, {page->details}), 8},
            {"codecs: Move up's left margin", leftMargin(page->upButton, area), 8},
        });
    }
    {
        // Declared before the dialog that is given its address, so it outlives the dialog.
        EchoParams record;
        EchoDialog dialog(w);
        ASSERT_TRUE(buildEchoBody(&dialog, "Echo", &record, 44100));
        showUnactivated(dialog);
        GChildWindow* repeats = labelIn(dialog.content->asLayoutCell(), ravoText(RavoText::EchoRepeats));
        GChildWindow* damping = labelIn(dialog.content->asLayoutCell(), ravoText(RavoText::EchoDamping));
        GChildWindow* tone = labelIn(dialog.content->asLayoutCell(), ravoText(RavoText::EchoTone));
        GChildWindow* presets = windowFromHandle(GetDlgItem(dialog.hwnd, EchoPresetsCommand));
        ASSERT_TRUE(repeats && damping && tone && presets);
        // The entries that expect 0 compare the same edge in two rows, so any difference means
        // that the columns are not shared. For the titles the smallest of three gaps is taken,
        // since only the widest title comes close to its field: gaps of 30, 8 and 22 give 8.
        measures.insert(measures.end(), {
            {"echo: titles in one column", placed(damping).left - placed(tone).left, 0},
            {"echo: sliders start in one column", placed(dialog.damping).left - placed(dialog.tone).left, 0},
            {"echo: sliders end in one column", placed(dialog.damping).right - placed(dialog.tone).right, 0},
            {"echo: repeats field starts with the sliders", placed(dialog.repeats).left - placed(dialog.tone).left, 0},
            {"echo: value labels in one column",
             placed(dialog.dampingLabel).left - placed(dialog.toneLabel).left, 0},
            {"echo: widest title to its field",
             std::min({across(repeats, dialog.repeats), across(damping, dialog.damping), across(tone, dialog.tone)}),
             8},
            {"echo: slider to its value label", across(dialog.damping, dialog.dampingLabel), 8},
            {"echo: Presets to the repeats row", down({presets}, {repeats, dialog.repeats}), 16},
            {"echo: repeats row to Damping", down({repeats, dialog.repeats}, {damping, dialog.damping}), 8},
            {"echo: Damping to Tone", down({dialog.damping}, {dialog.tone}), 8},
        });
        // The window is destroyed while the dialog object still exists; only the numbers in
        // measures are needed afterwards.
        DestroyWindow(dialog.hwnd);
    }
    {
        // The dialog receives the addresses of these variables, so they are declared before it and
        // live longer.
        u32 tag = 1, channels = 2, encoding = 2, rate = 44100;
        SamplePeriod length{44100, 44100};
        FormatDialog dialog(w, "create_new.htm");
        FormatDialogParts parts;
        ASSERT_TRUE(buildFormatDialog(&dialog, {&tag, &channels, &encoding, &rate}, &length, &parts));
        showUnactivated(dialog);
        measures.push_back({"new sound: RIFF / PCM to Ravo", across(parts.format->riff, parts.format->own), 8});
        DestroyWindow(dialog.hwnd);
    }
    {
        SoundFormat format;
        format.setPlain(2, 8000, encodingInt16);
        GModifyTracksDialog dialog(w, &format);
        ASSERT_TRUE(dialog.build("Tracks"));
        showUnactivated(dialog);
        measures.push_back({"tracks: move up to move down", across(dialog.up, dialog.down), 8});
        DestroyWindow(dialog.hwnd);
    }

    // EXPECT instead of ASSERT, so one wrong gap does not hide the others.
    for (const Measure& m : measures) EXPECT_EQ(m.expected, m.seen) << m.what;
}
