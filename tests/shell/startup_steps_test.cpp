// The entry's step table and the steps of the shell: which class stands in which slot, the layout
// step's callback words, the work temp folder's own files, and the cap on restored windows.
#include "shell/program_settings_step.h"
#include "shell/startup_steps.h"

#include <gtest/gtest.h>

#include <typeindex>
#include <vector>

#include "app/program_file_dialogs.h"
#include "app/settings_step.h"
#include "core/bag.h"
#include "core/bag_file.h"
#include "core/paths.h"
#include "gui/controls/splash_window.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/folder_list.h"
#include "gui/dialogs/path_history.h"
#include "gui/frame/placer.h"
#include "setup/update_step.h"
#include "gui/frame/window_layout_store.h"
#include "gui/kernel/toolkit_steps.h"
#include "gui/kernel/window_class.h"
#include "gui/kernel/window_procedure.h"
#include "gui/menus/action_table.h"
#include "gui/paint/bitmaps.h"
#include "mm/codec_plugin.h"
#include "shell/hand_over.h"
#include "shell/process_statics.h"
#include "shell/program_window.h"
#include "shell/step_table.h"
#include "shell/welcome_link.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/test_support.h"

namespace {
// The step table and queuedFiles belong to the whole process. The destructor empties both even
// when an ASSERT leaves the test early, so no steps or file names carry over into the next test.
struct TableGuard {
    ~TableGuard() {
        clearStepTable();
        queuedFiles.clear();
    }
};

// The layout step takes a plain function pointer, which carries no context, so the words it passes
// are collected in a global. A test clears it before each part it checks. recordWord answers null,
// so no window is made for any word.
std::vector<i32> callbackWords;
GAppWindow* recordWord(i32 n) {
    callbackWords.push_back(n);
    return nullptr;
}
}  // namespace

TEST(StepTable, EachSlotHoldsItsStepAndNoOther) {
    TableGuard guard;
    // The result equals the number of files queued. "-lang" takes "de" as its value, the quotes
    // keep the blank inside "C:\a b.wav", and "-nop" is not counted, which leaves two names.
    EXPECT_EQ(2, parseCommandLine("-lang de \"C:\\a b.wav\" x.ovt -nop"));
    EXPECT_EQ((std::vector<std::string>{"C:\\a b.wav", "x.ovt"}), queuedFiles);
    // The argument decides which steps are made: 2 gives the slots listed below, while 1, tried at
    // the end, gives only slots 0, 1 and 19.
    fillStepTable(2);
    const struct {
        u32 slot;
        std::type_index type;
    } slots[] = {
        {0, typeid(CommonControlsStep)},    {1, typeid(AppIconsStep)},      {2, typeid(SplashStep)},
        {3, typeid(LanguageStep)},          {8, typeid(SettingsStep)},      {9, typeid(SettingsStep)},
        {10, typeid(ProgramSettingsStep)},  {11, typeid(ColorSchemeStep)},  {12, typeid(DataFolderStep)},
        {13, typeid(WorkTempFolderStep)},   {14, typeid(KeyBindingsStep)},  {15, typeid(PathHistoryStep)},
        {16, typeid(PathHistoryStep)},      {17, typeid(HistoryStep)},      {18, typeid(ActionStoreStep)},
        {19, typeid(WorkDirStep)},          {20, typeid(WindowLayoutStep)}, {21, typeid(ToolTipStep)},
        {22, typeid(HintsStep)},            {23, typeid(NoteNamesStep)},
        {25, typeid(UpdateCheckStep)},
    };
    // Marks the listed slots so that the second loop can demand null in all the others, such as 4
    // to 7 and 24. A step put into a slot by mistake fails there.
    std::vector<bool> used(InitStepSlots, false);
    for (const auto& s : slots) {
        used[s.slot] = true;
        // This has to end the test on null, because typeid of a dereferenced null pointer throws
        // std::bad_typeid on the next line.
        ASSERT_NE(nullptr, initSteps[s.slot]) << s.slot;
        // typeid gives the exact class of the object, not a base. A plain SettingsStep in slot 10
        // would therefore fail against ProgramSettingsStep.
        EXPECT_EQ(s.type, std::type_index(typeid(*initSteps[s.slot]))) << s.slot;
    }
    for (u32 i = 0; i < InitStepSlots; ++i) {
        if (!used[i]) {
            EXPECT_EQ(nullptr, initSteps[i]) << i;
        }
    }
    // The value of "-lang" on the command line parsed above has reached the step in slot 3.
    EXPECT_EQ("de", std::string(static_cast<LanguageStep*>(initSteps[3])->language.c_str()));
    // Each settings step over its own store.
    const char* stores[] = {"$d/kxgui_settings.ini", "$d/dizo_veduzuzo.ini", "$d/ravo_settings.ini"};
    // i runs from 0 to 2 over slots 8 to 10, so the ProgramSettingsStep in slot 10 is also read as
    // a SettingsStep. The paths are compared with "$d" still in them: filling the table does not
    // expand it.
    for (u32 i = 0; i < 3; ++i)
        EXPECT_STREQ(stores[i], static_cast<SettingsStep*>(initSteps[8 + i])->path.c_str()) << 8 + i;
    EXPECT_EQ(initSteps[20], windowLayoutStep);
    // The two history steps read different files.
    EXPECT_FALSE(static_cast<PathHistoryStep*>(initSteps[15])->folderLists);
    EXPECT_TRUE(static_cast<PathHistoryStep*>(initSteps[16])->folderLists);

    // Without clearing first, steps left from the fill with 2 would show up in slots that a fill
    // with 1 should leave empty.
    clearStepTable();
    fillStepTable(1);
    // Compares "should be filled" with "is filled" for each slot, so a missing step and an extra
    // one both fail.
    for (u32 i = 0; i < InitStepSlots; ++i) EXPECT_EQ(i == 0 || i == 1 || i == 19, initSteps[i] != nullptr) << i;
}

TEST(StepTable, TheLayoutCallbackGetsMinusOneOnResetAndMinusTwoForNamedFiles) {
    TestApplication app;
    TableGuard guard;
    WindowLayoutStep layout("$d\\no_such_layout.ini", recordWord);
    // The work-folder step below is never handed this layout step; the global pointer is what
    // links the two.
    windowLayoutStep = &layout;
    callbackWords.clear();
    // The second argument, true, asks for a reset, which yields the first -1. The start after it
    // gets the same word by another way, since its store does not exist.
    layout.start(nullptr, true);
    // No store: the callback is asked for the default window.
    layout.start(nullptr, false);
    EXPECT_EQ((std::vector<i32>{-1, -1}), callbackWords);

    // Files on the command line: the work-folder step sets the word before the layout step runs.
    RecordingHandler handler;
    WorkDirStep workDir;
    queuedFiles = {"a.wav"};
    ASSERT_TRUE(workDir.start(&handler, false));
    EXPECT_NE(nullptr, codecPlugin().module);
    // Drops the two earlier words, so that the -2 must be the only call made by the next start.
    callbackWords.clear();
    layout.start(nullptr, false);
    EXPECT_EQ((std::vector<i32>{-2}), callbackWords);
    workDir.stop();
    EXPECT_EQ(nullptr, codecPlugin().module);
    EXPECT_TRUE(handler.reports.empty());
}

TEST(WorkTempFolder, StartAndStopRemoveOnlyTheProgramsFiles) {
    TempDir dir;
    GString marker = dataFolder();
    pathJoin(marker, "tempdir.dir");
    ASSERT_TRUE(setWorkTempFolder(dir.path().c_str()));
    // The chosen folder is remembered both in the tempdir.dir file and in the process. The
    // destructor undoes both, also after a failed ASSERT, and runs before TempDir's because it is
    // declared later.
    struct Restore {
        GString path;
        ~Restore() {
            deleteFile(path.c_str());
            resetWorkTempFolder();
        }
    } restore{marker};

    // One file of the user's beside two leftovers of an earlier session. The start must remove
    // undo0001.tmp and cache0002.tmp and leave mine.wav.
    dir.write("mine.wav", "user");
    dir.write("undo0001.tmp", "u");
    dir.write("cache0002.tmp", "c");
    WorkTempFolderStep step;
    ASSERT_TRUE(step.start(nullptr, false));
    EXPECT_EQ((std::vector<std::string>{"mine.wav"}), dir.list());
    // Files that appear while the step is running go at stop. temp_convert_4 has no .tmp ending,
    // so matching on the extension alone would miss it.
    dir.write("clip0003.tmp", "c");
    dir.write("temp_convert_4", "t");
    step.stop();
    EXPECT_EQ((std::vector<std::string>{"mine.wav"}), dir.list());
    EXPECT_TRUE(pathIsDirectory(dir.path().c_str()));

    // A folder holding only the program's files goes at stop.
    deleteFile(dir.file("mine.wav").c_str());
    step.start(nullptr, false);
    dir.write("renren0005.tmp", "r");
    step.stop();
    EXPECT_FALSE(pathExists(dir.path().c_str()));
    // The step has removed a folder that dir still stands for, so it is made again before dir's
    // destructor runs.
    createDirectory(dir.path().c_str());
}

TEST(WindowLayout, ADamagedStoreOfManyTinyEntriesRestoresAFewWindows) {
    TestApplication app;
    TempDir dir;
    GBag bag;
    // Each entry is only a window type and a zero, so a small file asks for 1000 windows.
    for (int i = 0; i < 1000; ++i) {
        bagWriteU32(bag, TypeObjectWindow);
        bagWriteU32(bag, 0);
    }
    std::string path = dir.file("ravo_layout.ini");
    // The tag and the version are in order, so only the entries themselves are out of the
    // ordinary.
    ASSERT_TRUE(saveBagFile(path.c_str(), bag, bagFileTag("WLAY"), WindowLayoutVersion));
    u32 before = objectWindowCount;
    beginWindowRestore();
    EXPECT_EQ((u32)MaxRestoredWindows, loadWindowLayout(path.c_str(), rebuildMainWindow));
    // Counts the window objects really made, so a capped return value alone is not enough to pass.
    // The count is taken relative to before, as other windows may already exist.
    EXPECT_EQ(before + MaxRestoredWindows, objectWindowCount);
    // The handles are copied out first, because destroying windows while walking the list could
    // change it underfoot.
    std::vector<HWND> made;
    for (GParentWindow* w : GAppWindow::windowListOrder()) made.push_back(w->hwnd);
    for (HWND h : made) destroyHidden(h);
    EXPECT_EQ(before, objectWindowCount);
}

// The normal run's start before the application run (each kind's open dialog paired with its
// folder list, the customise tab's picture) and the end of the process after it (the step slots,
// the toolkit's window classes, its cached pictures).
TEST(ProcessStatics, TheRunsStartAndTheProcessEnd) {
    TableGuard guard;
    prepareNormalRun();
    prepareNormalRun();
    std::vector<GPathListener*> listeners;
    for (ListenerNode* n = pathListenerList().first; n; n = n->next)
        listeners.push_back(static_cast<GPathListener*>(static_cast<GLifeRecord*>(n)->object));
    const std::vector<GPathListener*> program = {&notesFileDialog,     &spectrumFileDialog,  &soundFileDialog,
                                                 &mixerSettingsDialog, &instrumentFileDialog, &analyzedFileDialog,
                                                 &notesFolderList,     &spectrumFolderList,  &soundFolderList,
                                                 &mixerFolderList,     &instrumentFolderList, &analyzerFolderList};
    EXPECT_EQ(program, listeners);
    EXPECT_EQ(24u, analyzerFolderList.kindMask);
    ASSERT_NE(nullptr, actionById(127));
    EXPECT_EQ(3188u, actionById(127)->bitmapId);
    EXPECT_STREQ("index.htm", defaultHelpPage);

    HINSTANCE instance = GetModuleHandleA(nullptr);
    static WindowClassRecord record;
    ASSERT_TRUE(registerWindowClass(record, "process_end_test", parentWindowProc));
    HBITMAP picture = getCachedImage(ProductImage)->bitmap;
    ASSERT_NE(nullptr, picture);
    loadProcessStatics();
    fillStepTable(2);
    releaseProcessStatics();
    for (GInitStep* step : initSteps) EXPECT_EQ(nullptr, step);
    WNDCLASSEXA info = {};
    info.cbSize = sizeof info;
    EXPECT_FALSE(GetClassInfoExA(instance, "process_end_test_ANSI", &info));
    EXPECT_EQ(0u, (u32)GetObjectType(picture));
    // Asked for again, a picture is loaded again.
    EXPECT_NE(nullptr, getCachedImage(ProductImage)->bitmap);
}
