// Closing the main window over an edited sound: every way of closing asks (the close box,
// CLOSE_WINDOW, EXIT, RESET and a handed-over "-stop"), and Cancel, No, Yes and a Yes whose save
// fails each keep or end the window with the sound, its history and its file as the answer says;
// a close under a running edit waits for the edit's end; a page under the effect dialog that works
// on it, and a window under the Record window, stay until the dialog or the command is over; File
// > Exit from the menu keys with the real question box clicked; two edited tabs whose close is
// cancelled after the first answered; a tab edited after its No while the window waits for another
// tab's save is asked again, and so is a tab dragged into another window meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/chorus_dialog.h"
#include "app/effect_dialogs.h"
#include "app/program_texts.h"
#include "core/paths.h"
#include "editor/editor_window.h"
#include "editor/wave_pane.h"
#include "gui/controls/combo.h"
#include "gui/dialogs/message_box_window.h"
#include "gui/frame/file_placer.h"
#include "gui/frame/open_file_registry.h"
#include "gui/frame/progress_line.h"
#include "gui/frame/tab_placer.h"
#include "gui/kernel/application.h"
#include "gui/kernel/gui_texts.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/toolkit_steps.h"
#include "gui/kernel/ui_thread.h"
#include "gui/kernel/window_behaviour.h"
#include "gui/menus/key_bindings.h"
#include "gui/views/tab.h"
#include "gui/views/tab_actions.h"
#include "shell/hand_over.h"
#include "tests/gui/box_recorder.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/gui/frame/held_job.h"
#include "tests/gui/input_fixture.h"
#include "tests/mm/sound_bytes.h"
#include "tests/mm/sox_tool.h"
#include "tests/shell/main_window_keys_fixture.h"
#include "tests/shell/menu_keys.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_limit.h"

namespace {

// Boxes come from the job's thread too.
std::mutex boxLock;
std::vector<std::string> questions;  // the save questions asked
i32 saveAnswer = 2;
int errors = 0;
// Set while a question is asked when a job of the page still ran.
bool askedUnderJob = false;
EditorWindow* watched = nullptr;

bool isSaveQuestion(const char* text) {
    std::string head = guiText(GuiText::FileSaveQuestion);
    head = head.substr(0, head.find('%'));
    return text && std::string(text).compare(0, head.size(), head) == 0;
}

i32 answerBox(const MessageBoxDescription* d, GWindow*, const char* text) {
    std::lock_guard<std::mutex> hold(boxLock);
    if (d == &mbError) ++errors;
    if (!isSaveQuestion(text)) return 6;
    questions.push_back(text);
    if (watched && watched->job) askedUnderJob = true;
    return saveAnswer;
}

size_t questionCount() {
    std::lock_guard<std::mutex> hold(boxLock);
    return questions.size();
}

i32 halve(EditorWindow*, u32, SoundBlockProcessor* p) {
    p->param1 = 0.5;
    return 1;
}

enum class Way { CloseBox, CloseWindow, Exit, Reset, Stop };
const char* wayName(Way way) {
    switch (way) {
    case Way::CloseBox: return "close box";
    case Way::CloseWindow: return "CLOSE_WINDOW";
    case Way::Exit: return "EXIT";
    case Way::Reset: return "RESET";
    case Way::Stop: return "-stop";
    }
    return "";
}

struct Boxes {
    Boxes() {
        questions.clear();
        errors = 0;
        askedUnderJob = false;
        setMessageBoxSink(answerBox);
    }
    ~Boxes() {
        setMessageBoxSink(nullptr);
        watched = nullptr;
    }
};

struct Handler {
    EffectCommandHandler saved = effectCommandHandler;
    Handler() { effectCommandHandler = halve; }
    ~Handler() { effectCommandHandler = saved; }
};

// Wine waits for a shown window to leave the screen (see destroyHidden): they are marked hidden.
void hideAll() {
    for (GParentWindow* open : GAppWindow::windowListOrder())
        SetWindowLongA(open->hwnd, GWL_STYLE, GetWindowLongA(open->hwnd, GWL_STYLE) & ~WS_VISIBLE);
}

void drainQuit() {
    while (PeekMessageA(nullptr, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

// Nothing more is to come of a close or a quit: no quit under way, no close of the window to be
// tried again, none posted.
bool noCloseToCome(ProgramWindow* w) {
    MSG m;
    return !application()->quitting && !w->closeRetryPending() && !PeekMessageA(&m, w->hwnd, WM_CLOSE, WM_CLOSE, PM_NOREMOVE);
}

// A close answered Cancel keeps the window with its page edited, once it has settled (and longer
// than the retries of the window and of the quit); one answered otherwise ends the window.
void keptOrEnded(bool kept, HWND hwnd, EditorWindow* page, const std::function<bool()>& settled) {
    if (!kept) {
        EXPECT_TRUE(pumpUntil([&] { return !IsWindow(hwnd); }));
        drainQuit();
        return;
    }
    ASSERT_TRUE(pumpUntil(settled));
    pumpUntil([] { return false; }, 300);
    ASSERT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(page->modified);
    EXPECT_TRUE(page->history.canUndo());
}

// However a case of two tabs ends: no answers left given, its window gone, no quit under way.
struct CloseEnd {
    GApplication& app;
    HWND window = nullptr;
    ~CloseEnd() {
        setMessageBoxSink(nullptr);
        if (window && IsWindow(window)) destroyHidden(window);
        app.quitting = false;
        drainQuit();
    }
};

}  // namespace

class ClosingTest : public MainWindowTest {
protected:
    // A new window's Editor tab on the sound, all of it halved: modified, one step to undo.
    EditorWindow* openHalved(const std::string& path) {
        ProgramWindow* w = make(KindWelcome);
        return w ? halvedTab(w, path) : nullptr;
    }
    // An Editor tab of the window on the sound, all of it halved.
    EditorWindow* halvedTab(ProgramWindow* w, const std::string& path) {
        auto* page = static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, path.c_str()));
        if (!page) return nullptr;
        page->pane->selectAllPlain();
        command(w, EditorAmplify);
        return page->modified && page->history.canUndo() ? page : nullptr;
    }
    Handler handler;
};

TEST_F(ClosingTest, EveryWayOfClosingAsksAboutAnEditedSound) {
    ensureDataFolder();
    const struct {
        Way way;
        i32 answer;
        bool saveFails, otherWindow;
    } cases[] = {
        {Way::CloseBox, 2, false, false},   {Way::CloseBox, 7, false, false},   {Way::CloseBox, 6, false, false},
        {Way::CloseBox, 6, true, false},    {Way::Exit, 2, false, false},       {Way::Exit, 7, false, false},
        {Way::Exit, 6, false, false},       {Way::Exit, 6, true, false},        {Way::Reset, 2, false, false},
        {Way::Reset, 7, false, false},      {Way::Stop, 2, false, false},       {Way::Stop, 6, false, false},
        {Way::CloseWindow, 2, false, true}, {Way::CloseWindow, 6, false, true}, {Way::CloseWindow, 6, true, true},
        {Way::CloseBox, 7, false, true},
    };
    TempDir& made = tempDir();
    const std::string tone = made.file("tone.wav");
    ASSERT_EQ(0, runSox("-n -r 8000 -c 1 -b 16 \"" + unixPath(tone) + "\" synth 1 sine 300 vol 0.9"));
    const std::string original = fileSamples(tone);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(wayName(c.way)) + " answered " + std::to_string(c.answer) +
                     (c.saveFails ? ", the save failing" : "") + (c.otherWindow ? ", another window open" : ""));
        TempDir& dir = tempDir();
        const std::string path = dir.file("tone.wav");
        ASSERT_TRUE(CopyFileA(tone.c_str(), path.c_str(), FALSE));
        ProgramWindow* other = c.otherWindow ? make(-1) : nullptr;
        EditorWindow* page = openHalved(path);
        ASSERT_NE(nullptr, page);
        HWND hwnd = page->window->hwnd;
        const std::string edited = storeSamples(page->store);
        ASSERT_NE(edited, original);
        if (c.saveFails) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);

        hideAll();
        Boxes boxes;
        saveAnswer = c.answer;
        switch (c.way) {
        case Way::CloseBox: PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); break;
        case Way::CloseWindow: PostMessageA(hwnd, WM_COMMAND, 364, 0); break;
        case Way::Exit: PostMessageA(hwnd, WM_COMMAND, 312, 0); break;
        case Way::Reset: PostMessageA(hwnd, WM_COMMAND, 476, 0); break;
        case Way::Stop:
            ASSERT_TRUE(writeCommandFile("command", "-stop"));
            pollCommandFile();
            openQueuedFiles();
            break;
        }
        const bool kept = c.answer == 2 || c.saveFails;
        const u32 left = before + (other ? 1 : 0);
        if (kept) {
            ASSERT_TRUE(pumpUntil([&] { return questionCount() > 0 && !page->job && !app.app.quitting; }));
            // Longer than the retries of the window and of the quit.
            pumpUntil([] { return false; }, 300);
            ASSERT_TRUE(IsWindow(hwnd));
            EXPECT_TRUE(page->modified);
            EXPECT_TRUE(page->history.canUndo());
            EXPECT_EQ(edited, storeSamples(page->store));
            EXPECT_FALSE(app.app.restartRequested);
            EXPECT_EQ(c.saveFails, errors > 0);
        } else {
            EXPECT_TRUE(pumpUntil([&] { return objectWindowCount == left; }));
            drainQuit();
            EXPECT_FALSE(IsWindow(hwnd));
        }
        EXPECT_EQ(1u, questionCount());
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(c.answer == 6 && !c.saveFails ? edited : original, fileSamples(path));
        for (GParentWindow* open : GAppWindow::windowListOrder()) destroyHidden(open->hwnd);
        app.app.quitting = false;
        app.app.restartRequested = false;
        drainQuit();
    }
}

// A close under a running edit stops the edit and waits for its end before it asks; Cancel then
// keeps the sound as it was before the stopped edit.
TEST_F(ClosingTest, ACloseWaitsForTheRunningEditToStop) {
    TempDir& dir = tempDir();
    const std::string path = dir.file("long.wav");
    ASSERT_EQ(0, runSox("-n -r 44100 -c 2 -b 16 \"" + unixPath(path) + "\" synth 120 sine 300 vol 0.9"));
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    auto* page = static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, path.c_str()));
    ASSERT_NE(nullptr, page);
    page->pane->setSelection(0, 1000);
    command(w, EditorAmplify);
    ASSERT_TRUE(page->modified);
    const std::string edited = storeSamples(page->store);
    page->pane->selectAllPlain();
    // The edit's job waits at its first report until the close asks it to stop, so that the close
    // meets it running however fast the job and however slow this thread.
    HeldJob held(page->progressLine, 0, HeldJob::OnStop);
    command(w, EditorAmplify);
    ASSERT_TRUE(page->running());

    hideAll();
    Boxes boxes;
    watched = page;
    saveAnswer = 2;
    PostMessageA(w->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(pumpUntil([&] { return questionCount() > 0 && !app.app.quitting; }));
    EXPECT_FALSE(askedUnderJob);
    EXPECT_TRUE(page->progressLine->stopRequested());
    EXPECT_FALSE(page->running());
    ASSERT_TRUE(IsWindow(w->hwnd));
    EXPECT_TRUE(page->modified);
    EXPECT_EQ(edited, storeSamples(page->store));
}

// File > Exit worked with the menu keys; the real question box is clicked: Cancel keeps the window
// and its sound, No ends it and leaves the file as it was.
TEST_F(ClosingTest, FileExitFromTheMenuAsksInARealBox) {
    TempDir& dir = tempDir();
    const std::string path = dir.file("tone.wav");
    ASSERT_EQ(0, runSox("-n -r 8000 -c 1 -b 16 \"" + unixPath(path) + "\" synth 1 sine 300 vol 0.9"));
    const std::string original = fileSamples(path);
    EditorWindow* page = openHalved(path);
    ASSERT_NE(nullptr, page);
    HWND hwnd = page->window->hwnd;
    std::vector<UINT> keys;
    ASSERT_TRUE(menuKeys(GetMenu(hwnd), 312, &keys));
    hideAll();

    setMessageBoxRunner(nullptr);
    struct Restore {
        ~Restore() { setMessageBoxRunner(recordMessageBox); }
    } restore;
    for (u32 button : {2u, 7u}) {
        SCOPED_TRACE(button);
        std::string text;
        ModalScript script(TypeMessageBox, {[&](GDialog& box) {
                               text = static_cast<GMessageBox&>(box).message.c_str();
                               ModalScript::click(box, button);
                           }});
        PostMessageA(hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
        pressLater(hwnd, keys);
        keptOrEnded(button == 2, hwnd, page, [&] { return script.runs == 1 && !app.app.quitting; });
        EXPECT_EQ(1, script.runs);
        EXPECT_NE(std::string::npos, text.find("tone.wav")) << text;
    }
    EXPECT_EQ(original, fileSamples(path));
}

namespace {
std::vector<i32> inTurn;  // the answers to the save questions in order; none left: Cancel

i32 answerInTurn(const MessageBoxDescription* d, GWindow*, const char* text) {
    if (!isSaveQuestion(text)) return (i32)d->defaultButton;
    questions.push_back(text);
    if (inTurn.empty()) return 2;
    const i32 answer = inTurn.front();
    inTurn.erase(inTurn.begin());
    return answer;
}
}  // namespace

// The program's keys, typed into the active main window.
class TypedClosingTest : public ClosingTest {
protected:
    void SetUp() override {
        ClosingTest::SetUp();
        keys.open();
    }
    void TearDown() override {
        setMessageBoxSink(nullptr);
        ClosingTest::TearDown();
        keys.close();
    }
    // A new window of two such tabs, the second one shown; null when one is missing.
    ProgramWindow* twoHalvedTabs(const std::string& pathA, const std::string& pathB, EditorWindow** a,
                                 EditorWindow** b) {
        ProgramWindow* w = make(KindWelcome);
        *a = w ? halvedTab(w, pathA) : nullptr;
        *b = w ? halvedTab(w, pathB) : nullptr;
        if (!*a || !*b || *a == *b) return nullptr;
        activate(w, *b);
        return w;
    }
    void activate(ProgramWindow* w, EditorWindow* page) {
        w->tabPlacer()->strip->select(page->index);
        bringForward(w, page->pane);
    }
    ProgramKeys keys;
};

// Two edited tabs, closed with Alt+F4 or File > Exit: the first tab answered No, or Yes with its
// save running in the background, and the second Cancel keep the window with both tabs as the
// answers left them (the No'd tab edited, with its history). Each tab's later close (Ctrl+W) then
// asks once; its No closes the tab and leaves the file as it was.
TEST_F(TypedClosingTest, ACancelledCloseOfTwoTabsKeepsBothAsTheyWere) {
    enum { AltF4, Exit };
    const struct {
        int way;
        i32 first;
    } cases[] = {{AltF4, 7}, {AltF4, 6}, {Exit, 7}, {Exit, 6}};
    TempDir& made = tempDir();
    const std::string tone = made.file("tone.wav");
    ASSERT_EQ(0, runSox("-n -r 8000 -c 1 -b 16 \"" + unixPath(tone) + "\" synth 1 sine 300 vol 0.9"));
    const std::string original = fileSamples(tone);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.way == AltF4 ? "Alt+F4" : "Exit") + ", the first tab answered " +
                     std::to_string(c.first));
        TempDir& dir = tempDir();
        const std::string pathA = dir.file("a.wav"), pathB = dir.file("b.wav");
        ASSERT_TRUE(CopyFileA(tone.c_str(), pathA.c_str(), FALSE));
        ASSERT_TRUE(CopyFileA(tone.c_str(), pathB.c_str(), FALSE));
        CloseEnd end{app.app};
        EditorWindow *a, *b;
        ProgramWindow* w = twoHalvedTabs(pathA, pathB, &a, &b);
        ASSERT_NE(nullptr, w);
        end.window = w->hwnd;
        const std::string edited = storeSamples(a->store);
        ASSERT_NE(edited, original);

        questions.clear();
        inTurn = {c.first, 2};
        setMessageBoxSink(answerInTurn);
        if (c.way == AltF4)
            typeKey(VK_F4, {VK_MENU});
        else
            PostMessageA(w->hwnd, WM_COMMAND, 312, 0);
        // Both asked, and no retry of the window or of the quit left to ask again.
        ASSERT_TRUE(pumpUntil([&] { return questions.size() >= 2 && !a->job && noCloseToCome(w); }));
        ASSERT_TRUE(IsWindow(w->hwnd));
        ASSERT_EQ(2u, questions.size());
        EXPECT_NE(std::string::npos, questions[0].find("a.wav")) << questions[0];
        EXPECT_NE(std::string::npos, questions[1].find("b.wav")) << questions[1];
        EXPECT_TRUE(b->modified);
        EXPECT_TRUE(b->history.canUndo());
        EXPECT_EQ(edited, storeSamples(b->store));
        if (c.first == 7) {
            EXPECT_TRUE(a->modified);
            EXPECT_TRUE(a->history.canUndo());
            EXPECT_EQ(edited, storeSamples(a->store));
            EXPECT_EQ(original, fileSamples(pathA));
        } else {
            // Saved: edited again, it has something to ask about.
            EXPECT_FALSE(a->modified);
            EXPECT_EQ(edited, fileSamples(pathA));
            activate(w, a);
            a->pane->selectAllPlain();
            command(w, EditorAmplify);
            ASSERT_TRUE(a->modified);
        }

        // Each tab's close asks once; No closes it.
        GTabPlacer* tabs = w->tabPlacer();
        for (EditorWindow* page : {a, b}) {
            const std::string name = page == a ? "a.wav" : "b.wav";
            SCOPED_TRACE(name);
            const i32 count = tabs->pageCount();
            activate(w, page);
            questions.clear();
            inTurn = {7};
            typeKey('W', {VK_CONTROL});
            ASSERT_TRUE(pumpUntil([&] { return tabs->pageCount() < count; }));
            ASSERT_EQ(1u, questions.size());
            EXPECT_NE(std::string::npos, questions[0].find(name)) << questions[0];
        }
        EXPECT_EQ(c.first == 7 ? original : edited, fileSamples(pathA));
        EXPECT_EQ(original, fileSamples(pathB));
    }
}

namespace {
// Holds the save of a tab on a worker thread: the test borrows the tab's file from the registry and
// the save, waiting for it, waits here until let go.
struct HeldSave : OpenFileHolder {
    explicit HeldSave(const std::string& path) {
        self = this;
        go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        saved = OpenFileRegistry::waitForRecord;
        OpenFileRegistry::waitForRecord = wait;
        attached = OpenFileRegistry::attach(path.c_str(), this);
        lent = attached && OpenFileRegistry::reopen(file, this, FileFlag::Read | RegistryMode::OthersWait);
    }
    ~HeldSave() override {
        release();
        OpenFileRegistry::detach(this);
        OpenFileRegistry::waitForRecord = saved;
        self = nullptr;
        CloseHandle(go);
    }
    void onFileEvent(i32, GFile*) override {}
    void release() {
        if (lent) OpenFileRegistry::endReopen(file);
        lent = false;
        SetEvent(go);
    }
    static u32 wait(void* event, u32 milliseconds) {
        // The holder may go while the save waits here (a test that failed early).
        const OpenFileRegistry::WaitFunction next = self->saved;
        if (GetCurrentThreadId() != uiThreadId()) {
            self->waiting = true;
            WaitForSingleObject(self->go, stuckWaitMs());
        }
        return next(event, milliseconds);
    }
    static HeldSave* self;
    OpenFileRegistry::WaitFunction saved;
    HANDLE go;
    GFile file;
    bool attached = false, lent = false;
    std::atomic<bool> waiting{false};
};
HeldSave* HeldSave::self = nullptr;
}  // namespace

// Alt+F4 over two edited tabs: the first answers Yes (its save runs in the background and the window
// waits for it), the second No. Edited while the window waits, the second tab is asked again; its
// Cancel keeps the window with that edit.
TEST_F(TypedClosingTest, ATabEditedAfterItsNoIsAskedAgain) {
    TempDir& dir = tempDir();
    const std::string pathA = dir.file("a.wav"), pathB = dir.file("b.wav");
    ASSERT_EQ(0, runSox("-n -r 8000 -c 1 -b 16 \"" + unixPath(pathA) + "\" synth 1 sine 300 vol 0.9"));
    ASSERT_TRUE(CopyFileA(pathA.c_str(), pathB.c_str(), FALSE));
    const std::string original = fileSamples(pathA);
    CloseEnd end{app.app};
    EditorWindow *a, *b;
    ProgramWindow* w = twoHalvedTabs(pathA, pathB, &a, &b);
    ASSERT_NE(nullptr, w);
    end.window = w->hwnd;
    const std::string halved = storeSamples(b->store);

    HeldSave held(pathA);
    ASSERT_TRUE(held.lent);
    questions.clear();
    inTurn = {6, 7, 2};
    setMessageBoxSink(answerInTurn);
    typeKey(VK_F4, {VK_MENU});
    ASSERT_TRUE(pumpUntil([&] { return questions.size() >= 2 && held.waiting; }));
    ASSERT_TRUE(a->job);
    ASSERT_TRUE(IsWindow(w->hwnd));

    // Halved again while the window waits for the first tab's save.
    b->pane->selectAllPlain();
    command(w, EditorAmplify);
    const std::string edited = storeSamples(b->store);
    ASSERT_NE(halved, edited);
    held.release();
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(w->hwnd) || (questions.size() >= 3 && !a->job && !app.app.quitting); }));
    ASSERT_TRUE(IsWindow(w->hwnd)) << "closed without asking about the second edit";
    // No retry of the window or of the quit left to ask again.
    const HWND window = w->hwnd;
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(window) || noCloseToCome(w); }));
    ASSERT_TRUE(IsWindow(w->hwnd));
    ASSERT_EQ(3u, questions.size());
    EXPECT_NE(std::string::npos, questions[2].find("b.wav")) << questions[2];
    EXPECT_TRUE(b->modified);
    EXPECT_EQ(edited, storeSamples(b->store));
    EXPECT_EQ(original, fileSamples(pathB));
    EXPECT_FALSE(a->modified);
    EXPECT_EQ(halved, fileSamples(pathA));
}

namespace {
// Drags the page's tab out of its window's strip and drops it on the other window's strip: the
// mouse messages of a drag sent to the strip, the pointer placed through the input seam.
void dragTabInto(ProgramWindow* from, GPlacer* page, ProgramWindow* to) {
    GTab* strip = from->tabPlacer()->strip;
    GTab* target = to->tabPlacer()->strip;
    RECT client{0, 0, 0, 0};
    GetClientRect(strip->hwnd, &client);
    strip->layout(client.right);
    const RECT tab = strip->tabRect(page->index);
    POINT press{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2};
    RECT over{0, 0, 0, 0};
    GetClientRect(target->hwnd, &over);
    POINT drop{over.right / 2, over.bottom / 2};
    ClientToScreen(target->hwnd, &drop);
    POINT release = drop;
    ScreenToClient(strip->hwnd, &release);
    InputSeam seam;
    seam.active = from->hwnd;
    seam.pointAt(strip->hwnd, press.x, press.y);
    SendMessageA(strip->hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(press.x, press.y));
    SendMessageA(strip->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
    seam.cursor = drop;
    SendMessageA(strip->hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(release.x, release.y));
    SendMessageA(strip->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(release.x, release.y));
}
}  // namespace

// Two windows. The first one's close (Alt+F4) asks about its two edited tabs: Yes to the first (its
// save held in the background, so the close waits) and No to the second, which is then dragged into
// the second window. The No belonged to the first window's close: that window closes when the save
// ends, and the second window's close asks about the moved tab; its Cancel keeps the window and the
// edit.
TEST_F(TypedClosingTest, ATabDraggedOutOfAWaitingCloseIsAskedAgain) {
    TempDir& dir = tempDir();
    const std::string pathA = dir.file("a.wav"), pathB = dir.file("b.wav");
    ASSERT_EQ(0, runSox("-n -r 8000 -c 1 -b 16 \"" + unixPath(pathA) + "\" synth 1 sine 300 vol 0.9"));
    ASSERT_TRUE(CopyFileA(pathA.c_str(), pathB.c_str(), FALSE));
    const std::string original = fileSamples(pathA);
    CloseEnd endSecond{app.app}, endFirst{app.app};
    ProgramWindow* second = make(KindWelcome);
    ASSERT_NE(nullptr, second);
    endSecond.window = second->hwnd;
    EditorWindow *a, *b;
    ProgramWindow* first = twoHalvedTabs(pathA, pathB, &a, &b);
    ASSERT_NE(nullptr, first);
    endFirst.window = first->hwnd;
    const HWND firstWindow = first->hwnd;
    SetWindowPos(first->hwnd, HWND_TOPMOST, 0, 0, 600, 480, SWP_NOACTIVATE);
    SetWindowPos(second->hwnd, HWND_TOPMOST, 640, 0, 600, 480, SWP_NOACTIVATE);
    activate(first, b);
    const std::string halved = storeSamples(b->store);

    HeldSave held(pathA);
    ASSERT_TRUE(held.lent);
    questions.clear();
    inTurn = {6, 7};
    setMessageBoxSink(answerInTurn);
    typeKey(VK_F4, {VK_MENU});
    ASSERT_TRUE(pumpUntil([&] { return questions.size() >= 2 && held.waiting; }));
    ASSERT_TRUE(a->job);
    ASSERT_TRUE(IsWindow(first->hwnd));

    const i32 count = first->tabPlacer()->pageCount();
    dragTabInto(first, b, second);
    ASSERT_EQ(second->tabPlacer(), tabPlacerOf(b));
    ASSERT_EQ(count - 1, first->tabPlacer()->pageCount());
    hideAll();
    held.release();
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(firstWindow); }));
    EXPECT_EQ(halved, fileSamples(pathA));

    // The second window's close asks about the moved tab.
    questions.clear();
    inTurn = {2};
    const HWND secondWindow = second->hwnd;
    PostMessageA(secondWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(secondWindow) || (!questions.empty() && noCloseToCome(second)); }));
    ASSERT_TRUE(IsWindow(secondWindow)) << "closed without asking about the moved tab";
    ASSERT_EQ(1u, questions.size());
    EXPECT_NE(std::string::npos, questions[0].find("b.wav")) << questions[0];
    EXPECT_TRUE(b->modified);
    EXPECT_EQ(halved, storeSamples(b->store));
    EXPECT_EQ(original, fileSamples(pathB));
}

// An effect dialog whose OK is refused with a box: while the dialog stands, before and after the
// box, the page it works on stays (a real click on the strip's close button, a posted close
// command), and its OK then applies the effect to that page. Once the dialog is gone, the same
// click and the same command close a page each.
TEST_F(ClosingTest, APageStaysUnderTheEffectDialogThatWorksOnIt) {
    const AppSettings saved = appSettings;
    struct Restore {
        const AppSettings& saved;
        ~Restore() {
            appSettings = saved;
            setMessageBoxRunner(recordMessageBox);
        }
    } restore{saved};
    appSettings.Editor.chorusCount = 0;  // no number of voices chosen: OK is refused with a box
    effectCommandHandler = handler.saved;  // the effect's own dialog
    TempDir& dir = tempDir();
    const std::string first = dir.file("first.wav"), second = dir.file("second.wav");
    for (const std::string& path : {first, second})
        ASSERT_EQ(0, runSox("-n -r 8000 -c 1 -b 16 \"" + unixPath(path) + "\" synth 1 sine 300 vol 0.5"));
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    ASSERT_NE(nullptr, openDocumentInWindow(w, KindEditor, first.c_str()));
    auto* page = static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, second.c_str()));
    ASSERT_NE(nullptr, page);
    page->pane->selectAllPlain();
    GTab* strip = w->tabPlacer()->strip;
    const i32 pages = strip->tabCount();
    const RECT button = strip->buttonRect(tabStripButton(TabCloseButton));
    ASSERT_FALSE(IsRectEmpty(&button));
    const POINT closeAt = onScreen(strip->hwnd, (button.left + button.right) / 2, (button.top + button.bottom) / 2);
    auto clickClose = [&] {
        sendPointer(closeAt);
        sendPointer(closeAt, MOUSEEVENTF_LEFTDOWN);
        sendPointer(closeAt, MOUSEEVENTF_LEFTUP);
    };
    // Tries both ways of closing while the dialog stands; the page must stay through both.
    auto triesToClose = [&](GDialog& d) {
        RECT dialog;
        GetWindowRect(d.hwnd, &dialog);
        EXPECT_FALSE(PtInRect(&dialog, closeAt)) << "the dialog covers the close button";
        clickClose();
        PostMessageA(w->hwnd, WM_COMMAND, 117, 0);  // the close-page command
        // Once the pointer is there, the click's buttons came after it.
        EXPECT_TRUE(ModalScript::pumpInStep([&] {
            POINT at;
            return GetCursorPos(&at) && at.x == closeAt.x && at.y == closeAt.y;
        }));
        ModalScript::pumpInStep([] { return false; }, 300);
        EXPECT_EQ(pages, strip->tabCount());
        EXPECT_EQ(page, w->currentPage());
    };

    setMessageBoxRunner(nullptr);
    std::string refusal;
    int refusals = 0;
    // A box's run begins inside the dialog's at the first step: both take it.
    ModalScript script(TypeDialog, {
        [&](GDialog& d) {
            if (d.isKindOf(TypeMessageBox)) {
                refusal = static_cast<GMessageBox&>(d).message.c_str();
                ++refusals;
            } else {
                triesToClose(d);
            }
            ModalScript::click(d, IDOK);
        },
        [&](GDialog& d) {
            // The box said why and has gone; the dialog answers again, its window still not.
            EXPECT_EQ(1, refusals);
            EXPECT_EQ(ravoText(RavoText::ChorusNoVoices), refusal);
            EXPECT_EQ(&d, pendingModalDialog());
            EXPECT_TRUE(IsWindowEnabled(d.hwnd));
            EXPECT_FALSE(IsWindowEnabled(w->hwnd));
            triesToClose(d);
            static_cast<ChorusDialog&>(d).voices->setCurrentIndex(1);
            ModalScript::click(d, IDOK);
        },
    });
    const std::string before = storeSamples(page->store);
    command(w, 532);  // CHORUS
    ASSERT_TRUE(pumpUntil([&] { return page->history.canUndo() && !page->running(); }));
    EXPECT_EQ(2, script.runs);
    EXPECT_EQ(1, refusals);
    EXPECT_TRUE(IsWindowEnabled(w->hwnd));
    EXPECT_NE(before, storeSamples(page->store));
    EXPECT_EQ(pages, strip->tabCount());

    // Without the dialog: the click closes the edited page (answered No), the command the other.
    Boxes boxes;
    saveAnswer = 7;
    clickClose();
    ASSERT_TRUE(pumpUntil([&] { return strip->tabCount() == pages - 1; }));
    EXPECT_EQ(1u, questionCount());
    command(w, 117);
    EXPECT_TRUE(pumpUntil([&] { return strip->tabCount() == pages - 2; }));
}

// WM_CLOSE or EXIT reaching the main window while the Record window stands: the window stays while
// it stands and while the recording's window runs after it, asking nothing meanwhile; the close
// goes on once the command is over, asking about the recorded sound as any close: Cancel keeps the
// window with the recording, No ends it.
TEST_F(ClosingTest, ACloseUnderTheRecordWindowWaitsForTheCommandsEnd) {
    const AppSettings saved = appSettings;
    struct Restore {
        const AppSettings& saved;
        ~Restore() { appSettings = saved; }
    } restore{saved};
    RecordSettings& r = appSettings.Editor.Record;
    r.writeMode = 2;
    r.positionMode = 0;
    r.begin.mode = 0;
    r.end.mode = 1;
    r.end.delay = {4410, 44100};
    TempDir& made = tempDir();
    const std::string tone = made.file("tone.wav");
    ASSERT_EQ(0, runSox("-n -r 44100 -c 2 -b 16 \"" + unixPath(tone) + "\" synth 1 sine 440 vol 0.5"));
    for (Way way : {Way::CloseBox, Way::Exit})
        for (i32 answer : {2, 7}) {
            SCOPED_TRACE(std::string(wayName(way)) + " answered " + std::to_string(answer));
            TempDir& dir = tempDir();
            const std::string path = dir.file("tone.wav");
            ASSERT_TRUE(CopyFileA(tone.c_str(), path.c_str(), FALSE));
            ProgramWindow* w = make(KindWelcome);
            ASSERT_NE(nullptr, w);
            auto* page = static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, path.c_str()));
            ASSERT_NE(nullptr, page);
            const HWND hwnd = w->hwnd;
            page->pane->setSelection(0, 0);
            page->pane->setCursor(4410);
            Boxes boxes;
            saveAnswer = answer;
            bool stood = false;
            ModalScript record(TypeRecordDialog, {[&](GDialog& d) {
                                   if (way == Way::CloseBox)
                                       PostMessageA(hwnd, WM_CLOSE, 0, 0);
                                   else
                                       PostMessageA(hwnd, WM_COMMAND, 312, 0);
                                   // Longer than the retries of the window's close and of the quit.
                                   ModalScript::pumpInStep([] { return false; }, 600);
                                   stood = IsWindow(hwnd) && questionCount() == 0;
                                   ModalScript::click(d, IDOK);
                               }});
            hideAll();
            PostMessageA(hwnd, WM_COMMAND, 315, 0);  // RECORD
            keptOrEnded(answer == 2, hwnd, page, [&] { return questionCount() > 0 && noCloseToCome(w); });
            EXPECT_EQ(1, record.runs);
            EXPECT_TRUE(stood);
            EXPECT_EQ(1u, questionCount());
            for (GParentWindow* open : GAppWindow::windowListOrder()) destroyHidden(open->hwnd);
            app.app.quitting = false;
            drainQuit();
        }
}
