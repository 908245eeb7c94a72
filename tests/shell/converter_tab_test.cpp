// The converter tab of the main window as a user reaches it: the menu command opens it, the
// source is typed and loaded, a format row clicked, the target named and Convert pressed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "core/paths.h"
#include "editor/editor_window.h"
#include "gui/controls/button.h"
#include "gui/controls/edit_line.h"
#include "gui/dialogs/path_field.h"
#include "gui/frame/progress_line.h"
#include "gui/frame/tab_placer.h"
#include "gui/kernel/message_box.h"
#include "gui/views/tab.h"
#include "gui/views/tree_table.h"
#include "mm/codec_plugin.h"
#include "tests/gui/dialogs/scripted_file_dialog.h"
#include "tests/gui/dib_canvas.h"
#include "tests/gui/input_fixture.h"
#include "tests/mm/sound_bytes.h"
#include "tests/mm/sox_tool.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/small_drive.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_limit.h"
#include "tools/conversion_task.h"
#include "tools/converter_tree.h"
#include "tools/converter_window.h"

namespace {
void writeFile(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

std::vector<std::string>& boxes() {
    static std::vector<std::string> shown;
    return shown;
}
i32 recordBox(const MessageBoxDescription* d, GWindow*, const char* text) {
    boxes().push_back(text);
    return (i32)d->defaultButton;
}

// OK to the Stop's question, every other box as recordBox.
i32 answerOk(const MessageBoxDescription* d, GWindow* owner, const char* text) {
    return d == &mbWarning ? (boxes().push_back(text), IDOK) : recordBox(d, owner, text);
}

// A click as a user makes it: the pointer onto the window, then press and release.
void clickAt(InputSeam& seam, HWND target, i32 x, i32 y) {
    seam.pointAt(target, x, y);
    SendMessageA(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(target, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    pumpUntil([] { return false; }, 30);
}

// The source typed and loaded, the own format's row (the first group's child) clicked and the target
// named by the page.
void chooseOwnFormat(ConverterWindow* page, InputSeam& seam, const std::string& source) {
    SetWindowTextA(page->sourceField->editLine()->hwnd, source.c_str());
    clickAt(seam, page->loadButton->hwnd, 5, 5);
    ASSERT_FALSE(page->formatTree->roots.empty());
    EXPECT_TRUE(IsWindowEnabled(page->convertButton->hwnd));
    RECT row = page->formatTree->cellRect(1, 0);
    clickAt(seam, page->formatTree->hwnd, row.left + 40, (row.top + row.bottom) / 2);
    auto* chosen = static_cast<ConverterFormatNode*>(page->formatTree->caretNode());
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->tag, OwnFormatTag);
    clickAt(seam, page->targetButton->hwnd, 5, 5);
}

// The source typed and loaded, and the codec library's 16-bit WAVE row clicked, its group opened.
void chooseLibraryWave(ConverterWindow* page, InputSeam& seam, const std::string& source) {
    SetWindowTextA(page->sourceField->editLine()->hwnd, source.c_str());
    clickAt(seam, page->loadButton->hwnd, 5, 5);
    auto isTarget = [](BlockBase* b) {
        auto* node = dynamic_cast<ConverterFormatNode*>(b);
        return node && node->kind == FormatPluginNode && strstr(node->name.c_str(), "PCM WAVE 16-bit");
    };
    auto targetRow = [&] {
        for (u64 r = 0; r < page->formatTree->rowNodes.size(); ++r)
            if (isTarget(page->formatTree->rowNode(r))) return (i64)r;
        return (i64)-1;
    };
    for (u64 r = 0; r < page->formatTree->rowNodes.size() && targetRow() < 0; ++r) {
        BlockBase* group = page->formatTree->rowNode(r);
        bool holds = false;
        for (u32 i = 0; group && i < group->childCount(); ++i) holds |= isTarget(group->child(i));
        if (holds) page->formatTree->toggleRow((i64)r);
    }
    const i64 row = targetRow();
    ASSERT_GE(row, 0) << "the codec library's target";
    RECT cell = page->formatTree->cellRect((u64)row, 0);
    clickAt(seam, page->formatTree->hwnd, cell.left + 40, (cell.top + cell.bottom) / 2);
    auto* chosen = static_cast<ConverterFormatNode*>(page->formatTree->caretNode());
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->kind, (u32)FormatPluginNode);
}
}  // namespace

TEST_F(MainWindowTest, TheConverterTabConvertsAFile) {
    TempDir& dir = tempDir();
    const std::string source = dir.file("tune.wav");
    ASSERT_EQ(runSox("-n -r 8000 -c 1 -b 16 '" + unixPath(source) + "' synth 0.5 sine 440"), 0);
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    auto* page = static_cast<ConverterWindow*>(openTab(w, 340, KindConverter));  // CONVERTER_TAB
    ASSERT_NE(nullptr, page);
    InputSeam seam;
    seam.active = w->hwnd;
    setMessageBoxSink(recordBox);
    boxes().clear();
    chooseOwnFormat(page, seam, source);
    EXPECT_STREQ(page->targetField->editLine()->text(), dir.file("tune.ravo").c_str());
    clickAt(seam, page->convertButton->hwnd, 5, 5);
    EXPECT_TRUE(pumpUntil([&] { return !page->busy() && !boxes().empty(); }));
    setMessageBoxSink(nullptr);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0], "The conversion has finished");
    EXPECT_GT(readWholeFile(dir.file("tune.ravo")).size(), 8000u);

    // On screen: the tree's rows.
    UpdateWindow(w->hwnd);
    pumpUntil([] { return false; }, 50);
    RECT tree;
    GetClientRect(page->formatTree->hwnd, &tree);
    DibCanvas canvas(tree.right, tree.bottom, RGB(1, 2, 3));
    HDC dc = GetDC(page->formatTree->hwnd);
    BitBlt(canvas.dc(), 0, 0, tree.right, tree.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(page->formatTree->hwnd, dc);
    saveShot(canvas, "converter_tab_tree.bmp");
    EXPECT_GT(canvas.countOther(canvas.pixel(tree.right - 2, tree.bottom - 2)), 300);
}

TEST_F(MainWindowTest, TheConverterOpenerTakesASourceAndATarget) {
    TempDir& dir = tempDir();
    const std::string source = dir.file("a.wav");
    ASSERT_EQ(runSox("-n -r 8000 -c 1 -b 16 '" + unixPath(source) + "' synth 0.1 sine 440"), 0);
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    const std::string target = dir.file("a.RAVO");
    GAudioConverterPlacer* page = openConverterFor(w, source.c_str(), target.c_str());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(KindConverter, kindOfCurrent(w));
    EXPECT_STREQ(page->sourceField->editLine()->text(), source.c_str());
    auto* chosen = static_cast<ConverterFormatNode*>(page->formatTree->caretNode());
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->tag, OwnFormatTag);
    // A second call takes the same page.
    EXPECT_EQ(openConverterFor(w, source.c_str(), nullptr), page);
    EXPECT_EQ(w->tabPlacer()->pageCount(), 2);
}

namespace {
BOOL CALLBACK collectShown(HWND child, LPARAM list) {
    if (IsWindowVisible(child)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
}
}  // namespace

// After an Editor page, the converter's foot is its own: no window of the hidden page stays shown
// over its Convert button, and the button lies inside the client area.
TEST_F(MainWindowTest, TheConverterAfterAnEditorShowsItsWholeFoot) {
    TempDir& dir = tempDir();
    const std::string sound = dir.file("a.wav");
    ASSERT_EQ(runSox("-n -r 8000 -c 1 -b 16 '" + unixPath(sound) + "' synth 0.1 sine 440"), 0);
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    SetWindowPos(w->hwnd, nullptr, 0, 0, 1024, 740, SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_NE(nullptr, openDocumentInWindow(w, KindEditor, sound.c_str()));
    pumpUntil([] { return false; }, 50);
    auto* page = static_cast<ConverterWindow*>(openTab(w, 340, KindConverter));  // CONVERTER_TAB
    ASSERT_NE(nullptr, page);
    HWND button = page->convertButton->hwnd;
    RECT b, client;
    GetWindowRect(button, &b);
    GetClientRect(w->hwnd, &client);
    MapWindowPoints(w->hwnd, nullptr, (POINT*)&client, 2);
    EXPECT_LE(b.bottom, client.bottom);
    std::vector<HWND> shown;
    EnumChildWindows(w->hwnd, collectShown, (LPARAM)&shown);
    for (HWND other : shown) {
        RECT r, common;
        GetWindowRect(other, &r);
        if (other != button && !IsChild(other, button) && IntersectRect(&common, &r, &b))
            ADD_FAILURE() << "a window over the Convert button at " << r.left << "," << r.top << "-" << r.right << ","
                          << r.bottom;
    }
}

// A 16-bit stereo WAVE converted through the codec library's target, as a user picks it: the
// target holds the source's samples at its rate and tracks.
TEST_F(MainWindowTest, TheConverterTabConvertsA16BitWaveThroughTheCodecLibrary) {
    TempDir& dir = tempDir();
    const std::string source = dir.file("tune.wav"), target = dir.file("out.wav");
    // Loaded as the program loads it at its start.
    ASSERT_TRUE(loadCodecPlugin());
    struct Unload {
        ~Unload() { unloadCodecPlugin(); }
    } unload;
    ASSERT_EQ(runSox("-n -r 22050 -c 2 -b 16 '" + unixPath(source) + "' synth 0.5 sine 440 sine 660 vol 0.5"), 0);
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    auto* page = static_cast<ConverterWindow*>(openTab(w, 340, KindConverter));  // CONVERTER_TAB
    ASSERT_NE(nullptr, page);
    InputSeam seam;
    seam.active = w->hwnd;
    setMessageBoxSink(recordBox);
    boxes().clear();
    ASSERT_NO_FATAL_FAILURE(chooseLibraryWave(page, seam, source));
    SetWindowTextA(page->targetField->editLine()->hwnd, target.c_str());
    clickAt(seam, page->convertButton->hwnd, 5, 5);
    EXPECT_TRUE(pumpUntil([&] { return !page->busy() && !boxes().empty(); }));
    setMessageBoxSink(nullptr);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0], "The conversion has finished");
    const std::string written = readWholeFile(target);
    ASSERT_GT(written.size(), 44u);
    EXPECT_EQ(written.substr(22, 2), std::string("\x02\x00", 2));
    u32 rate = 0;
    memcpy(&rate, written.data() + 24, 4);
    EXPECT_EQ(rate, 22050u);
    EXPECT_EQ(fileSamples(target), fileSamples(source));
}

namespace {
// Holds the batch in its preparation (the target check, after the batch's first look at the stop)
// until the test lets it go.
struct HeldPreparation {
    explicit HeldPreparation(ConverterWindow* page) : real(page->targetCheck) {
        page->targetCheck = [this](GWindow* owner, const char* path) {
            const bool ok = real(owner, path);
            SetEvent(reached);
            WaitForSingleObject(going, stuckWaitMs());
            return ok;
        };
    }
    ~HeldPreparation() {
        SetEvent(going);
        CloseHandle(reached);
        CloseHandle(going);
    }
    bool isReached() { return WaitForSingleObject(reached, 0) == WAIT_OBJECT_0; }
    std::function<bool(GWindow*, const char*)> real;
    HANDLE reached = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE going = CreateEventA(nullptr, TRUE, FALSE, nullptr);
};
}  // namespace

// A Stop pressed while the batch prepares, or the close of the window then, stops the batch: no
// target is written and the conversion does not say it has finished.
TEST_F(MainWindowTest, AConverterStopDuringThePreparationStopsTheBatch) {
    TempDir& dir = tempDir();
    const std::string source = dir.file("tune.wav");
    ASSERT_EQ(runSox("-n -r 8000 -c 1 -b 16 '" + unixPath(source) + "' synth 0.5 sine 440"), 0);
    for (bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "window closed" : "Stop pressed");
        ProgramWindow* w = make(KindWelcome);
        ASSERT_NE(nullptr, w);
        auto* page = static_cast<ConverterWindow*>(openTab(w, 340, KindConverter));  // CONVERTER_TAB
        ASSERT_NE(nullptr, page);
        InputSeam seam;
        seam.active = w->hwnd;
        setMessageBoxSink(answerOk);
        boxes().clear();
        chooseOwnFormat(page, seam, source);
        const std::string target = page->targetField->editLine()->text();
        ASSERT_EQ(target, dir.file("tune.ravo"));
        HeldPreparation held(page);
        clickAt(seam, page->convertButton->hwnd, 5, 5);
        ASSERT_TRUE(pumpUntil([&] { return held.isReached(); }));
        GProgressLinePlacer* line = page->progress;
        if (closing) {
            PostMessageA(w->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            ASSERT_TRUE(pumpUntil([&] { return line->stopRequested(); }));
        } else {
            ASSERT_TRUE(pumpUntil([&] { return IsWindowVisible(line->cancelButton->hwnd) != 0; }));
            clickAt(seam, line->cancelButton->hwnd, 5, 5);
            EXPECT_TRUE(line->stopRequested());
        }
        SetEvent(held.going);
        HWND window = w->hwnd;
        if (closing) EXPECT_TRUE(pumpUntil([&] { return !IsWindow(window); }));
        else EXPECT_TRUE(pumpUntil([&] { return !page->busy(); }));
        pumpUntil([] { return false; }, 50);
        setMessageBoxSink(nullptr);
        for (const std::string& box : boxes()) EXPECT_NE(box, "The conversion has finished");
        EXPECT_FALSE(pathExists(target.c_str()));
        if (!closing) destroyHidden(window);
    }
}

namespace {
std::vector<std::string>& errorBoxes() {
    static std::vector<std::string> shown;
    return shown;
}
// Error boxes recorded; every box answered with its default button (a target is overwritten).
// Errors recorded; the questions about the old file answered so that it is written over.
i32 recordErrors(const MessageBoxDescription* d, GWindow*, const char* text) {
    if (d == &mbError) errorBoxes().push_back(text);
    for (u32 i = 0; i < d->count; ++i)
        if (d->buttons[i].id == (u32)overwriteOnce) return overwriteOnce;
    return d == &mbKeepQuestion ? IDYES : (i32)d->defaultButton;
}
}  // namespace

// A conversion onto a full disk, started as a user starts each: File > Decompress of a sound the
// Editor only shows, and the converter to the own format and to the codec library's WAVE. One box
// names the target the user chose, never a temporary file, and says the disk is full; the old file
// there stays as it was and nothing else is left on the disk. The disk is the small drive that
// ./dev test mounts where this machine lets it; elsewhere the test is reported as skipped.
TEST_F(MainWindowTest, AConversionOntoAFullDiskNamesItsTargetAndKeepsTheOldFile) {
    SmallDriveFolder disk("full_convert");
    if (disk.path().empty()) GTEST_SKIP() << SmallDriveFolder::skipReason();
    ASSERT_TRUE(disk.made()) << disk.path();
    ASSERT_TRUE(loadCodecPlugin());
    struct Restore {
        EditorSettings editor = appSettings.Editor;
        ~Restore() {
            appSettings.Editor = editor;
            unloadCodecPlugin();
            fileDialogSystem = fileDialogSystemDefaults;
            setMessageBoxSink(nullptr);
            setErrorBoxHook(nullptr);
        }
    } restore;
    appSettings.Editor.convertAuto = 0;
    // File errors in the error box, as the program shows them.
    setErrorBoxHook([](GWindow* owner, const char* text) { showMessageBox(&mbError, owner, text); });
    scriptedFileDialogs();
    setMessageBoxSink(recordErrors);
    TempDir& dir = tempDir();
    // Five seconds of 8-bit samples, which the Editor only shows, and of 16-bit ones: 80 KB decoded.
    const std::string narrow = dir.file("narrow.wav"), wide = dir.file("wide.wav");
    ASSERT_EQ(runSox("-n -r 8000 -c 1 -b 8 '" + unixPath(narrow) + "' synth 5 sine 440"), 0);
    ASSERT_EQ(runSox("-n -r 8000 -c 1 -b 16 '" + unixPath(wide) + "' synth 5 sine 440"), 0);
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    InputSeam seam;
    seam.active = w->hwnd;
    auto* editor = static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, narrow.c_str()));
    ASSERT_NE(nullptr, editor);
    ASSERT_TRUE(editor->hasDocument);
    ASSERT_FALSE(editor->samplesPresent);
    auto* converter = static_cast<ConverterWindow*>(openTab(w, 340, KindConverter));  // CONVERTER_TAB
    ASSERT_NE(nullptr, converter);

    auto convert = [&](const std::string& target) {
        SetWindowTextA(converter->targetField->editLine()->hwnd, target.c_str());
        clickAt(seam, converter->convertButton->hwnd, 5, 5);
        ASSERT_TRUE(pumpUntil([&] { return !converter->busy() && !errorBoxes().empty(); }));
    };
    const std::string failed = "The conversion failed:\nThe sound of ";
    struct Case {
        const char* what;
        std::string target;
        std::function<void(const std::string& target)> start;
        std::string box;
    } cases[] = {
        {"Decompress", disk.file("narrow.wav"),
         [&](const std::string& target) {
             w->tabPlacer()->strip->select(editor->index);
             scriptedFileChoice() = target;
             command(w, EditorDecompress);
             ASSERT_TRUE(pumpUntil([&] { return !editor->job && !errorBoxes().empty(); }));
         },
         failed + narrow + " could not be written to " + disk.file("narrow.wav") + ": No space left on device"},
        {"the converter to the own format", disk.file("wide.ravo"),
         [&](const std::string& target) {
             w->tabPlacer()->strip->select(converter->index);
             ASSERT_NO_FATAL_FAILURE(chooseOwnFormat(converter, seam, wide));
             convert(target);
         },
         "Cannot write file.\nDisk full.\n" + disk.file("wide.ravo") + ".\nError Code: 28 (No space left on device)."},
        {"the converter to the codec library's WAVE", disk.file("wide.wav"),
         [&](const std::string& target) {
             w->tabPlacer()->strip->select(converter->index);
             ASSERT_NO_FATAL_FAILURE(chooseLibraryWave(converter, seam, wide));
             convert(target);
         },
         failed + wide + " could not be written to " + disk.file("wide.wav") + ": No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string old = "the old file, " + std::string(c.what);
        writeFile(c.target, old);
        ASSERT_TRUE(disk.leaveRoom(20000));
        errorBoxes().clear();
        ASSERT_NO_FATAL_FAILURE(c.start(c.target));
        EXPECT_EQ(errorBoxes(), std::vector<std::string>{c.box});
        EXPECT_EQ(readWholeFile(c.target), old);
        std::vector<std::string> left = disk.names();
        left.erase(std::remove(left.begin(), left.end(), "filler"), left.end());
        std::vector<std::string> targets;
        for (const Case& k : cases)
            if (&k <= &c) targets.push_back(k.target.substr(disk.path().size() + 1));
        std::sort(targets.begin(), targets.end());
        EXPECT_EQ(left, targets) << "only the old files are on the disk";
    }
}
