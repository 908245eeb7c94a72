// AMPLIFY, FIND, REVERBERATION and a low-pass as a user reaches them in the main window: the
// Editor's menu bar worked with the keys, the dialog typed into or clicked and confirmed by a click,
// the edit seen in the pane's pixels and in the samples, which match sox's or the processor's run;
// the find dialog confirmed and the cursor moved to a click; an FFT's harmonics on spectrum tabs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/amp_dialog.h"
#include "app/app_settings.h"
#include "app/chorus_dialog.h"
#include "app/filter_dialog.h"
#include "app/find_dialog.h"
#include "app/harmonic_dialog.h"
#include "app/pitch_dialogs.h"
#include "app/program_texts.h"
#include "app/range_window.h"
#include "app/reverb_dialog.h"
#include "editor/editor_window.h"
#include "editor/effect_rows_time.h"
#include "editor/wave_pane.h"
#include "engine/echo_reflections.h"
#include "gui/controls/digit_field.h"
#include "gui/controls/edit_line.h"
#include "gui/controls/mark_window.h"
#include "gui/controls/spinner_field.h"
#include "gui/controls/value_field.h"
#include "gui/frame/file_placer.h"
#include "gui/frame/tab_placer.h"
#include "gui/kernel/modal_run.h"
#include "gui/kernel/window_procedure.h"
#include "gui/menus/action_table.h"
#include "gui/paint/colors.h"
#include "gui/views/graph.h"
#include "gui/views/table.h"
#include "shell/harmonic_page_maker.h"
#include "spectrum/harmonic_job_dialogs.h"
#include "spectrum/harmonic_pane.h"
#include "spectrum/harmonic_window.h"
#include "tests/app/pane_colors_kept.h"
#include "tests/engine/engine_fixture.h"
#include "tests/gui/control_fixture.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/gui/dib_canvas.h"
#include "tests/gui/input_fixture.h"
#include "tests/mm/sound_bytes.h"
#include "tests/mm/sox_tool.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/shell/menu_keys.h"
#include "tests/shell/real_program.h"
#include "tests/support/test_support.h"

namespace {

bool peaksReady(WavePane* pane) { return pane->source && pane->source->loadProgress() >= 100; }

// The sound in an Editor page of the window, its peaks ready and all of it selected.
EditorWindow* openSelected(ProgramWindow* w, const std::string& path) {
    auto* page = static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, path.c_str()));
    if (!page || !pumpUntil([&] { return peaksReady(page->pane); })) return nullptr;
    page->pane->selectAllPlain();
    pumpUntil([] { return false; }, 200);
    return page;
}

// An 8000 Hz mono tone made by sox, opened in an Editor page of the window and wholly selected once
// its peaks are shown; null when any step fails.
EditorWindow* openSelectedTone(ProgramWindow* w, const std::string& path, const std::string& synth) {
    if (!w || runSox("-n -r 8000 -c 1 -b 16 \"" + unixPath(path) + "\" " + synth) != 0) return nullptr;
    return openSelected(w, path);
}

}  // namespace

TEST_F(MainWindowTest, AmplifyFromTheMenuBarThroughItsDialog) {
    AppSettings saved = appSettings;
    appSettings.Editor.ampData_mul = levelFactor(2.0);
    TempDir& dir = tempDir();
    const std::string in = dir.file("tone.wav");
    ProgramWindow* w = make(KindWelcome);
    EditorWindow* page = openSelectedTone(w, in, "synth 1 sine 300 vol 0.9");
    ASSERT_NE(nullptr, page);
    const std::string before = windowPixels(page->pane->hwnd);

    std::vector<UINT> path;
    ASSERT_TRUE(menuKeys(GetMenu(w->hwnd), EditorAmplify, &path));
    std::string title;
    ModalScript script(TypeAmpDialog, {
        [&](GDialog& d) {
            char text[128] = {};
            GetWindowTextA(d.hwnd, text, sizeof text);
            title = text;
            HWND edit = static_cast<AmpDialog&>(d).field->editOf(LevelUnit::Factor)->hwnd;
            SendMessageA(edit, EM_SETSEL, 0, -1);
            for (char c : std::string("\b0.5")) SendMessageA(edit, WM_CHAR, (u8)c, 0);
            saveWindowShot(d.hwnd, "amplify_dialog.bmp");
        },
        [&](GDialog& d) { ModalScript::click(d, IDOK); },
    });
    PostMessageA(w->hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
    pressLater(w->hwnd, path);
    ASSERT_TRUE(pumpUntil([&] { return page->history.canUndo(); }));
    EXPECT_EQ(script.runs, 1);
    EXPECT_EQ(title.rfind("Amplify", 0), 0u) << title;
    ASSERT_TRUE(pumpUntil([&] { return peaksReady(page->pane); }));
    pumpUntil([] { return false; }, 300);
    saveWindowShot(w->hwnd, "amplified.bmp");
    EXPECT_TRUE(windowPixels(page->pane->hwnd) != before);

    std::string out = dir.file("out.wav"), halved = dir.file("half.wav");
    page->writeFile(out.c_str(), 0);
    ASSERT_TRUE(pumpUntil([&] { return !page->running() && !page->job; }));
    ASSERT_EQ(0, runSox("-D \"" + unixPath(in) + "\" \"" + unixPath(halved) + "\" vol 0.5"));
    std::string got = fileSamples(out), expected = fileSamples(halved);
    ASSERT_EQ(got.size(), expected.size());
    ASSERT_FALSE(got.empty());
    for (size_t i = 0; i < got.size() / 2; ++i) ASSERT_LE(std::abs(sampleAt(got, i) - sampleAt(expected, i)), 1) << i;
    appSettings = saved;
}

TEST_F(MainWindowTest, FindFromTheMenuBarMovesTheCursorToAClick) {
    AppSettings saved = appSettings;
    EditorSettings& e = appSettings.Editor;
    const u8 defectsForward[8] = {0, 1, 1, 1, 0, 0, 0, 0};
    std::memcpy(e.find, defectsForward, 8);
    e.ampData_defect = levelFactor(0.1);
    TempDir& dir = tempDir();
    std::string in = dir.file("clicked.wav");
    ASSERT_EQ(0, runSox("-n -r 8000 -c 1 -b 16 \"" + unixPath(in) + "\" synth 1 sine 300 vol 0.1"));
    {
        std::fstream f(in, std::ios::in | std::ios::out | std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        const i16 click = 25000;
        f.seekp((std::streamoff)(bytes.find("data") + 8 + 5000 * 2));
        f.write(reinterpret_cast<const char*>(&click), 2);
    }
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    auto* page = static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, in.c_str()));
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(pumpUntil([&] { return peaksReady(page->pane); }));
    page->pane->setCursor(0);
    pumpUntil([] { return false; }, 200);
    const std::string before = windowPixels(page->pane->hwnd);

    std::vector<UINT> path;
    ASSERT_TRUE(menuKeys(GetMenu(w->hwnd), EditorFind, &path));
    ModalScript script(TypeFindDialog, {[&](GDialog& d) {
        saveWindowShot(d.hwnd, "find_dialog.bmp");
        ModalScript::click(d, IDOK);
    }});
    PostMessageA(w->hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
    pressLater(w->hwnd, path);
    ASSERT_TRUE(pumpUntil([&] { return page->pane->cursor == 5000; })) << page->pane->cursor;
    EXPECT_EQ(script.runs, 1);
    EXPECT_EQ(page->lastFindKind, 0u);
    pumpUntil([] { return false; }, 300);
    saveWindowShot(w->hwnd, "found.bmp");
    EXPECT_TRUE(windowPixels(page->pane->hwnd) != before);
    appSettings = saved;
}

// FFT modes 0 and 1: the harmonics of a sox sine go to a new spectrum tab, to the same tab again,
// and to another new one, whose pane draws the stem at 1000 Hz on its background even when no start
// step gave the spectrum colours their values.
TEST_F(MainWindowTest, FftSendsItsHarmonicsToSpectrumTabs) {
    registerSpectrumPage();
    AppSettings saved = appSettings;
    PaneColorsKept colours;
    spectrumPaneColors.colours.flag = 0;
    std::fill(spectrumPaneColors.colours.values, spectrumPaneColors.colours.values + spectrumPaneColors.colours.count(), 0u);
    FourierSettings& s = appSettings.Editor.Fourier;
    s.selection = 1;
    s.multiChannelMode = 0;
    s.ampLimit = 100.0;
    TempDir& dir = tempDir();
    std::string in = dir.file("tone.wav");
    ASSERT_EQ(0, runSox("-r 8000 -n -r 8000 -c 1 -b 16 \"" + unixPath(in) + "\" synth 1 sine 1000 vol 0.5"));
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    auto* page = static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, in.c_str()));
    ASSERT_NE(nullptr, page);
    GTabPlacer* tabs = w->tabPlacer();
    ASSERT_NE(nullptr, tabs);
    page->pane->selectAllPlain();
    auto spectrumPages = [&] {
        std::vector<SpectrumWindow*> found;
        for (i32 k = 0; k < tabs->pageCount(); ++k)
            if (auto* p = dynamic_cast<SpectrumWindow*>(tabs->pageAt(k))) found.push_back(p);
        return found;
    };
    const u32 modes[] = {0, 1, 0};
    const size_t expected[] = {1, 1, 2};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        s.newTabMode = modes[k];
        GStateQuery query{EditorFftRepeat, 0};
        page->onCommand(EditorFftRepeat, &query);
        ASSERT_TRUE(pumpUntil([&] { return !page->running() && !page->job; }));
        std::vector<SpectrumWindow*> found = spectrumPages();
        ASSERT_EQ(found.size(), expected[k]);
        SpectrumWindow* last = found.back();
        EXPECT_EQ(page->spectrumPage, last);
        ASSERT_GE(last->list.count, 1u);
        f64 hz = 0, loudest = 0;
        for (u32 i = 0; i < last->list.count; ++i)
            if (last->list[i].amplitude > loudest) {
                loudest = last->list[i].amplitude;
                hz = last->list[i].frequency;
            }
        EXPECT_NEAR(hz, 1000.0, 1.0);
        EXPECT_EQ(last->head.sampleRate, 8000u);
        EXPECT_EQ(last->head.fftSize, 8000u);
    }
    pumpUntil([] { return false; }, 300);
    saveWindowShot(w->hwnd, "fft_spectrum_tab.bmp");
    SpectPane* pane = spectrumPages().back()->pane;
    ASSERT_TRUE(IsWindowVisible(pane->hwnd));
    RECT plot = plotAreaRect(*pane);
    ASSERT_GT(plot.right - plot.left, 100);
    ASSERT_GT(plot.bottom - plot.top, 100);
    const i32 x = pane->pixelOf(1000.0);
    ASSERT_TRUE(x > plot.left && x < plot.right) << x;
    const i32 area = (plot.right - plot.left) * (plot.bottom - plot.top);
    EXPECT_GT(controls::countColour(pane->hwnd, plot, toolkitColors.window), area / 2);
    EXPECT_LT(controls::countColour(pane->hwnd, plot, RGB(0, 0, 0)), area / 20);
    EXPECT_GT(controls::countColour(pane->hwnd, RECT{x, plot.top, x + 1, plot.bottom}, RGB(0, 128, 0)), 30);
    appSettings = saved;
}

// TEMPO 2.0 as its menu item sends it to the main window, the tempo dialog typed into and confirmed
// by a click: the sound and the pane's selection are half as long, the pane shows it.
TEST_F(MainWindowTest, TempoThroughTheMainWindowHalvesTheSound) {
    AppSettings saved = appSettings;
    appSettings.Editor.oldTempo = 100;
    appSettings.Editor.newTempo = 100;
    TempDir& dir = tempDir();
    const std::string in = dir.file("tone.wav");
    ProgramWindow* w = make(KindWelcome);
    EditorWindow* page = openSelectedTone(w, in, "synth 1 sine 300 vol 0.9");
    ASSERT_NE(nullptr, page);
    const std::string before = windowPixels(page->pane->hwnd);

    const u32 tempo = (u32)actionIdByName("TEMPO");
    ModalScript script(TypePitchShiftDialog, {
        [&](GDialog& d) {
            HWND edit = static_cast<PitchShiftDialog&>(d).newTempo->hwnd;
            SendMessageA(edit, EM_SETSEL, 0, -1);
            for (char c : std::string("\b200")) SendMessageA(edit, WM_CHAR, (u8)c, 0);
            saveWindowShot(d.hwnd, "tempo_from_menu.bmp");
        },
        [&](GDialog& d) { ModalScript::click(d, IDOK); },
    });
    PostMessageA(w->hwnd, WM_COMMAND, tempo, 0);
    ASSERT_TRUE(pumpUntil([&] { return page->history.canUndo() && !page->running(); }));
    EXPECT_EQ(script.runs, 1);
    EXPECT_DOUBLE_EQ(appSettings.Editor.newTempo, 200.0);
    EXPECT_EQ(page->pane->frameCount, 4000u);
    EXPECT_EQ(page->pane->selEnd, 4000u);
    ASSERT_TRUE(pumpUntil([&] { return peaksReady(page->pane); }));
    pumpUntil([] { return false; }, 300);
    saveWindowShot(w->hwnd, "tempo_halved.bmp");
    EXPECT_TRUE(windowPixels(page->pane->hwnd) != before);

    std::string out = dir.file("out.wav");
    page->writeFile(out.c_str(), 0);
    ASSERT_TRUE(pumpUntil([&] { return !page->running() && !page->job; }));
    EXPECT_EQ(fileSamples(out).size(), 4000u * 2);
    appSettings = saved;
}

// Low Pass from the menu bar, its dialog typed into (1000 Hz, 0.7071, two passes) and confirmed by a
// click, over a 200 Hz and an 8000 Hz tone at 0.4 of full scale: the range starts without a burst of
// the filter's own, so no clip box comes and its first 300 frames are no louder than the rest.
TEST_F(MainWindowTest, LowPassFromTheMenuBarStartsWithoutABurst) {
    struct Kept {
        ~Kept() {
            biquadValues = biquad;
            cutFilterValues = cut;
        }
        BiquadValues biquad = biquadValues;
        CutFilterValues cut = cutFilterValues;
    } kept;
    TempDir& dir = tempDir();
    const std::string in = dir.file("mix2.wav"), out = dir.file("filtered.wav");
    ASSERT_EQ(0, runSox("-n -r 44100 -c 1 -b 16 " + soxPath(in) + " synth 1 sine 200 synth 1 sine mix 8000 vol 0.4"));
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    EditorWindow* page = openSelected(w, in);
    ASSERT_NE(nullptr, page);

    std::vector<UINT> path;
    ASSERT_TRUE(menuKeys(GetMenu(w->hwnd), (u32)actionIdByName("BQF_LOW_PASS"), &path));
    auto type = [](HWND edit, const std::string& text) {
        SendMessageA(edit, EM_SETSEL, 0, -1);
        for (char c : "\b" + text) SendMessageA(edit, WM_CHAR, (u8)c, 0);
    };
    ModalScript script(TypeGBQFFilterDialog, {
        [&](GDialog& d) {
            auto& q = static_cast<GBQFFilterDialog&>(d);
            type(q.frequency[0]->hwnd, "1000");
            type(q.number->hwnd, "0.7071");
            type(q.order->edit->hwnd, "2");
        },
        [&](GDialog& d) { ModalScript::click(d, IDOK); },
    });
    recordedBoxes().clear();
    PostMessageA(w->hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
    pressLater(w->hwnd, path);
    ASSERT_TRUE(pumpUntil([&] { return page->history.canUndo() && !page->running() && !page->job; }));
    EXPECT_EQ(script.runs, 1);
    EXPECT_EQ(biquadValues.frequency, 1000.0);
    EXPECT_EQ(biquadValues.number1, 0.7071);
    EXPECT_EQ(cutFilterValues.passes, 2);
    for (const RecordedBox& box : recordedBoxes()) EXPECT_NE(box.text, ravoText(RavoText::EditorClipped));

    page->writeFile(out.c_str(), 0);
    ASSERT_TRUE(pumpUntil([&] { return !page->running() && !page->job; }));
    const std::string samples = fileSamples(out);
    ASSERT_EQ(samples.size(), 44100u * 2);
    i32 first = 0, rest = 0;
    for (size_t i = 0; i < samples.size() / 2; ++i) {
        i32& peak = i < 300 ? first : rest;
        peak = std::max(peak, std::abs((i32)sampleAt(samples, i)));
    }
    EXPECT_LE(first, 1.1 * rest) << "the first 300 frames peak at " << first << ", the rest at " << rest;
}

// RANGE in the main window: the range window moves the pane's selection as its buttons are clicked;
// Cancel puts the selection of the opening back, OK keeps the new one.
TEST_F(MainWindowTest, RangeWindowMovesTheSelectionLive) {
    TempDir& dir = tempDir();
    const std::string in = dir.file("tone.wav");
    ProgramWindow* w = make(KindWelcome);
    EditorWindow* page = openSelectedTone(w, in, "synth 1 sine 300 vol 0.9");
    ASSERT_NE(nullptr, page);
    page->pane->setSelection(1000, 3000);
    pumpUntil([] { return false; }, 100);
    const std::string before = windowPixels(page->pane->hwnd);
    const u32 range = (u32)actionIdByName("RANGE");
    u64 seen[2] = {0, 0};
    bool repainted = false;
    ModalScript cancel(TypeRangeWin, {
        [&](GDialog& d) { ModalScript::click(d, RangeAll); },
        [&](GDialog& d) {
            seen[0] = page->pane->selStart;
            seen[1] = page->pane->selEnd;
            pumpUntil([] { return false; }, 100);
            repainted = windowPixels(page->pane->hwnd) != before;
            ModalScript::click(d, IDCANCEL);
        },
    });
    PostMessageA(w->hwnd, WM_COMMAND, range, 0);
    ASSERT_TRUE(pumpUntil([&] { return cancel.runs == 1 && !pendingModalDialog(); }));
    EXPECT_EQ(seen[0], 0u);
    EXPECT_EQ(seen[1], 8000u);
    EXPECT_TRUE(repainted);
    EXPECT_EQ(page->pane->selStart, 1000u);
    EXPECT_EQ(page->pane->selEnd, 3000u);

    ModalScript ok(TypeRangeWin, {
        [&](GDialog& d) { ModalScript::click(d, RangeToEnd); },
        [&](GDialog& d) { ModalScript::click(d, IDOK); },
    });
    PostMessageA(w->hwnd, WM_COMMAND, range, 0);
    ASSERT_TRUE(pumpUntil([&] { return ok.runs == 1 && !pendingModalDialog(); }));
    EXPECT_EQ(page->pane->selStart, 1000u);
    EXPECT_EQ(page->pane->selEnd, 8000u);
}

// A time typed with fewer than three decimals means a fraction of a second: Go To with "1.5" puts the
// cursor at 1.500 s, and "0.5" typed over the range window's start and Enter start the selection at 0.500 s.
TEST_F(MainWindowTest, DecimalTimesTypedInGoToAndRange) {
    TempDir& dir = tempDir();
    const std::string in = dir.file("tone.wav");
    ProgramWindow* w = make(KindWelcome);
    EditorWindow* page = openSelectedTone(w, in, "synth 2 sine 300 vol 0.9");
    ASSERT_NE(nullptr, page);
    // Typed over the field's text, then Enter; the dialog is left visible, since Enter looks for a
    // visible default button.
    auto typeAndEnter = [](GEditLine* edit, const char* text) {
        SetFocus(edit->hwnd);
        SendMessageA(edit->hwnd, EM_SETSEL, 0, -1);
        SendMessageA(edit->hwnd, WM_CHAR, VK_BACK, 0);
        for (const char* p = text; *p; ++p) SendMessageA(edit->hwnd, WM_CHAR, (u8)*p, 0);
        PostMessageA(edit->hwnd, WM_KEYDOWN, VK_RETURN, 1);
    };

    ModalScript go(TypeDurationDialog, {[&](GDialog& d) {
        auto* body = dynamic_cast<GLayoutItem*>(d.content);
        DigitField* field = body ? dynamic_cast<DigitField*>(body->childAt(0)) : nullptr;
        ASSERT_NE(field, nullptr);
        typeAndEnter(field->time->edit, "1.5");
    }});
    PostMessageA(w->hwnd, WM_COMMAND, (u32)actionIdByName("GOTO"), 0);
    ASSERT_TRUE(pumpUntil([&] { return go.runs == 1 && !pendingModalDialog(); }));
    EXPECT_EQ(page->pane->cursor, 12000u);

    page->pane->setSelection(616, 4000);
    ModalScript range(TypeRangeWin, {[&](GDialog& d) {
        typeAndEnter(static_cast<RangeWin&>(d).digits[0]->time->edit, "0.5");
    }});
    PostMessageA(w->hwnd, WM_COMMAND, (u32)actionIdByName("RANGE"), 0);
    ASSERT_TRUE(pumpUntil([&] { return range.runs == 1 && !pendingModalDialog(); }));
    EXPECT_EQ(page->pane->selStart, 4000u);
}

// REVERBERATION from the menu bar: a reflection clicked into the dialog's graph, OK; the pane shows
// the change and the samples equal the echo run directly with the clicked reflection.
TEST_F(MainWindowTest, ReverberationFromTheMenuBarThroughAGraphClick) {
    AppSettings saved = appSettings;
    appSettings.Editor.Reverberation.data.clear();
    TempDir& dir = tempDir();
    std::string in = dir.file("tone.wav");
    ProgramWindow* w = make(KindWelcome);
    EditorWindow* page = openSelectedTone(w, in, "synth 0.5 sine 300 vol 0.5");
    ASSERT_NE(nullptr, page);
    const std::string before = windowPixels(page->pane->hwnd);

    std::vector<UINT> path;
    ASSERT_TRUE(menuKeys(GetMenu(w->hwnd), (u32)actionIdByName("REVERBERATION"), &path));
    ModalScript script(TypeReverberationDialog, {
        [&](GDialog& d) {
            TapGraph* graph = static_cast<ReverberationDialog&>(d).graph;
            const POINT at = graph->pointOf(0.1, 0.5);
            InputSeam seam;
            seam.active = d.hwnd;
            seam.pointAt(graph->hwnd, at.x, at.y);
            SendMessageA(graph->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
            SendMessageA(graph->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
            saveWindowShot(d.hwnd, "reverberation_dialog.bmp");
        },
        [&](GDialog& d) { ModalScript::click(d, IDOK); },
    });
    PostMessageA(w->hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
    pressLater(w->hwnd, path);
    ASSERT_TRUE(pumpUntil([&] { return page->history.canUndo(); }));
    EXPECT_EQ(script.runs, 1);
    ASSERT_EQ(appSettings.Editor.Reverberation.data.size(), 1u);
    ASSERT_TRUE(pumpUntil([&] { return peaksReady(page->pane); }));
    pumpUntil([] { return false; }, 300);
    EXPECT_TRUE(windowPixels(page->pane->hwnd) != before);

    // The same reflection run directly over the file's samples.
    const std::string original = fileSamples(in);
    std::vector<f64> values;
    for (size_t i = 0; i < original.size() / 2; ++i) values.push_back(sampleAt(original, i));
    TestSound sound(encodingInt16, 1, values);
    std::unique_ptr<SoundBlockProcessor> p = bindProcessor(sound, 0, values.size());
    p->setAuxObject(reverbReflections(appSettings.Editor.Reverberation.data, 8000));
    p->runSlot(ProcessorSlot::echo);
    const std::vector<u8> direct = sound.bytes(sound.start(), sound.end());
    std::string edited(page->store.length, '\0');
    page->store.lock(nullptr);
    page->store.readRange(page->store.findSegment(page->store.dataOffset), page->store.length,
                          reinterpret_cast<u8*>(&edited[0]));
    page->store.unlock();
    EXPECT_TRUE(edited == std::string(direct.begin(), direct.end()));
    EXPECT_TRUE(edited != original);
    appSettings = saved;
}

// FFT in the "last page" mode into a spectrum tab that has an undo step and runs RESTORE_OVER: the
// tab shows the new result alone (the 3000 Hz half of the sound, not the 1000 and 1500 Hz half),
// drawn so, with nothing to undo, and the job's end changes none of it.
TEST_F(MainWindowTest, AnFftIntoItsLastSpectrumTabStartsAfresh) {
    registerSpectrumPage();
    AppSettings saved = appSettings;
    FourierSettings& s = appSettings.Editor.Fourier;
    s.selection = 1;
    s.multiChannelMode = 0;
    s.ampLimit = 100.0;
    s.newTabMode = 1;
    TempDir& dir = tempDir();
    const std::string low = dir.file("low.wav"), high = dir.file("high.wav"), in = dir.file("two.wav");
    const std::string a = dir.file("a.wav"), b = dir.file("b.wav");
    ASSERT_EQ(0, runSox("-r 8000 -n -r 8000 -c 1 -b 16 \"" + unixPath(a) + "\" synth 0.5 sine 1000 vol 0.4"));
    ASSERT_EQ(0, runSox("-r 8000 -n -r 8000 -c 1 -b 16 \"" + unixPath(b) + "\" synth 0.5 sine 1500 vol 0.4"));
    ASSERT_EQ(0, runSox("-m \"" + unixPath(a) + "\" \"" + unixPath(b) + "\" \"" + unixPath(low) + "\""));
    ASSERT_EQ(0, runSox("-r 8000 -n -r 8000 -c 1 -b 16 \"" + unixPath(high) + "\" synth 0.5 sine 3000 vol 0.5"));
    ASSERT_EQ(0, runSox("\"" + unixPath(low) + "\" \"" + unixPath(high) + "\" \"" + unixPath(in) + "\""));
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    auto* page = static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, in.c_str()));
    ASSERT_NE(nullptr, page);
    auto idle = [&] { return pumpUntil([&] { return !page->running() && !page->job; }); };
    auto hasRowNear = [](SpectrumWindow* sp, f64 hz) {
        for (u32 i = 0; i < sp->list.count; ++i)
            if (std::fabs(sp->list[i].frequency - hz) < 50.0) return true;
        return false;
    };

    page->pane->setSelection(0, 4000);
    command(w, EditorFftRepeat);
    ASSERT_TRUE(idle());
    auto* spectrum = dynamic_cast<SpectrumWindow*>(page->spectrumPage);
    ASSERT_NE(nullptr, spectrum);
    ASSERT_EQ(kindOfCurrent(w), (u32)KindSpectrum);
    ASSERT_GE(spectrum->list.count, 2u);
    ASSERT_TRUE(hasRowNear(spectrum, 1000.0));
    ASSERT_TRUE(hasRowNear(spectrum, 1500.0));
    // A step to undo: the first row deleted from the tab.
    spectrum->table->clickRow(0, 0);
    command(w, SpectrumDelete);
    ASSERT_EQ(spectrum->commandState(SpectrumUndo), CommandEnabled);
    command(w, 361);  // back to the Editor tab
    ASSERT_EQ(kindOfCurrent(w), (u32)KindEditor);

    // RESTORE_OVER on the tab's rows, and the new result while it runs (no message pumped between).
    spectrum->table->clickRow(0, spectrum->list.count - 1);
    ModalScript restore(TypeSpectrumRestoreOverDialog, {[](GDialog& d) { ModalScript::post(d, IDOK); }});
    spectrum->onCommand(SpectrumRestoreOvertones, nullptr);
    ASSERT_EQ(restore.runs, 1);
    ASSERT_NE(nullptr, spectrum->job);
    page->pane->setSelection(4000, 8000);
    GStateQuery query{EditorFftRepeat, 0};
    page->onCommand(EditorFftRepeat, &query);
    ASSERT_TRUE(idle());
    EXPECT_EQ(page->spectrumPage, spectrum);
    EXPECT_EQ(nullptr, spectrum->job);
    const std::vector<HarmonicRecord> result(spectrum->list.data, spectrum->list.data + spectrum->list.count);
    EXPECT_TRUE(hasRowNear(spectrum, 3000.0));
    EXPECT_FALSE(hasRowNear(spectrum, 1000.0));
    EXPECT_FALSE(hasRowNear(spectrum, 1500.0));

    auto unchanged = [&] {
        return spectrum->list.count == result.size() &&
               std::memcmp(spectrum->list.data, result.data(), result.size() * sizeof(HarmonicRecord)) == 0;
    };
    command(w, 359);  // to the spectrum tab
    ASSERT_EQ(kindOfCurrent(w), (u32)KindSpectrum);
    pumpUntil([] { return false; }, 300);
    EXPECT_TRUE(unchanged());
    EXPECT_EQ(spectrum->commandState(SpectrumUndo), CommandDisabled);
    command(w, SpectrumUndo);
    EXPECT_TRUE(unchanged());
    saveWindowShot(w->hwnd, "fft_fresh_result.bmp");
    SpectPane* pane = spectrum->pane;
    RECT plot = plotAreaRect(*pane);
    const i32 x1000 = pane->pixelOf(1000.0), x3000 = pane->pixelOf(3000.0);
    ASSERT_TRUE(x3000 > plot.left && x3000 < plot.right) << x3000;
    auto stem = [&](i32 x) {
        return controls::countColour(pane->hwnd, RECT{x - 1, plot.top, x + 2, plot.bottom}, RGB(0, 128, 0));
    };
    EXPECT_GT(stem(x3000), 30);
    if (x1000 > plot.left && x1000 < plot.right) {
        EXPECT_EQ(stem(x1000), 0);
    }
    appSettings = saved;
}

namespace {
// The columns of the edit line's pixels that differ from its background (its right inner corner).
std::pair<i32, i32> drawnColumns(HWND edit) {
    RedrawWindow(edit, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RECT r;
    GetClientRect(edit, &r);
    DibCanvas canvas(r.right, r.bottom);
    HDC dc = GetDC(edit);
    BitBlt(canvas.dc(), 0, 0, r.right, r.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(edit, dc);
    const COLORREF ground = canvas.pixel(r.right - 2, r.bottom / 2);
    i32 first = -1, last = -1;
    for (i32 x = 0; x < r.right; ++x)
        for (i32 y = 2; y < r.bottom - 2; ++y)
            if (canvas.pixel(x, y) != ground) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

// The nearest window to the right of the window, on its line, among the dialog's children.
struct RightNeighbour {
    RECT of;
    i32 gap = 1 << 30;
    static BOOL CALLBACK each(HWND child, LPARAM self) {
        auto* n = reinterpret_cast<RightNeighbour*>(self);
        RECT r;
        GetWindowRect(child, &r);
        const i32 middle = (r.top + r.bottom) / 2;
        if (IsWindowVisible(child) && r.left >= n->of.right && middle > n->of.top && middle < n->of.bottom)
            n->gap = std::min(n->gap, (i32)(r.left - n->of.right));
        return TRUE;
    }
};

// Whether each visible edit line of the dialog inside the rectangle (screen pixels) shows its
// text whole: the text as wide as its formatting rectangle at most, drawn from its start. The
// texts of those that do not.
struct EditsWhole {
    RECT area;
    std::string cut;
    size_t seen = 0;
    static BOOL CALLBACK each(HWND child, LPARAM self) {
        auto* e = reinterpret_cast<EditsWhole*>(self);
        char text[256] = {};
        RECT r;
        GetWindowRect(child, &r);
        if (!dynamic_cast<GEditLine*>(windowFromHandle(child)) || !IsWindowVisible(child) || r.left < e->area.left || r.right > e->area.right ||
            r.top < e->area.top || r.bottom > e->area.bottom)
            return TRUE;
        ++e->seen;
        GetWindowTextA(child, text, sizeof text);
        RECT format;
        SendMessageA(child, EM_GETRECT, 0, (LPARAM)&format);
        HDC dc = GetDC(child);
        HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageA(child, WM_GETFONT, 0, 0));
        SIZE size = {};
        GetTextExtentPoint32A(dc, text, (int)strlen(text), &size);
        SelectObject(dc, old);
        ReleaseDC(child, dc);
        const DWORD first = LOWORD(SendMessageA(child, EM_CHARFROMPOS, 0, MAKELPARAM(format.left + 1, format.top + 1)));
        if (size.cx > format.right - format.left || (*text && first != 0)) e->cut += std::string(" \"") + text + "\"";
        return TRUE;
    }
};
// The cut edit texts within the layout cell of the dialog; at least one edit line is seen.
std::string cutTextsIn(GDialog& d, const GLayoutCell* cell) {
    EditsWhole e;
    e.area = cell->rect;
    MapWindowPoints(d.hwnd, nullptr, (POINT*)&e.area, 2);
    EnumChildWindows(d.hwnd, EditsWhole::each, (LPARAM)&e);
    return e.seen ? e.cut : " (no edit line)";
}

// The harmonic dialog's amplitude and phase fields hold their longest values whole (fifteen digits
// as an analysis makes them, with a sign and an exponent), with "degrees" beside the phase.
void harmonicFieldsWhole(GDialog& g) {
    auto& d = static_cast<HarmonicOneDialog&>(g);
    ASSERT_NE(nullptr, d.amplitude);
    ASSERT_NE(nullptr, d.phase);
    for (GEditLine* field : {d.amplitude, d.phase})
        for (const char* value : {"16383.9980051234", "-2.20876933990001E-06", "-1.23456789012345E-100"}) {
            field->setTextQuiet(value);
            RECT r;
            GetClientRect(field->hwnd, &r);
            const std::pair<i32, i32> drawn = drawnColumns(field->hwnd);
            EXPECT_GT(drawn.first, 0) << value;
            EXPECT_LT(drawn.second, r.right - 3) << value;
        }
    RightNeighbour unit;
    GetWindowRect(d.phase->hwnd, &unit.of);
    EnumChildWindows(d.hwnd, RightNeighbour::each, (LPARAM)&unit);
    EXPECT_LE(unit.gap, 20) << "degrees beside the phase";
}
}  // namespace

// The chorus, reverberation and sine dialogs over an 800 x 600 main window, and the spectrum's
// harmonic dialogs (editing several rows, with its column of check boxes, and inserting one): each
// lies inside it; the chorus's option fields line up and show their values whole with every
// preset; the reverberation's table shows its last column whole and its graph the level axis from
// 0 to 1 inside the plot; the harmonic dialogs' amplitude and phase fields hold their longest
// values whole, with "degrees" beside the phase.
TEST_F(MainWindowTest, EffectDialogsFitASmallMainWindowWithTheirValuesWhole) {
    AppSettings saved = appSettings;
    TempDir& dir = tempDir();
    registerSpectrumPage();
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    SetWindowPos(w->hwnd, nullptr, 0, 0, 800, 600, SWP_NOZORDER | SWP_NOACTIVATE);
    EditorWindow* page = openSelectedTone(w, dir.file("tone.wav"), "synth 0.5 sine 300 vol 0.5");
    ASSERT_NE(nullptr, page);
    auto inside = [&](GDialog& d) {
        RECT main, box;
        GetWindowRect(w->hwnd, &main);
        GetWindowRect(d.hwnd, &box);
        EXPECT_TRUE(box.left >= main.left && box.top >= main.top && box.right <= main.right && box.bottom <= main.bottom)
            << d.className() << " " << box.right - box.left << " x " << box.bottom - box.top;
    };
    const struct {
        const char* action;
        u32 type;
        std::function<void(GDialog&)> check;
        bool spectrum = false;
    } cases[] = {
        {"CHORUS", TypeChorusDialog,
         [](GDialog& g) {
             auto& d = static_cast<ChorusDialog&>(g);
             const GLayoutCell* valued[] = {d.maxDelay, d.fade, d.pulseAmp, d.detuning, d.ampDiff, d.pulsePeriod};
             for (u32 preset = 0; preset <= chorusPresetCount; ++preset) {
                 if (preset) d.applyPreset(chorusPreset(preset));
                 for (const GLayoutCell* f : valued) EXPECT_EQ("", cutTextsIn(d, f)) << "preset " << preset;
             }
             const GCheckBox* boxes[] = {d.useDelay, d.useFade, d.useAmpPulse, d.useDetuning, d.useAmpDiff};
             const GLayoutCell* fields[] = {d.maxDelay, d.fade, d.pulseAmp, d.detuning, d.ampDiff, d.pulsePeriod};
             RECT first;
             GetWindowRect(boxes[0]->hwnd, &first);
             for (const GCheckBox* b : boxes) {
                 RECT r;
                 GetWindowRect(b->hwnd, &r);
                 EXPECT_EQ(r.left, first.left);
             }
             for (const GLayoutCell* f : fields) {
                 EXPECT_EQ(f->rect.left, fields[0]->rect.left);
                 EXPECT_EQ(f->rect.right, fields[0]->rect.right);
             }
         }},
        {"REVERBERATION", TypeReverberationDialog,
         [](GDialog& g) {
             auto& d = static_cast<ReverberationDialog&>(g);
             RECT client;
             GetClientRect(d.table->hwnd, &client);
             const GTableColumn& tone = d.table->columns[6];
             EXPECT_LE(tone.left + tone.width, client.right) << "the Tone column";
             const RECT plot = plotAreaRect(*d.graph);
             // The labels of 0 and 1 (half a line around their ticks) within the plot.
             EXPECT_LE(d.graph->pointOf(0, 0).y + 6, plot.bottom);
             EXPECT_GE(d.graph->pointOf(0, 1).y - 6, plot.top);
         }},
        {"SINE_GEN", TypeHarmonicOneDialog, harmonicFieldsWhole},
        // Three of four rows selected: the values of several, each with its check box.
        {"EDIT", TypeHarmonicOneDialog,
         [](GDialog& g) {
             auto& d = static_cast<HarmonicOneDialog&>(g);
             EXPECT_TRUE(d.mask & HarmonicChecks);
             harmonicFieldsWhole(d);
         },
         true},
        {"INSERT", TypeHarmonicOneDialog, harmonicFieldsWhole, true},
    };
    SpectrumWindow* spectrum = nullptr;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        if (c.spectrum && !spectrum) {
            dir.write("four.ovt", fourHarmonics());
            spectrum = dynamic_cast<SpectrumWindow*>(openDocumentInWindow(w, KindSpectrum, dir.file("four.ovt").c_str()));
            ASSERT_NE(nullptr, spectrum);
            ASSERT_EQ(4u, spectrum->list.count);
            spectrum->table->clickRow(0, 0);
            for (i64 row = 1; row < 3; ++row) spectrum->table->selection()->setSelected(row, true);
            pumpUntil([] { return false; }, 100);
        }
        bool seen = false;
        ModalScript script(c.type, {[&](GDialog& d) {
            seen = true;
            saveWindowShot(d.hwnd, (std::string(c.action) + "_small.bmp").c_str());
            inside(d);
            c.check(d);
            ModalScript::post(d, 2);
        }});
        command(w, (u32)actionIdByName(c.action));
        EXPECT_TRUE(pumpUntil([&] { return seen && !pendingModalDialog(); }));
    }
    appSettings = saved;
}
