// A page's file that fails while a command a user started in the main window reads or writes it:
// the Editor's edits, at once and in the background, the preview of one, Copy, Cut, Delete, Paste,
// Crop, a pencil's point, Record, Save and Save As, whose store cannot be locked; a spectrum's rows
// exported into a name a folder holds; a conversion whose source's folder was renamed. Each says so
// in one box and ends there: the program's loop goes on, what the command took is given back, the
// page is as it was (title, modified mark, selection, undo, samples) and another modified page is
// untouched.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/amp_dialog.h"
#include "app/app_settings.h"
#include "core/paths.h"
#include "editor/editor_window.h"
#include "editor/effect_command.h"
#include "editor/record_fragment.h"
#include "editor/wave_pane.h"
#include "gui/controls/button.h"
#include "gui/controls/edit_line.h"
#include "gui/dialogs/path_field.h"
#include "gui/frame/file_placer.h"
#include "gui/frame/tab_placer.h"
#include "gui/kernel/application.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/modal_run.h"
#include "gui/menus/action_table.h"
#include "gui/views/tab.h"
#include "mm/mm_settings.h"
#include "shell/harmonic_page_maker.h"
#include "spectrum/harmonic_window.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/gui/dialogs/scripted_file_dialog.h"
#include "tests/gui/input_fixture.h"
#include "tests/mm/sound_bytes.h"
#include "tests/mm/sox_tool.h"
#include "tests/shell/editor_page_state.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_limit.h"
#include "tools/converter_window.h"

namespace {

const char* const kLockFailure = "The sound's file cannot be read.";
enum : u32 { Record = 315, AmpPreview = 4 };

// The store whose lock fails through the lock's handler, as a source that cannot be opened fails it.
SoundStore* failingStore = nullptr;
bool failLock(SoundStore* store, ErrorHandler* handler) {
    if (store != failingStore) return true;
    if (handler) handler->report(kLockFailure, 5);
    return false;
}

std::vector<std::string>& boxes() {
    static std::vector<std::string> shown;
    return shown;
}
i32 recordBox(const MessageBoxDescription* d, GWindow*, const char* text) {
    boxes().push_back(text ? text : "");
    return (i32)d->defaultButton;
}
std::string allBoxes() {
    std::string all;
    for (const std::string& text : boxes()) all += "[" + text + "] ";
    return all;
}

// Lives with the processor an edit command made: a processor not deleted leaves one.
struct ProcessorMark : GCommonObject {
    ProcessorMark() { ++live; }
    ~ProcessorMark() override { --live; }
    static int live;
};
int ProcessorMark::live = 0;

i32 markedEffect(EditorWindow* editor, u32 id, SoundBlockProcessor* p) {
    p->setAuxObject(new ProcessorMark);
    return runEffectCommand(editor, id, p);
}

struct CountedRecorder : RecordFragmentProcessor {
    CountedRecorder()
        : RecordFragmentProcessor(&multimediaSettings().sound.record, multimediaSettings().sound.recorder) {
        ++live;
    }
    ~CountedRecorder() override { --live; }
    static int live;
};
int CountedRecorder::live = 0;

// The record dialog is answered with OK as it opens.
void CALLBACK acceptRecordDialog(HWND, UINT, UINT_PTR, DWORD) {
    GDialog* d = pendingModalDialog();
    if (d && d->hwnd && std::string(d->className()) == "RecordDialog") PostMessageA(d->hwnd, WM_COMMAND, IDOK, 0);
}

bool peaksReady(WavePane* pane) { return pane->source && pane->source->loadProgress() >= 100; }

std::string windowTitle(GWindow* w) {
    char text[512] = {};
    GetWindowTextA(w->hwnd, text, sizeof text);
    return text;
}

class PageFileFailureTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        registerSpectrumPage();
        effectCommandHandler = markedEffect;
        makeRecordProcessor = [] { return static_cast<RecordFragmentProcessor*>(new CountedRecorder); };
        storeLockCheck = failLock;
        // The handlers' boxes through the program's box.
        installToolkitHooks();
        setMessageBoxSink(recordBox);
        scriptedFileDialogs();
        multimediaSettings().sound.play.choiceFlags = 0;
        RecordSettings& r = appSettings.Editor.Record;
        r.writeMode = 2;
        r.positionMode = 0;
        r.begin.mode = 0;
        r.end.mode = 1;
        r.end.delay = {22050, 44100};
        appSettings.Editor.Fourier.selection = 1;
    }
    void TearDown() override {
        failingStore = nullptr;
        MainWindowTest::TearDown();
        storeLockCheck = nullptr;
        effectCommandHandler = runEffectCommand;
        makeRecordProcessor = keptRecorder;
        setMessageBoxSink(nullptr);
        setErrorBoxHook(nullptr);
        fileDialogSystem = fileDialogSystemDefaults;
        multimediaSettings().sound.play.choiceFlags = keptSwitches;
        appSettings = keptSettings;
    }
    // A stereo tone of the seconds, in an Editor tab of the window with its peaks read.
    EditorWindow* openTone(const std::string& name, const char* seconds) {
        const std::string path = dir.file(name);
        if (runSox("-D -n -r 44100 -c 2 -b 16 \"" + unixPath(path) + "\" synth " + seconds + " sine 440 vol 0.8") != 0)
            return nullptr;
        auto* page = static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, path.c_str()));
        if (!page || !pumpUntil([&] { return peaksReady(page->pane); })) return nullptr;
        return page;
    }
    void show(GPlacer* page) {
        w->tabPlacer()->strip->select(page->index);
        pumpUntil([&] { return w->currentPage() == page; });
    }
    // The page's edit of [from, to) frames, run as the menu runs it, and its end waited for.
    void edit(EditorWindow* page, const char* action, u64 from, u64 to) {
        show(page);
        page->pane->setSelection(from, to);
        command(w, (u32)actionIdByName(action));
        pumpUntil([&] { return !page->running() && !page->job; });
    }

    TempDir dir;
    ProgramWindow* w = nullptr;
    RecordFragmentProcessor* (*const keptRecorder)() = makeRecordProcessor;
    const AppSettings keptSettings = appSettings;
    const u32 keptSwitches = multimediaSettings().sound.play.choiceFlags;
};

}  // namespace

TEST_F(PageFileFailureTest, ACommandBrokenOffByItsPagesFileEndsInOneBoxAndChangesNothing) {
    w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    // Another page, modified: its fade and its samples stay whatever the failing page does.
    EditorWindow* keep = openTone("keep.wav", "2");
    ASSERT_NE(nullptr, keep);
    edit(keep, "FADING", 0, 88200);
    ASSERT_TRUE(keep->modified && keep->history.canUndo());
    // Copied from it: the clipboard Paste reads.
    edit(keep, "COPY", 0, 4410);
    SpectrumWindow* spectrum = nullptr;
    {
        // Of its left track.
        show(keep);
        keep->pane->setSelection(0, 22050);
        keep->format.tracks[1].flags &= ~trackSelected;
        command(w, EditorFftRepeat);
        ASSERT_TRUE(pumpUntil([&] { return !keep->running() && !keep->job && keep->spectrumPage; })) << allBoxes();
        keep->format.tracks[1].flags |= trackSelected;
        spectrum = dynamic_cast<SpectrumWindow*>(keep->spectrumPage);
        ASSERT_NE(nullptr, spectrum);
    }
    // The page whose file fails, with an edit of its own to undo.
    EditorWindow* page = openTone("page.wav", "3");
    ASSERT_NE(nullptr, page);
    const std::string opened = storeSamples(page->store);
    edit(page, "INVERT", 0, 4410);
    ASSERT_TRUE(page->modified && page->history.canUndo());
    const std::string edited = storeSamples(page->store);
    // Its tone in a folder of its own, for the converter.
    const std::string sources = dir.file("sources"), moved = dir.file("moved");
    ASSERT_TRUE(CreateDirectoryA(sources.c_str(), nullptr));
    const std::string tune = sources + "\\tune.wav";
    ASSERT_TRUE(CopyFileA(dir.file("page.wav").c_str(), tune.c_str(), TRUE));
    const std::string pageFile = readWholeFile(dir.file("page.wav"));

    auto run = [&](u32 id) { command(w, id); };
    const u64 wholeSound = page->dataLength / 4;
    struct Row {
        const char* name;
        GPlacer* on;
        u64 from, to;  // the selection of an Editor row
        std::function<void()> start;
        const char* said;  // a text of the box
    };
    const Row rows[] = {
        {"Fade Out at once", page, 4410, 8820, [&] { run((u32)actionIdByName("FADING")); }, kLockFailure},
        {"Fade Out in the background", page, 0, wholeSound, [&] { run((u32)actionIdByName("FADING")); }, kLockFailure},
        {"Amplify's Preview", page, 4410, 8820,
         [&] {
             ModalScript script(TypeAmpDialog, {[](GDialog& d) { ModalScript::click(d, AmpPreview); }});
             run(EditorAmplify);
         },
         kLockFailure},
        {"Copy", page, 4410, 8820, [&] { run(EditorCopy); }, kLockFailure},
        {"Cut", page, 4410, 8820, [&] { run(EditorCut); }, kLockFailure},
        {"Delete", page, 4410, 8820, [&] { run((u32)actionIdByName("DELETE")); }, kLockFailure},
        {"Paste", page, 4410, 8820, [&] { run((u32)actionIdByName("PASTE")); }, kLockFailure},
        {"Crop", page, 4410, 8820, [&] { run(EditorCrop); }, kLockFailure},
        {"a point drawn with the pencil", page, 4410, 8820,
         [&] {
             // The pencil as the draw tool bar's button sends it, and the pane clicked.
             run(EditorNoDraw + 1);
             ASSERT_TRUE(pumpUntil([&] { return page->pane->drawMode == WavePointDraw; }));
             WavePane& pane = *page->pane;
             const RECT lane = pane.laneRect(0);
             const i32 x = (i32)pane.pixelOfFrame(20000), y = lane.top + (lane.bottom - lane.top) / 6;
             InputSeam seam;
             seam.active = w->hwnd;
             seam.pointAt(pane.hwnd, x, y);
             // The first press of a run may only show the pencil's hint; the pencil takes the next.
             for (int i = 0; i < 2; ++i) {
                 SendMessageA(pane.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
                 SendMessageA(pane.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
                 ASSERT_TRUE(pumpUntil([&] { return !boxes().empty(); }));
                 if (boxes().back().find(kLockFailure) != std::string::npos) break;
                 boxes().clear();
             }
             run(EditorNoDraw);
         },
         kLockFailure},
        {"Record", page, 4410, 4410,
         [&] {
             const UINT_PTR answer = SetTimer(nullptr, 0, 20, acceptRecordDialog);
             run(Record);
             KillTimer(nullptr, answer);
         },
         kLockFailure},
        {"Save", page, 4410, 8820, [&] { run(FileCommandSave); }, kLockFailure},
        {"Save As", page, 4410, 8820,
         [&] {
             scriptedFileChoice() = dir.file("saved.wav");
             run(FileCommandSaveAs);
         },
         kLockFailure},
        {"the spectrum's Export into a name a folder holds", spectrum, 0, 0,
         [&] {
             const std::string taken = dir.file("taken.csv");
             ASSERT_TRUE(CreateDirectoryA(taken.c_str(), nullptr));
             scriptedFileChoice() = taken;
             run(SpectrumSelectAll);
             run(SpectrumExportCsv);
         },
         "taken.csv"},
        {"the converter's Convert, its source's folder renamed", nullptr, 0, 0,
         [&] {
             GAudioConverterPlacer* converter = openConverterFor(w, tune.c_str(), dir.file("tune.ravo").c_str());
             ASSERT_NE(nullptr, converter);
             ASSERT_TRUE(IsWindowEnabled(converter->convertButton->hwnd));
             const std::string field = converter->sourceField->editLine()->text();
             boxes().clear();
             ASSERT_TRUE(MoveFileA(sources.c_str(), moved.c_str()));
             run(ConverterConvert);
             EXPECT_TRUE(pumpUntil([&] { return !converter->busy(); }));
             MoveFileA(moved.c_str(), sources.c_str());
             // The page keeps its source and offers the conversion again.
             EXPECT_EQ(field, converter->sourceField->editLine()->text());
             EXPECT_TRUE(IsWindowEnabled(converter->convertButton->hwnd));
             EXPECT_FALSE(pathIsFile(dir.file("tune.ravo").c_str()));
         },
         "tune.wav"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* editor = dynamic_cast<EditorWindow*>(row.on);
        if (row.on) show(row.on);
        if (editor) editor->pane->setSelection(row.from, row.to);
        const EditorState pageBefore(page), keepBefore(keep);
        const std::string spectrumCaption = spectrum->caption().c_str();
        const u32 harmonics = spectrum->list.count;
        const std::string title = windowTitle(w);
        boxes().clear();
        if (editor) failingStore = &editor->store;
        row.start();
        // Its end, also where a job or a worker took it on.
        EXPECT_TRUE(pumpUntil([&] { return !page->running() && !page->job && !spectrum->job; }));
        failingStore = nullptr;

        EXPECT_EQ(1u, boxes().size()) << allBoxes();
        if (!boxes().empty()) {
            EXPECT_NE(std::string::npos, boxes()[0].find(row.said)) << boxes()[0];
        }
        EXPECT_EQ(0, ProcessorMark::live);
        EXPECT_EQ(0, CountedRecorder::live);
        EXPECT_EQ(0u, page->store.locked);
        EXPECT_EQ(0u, page->pane->suspension);
        if (row.on) {
            EXPECT_EQ(title, windowTitle(w));
        }
        expectSame(pageBefore, EditorState(page));
        expectSame(keepBefore, EditorState(keep));
        EXPECT_EQ(spectrumCaption, spectrum->caption().c_str());
        EXPECT_EQ(harmonics, spectrum->list.count);
        EXPECT_TRUE(spectrum->modified);
    }
    EXPECT_FALSE(pathIsFile(dir.file("saved.wav").c_str()));
    EXPECT_TRUE(readWholeFile(dir.file("page.wav")) == pageFile);

    // Nothing was left held: the page's undo and redo go back and forth over its own edit, it plays,
    // and its next edit runs.
    boxes().clear();
    show(page);
    run(EditorUndo);
    EXPECT_TRUE(storeSamples(page->store) == opened);
    EXPECT_FALSE(page->modified);
    run(EditorRedo);
    EXPECT_TRUE(storeSamples(page->store) == edited);
    page->pane->setSelection(0, 4410);
    DeleteFileA(deviceOutputPath().c_str());
    run((u32)actionIdByName("PLAY_SELECTION"));
    EXPECT_TRUE(page->playing);
    EXPECT_TRUE(pumpUntil([&] { return !page->playing; }));
    const std::string played = audible(readWholeFile(deviceOutputPath()));
    EXPECT_NE(std::string::npos, played.find(audible(edited.substr(0, 4410 * 4)))) << played.size();
    const NamedOperation* last = page->history.current;
    edit(page, "FADING", 4410, 8820);
    EXPECT_NE(last, page->history.current);
    EXPECT_TRUE(boxes().empty()) << allBoxes();
}
