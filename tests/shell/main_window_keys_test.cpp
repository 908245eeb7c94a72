// The program's keys in a real main window, typed through the system's input queue: the Editor's
// and the spectrum's commands, fields that keep their own keys, a key changed in the key dialog
// across a restart of the key step and back to the factory key, the key texts of the menus and the
// item popup's key assignment; the spectrum tab's dialogs and its cursor line under the pointer.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/amp_dialog.h"
#include "app/app_settings.h"
#include "app/format_panels.h"
#include "app/program_keys.h"
#include "app/program_texts.h"
#include "editor/editor_window.h"
#include "editor/wave_pane.h"
#include "gui/controls/edit_line.h"
#include "gui/controls/spinner_field.h"
#include "gui/controls/status_line.h"
#include "gui/controls/tool_bar.h"
#include "gui/dialogs/key_enter_dialog.h"
#include "gui/dialogs/key_table_window.h"
#include "gui/input/key_names.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/modal_run.h"
#include "gui/kernel/toolkit_steps.h"
#include "gui/kernel/window_behaviour.h"
#include "gui/layout/layout_builder.h"
#include "gui/layout/layout_rows.h"
#include "gui/menus/action_texts.h"
#include "gui/menus/key_bindings.h"
#include "gui/menus/menu.h"
#include "gui/views/table.h"
#include "shell/harmonic_page_maker.h"
#include "spectrum/harmonic_job_dialogs.h"
#include "spectrum/harmonic_pane.h"
#include "spectrum/harmonic_window.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/gui/dib_canvas.h"
#include "tests/mm/sound_bytes.h"
#include "tests/mm/sox_tool.h"
#include "tests/shell/main_window_keys_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_limit.h"

namespace {
std::string editText(GEditLine* line) { return line->getText().c_str(); }
}  // namespace

TEST_F(MainWindowKeysTest, TheEditorsKeysReachTheirCommands) {
    EditorWindow* page = openTone();
    ASSERT_NE(nullptr, page);
    WavePane* pane = page->pane;
    ASSERT_EQ(pane, focusWindow);
    const u64 n = pane->frameCount;
    ASSERT_GT(n, 0u);

    typeKey('A', Ctrl);
    EXPECT_TRUE(pumpUntil([&] { return pane->selStart == 0 && pane->selEnd == n; }));
    // Del silences the selection; undo and both redo keys.
    const std::string tone = storeSamples(page->store);
    pane->setSelection(n / 4, n / 2);
    typeKey(VK_DELETE);
    ASSERT_TRUE(pumpUntil([&] { return page->history.canUndo() && !page->busy(); }));
    const std::string silenced = storeSamples(page->store);
    ASSERT_EQ(tone.size(), silenced.size());
    EXPECT_EQ(std::string(n / 4 * 2, '\0'), silenced.substr(n / 4 * 2, n / 4 * 2));
    EXPECT_EQ(tone.substr(0, n / 4 * 2), silenced.substr(0, n / 4 * 2));
    const struct {
        WORD key;
        std::vector<WORD> modifiers;
        const std::string& samples;
    } steps[] = {{'Z', Ctrl, tone}, {'Y', Ctrl, silenced}, {'Z', Ctrl, tone}, {'Z', CtrlShift, silenced}};
    for (const auto& step : steps) {
        typeKey(step.key, step.modifiers);
        EXPECT_TRUE(pumpUntil([&] { return !page->busy() && storeSamples(page->store) == step.samples; }))
            << (char)step.key << " " << step.modifiers.size();
    }

    // The pane's own Home and End; Space plays and stops.
    typeKey(VK_END);
    EXPECT_TRUE(pumpUntil([&] { return pane->cursor == pane->frameCount; }));
    typeKey(VK_HOME);
    EXPECT_TRUE(pumpUntil([&] { return pane->cursor == 0; }));
    typeKey(VK_SPACE);
    EXPECT_TRUE(pumpUntil([&] { return page->playing != 0; }));
    typeKey(VK_SPACE);
    EXPECT_TRUE(pumpUntil([&] { return page->playing == 0; }));

    // Zoom in and out on both plus and minus keys, and back to the whole sound.
    const double whole = pane->scaleX;
    typeKey(VK_OEM_PLUS, Ctrl);
    EXPECT_TRUE(pumpUntil([&] { return pane->scaleX > whole; }));
    const double once = pane->scaleX;
    typeKey(VK_ADD, Ctrl);
    EXPECT_TRUE(pumpUntil([&] { return pane->scaleX > once; }));
    typeKey(VK_SUBTRACT, Ctrl);
    EXPECT_TRUE(pumpUntil([&] { return pane->scaleX < once * 1.0001 && pane->scaleX > whole; }));
    // The whole sound in the width (the opening fit left room for a scroll bar it no longer needs).
    typeKey('0', Ctrl);
    EXPECT_TRUE(pumpUntil([&] { return std::fabs(pane->scaleX / whole - 1) < 0.02; })) << pane->scaleX << " " << whole;
}

// The spectrum tab's edit keys on its rows: select all, delete, undo and both redo keys.
TEST_F(MainWindowKeysTest, TheSpectrumsEditKeysReachItsCommands) {
    SpectrumWindow* spectrum = spectrumOfASquare();
    ASSERT_NE(nullptr, spectrum);
    ASSERT_EQ((u32)KindSpectrum, kindOfCurrent(w));
    const u32 rows = spectrum->list.count;
    ASSERT_GE(rows, 2u);
    spectrum->table->clickRow(0, 0);
    activate(spectrum->table);
    ASSERT_EQ(spectrum->table, focusWindow);

    typeKey('A', Ctrl);
    typeKey(VK_DELETE);
    EXPECT_TRUE(pumpUntil([&] { return spectrum->list.count == 0; })) << spectrum->list.count;
    const struct {
        WORD key;
        std::vector<WORD> modifiers;
        u32 count;
    } steps[] = {{'Z', Ctrl, rows}, {'Y', Ctrl, 0}, {'Z', Ctrl, rows}, {'Z', CtrlShift, 0}};
    for (const auto& step : steps) {
        typeKey(step.key, step.modifiers);
        EXPECT_TRUE(pumpUntil([&] { return spectrum->list.count == step.count; }))
            << (char)step.key << " " << step.modifiers.size() << " " << spectrum->list.count;
    }
}

// The spectrum tab made by the Editor's FFT: its amplitude command opens the Editor's amplitude
// dialog, its options the Editor's format panel, and the pointer moved over its pane names the
// frequency, note, amplitude and phase under it.
TEST_F(MainWindowKeysTest, TheSpectrumTabHasTheEditorsDialogsAndNamesWhatIsUnderThePointer) {
    SpectrumWindow* spectrum = spectrumOfASquare();
    ASSERT_NE(nullptr, spectrum);
    ASSERT_GE(spectrum->list.count, 1u);
    spectrum->table->clickRow(0, 0);

    bool ampDialog = false, formatPanel = false;
    {
        ModalScript script(TypeAmpDialog, {[&](GDialog& d) {
                               ampDialog = dynamic_cast<AmpDialog*>(&d) != nullptr;
                               ModalScript::click(d, IDCANCEL);
                           }});
        command(w, SpectrumMul);
        EXPECT_EQ(1, script.runs);
    }
    {
        ModalScript script(TypeSpectrumGenParamsDialog, {[&](GDialog& d) {
                               NewSoundFormatPanel* panel = static_cast<SpectrumGenParamsDialog&>(d).format;
                               formatPanel = panel && panel->ratePanel && panel->riff && panel->oneTrack;
                               ModalScript::click(d, IDCANCEL);
                           }});
        command(w, SpectrumOptions);
        EXPECT_EQ(1, script.runs);
    }
    EXPECT_TRUE(ampDialog);
    EXPECT_TRUE(formatPanel);

    // The pointer over the strongest row's frequency (the tone's), half-way down the pane, moved by
    // the system.
    SpectPane* pane = spectrum->pane;
    SetForegroundWindow(w->hwnd);
    RECT client;
    GetClientRect(pane->hwnd, &client);
    u32 strongest = 0;
    for (u32 i = 1; i < spectrum->list.count; ++i)
        if (spectrum->list[i].amplitude > spectrum->list[strongest].amplitude) strongest = i;
    const double f = spectrum->list[strongest].frequency;
    POINT p{pane->pixelOf(f) + 1, client.bottom / 2};
    ASSERT_GT(p.x, 0);
    ASSERT_LT(p.x, client.right);
    const double hzPerPixels = std::fabs(pane->frequencyAt(p.x + 2) - pane->frequencyAt(p.x - 2)) + 2;
    ClientToScreen(pane->hwnd, &p);
    SetCursorPos(0, 0);
    settle();
    GStatusLine* line = spectrum->cursorLine;
    ASSERT_TRUE(pumpUntil([&] { return !line->field(0)->text || !*line->field(0)->text; }));
    INPUT move = {};
    move.type = INPUT_MOUSE;
    move.mi.dx = (p.x * 65536 + GetSystemMetrics(SM_CXSCREEN) / 2) / GetSystemMetrics(SM_CXSCREEN);
    move.mi.dy = (p.y * 65536 + GetSystemMetrics(SM_CYSCREEN) / 2) / GetSystemMetrics(SM_CYSCREEN);
    move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &move, sizeof move);
    ASSERT_TRUE(pumpUntil([&] { return line->field(0)->text && *line->field(0)->text; }));
    int hz = 0, value = 0;
    ASSERT_EQ(1, sscanf(line->field(0)->text, "%d Hz", &hz));
    EXPECT_NEAR(f, hz, hzPerPixels);
    EXPECT_TRUE(line->field(1)->text && *line->field(1)->text) << f << " Hz";
    // Half-way down lies within both the amplitude and the phase scale.
    ASSERT_TRUE(line->field(2)->text);
    EXPECT_EQ(1, sscanf(line->field(2)->text, ravoText(RavoText::HarmonicCursorAmplitude), &value)) << line->field(2)->text;
    ASSERT_TRUE(line->field(3)->text);
    EXPECT_EQ(1, sscanf(line->field(3)->text, ravoText(RavoText::HarmonicCursorPhase), &value)) << line->field(3)->text;
    EXPECT_GE(value, -180);
    EXPECT_LE(value, 179);
}

TEST_F(MainWindowKeysTest, KeysTypedIntoAFieldStayThere) {
    EditorWindow* page = openTone();
    ASSERT_NE(nullptr, page);
    WavePane* pane = page->pane;
    // A line and a spinner in the main window, over its tab.
    static i32 count = 42;
    GEditLine* line;
    GSpinnerField* spinner;
    {
        GLayoutBuilder b(w);
        b.current = w->content->asLayoutItem();
        line = GEditLine::create(b, 16);
        spinner = addSpinnerField(b, 0, 100000, "888888", &count);
    }
    RECT client;
    GetClientRect(w->hwnd, &client);
    w->layoutContent(client.right, client.bottom);
    const u64 n = pane->frameCount;
    pane->setSelection(n / 4, n / 2);
    pane->setCursor(n / 3);

    for (GEditLine* field : {line, spinner->edit}) {
        field->setTextQuiet("12345");
        activate(field);
        ASSERT_EQ(field, focusWindow);
        typeKey(VK_HOME);
        typeKey(VK_DELETE);
        typeKey(VK_END);
        typeKey(VK_SPACE);
        typeKey('7');
        settle();
        EXPECT_EQ("2345 7", editText(field));
        typeKey('A', Ctrl);
        settle();
        DWORD from = 0, to = 0;
        SendMessageA(field->hwnd, EM_GETSEL, (WPARAM)&from, (LPARAM)&to);
        EXPECT_EQ(0u, from);
        EXPECT_EQ(6u, to);
        // The sound saw none of it.
        EXPECT_EQ(n, pane->frameCount);
        EXPECT_EQ(n / 4, pane->selStart);
        EXPECT_EQ(n / 2, pane->selEnd);
        EXPECT_EQ(n / 3, pane->cursor);
        EXPECT_EQ(0, page->playing);
    }
    // Keys the field does not use go on to the window: the next tab and back.
    ASSERT_EQ((u32)KindEditor, kindOfCurrent(w));
    typeKey(VK_TAB, Ctrl);
    EXPECT_TRUE(pumpUntil([&] { return kindOfCurrent(w) != KindEditor; }));
    typeKey(VK_TAB, CtrlShift);
    EXPECT_TRUE(pumpUntil([&] { return kindOfCurrent(w) == KindEditor; }));
}

namespace {
// Steps run by a timer inside the modal runs, each until it answers true; a dialog still open at the
// limit of a stuck wait, counted in ticks, is cancelled. No step opens a dialog itself (a nested run
// would run the timer again): steps type or post what opens one.
std::vector<std::function<bool()>> g_steps;
i32 g_ticks = 0;
void CALLBACK runStep(HWND, UINT, UINT_PTR, DWORD) {
    if (!g_steps.empty() && g_steps.front()()) g_steps.erase(g_steps.begin());
    if (++g_ticks == (i32)(stuckWaitMs() / 20))
        if (GDialog* stuck = pendingModalDialog()) PostMessageA(stuck->hwnd, WM_COMMAND, 2, 0);
}
struct StepTimer {
    StepTimer() { g_ticks = 0; }
    ~StepTimer() {
        KillTimer(nullptr, id);
        g_steps.clear();
    }
    UINT_PTR id = SetTimer(nullptr, 0, 20, runStep);
};

template <class D>
D* openDialog(u32 type) {
    GDialog* d = pendingModalDialog();
    return d && d->isKindOf(type) && d->hwnd && IsWindowVisible(d->hwnd) ? static_cast<D*>(d) : nullptr;
}

// The key capture dialog once it captures: checked, Ctrl and the key typed, then OK.
GKeyEnterDialog* entering = nullptr;
std::vector<std::function<bool()>> captureSteps(WORD key, std::function<void()> check) {
    return {
        [] {
            entering = openDialog<GKeyEnterDialog>(TypeKeyEnterDialog);
            return entering && entering->capturing && GetAncestor(GetFocus(), GA_ROOT) == entering->hwnd;
        },
        [key, check] {
            check();
            typeKey(key, Ctrl);
            return true;
        },
        [] {
            if (entering->capturing) return false;
            ModalScript::post(*entering, IDOK);
            return true;
        },
    };
}

// The item of the action in the window's menus, at most one submenu deep.
bool findMenuItem(HMENU bar, i32 id, HMENU* menu, i32* position) {
    for (i32 m = 0; m < GetMenuItemCount(bar); ++m) {
        HMENU sub = GetSubMenu(bar, m);
        for (i32 i = 0; sub && i < GetMenuItemCount(sub); ++i) {
            if (menuItemCommandId(sub, i) == id) {
                *menu = sub;
                *position = i;
                return true;
            }
            HMENU inner = GetSubMenu(sub, i);
            for (i32 k = 0; inner && k < GetMenuItemCount(inner); ++k)
                if (menuItemCommandId(inner, k) == id) {
                    *menu = inner;
                    *position = k;
                    return true;
                }
        }
    }
    return false;
}
std::string menuText(ProgramWindow* w, i32 id) {
    HMENU menu = nullptr;
    i32 position = -1;
    if (!findMenuItem(GetMenu(w->hwnd), id, &menu, &position)) return "<none>";
    return menuStringAt(menu, position).c_str();
}
// The tip of the action's button on the window's tool bars.
std::string toolTipOf(ProgramWindow* w, i32 id) {
    for (GChildWindow* child = firstChildWindow(w); child; child = nextWindow(child))
        if (auto* bar = dynamic_cast<GToolBar*>(child))
            for (ToolBarButton* button : bar->buttons)
                if (button->id == id) return button->text.c_str();
    return "<none>";
}
std::string keyName(u32 key, u32 modifiers) {
    GString text;
    keyToText(text, (i32)key, modifiers);
    return text.c_str();
}
}  // namespace

TEST_F(MainWindowKeysTest, MenusAndTipsShowTheKeysOfTheTabsKind) {
    EditorWindow* page = openTone();
    ASSERT_NE(nullptr, page);
    const std::string ctrlZ = keyName('Z', KeyCtrl), ctrlY = keyName('Y', KeyCtrl);
    const std::string undo = menuText(w, 408);
    ASSERT_NE(std::string::npos, undo.find('\t')) << undo;
    EXPECT_EQ(ctrlZ, undo.substr(undo.find('\t') + 1));
    const std::string redo = menuText(w, 409);
    EXPECT_EQ(ctrlY + ", " + keyName('Z', KeyCtrl | KeyShift), redo.substr(redo.find('\t') + 1)) << redo;
    const std::string open = menuText(w, 104);
    EXPECT_EQ(keyName('O', KeyCtrl), open.substr(open.find('\t') + 1)) << open;
    EXPECT_EQ(0u, toolTipOf(w, 408).find("(" + ctrlZ + ") ")) << toolTipOf(w, 408);
    saveWindowShot(w->hwnd, "editor_keys.bmp");

    // The Welcome tab's menus have the file keys, not the Editor's.
    command(w, 344);
    ASSERT_TRUE(pumpUntil([&] { return kindOfCurrent(w) == KindWelcome; }));
    EXPECT_EQ("<none>", menuText(w, 408));
    const std::string close = menuText(w, 312);
    EXPECT_EQ(std::string::npos, close.find('\t')) << close;
}

TEST_F(MainWindowKeysTest, AKeyChangedInTheKeyDialogOutlivesARestartAndDefaultsBringItBack) {
    EditorWindow* page = openTone();
    ASSERT_NE(nullptr, page);
    WavePane* pane = page->pane;
    const u64 n = pane->frameCount;
    // A key that must not select all is given a short while only.
    auto selectsAll = [&](WORD key, u32 ms = stuckWaitMs()) {
        activate(pane);
        pane->setSelection(0, 0);
        typeKey(key, Ctrl);
        return pumpUntil([&] { return pane->selEnd == n; }, ms);
    };
    GKeyCustomizeDialog* keyDialog = nullptr;
    {
        StepTimer timer;
        g_steps = {
            [&] {
                if (!(keyDialog = openDialog<GKeyCustomizeDialog>(TypeKeyCustomizeDialog))) return false;
                GKeyTableWindow* keys = keyDialog->keys;
                for (size_t i = 0; i < keys->model->rows.size(); ++i) {
                    const GKeyBinding& b = keys->model->rows[i]->binding;
                    if (b.actionId == 322 && b.context == (i32)KindEditor) keys->table->setCaretRow(i);
                }
                keys->updateButtons();
                keys->table->setFocusSafe();
                return true;
            },
            [&] {
                if (GetFocus() != keyDialog->keys->table->hwnd) return false;
                typeKey(VK_RETURN);  // edit the row
                return true;
            },
        };
        const auto capture = captureSteps('K', [] { EXPECT_EQ(322u, entering->binding.actionId); });
        g_steps.insert(g_steps.end(), capture.begin(), capture.end());
        g_steps.push_back([&] {
            if (pendingModalDialog() != keyDialog) return false;
            ModalScript::post(*keyDialog, IDOK);
            return true;
        });
        command(w, 495);
        EXPECT_TRUE(g_steps.empty());
    }
    // Kept in the file: the key step's stop and start, as at an end and the next start.
    keys.step.stop();
    keys.step.start(nullptr, false);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(keys.path.c_str()));
    EXPECT_TRUE(selectsAll('K'));
    EXPECT_FALSE(selectsAll('A', 1000));
    const std::string all = menuText(w, 322);
    EXPECT_EQ(keyName('K', KeyCtrl), all.substr(all.find('\t') + 1)) << all;
    EXPECT_EQ(0u, toolTipOf(w, 322).find("(" + keyName('K', KeyCtrl) + ") ")) << toolTipOf(w, 322);

    // Restore defaults, the question answered Yes, OK: the factory key again, also after the next
    // start.
    {
        StepTimer timer;
        setMessageBoxSink([](const MessageBoxDescription*, GWindow*, const char*) { return (i32)IDYES; });
        g_steps = {[&] {
            if (!(keyDialog = openDialog<GKeyCustomizeDialog>(TypeKeyCustomizeDialog))) return false;
            keyDialog->keys->onCommand(KeyTableRestore, nullptr);
            ModalScript::post(*keyDialog, IDOK);
            return true;
        }};
        command(w, 495);
        setMessageBoxSink(nullptr);
        EXPECT_TRUE(g_steps.empty());
    }
    keys.step.stop();
    keys.step.start(nullptr, false);
    EXPECT_TRUE(selectsAll('A'));
    EXPECT_FALSE(selectsAll('K', 1000));
}

// A right click on a menu item (the system's WM_MENURBUTTONUP) opens the item popup; its first
// item assigns a key to that action in the key capture dialog, for the tab's kind.
TEST_F(MainWindowKeysTest, ThePopupsAssignAKeyEntersAKeyForThatAction) {
    EditorWindow* page = openTone();
    ASSERT_NE(nullptr, page);
    HMENU menu = nullptr;
    i32 position = -1;
    ASSERT_TRUE(findMenuItem(GetMenu(w->hwnd), 408, &menu, &position));
    std::vector<ItemChoice> offered;
    for (const ItemPopupEntry& e : w->itemPopupEntries(408, 1)) offered.push_back(e.choice);
    EXPECT_EQ((std::vector<ItemChoice>{ItemChoice::AssignKey, ItemChoice::RemoveKey, ItemChoice::KeyList,
                                       ItemChoice::CustomizeMenu}),
              offered);
    {
        StepTimer timer;
        g_steps = captureSteps('J', [] {
            EXPECT_EQ(408u, entering->binding.actionId);
            EXPECT_FALSE(entering->actionChoice);
            EXPECT_EQ((i32)KindEditor, entering->contextRestriction);
        });
        pressLater(w->hwnd, {VK_DOWN, VK_RETURN});
        PostMessageA(w->hwnd, WM_MENURBUTTONUP, (WPARAM)position, (LPARAM)menu);
        EXPECT_TRUE(pumpUntil([&] { return g_steps.empty() && !pendingModalDialog(); }));
    }
    // Other kinds offer undo too: "everywhere" comes first, the tab's kind beside it.
    const GActionItem* undo = actionById(408);
    bool bound = false;
    for (u32 i = 0; i < undo->bindingCount; ++i) {
        const GKeyBinding& b = undo->firstBinding[i];
        bound |= b.virtualKey == 'J' && b.modifiers == KeyCtrl && b.context == -1;
    }
    EXPECT_TRUE(bound);
    EXPECT_NE(std::string::npos, menuText(w, 408).find(keyName('J', KeyCtrl))) << menuText(w, 408);
    // Saved at once: the next start has it.
    keys.step.start(nullptr, false);
    GInputEvent ctrlJ = GInputEvent::keyDown('J', ModCtrl);
    EXPECT_EQ(408, translateKeyBinding(&ctrlJ, KindEditor));
}
