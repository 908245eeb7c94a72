// What a user reaches takes the keys: in a real main window and in the dialogs its commands open, a
// click (or Tab) through the system's input queue gives a window with keys of its own the focus, and
// a key typed then does there what that window's keys do.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/chorus_dialog.h"
#include "app/echo_dialog.h"
#include "app/fft_dialog.h"
#include "app/note_events.h"
#include "app/note_list_dialog.h"
#include "app/reverb_dialog.h"
#include "editor/editor_window.h"
#include "editor/wave_pane.h"
#include "gui/controls/combo.h"
#include "gui/controls/edit_line.h"
#include "gui/controls/mark_window.h"
#include "gui/controls/regulator.h"
#include "gui/controls/spinner_field.h"
#include "gui/controls/value_field.h"
#include "gui/dialogs/quick_pick_dialog.h"
#include "gui/frame/board_window.h"
#include "gui/frame/file_placer.h"
#include "gui/kernel/message_boxes.h"
#include "gui/kernel/modal_run.h"
#include "gui/kernel/window_behaviour.h"
#include "gui/kernel/window_procedure.h"
#include "gui/views/box.h"
#include "gui/views/columns.h"
#include "gui/views/selection_model.h"
#include "gui/views/table.h"
#include "spectrum/harmonic_pane.h"
#include "spectrum/harmonic_window.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/mm/sound_bytes.h"
#include "tests/shell/main_window_keys_fixture.h"

namespace {
enum : u32 { EchoCommand = 503, ReverbCommand = 504, ChorusCommand = 532, FftCommand = EditorFft };

// A native child of the top-level window that the toolkit does not know, as a plug-in's editor is:
// the focus put there stays until the user moves it, since the idle refresh leaves it alone.
class ForeignFocus {
public:
    explicit ForeignFocus(HWND top)
        : edit(CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 6, 6, top, nullptr,
                               GetModuleHandleA(nullptr), nullptr)) {}
    ~ForeignFocus() {
        if (IsWindow(edit)) DestroyWindow(edit);
    }
    ForeignFocus(const ForeignFocus&) = delete;
    ForeignFocus& operator=(const ForeignFocus&) = delete;
    // True once the focus is there and has stayed through the loop's idle turns.
    bool take() {
        SetFocus(edit);
        settle();
        return GetFocus() == edit;
    }
    const HWND edit;
};

std::string nameOfFocus() {
    HWND focus = GetFocus();
    GChildWindow* window = windowFromHandle(focus);
    if (window) return window->className();
    char name[64] = {};
    GetClassNameA(focus, name, sizeof name);
    return focus ? name : "nothing";
}

// The pointer's x in the window (a point sent through the input queue may land a pixel aside).
i32 pointerX(GChildWindow* window) {
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(window->hwnd, &p);
    return p.x;
}

POINT middleOf(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
POINT middleOf(GChildWindow* window) {
    RECT r;
    GetClientRect(window->hwnd, &r);
    return middleOf(r);
}
void clickMiddle(GChildWindow* window) {
    POINT p = middleOf(window);
    clickAt(window->hwnd, p.x, p.y);
}
// A click on the first cell of the row shown at the table's middle.
void clickShownRow(GChildWindow* window) {
    auto* table = static_cast<GTable*>(window);
    RECT client;
    GetClientRect(table->hwnd, &client);
    // The pointer over it first: the window it leaves may move the caret and the rows.
    sendPointer(onScreen(table->hwnd, client.right / 2, client.bottom / 2));
    settle();
    const i64 row = table->rowAt(client.bottom / 2);
    ASSERT_GE(row, 0);
    POINT p = middleOf(table->cellRect((u64)row, 0));
    clickAt(table->hwnd, p.x, p.y);
    EXPECT_EQ(row, table->selection()->caret());
}

// When the caret has moved one row down.
std::function<bool()> caretDown(GChildWindow* window, GWindow*) {
    auto* table = static_cast<GTable*>(window);
    const i64 caret = table->selection()->caret();
    EXPECT_LT((u64)caret + 1, table->rowCount());
    return [=] { return table->selection()->caret() == caret + 1; };
}

// The edit line its unit shows.
GEditLine* shownLine(GCompositeValueField* field) {
    for (u32 i = 0; i < CompositeValueParts::Slots; ++i)
        if (GEditLine* line = field->editOf(i))
            if (IsWindowVisible(line->hwnd)) return line;
    return nullptr;
}

std::string textOf(GChildWindow* window) {
    char text[64] = {};
    GetWindowTextA(window->hwnd, text, sizeof text);
    return text;
}
}  // namespace

// A right click, a left click and a drag each give the pane the focus from a window the toolkit does
// not know; then End and Home typed move the cursor to the end and to the start.
TEST_F(MainWindowKeysTest, EveryClickGivesTheWavePaneTheKeys) {
    EditorWindow* page = openTone();
    ASSERT_NE(nullptr, page);
    WavePane* pane = page->pane;
    reportErrorOnce(20001, "");  // the first press's hint, seen before
    const RECT plot = plotAreaRect(*pane);
    const i32 y = (plot.top + plot.bottom) / 2, width = plot.right - plot.left;
    ForeignFocus away(w->hwnd);

    ASSERT_TRUE(away.take());
    clickAt(pane->hwnd, plot.left + width / 4, y, true);
    EXPECT_EQ(pane->frameAtX(pointerX(pane)), pane->cursor);
    EXPECT_EQ(pane->hwnd, GetFocus()) << nameOfFocus();

    ASSERT_TRUE(away.take());
    clickAt(pane->hwnd, plot.left + width / 2, y);
    EXPECT_EQ(pane->hwnd, GetFocus()) << nameOfFocus();

    ASSERT_TRUE(away.take());
    const POINT from = onScreen(pane->hwnd, plot.left + width / 8, y),
                to = onScreen(pane->hwnd, plot.left + width / 2, y);
    sendPointer(from);
    settle();
    const u64 anchor = pane->frameAtX(pointerX(pane));
    sendPointer(from, MOUSEEVENTF_LEFTDOWN);
    for (i32 step = 1; step <= 4; ++step) sendPointer(POINT{from.x + (to.x - from.x) * step / 4, from.y});
    sendPointer(to, MOUSEEVENTF_LEFTUP);
    settle();
    EXPECT_EQ(anchor, pane->selStart);
    EXPECT_EQ(pane->frameAtX(pointerX(pane)), pane->selEnd);
    EXPECT_EQ(pane->hwnd, GetFocus()) << nameOfFocus();

    // The middle button only switches the zoom view.
    ASSERT_TRUE(away.take());
    const POINT middle = onScreen(pane->hwnd, plot.left + width / 2, y);
    sendPointer(middle);
    sendPointer(middle, MOUSEEVENTF_MIDDLEDOWN);
    sendPointer(middle, MOUSEEVENTF_MIDDLEUP);
    settle();
    EXPECT_TRUE(pane->zoomMode());
    EXPECT_EQ(away.edit, GetFocus()) << nameOfFocus();
    pane->toggleZoom();
    clickAt(pane->hwnd, plot.left + width / 2, y);

    const u64 n = pane->frameCount;
    ASSERT_GT(n, 0u);
    typeKey(VK_END);
    EXPECT_TRUE(pumpUntil([&] { return pane->cursor == n; })) << pane->cursor;
    typeKey(VK_HOME);
    EXPECT_TRUE(pumpUntil([&] { return pane->cursor == 0; })) << pane->cursor;
}

// The curve tool's points clicked into a pane without the focus stay through the focus it takes,
// and Space typed then draws the curve into the sound.
TEST_F(MainWindowKeysTest, TheCurveToolTakesClickedPointsAndSpace) {
    EditorWindow* page = openTone();
    ASSERT_NE(nullptr, page);
    WavePane* pane = page->pane;
    reportErrorOnce(20001, "");
    command(w, EditorCurveDraw);
    ASSERT_EQ(WaveCurveDraw, pane->drawMode);
    const RECT plot = plotAreaRect(*pane);
    const i32 width = plot.right - plot.left;
    RECT lane = pane->laneRect(0);
    const i32 y = (lane.top + lane.bottom) / 2;
    const std::string before = storeSamples(page->store);
    ForeignFocus away(w->hwnd);
    ASSERT_TRUE(away.take());
    for (i32 k = 1; k <= 3; ++k) clickAt(pane->hwnd, plot.left + width * k / 5, y - k * 5);
    EXPECT_EQ(pane->hwnd, GetFocus()) << nameOfFocus();
    EXPECT_EQ(3, pane->toolCount);
    typeKey(VK_SPACE);
    EXPECT_TRUE(pumpUntil([&] { return page->history.canUndo() && !page->busy(); }));
    EXPECT_EQ(0, pane->toolCount);
    EXPECT_TRUE(before != storeSamples(page->store));
}

// Each window that has keys of its own or takes the focus on a click, made as the program makes it:
// reached by a click or Tab from the next window of the Tab order (or, the only one, from a window
// the toolkit does not know), it holds the focus (the toolkit's focus window too, which its keys are
// routed to), and one of its keys takes effect.
TEST_F(MainWindowKeysTest, EachWindowWithKeysTakesThemFromAClickOrTab) {
    EditorWindow* page = openTone("square");
    ASSERT_NE(nullptr, page);
    reportErrorOnce(20001, "");
    SpectrumWindow* spectrum = nullptr;

    // The holder of a row's window: the main window's current page, or a dialog its command opens.
    typedef std::function<void(GWindow*)> Visit;
    auto inMainWindow = [&](const Visit& visit) { visit(w); };
    auto inSpectrum = [&](const Visit& visit) {
        if (!spectrum) spectrum = spectrumOf(page);
        ASSERT_NE(nullptr, spectrum);
        ASSERT_GE(spectrum->list.count, 3u);
        visit(w);
    };
    auto inDialog = [&](u32 id) {
        return [&, id](const Visit& visit) {
            bool seen = false;
            ModalScript script(TypeDialog, {[&](GDialog& d) {
                // A dialog that a wrong key opens from it ends.
                if (seen) return ModalScript::post(d, IDCANCEL);
                seen = true;
                ASSERT_TRUE(pumpUntil([&] { return GetActiveWindow() == d.hwnd && focusWindow; }));
                visit(&d);
                if (d.result == -1) ModalScript::post(d, IDCANCEL);
            }});
            command(w, id);
            EXPECT_TRUE(pumpUntil([&] { return seen && !pendingModalDialog(); }));
        };
    };
    auto inNoteDialog = [&](const Visit& visit) {
        bool seen = false;
        ModalScript script(TypeDialog, {[&](GDialog& d) {
            seen = true;
            ASSERT_TRUE(pumpUntil([&] { return GetActiveWindow() == d.hwnd; }));
            visit(&d);
            if (d.result == -1) ModalScript::post(d, IDCANCEL);
        }});
        NotePair pair;
        pair.on.data1 = 60;
        pair.on.data2 = 100;
        GMIDINoteDialog::run(w, pair);
        EXPECT_TRUE(seen);
    };
    // The picker over a folder of three files and two folders.
    TempDir& folder = tempDir();
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        CloseHandle(CreateFileA(folder.file(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    for (const char* name : {"one", "two"}) CreateDirectoryA(folder.file(name).c_str(), nullptr);
    auto pickIn = [&](GWindow* top) {
        auto* pick = dynamic_cast<GQuickPickDialog*>(top);
        stringAssignText(pick->folder, folder.path().c_str());
        pick->refill();
        settle();
        EXPECT_EQ(5, pick->fileList->count());  // the files and the folders
        return pick;
    };
    auto echo = [](GWindow* top) { return dynamic_cast<EchoDialog*>(top); };
    auto reverb = [](GWindow* top) { return dynamic_cast<ReverberationDialog*>(top); };
    const std::function<void(GChildWindow*)> click = clickMiddle;
    const std::function<void(GChildWindow*)> tab = [](GChildWindow*) {
        typeKey(VK_TAB);
        settle();
    };

    struct Row {
        const char* window;
        std::function<void(const Visit&)> within;
        std::function<GChildWindow*(GWindow* top)> find;
        std::function<void(GChildWindow*)> reach;
        WORD key;
        // Read once the window has the focus: when the key has taken effect.
        std::function<std::function<bool()>(GChildWindow*, GWindow* top)> effect;
    } rows[] = {
        {"the Editor's wave pane, by Tab", inMainWindow, [&](GWindow*) -> GChildWindow* { return page->pane; }, tab,
         VK_END, [&](GChildWindow*, GWindow*) { return [&] { return page->pane->cursor == page->pane->frameCount; }; }},
        {"a value field's edit line", inDialog(EchoCommand),
         [&](GWindow* top) -> GChildWindow* { return shownLine(echo(top)->nextLevel); }, click, '7',
         [](GChildWindow* line, GWindow*) {
             const size_t length = textOf(line).size();
             return [=] { return textOf(line).size() == length + 1; };
         }},
        {"a value field's unit combo", inDialog(EchoCommand),
         [&](GWindow* top) -> GChildWindow* { return echo(top)->nextLevel->combo; },
         [](GChildWindow* combo) {
             clickMiddle(combo);  // opens the list
             clickMiddle(combo);  // and closes it
         },
         VK_DOWN,
         [](GChildWindow* window, GWindow*) {
             auto* combo = static_cast<GCombo*>(window);
             const i32 selection = combo->selection;
             EXPECT_LT(selection + 1, combo->rowCount());
             return [=] { return combo->selection == selection + 1; };
         }},
        {"a spinner field's edit line", inDialog(EchoCommand),
         [&](GWindow* top) -> GChildWindow* { return echo(top)->repeats->edit; }, click, VK_UP,
         [](GChildWindow* line, GWindow*) {
             // Up steps the digit at the caret.
             const int count = atoi(textOf(line).c_str());
             return [=] { return atoi(textOf(line).c_str()) > count; };
         }},
        {"a regulator", inDialog(EchoCommand), [&](GWindow* top) -> GChildWindow* { return echo(top)->damping; }, click,
         VK_RIGHT,
         [](GChildWindow* window, GWindow*) {
             auto* slider = static_cast<GRegulator*>(window);
             const i64 value = slider->value;
             EXPECT_LT(value, slider->maximum);
             return [=] { return slider->value > value; };
         }},
        {"a button, by Tab", inDialog(FftCommand),
         [](GWindow* top) -> GChildWindow* { return windowFromHandle(GetDlgItem(top->hwnd, IDCANCEL)); },
         [](GChildWindow* cancel) {
             // From the check box before OK: OK, then Cancel.
             clickMiddle(previousWindow(windowFromHandle(GetDlgItem(cancel->ownerWindow()->hwnd, IDOK))));
             typeKey(VK_TAB);
             typeKey(VK_TAB);
             settle();
         },
         // Space clicks only the button that has the focus (Enter the default button too).
         VK_SPACE,
         [](GChildWindow*, GWindow* top) { return [=] { return static_cast<GDialog*>(top)->result == IDCANCEL; }; }},
        {"a check box", inDialog(ChorusCommand),
         [](GWindow* top) -> GChildWindow* { return dynamic_cast<ChorusDialog*>(top)->phaser; }, click, VK_SPACE,
         [](GChildWindow* window, GWindow*) {
             auto* box = static_cast<GCheckBox*>(window);
             const i32 state = box->state;
             return [=] { return box->state != state; };
         }},
        {"a radio box", inDialog(FftCommand),
         [](GWindow* top) -> GChildWindow* { return dynamic_cast<FFTDialog*>(top)->cursorBox; }, click, VK_UP,
         [](GChildWindow*, GWindow* top) {
             GRadioBox* before = dynamic_cast<FFTDialog*>(top)->selectionBox;
             return [=] { return before->checked; };
         }},
        {"the reverberation's graph in its zoom view", inDialog(ReverbCommand),
         [&](GWindow* top) -> GChildWindow* {
             reverb(top)->graph->toggleZoom();
             return reverb(top)->graph;
         },
         click, VK_ESCAPE,
         [&](GChildWindow*, GWindow* top) {
             return [=] { return !reverb(top)->graph->zoomMode() && static_cast<GDialog*>(top)->result == -1; };
         }},
        {"the reverberation's table", inDialog(ReverbCommand),
         [&](GWindow* top) -> GChildWindow* {
             for (int k = 1; k <= 12; ++k) reverb(top)->graphClick(true, k * 0.5, 0.5);
             return reverb(top)->table;
         },
         clickShownRow, VK_DOWN, caretDown},
        {"a list box of folders", inDialog(FileCommandPick),
         [&](GWindow* top) -> GChildWindow* { return pickIn(top)->folderList; },
         [](GChildWindow* t) {
             auto* list = static_cast<GTable*>(t);
             POINT p = middleOf(list->cellRect(0, 0));
             clickAt(list->hwnd, p.x, p.y);
         },
         VK_DOWN, caretDown},
        {"a column list of files", inDialog(FileCommandPick),
         [&](GWindow* top) -> GChildWindow* { return pickIn(top)->fileList; },
         [](GChildWindow* window) {
             auto* files = static_cast<GColumns*>(window);
             // The first name.
             clickAt(files->hwnd, 8, files->topMargin + files->itemHeight / 2);
             EXPECT_EQ(0, files->caret);
         },
         VK_END,
         [](GChildWindow* window, GWindow*) {
             auto* files = static_cast<GColumns*>(window);
             return [=] { return files->caret == files->count() - 1; };
         }},
        {"a note's keyboard", inNoteDialog,
         [](GWindow* top) -> GChildWindow* { return dynamic_cast<GMIDINoteDialog*>(top)->keyboard; }, click, VK_RIGHT,
         [](GChildWindow* window, GWindow*) {
             auto* board = static_cast<GBoardWindow*>(window);
             const i32 octave = board->markedOctave;
             EXPECT_LT(octave + 1, board->octaves);
             return [=] { return board->markedOctave == octave + 1; };
         }},
        {"the spectrum's table", inSpectrum, [&](GWindow*) -> GChildWindow* { return spectrum->table; }, clickShownRow,
         VK_DOWN, caretDown},
        {"the spectrum's pane, zoomed in", inSpectrum,
         [&](GWindow*) -> GChildWindow* {
             spectrum->pane->setScale(spectrum->pane->scaleX * 8, spectrum->pane->scaleY);
             return spectrum->pane;
         },
         click, VK_RIGHT,
         [&](GChildWindow*, GWindow*) {
             const i64 origin = spectrum->pane->horizontal.origin;
             return [=] { return spectrum->pane->horizontal.origin > origin; };
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.window);
        row.within([&](GWindow* top) {
            GChildWindow* target = row.find(top);
            ASSERT_NE(nullptr, target);
            // The focus first on the next window of the Tab order, or, with none, where the
            // toolkit does not see it.
            GChildWindow* other = nextFocusable(static_cast<GParentWindow*>(top), target, true);
            std::unique_ptr<ForeignFocus> away;
            if (other) {
                giveFocus(other);
                settle();
                ASSERT_EQ(other->hwnd, GetFocus());
            } else {
                away.reset(new ForeignFocus(top->hwnd));
                ASSERT_TRUE(away->take());
            }
            row.reach(target);
            EXPECT_TRUE(pumpUntil([&] { return GetFocus() == target->hwnd && focusWindow == target; }))
                << "the focus is in " << nameOfFocus();
            std::function<bool()> done = row.effect(target, top);
            ASSERT_FALSE(done());
            typeKey(row.key);
            EXPECT_TRUE(pumpUntil(done));
        });
    }
}
