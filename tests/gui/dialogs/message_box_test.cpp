// The message-box entry and its error queue through the run seam (boxes built for real, their
// runs recorded), then a few real boxes run modally and ended from a timer of their run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/task_queue.h"
#include "core/localizer.h"
#include "gui/controls/button.h"
#include "gui/controls/button_row.h"
#include "gui/controls/image_label.h"
#include "gui/controls/multi_label.h"
#include "gui/dialogs/message_box_window.h"
#include "gui/kernel/error_queue.h"
#include "gui/kernel/message_boxes.h"
#include "gui/kernel/gui_texts.h"
#include "gui/kernel/init_step.h"
#include "gui/kernel/modal_run.h"
#include "gui/kernel/toolkit_steps.h"
#include "gui/kernel/window_placement.h"
#include "gui/kernel/window_procedure.h"
#include "tests/gui/box_recorder.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/input_fixture.h"

namespace {
// What a run of a box saw.
struct Seen {
    std::string title, text;
    std::vector<std::string> captions;
    // Stays 0 when no button of the box is the default one.
    u32 defaultId = 0;
    bool operator==(const Seen& o) const {
        return title == o.title && text == o.text && captions == o.captions && defaultId == o.defaultId;
    }
};
// Lets gtest print both values in words when a comparison of two Seen objects fails.
std::ostream& operator<<(std::ostream& out, const Seen& s) {
    out << s.title << " | " << s.text << " |";
    for (const std::string& c : s.captions) out << " " << c;
    return out << " | default " << s.defaultId;
}

// Has to run while the box is open: the title is read from the native window, the text and
// captions from the controls.
Seen look(GMessageBox* box) {
    Seen s;
    char title[256] = {};
    GetWindowTextA(box->hwnd, title, sizeof title);
    s.title = title;
    s.text = box->label->text.c_str();
    for (int i = 0; i < box->buttonRow->childCount(); ++i) {
        // The cast is unchecked, so the row may hold nothing but buttons.
        GButton* b = static_cast<GButton*>(box->buttonRow->childAt(i)->asChildWindow());
        s.captions.push_back(b->text.c_str());
        // A button's control id is the answer it gives, so the default is noted in the same
        // numbers as the expected answers.
        if (b->isDefaultButton()) s.defaultId = (u32)GetWindowLongA(b->hwnd, GWL_ID);
    }
    return s;
}

// The run seam for a test: every run is looked at, then answered by `answer` (the default button
// when unset).
struct RunSeam {
    RunSeam() {
        // The runner is a plain function and finds its object through this pointer, which is
        // therefore set before the runner is installed. Only one RunSeam can exist at a time.
        current = this;
        setMessageBoxRunner(run);
    }
    ~RunSeam() {
        // Puts the recorder back rather than nullptr, which would select the real modal run and
        // leave a later box waiting for a user.
        setMessageBoxRunner(recordMessageBox);
        current = nullptr;
    }
    static i32 run(GMessageBox* box, i32 placement) {
        RunSeam* s = current;
        // Recorded before the callbacks run, so inside during a size of 1 means that the first box
        // is open.
        s->seen.push_back(look(box));
        s->placements.push_back(placement);
        if (s->log) s->log->push_back("box " + std::string(box->message.c_str()));
        if (s->during) s->during(box);
        // Without an answer callback the box is answered by its default button, for example 6 for
        // mbQuestion and 2 for mbWarning.
        return s->answer ? s->answer(box) : (i32)box->description->defaultButton;
    }
    std::vector<Seen> seen;
    std::vector<i32> placements;
    // Optional and shared with other recorders, so that the order of boxes and events can be
    // compared in one list.
    std::vector<std::string>* log = nullptr;
    // Runs while the box still exists; what it needs from the box has to be copied out here.
    std::function<void(GMessageBox*)> during;
    std::function<i32(GMessageBox*)> answer;
    static inline RunSeam* current = nullptr;
};

// The pending-error list for the scope, as the first start step makes it.
struct ErrorList {
    // While the list exists an error waits for the loop; without it an error on the interface
    // thread is shown at once.
    ErrorList() { step.start(nullptr, false); }
    // Stopping shows the errors that still wait, so a RunSeam has to be declared before this
    // object in order to outlive it.
    ~ErrorList() { step.stop(); }
    CommonControlsStep step;
};

// Answers 1, unlike the 6 expected from a question with an empty subject, so a call by mistake
// would show up there.
i32 firstOf(GMessageBox*, MessageBoxExtraAction*) { return 1; }
}  // namespace

TEST(MessageBoxService, BoxesAreBuiltFromTheirDescriptions) {
    TestApplication app;
    RunSeam seam;
    // A full stop is added after a letter or digit, so "Saved" becomes "Saved." and "Count: 7"
    // becomes "Count: 7."; the byte \xE9 counts as a letter. Texts ending in '.', '!', '?' or ')'
    // stay as they are.
    struct Case {
        const MessageBoxDescription* d;
        const char* text;
        i32 answer;
        Seen seen;
    } cases[] = {
        {&mbInformation, "Saved", 1, {"Information", "Saved.", {"OK"}, 1}},
        {&mbWarning, "Overwrite the file?", 2, {"Warning", "Overwrite the file?", {"OK", "Cancel"}, 2}},
        {&mbQuestion, "Keep 2 tracks", 6, {"Question", "Keep 2 tracks.", {"&Yes", "&No"}, 6}},
        {&mbQuestion, "Stop now!", 6, {"Question", "Stop now!", {"&Yes", "&No"}, 6}},
        {&mbInformation, "Done.", 1, {"Information", "Done.", {"OK"}, 1}},
        {&mbInformation, "Ends in \xE9", 1, {"Information", "Ends in \xE9.", {"OK"}, 1}},
        {&mbInformation, "Count: 7", 1, {"Information", "Count: 7.", {"OK"}, 1}},
        {&mbInformation, "Ends in (x)", 1, {"Information", "Ends in (x)", {"OK"}, 1}},
    };
    for (const Case& c : cases) {
        seam.seen.clear();
        EXPECT_EQ(c.answer, showMessageBox(c.d, nullptr, c.text)) << c.text;
        ASSERT_EQ(1u, seam.seen.size()) << c.text;
        EXPECT_EQ(c.seen, seam.seen[0]);
    }
    // No owner was given, so the box is centred on its own monitor.
    EXPECT_EQ(PlaceCentreOnOwnMonitor, seam.placements[0]);

    // Titles and captions follow the language file; the English ones stand in for empty texts.
    struct Restore {
        // The texts are global, and a destructor puts them back even if an assertion leaves the
        // test early.
        ~Restore() { restoreDefaultTexts(kxguiModule); }
    } restore;
    kxguiTexts[(u32)GuiText::BoxQuestionTitle] = "Frage";
    kxguiTexts[(u32)GuiText::ButtonYes] = "&Ja";
    kxguiTexts[(u32)GuiText::ButtonNo] = "";
    seam.seen.clear();
    showMessageBox(&mbQuestion, nullptr, "Gut?");
    // The emptied caption falls back to "No" without the '&', which differs from the "&No" that
    // the loaded texts gave above.
    EXPECT_EQ((Seen{"Frage", "Gut?", {"&Ja", "No"}, 6}), seam.seen.at(0));
}

TEST(MessageBoxService, EmptyTextsAndSubjectsAnswerAtOnceErrorsAnswerZero) {
    TestApplication app;
    RunSeam seam;
    // An extra action whose subject is empty means there is nothing to ask about, so the box is
    // skipped and the answer given directly.
    MessageBoxExtraAction empty{"", "caption", firstOf};
    struct Case {
        const MessageBoxDescription* d;
        const char* text;
        MessageBoxExtraAction* extra;
        i32 answer;
    } cases[] = {
        {&mbQuestion, "Replace it?", &empty, 6}, {&mbWarning, "Replace it?", &empty, 1},
        {&mbError, "Replace it?", &empty, 1},    {&mbQuestion, "", nullptr, 6},
        {&mbWarning, nullptr, nullptr, 1},       {&mbError, "", nullptr, 1},
    };
    // With nothing to show, an error answers 1 like a warning; the 0 further down belongs to an
    // error that was really queued. A null text counts as an empty one.
    for (const Case& c : cases) EXPECT_EQ(c.answer, showMessageBox(c.d, nullptr, c.text, c.extra));
    EXPECT_TRUE(seam.seen.empty());

    // An error answers 0 on the interface thread too; its box comes with the loop's tasks.
    ErrorList list;
    // The call returns before the box has been shown: the error stays in the list until the loop
    // is pumped.
    EXPECT_EQ(0, showMessageBox(&mbError, nullptr, "Disk full"));
    EXPECT_TRUE(seam.seen.empty());
    EXPECT_EQ(1u, pendingErrorCount());
    EXPECT_TRUE(pumpUntil([&] { return !seam.seen.empty(); }));
    EXPECT_EQ((Seen{"Error", "Disk full.", {"OK"}, 1}), seam.seen.at(0));
    // A queued error is placed by its owner even when it has none, unlike the question boxes,
    // which were centred on the monitor.
    EXPECT_EQ(PlaceCentreOnOwner, seam.placements.at(0));
    EXPECT_EQ(0u, pendingErrorCount());
}

TEST(MessageBoxService, ErrorsWaitInOrderWithTheNextCaptionAndOverflowOnce) {
    TestApplication app;
    RunSeam seam;
    ErrorList list;
    std::vector<std::string> lastCaptions;
    int arriving = 3;
    seam.during = [&](GMessageBox* box) {
        // More errors arrive while the first box is open; its last button moves on to them.
        if (seam.seen.size() == 1) {
            // Numbering starts at 2 because "Error 1" is the box that is open now.
            for (int i = 0; i < arriving; ++i) showErrorF(nullptr, "Error %d", i + 2);
            // The recorded run has no message loop, so the waiting tasks are run by hand before
            // the caption is read below.
            TaskQueue::runPending(*uiTaskQueue());
        }
        lastCaptions.push_back(box->lastButton->text.c_str());
    };
    showMessageBox(&mbError, nullptr, "Error 1");
    EXPECT_TRUE(pumpUntil([&] { return seam.seen.size() == 4; }));
    std::vector<std::string> texts;
    for (const Seen& s : seam.seen) texts.push_back(s.text);
    EXPECT_EQ((std::vector<std::string>{"Error 1.", "Error 2.", "Error 3.", "Error 4."}), texts);
    const std::string next = guiText(GuiText::BoxNextMessage);
    // The boxes open with 3, 2, 1 and 0 errors behind them, so only the fourth shows "OK".
    EXPECT_EQ((std::vector<std::string>{next, next, next, "OK"}), lastCaptions);

    // 25 while one is open: 20 wait, then the notice, then nothing until the list drains.
    seam.seen.clear();
    arriving = 25;
    seam.during = [&](GMessageBox*) {
        if (seam.seen.size() != 1) return;
        for (int i = 0; i < arriving; ++i) showErrorF(nullptr, "Error %d", i + 2);
        // Of the 25 errors the first 20 wait, and the notice makes 21; the remaining five add
        // nothing to the count.
        EXPECT_EQ(21u, pendingErrorCount());
        EXPECT_TRUE(pendingErrorsOverflowed());
    };
    showMessageBox(&mbError, nullptr, "Error 1");
    // One open box, 20 waiting errors and the notice make 22 runs. Errors 2 to 21 were kept, so
    // index 20 is "Error 21" and index 21 the notice; errors 22 to 26 were dropped.
    EXPECT_TRUE(pumpUntil([&] { return seam.seen.size() == 22; }));
    EXPECT_EQ("Error 21.", seam.seen[20].text);
    EXPECT_EQ(guiText(GuiText::BoxMessagesDropped), seam.seen[21].text);
    EXPECT_FALSE(pendingErrorsOverflowed());
    seam.during = nullptr;
    // Once the list has drained and the overflow mark is gone, a new error is accepted again.
    showMessageBox(&mbError, nullptr, "Accepted again");
    EXPECT_TRUE(pumpUntil([&] { return seam.seen.size() == 23; }));
    EXPECT_EQ("Accepted again.", seam.seen.back().text);
}

TEST(MessageBoxService, WorkersQueueErrorsWhileAnotherWaitsOnAQuestion) {
    TestApplication app;
    RunSeam seam;
    ErrorList list;
    std::atomic<int> done{0};
    std::atomic<i32> answer{-1};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&, w] {
            // Four workers with four errors each make 16, below the 20 that can wait, so none is
            // dropped however the threads are timed.
            for (int i = 0; i < 4; ++i) showErrorF(nullptr, "Worker %d error %d", w, i);
            ++done;
        });
    workers.emplace_back([&] {
        // Unlike the errors, the question holds its worker until the interface thread has answered
        // it.
        answer = showMessageBox(&mbQuestion, nullptr, "Go on?");
        ++done;
    });
    // 16 errors and one question make 17 boxes. The pumping has to come before the joins, because
    // the worker with the question can't finish while this thread isn't handling its box.
    EXPECT_TRUE(pumpUntil([&] { return done == 5 && seam.seen.size() == 17; }));
    for (std::thread& t : workers) t.join();
    EXPECT_EQ(6, answer);
    EXPECT_EQ(17u, seam.seen.size());
    EXPECT_EQ(0u, pendingErrorCount());
}

TEST(MessageBoxService, QueuedErrorsComeBeforeTheNextModalState) {
    TestApplication app;
    std::vector<std::string> log;
    RunSeam seam;
    seam.log = &log;
    ErrorList list;
    RecordingListener listener(&log, "listener");
    ListenerChain::append(app.app.eventList, listener.lifeRecord());
    // Only queued here: nothing has pumped the loop, so its box is still waiting when the scope
    // below begins.
    showError("First");
    {
        // Entering the scope shows "First" and then reports the event. "Second" is queued inside
        // and shown by postModalEvent before its own event, and leaving the scope gives the third
        // event.
        ModalScope scope(nullptr, nullptr);
        showError("Second");
        postModalEvent(&scope);
    }
    EXPECT_EQ((std::vector<std::string>{"box First", "listener.event", "box Second", "listener.event",
                                        "listener.event"}),
              log);
}

TEST(MessageBoxService, WithoutTheListErrorsAreShownAtOnceOrCarriedFromAWorker) {
    TestApplication app;
    RunSeam seam;
    // The case depends on there being no list, so it stops here if one has been left behind.
    ASSERT_FALSE(pendingBoxListExists());
    showError("Before the start");
    ASSERT_EQ(1u, seam.seen.size());
    std::thread worker([] { showError("From a worker"); });
    // Joining without pumping works because an error doesn't make its worker wait; the box is
    // still to come, as the unchanged count shows.
    worker.join();
    EXPECT_EQ(1u, seam.seen.size());
    EXPECT_TRUE(pumpUntil([&] { return seam.seen.size() == 2; }));
    EXPECT_EQ("From a worker.", seam.seen[1].text);
}

namespace {
// Quits as soon as the run has started; its stop reports an error, as a failed save at exit does.
class LateErrorStep : public GInitStep {
public:
    // The quit message is already posted when the loop begins, so the loop ends without user
    // input.
    void afterAllStarted() override { PostQuitMessage(0); }
    void stop() override { showError("Settings not saved"); }
};
}  // namespace

// No loop runs the wake-up of an error queued after the message loop ended: the first step's stop
// shows it before the run ends instead of dropping it with the list.
TEST(MessageBoxService, ErrorsQueuedAfterTheLoopEndedAreShownBeforeTheRunEnds) {
    TestApplication app;
    RunSeam seam;
    CommonControlsStep controls;
    LateErrorStep late;
    // Slot 0 makes the error list and slot 5 reports into it while stopping, so the list has to be
    // still there when the later slot is stopped.
    initSteps[0] = &controls;
    initSteps[5] = &late;
    struct Clear {
        // The slots are global and point at locals of this test. This object is declared after
        // them, so it is destroyed first and clears the slots while the steps still exist.
        ~Clear() { initSteps[0] = initSteps[5] = nullptr; }
    } clear;
    // The result is the exit code given to PostQuitMessage.
    EXPECT_EQ(0, runApplication(&app.app, nullptr, "", SW_SHOW));
    ASSERT_EQ(1u, seam.seen.size());
    EXPECT_EQ("Settings not saved.", seam.seen[0].text);
    EXPECT_FALSE(pendingBoxListExists());
}

namespace {
// The modal run in place of the recorder for the scope.
struct RealBoxes {
    // With nullptr no runner is installed, so boxes run in their real modal loop and need a script
    // to end them.
    RealBoxes() { setMessageBoxRunner(nullptr); }
    ~RealBoxes() { setMessageBoxRunner(recordMessageBox); }
};

GMessageBox& asBox(GDialog& d) { return static_cast<GMessageBox&>(d); }

void pressKey(GDialog& d, u32 vk) {
    // Posted to the dialog's window whatever has the focus; in the release, the two top bits mark
    // a key that was down and is now going up.
    PostMessageA(d.hwnd, WM_KEYDOWN, vk, 0);
    PostMessageA(d.hwnd, WM_KEYUP, vk, 0xC0000000);
}

// How many distinct colours a window's client area shows.
size_t coloursIn(HWND window) {
    RECT r;
    GetClientRect(window, &r);
    // Reads what is on the screen, so the window has to be painted before the call.
    HDC dc = GetDC(window);
    std::vector<COLORREF> seen;
    for (i32 y = 0; y < r.bottom; ++y)
        for (i32 x = 0; x < r.right; ++x) {
            // A pixel outside the visible region gives CLR_INVALID, which is counted as a colour
            // like the others.
            COLORREF c = GetPixel(dc, x, y);
            if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
        }
    ReleaseDC(window, dc);
    return seen.size();
}

RECT rectIn(HWND window, HWND parent) {
    RECT r;
    GetWindowRect(window, &r);
    // The rectangle is mapped as two points, from screen coordinates to the client area of the
    // parent.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}
}  // namespace

TEST(MessageBoxWindow, OnlyAButtonEndsABoxWithoutCancelEscEndsAWarning) {
    TestApplication app;
    RealBoxes real;
    bool openAfter = false;
    ModalScript yesNo(TypeMessageBox, {
        [](GDialog& d) {
            pressKey(d, VK_ESCAPE);
            PostMessageA(d.hwnd, WM_CLOSE, 0, 0);
            // Command 2 is not among the answers of a Yes/No box, so it has to be ignored like Esc
            // and the close box.
            PostMessageA(d.hwnd, WM_COMMAND, 2, 0);
        },
        [&](GDialog& d) {
            // A result of -1 means that the dialog hasn't been ended; it is checked a step later,
            // after the three posted attempts could be handled.
            openAfter = IsWindow(d.hwnd) && d.result == -1;
            ModalScript::unmark(d);
            asBox(d).cancelButton->click();
        },
    });
    // For a question the cancel button is No, so clicking it answers 7.
    EXPECT_EQ(7, showMessageBox(&mbQuestion, nullptr, "Keep the take?"));
    EXPECT_TRUE(openAfter);

    struct Case {
        const char* what;
        std::function<void(GDialog&)> act;
    } cases[] = {
        {"Esc", [](GDialog& d) { pressKey(d, VK_ESCAPE); }},
        {"the close box", [](GDialog& d) { PostMessageA(d.hwnd, WM_CLOSE, 0, 0); }},
    };
    for (const Case& c : cases) {
        ModalScript warning(TypeMessageBox, {[&](GDialog& d) {
            ModalScript::unmark(d);
            c.act(d);
        }});
        EXPECT_EQ(2, showMessageBox(&mbWarning, nullptr, "Overwrite?")) << c.what;
    }
}

// The focus starts on the default button: Space, pressed on what has the focus, answers as Enter
// does; a question whose Yes drops work answers No.
TEST(MessageBoxWindow, SpaceAnswersTheDefaultButton) {
    TestApplication app;
    RealBoxes real;
    const struct {
        const MessageBoxDescription* d;
        i32 answer;
    } cases[] = {{&mbQuestion, IDYES}, {&mbKeepQuestion, IDNO}, {&mbWarning, IDCANCEL}, {&mbInformation, IDOK}};
    for (const auto& c : cases) {
        ModalScript script(TypeMessageBox, {[](GDialog& d) {
            // The focus may not have reached the box yet when the step begins, and the keys would
            // go to the wrong window, so this waits until a child of the box has it.
            ModalScript::pumpInStep([&] { return GetFocus() && IsChild(d.hwnd, GetFocus()); });
            const HWND focused = GetFocus();
            ModalScript::unmark(d);
            PostMessageA(focused, WM_KEYDOWN, VK_SPACE, 0);
            PostMessageA(focused, WM_KEYUP, VK_SPACE, 0xC0000000);
        }});
        EXPECT_EQ(c.answer, showMessageBox(c.d, nullptr, "Go on?")) << c.d->title << " " << c.d->defaultButton;
    }
}

TEST(MessageBoxWindow, TheExtraActionDecidesWhetherTheBoxEnds) {
    TestApplication app;
    RealBoxes real;
    struct Count {
        static i32 act(GMessageBox* box, MessageBoxExtraAction* extra) {
            int& calls = *static_cast<int*>(extra->data);
            EXPECT_TRUE(box->isKindOf(TypeMessageBox));
            // The first call returns -1, which keeps the box open; the second returns 7, which
            // ends it.
            return ++calls == 1 ? -1 : 7;
        }
    };
    int calls = 0;
    // The counter travels through the action's data pointer, as the callback is a plain function
    // without captures.
    MessageBoxExtraAction extra{"take 3", "Applies to take 3", Count::act, &calls};
    bool openAfterFirst = false;
    std::string caption;
    ModalScript script(TypeMessageBox, {
        [&](GDialog& d) {
            GMessageBox& box = asBox(d);
            ASSERT_NE(nullptr, box.buttonRow);
            // Command 1000 stands for the extra action; it is sent twice, once in each step.
            PostMessageA(d.hwnd, WM_COMMAND, 1000, 0);
        },
        [&](GDialog& d) {
            openAfterFirst = IsWindow(d.hwnd) && d.result == -1;
            ModalScript::post(d, 1000);
        },
    });
    // The warning's own buttons answer 1 or 2, so a 7 can only be the value that the extra action
    // returned.
    EXPECT_EQ(7, showMessageBox(&mbWarning, nullptr, "Delete it?", &extra));
    EXPECT_TRUE(openAfterFirst);
    EXPECT_EQ(2, calls);
}

TEST(MessageBoxWindow, TheIconIsDrawnBesideTheMessage) {
    TestApplication app;
    RealBoxes real;
    size_t iconColours = 0, backgroundColours = 0;
    RECT icon{}, text{};
    ModalScript script(TypeMessageBox, {
        [&](GDialog& d) {
            GMessageBox& box = asBox(d);
            UpdateWindow(d.hwnd);
            // Paints the box and its children before returning, so the pixels can be read right
            // after this.
            RedrawWindow(d.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            iconColours = coloursIn(box.iconLabel->hwnd);
            backgroundColours = coloursIn(box.buttonRow->childAt(0)->asChildWindow()->hwnd);
            icon = rectIn(box.iconLabel->hwnd, d.hwnd);
            text = rectIn(box.label->hwnd, d.hwnd);
            // With this variable set the step returns without clicking No, so the box stays open
            // until something else ends it.
            if (getenv("RAVO_KEEP_BOX")) return;
            ModalScript::unmark(d);
            asBox(d).cancelButton->click();
        },
    });
    showMessageBox(&mbQuestion, nullptr, "Save the changes to the sound?");
    // A label showing nothing but its background would give a single colour.
    EXPECT_GE(iconColours, 4u);
    EXPECT_GT(icon.right - icon.left, 15);
    EXPECT_LE(icon.right, text.left);
    // Together with the next check this means that the two overlap vertically, so the icon is
    // beside the text and not above or below it.
    EXPECT_LT(icon.top, text.bottom);
    EXPECT_GT(icon.bottom, text.top);
    (void)backgroundColours;
}

TEST(ModalDialog, TheCloseBoxIsACancelCommand) {
    TestApplication app;
    class Counting : public GDialog {
    public:
        Counting() : GDialog(nullptr, nullptr) {}
        bool onCommand(u32 command, GStateQuery* query) override {
            commands.push_back(command);
            // The base class has to see the command as well, since it ends the modal run.
            return GDialog::onCommand(command, query);
        }
        std::vector<u32> commands;
    } dialog;
    ASSERT_TRUE(createTopLevelWindow(&dialog, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, "counting"));
    SetWindowPos(dialog.hwnd, nullptr, 10, 10, 120, 80, SWP_NOZORDER | SWP_NOACTIVATE);
    ModalScript script(TypeDialog, {[](GDialog& d) {
        ModalScript::unmark(d);
        PostMessageA(d.hwnd, WM_CLOSE, 0, 0);
    }});
    RECT empty{};
    EXPECT_EQ(2, showModal(&dialog, &empty, PlaceCentreOnOwner));
    // The close box arrives as command 2 exactly once, and the same 2 is the result of the run.
    EXPECT_EQ((std::vector<u32>{2}), dialog.commands);
    // Modeless, the close box still destroys the window.
    EXPECT_TRUE(IsWindow(dialog.hwnd));
    // The same message, now outside a modal run, takes the other path and the window is gone when
    // the call returns.
    SendMessageA(dialog.hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(dialog.hwnd));
}

TEST(MessageBoxService, TheOwnerComesForwardWithItsFocusAndMayDieWhileItsErrorWaits) {
    TestApplication app;
    RunSeam seam;
    Log log;
    InputFrame frame(&log, 20, 20, 200, 120);
    Pane* field = (new Pane(&frame, &log, "field"))->place(10, 10, 80, 20);
    // Makes the pane a control that the Tab order, and with it the focus handling, can reach.
    SetWindowLongA(field->hwnd, GWL_STYLE, GetWindowLongA(field->hwnd, GWL_STYLE) | WS_TABSTOP);
    GWindow* boxOwner = nullptr;
    HWND focused = nullptr;
    seam.during = [&](GMessageBox* box) {
        boxOwner = box->ownerWindow();
        focused = GetFocus();
    };
    EXPECT_EQ(6, showMessageBox(&mbQuestion, field, "Apply to the field?"));
    // The pane was passed as the owner, but the box belongs to the top-level frame around it,
    // while the focus goes to the pane itself.
    EXPECT_EQ(&frame, boxOwner);
    EXPECT_EQ(field->hwnd, focused);
    EXPECT_EQ(field, frame.focusChild);

    // A queued error's box has no parent; an owner gone meanwhile is skipped, the message shown.
    ErrorList list;
    InputFrame* gone = new InputFrame(&log, 40, 40, 100, 80);
    showMessageBox(&mbError, gone, "Owner gone");
    showMessageBox(&mbError, field, "Owner here");
    // Both the window and its object are gone while the error still waits, so the queue must not
    // use the owner it was given.
    gone->destroyNative();
    delete gone;
    seam.seen.clear();
    std::vector<GWindow*> owners;
    seam.during = [&](GMessageBox* box) { owners.push_back(box->ownerWindow()); };
    EXPECT_TRUE(pumpUntil([&] { return seam.seen.size() == 2; }));
    EXPECT_EQ("Owner gone.", seam.seen[0].text);
    // Neither box has an owner window, not even the one whose owner still exists.
    EXPECT_EQ((std::vector<GWindow*>{nullptr, nullptr}), owners);
    // The focus made the frame active: its end would wait for a window manager.
    SetWindowLongA(frame.hwnd, GWL_STYLE, GetWindowLongA(frame.hwnd, GWL_STYLE) & ~WS_VISIBLE);
}
