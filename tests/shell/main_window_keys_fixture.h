#pragma once
// The main window tests' fixture for what a user types: keys sent through the system's input queue
// to a real main window with the program's key bindings, an Editor tab with a tone and the spectrum
// tab that its FFT makes.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/program_keys.h"
#include "editor/editor_window.h"
#include "editor/wave_pane.h"
#include "gui/kernel/toolkit_steps.h"
#include "gui/kernel/window_behaviour.h"
#include "gui/menus/key_bindings.h"
#include "shell/harmonic_page_maker.h"
#include "spectrum/harmonic_window.h"
#include "tests/app/own_key_file.h"
#include "tests/mm/sox_tool.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/shell/menu_keys.h"
#include "tests/support/test_support.h"
const std::vector<WORD> Ctrl = {VK_CONTROL}, Shift = {VK_SHIFT}, CtrlShift = {VK_CONTROL, VK_SHIFT};

// The loop takes what was typed.
inline void settle() { pumpUntil([] { return false; }, 200); }

// A click at a client point: the pointer moved there, the button pressed and released, the loop run.
inline void clickAt(HWND hwnd, i32 x, i32 y, bool right = false) {
    POINT p = onScreen(hwnd, x, y);
    sendPointer(p);
    settle();
    sendPointer(p, right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN);
    sendPointer(p, right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP);
    settle();
}

inline bool peaksReady(WavePane* pane) { return pane->source && pane->source->loadProgress() >= 100; }

// The program's key bindings, started as the program starts them from a file of the test's own
// folder while open, and none once closed.
struct ProgramKeys : OwnKeyFile {
    void open() {
        ASSERT_GT(programKeyCount(), 0u);
        OwnKeyFile::open();
        step.start(nullptr, true);
    }
    KeyBindingsStep step;
};

// The main window in front and active, the focus given to the window as a click gives it.
inline void bringForward(GParentWindow* w, GChildWindow* focus) {
    SetForegroundWindow(w->hwnd);
    SetActiveWindow(w->hwnd);
    pumpUntil([&] { return GetForegroundWindow() == w->hwnd; });
    giveFocus(focus);
    settle();
}

class MainWindowKeysTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        keys.open();
    }
    void TearDown() override {
        if (savedSettings) appSettings = *savedSettings;
        MainWindowTest::TearDown();
        keys.close();
    }
    // A second of a tone (a sine, or another of sox's waves) in the Editor tab of a new, active main
    // window, its pane focused as a click gives it. Without dither: the same samples every run.
    EditorWindow* openTone(const std::string& wave = "sine") {
        const std::string path = dir.file("tone.wav");
        if (runSox("-D -n -r 8000 -c 1 -b 16 \"" + unixPath(path) + "\" synth 1 " + wave + " 300 vol 0.9") != 0)
            return nullptr;
        return openSound(path);
    }
    // The sound in the Editor tab of a new, active main window, its pane focused.
    EditorWindow* openSound(const std::string& path) {
        w = make(KindWelcome);
        auto* page = w ? static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, path.c_str())) : nullptr;
        if (!page || !pumpUntil([&] { return peaksReady(page->pane); })) return nullptr;
        activate(page->pane);
        return page;
    }
    // The spectrum tab that the Editor's FFT makes of a second of a square wave (overtones: rows to
    // select); the program's settings come back when the test ends.
    SpectrumWindow* spectrumOfASquare() { return spectrumOf(openTone("square")); }
    // The spectrum tab that the Editor's FFT makes of the first half second of the page's sound.
    SpectrumWindow* spectrumOf(EditorWindow* page) {
        registerSpectrumPage();
        if (!savedSettings) savedSettings.reset(new AppSettings(appSettings));
        appSettings.Editor.Fourier.selection = 1;
        if (!page) return nullptr;
        page->pane->setSelection(0, 4000);
        command(w, EditorFftRepeat);
        if (!pumpUntil([&] { return !page->running() && !page->job && page->spectrumPage; })) return nullptr;
        return dynamic_cast<SpectrumWindow*>(page->spectrumPage);
    }
    void activate(GChildWindow* focus) { bringForward(w, focus); }

    TempDir dir;
    ProgramKeys keys;
    ProgramWindow* w = nullptr;
    std::unique_ptr<AppSettings> savedSettings;
};

