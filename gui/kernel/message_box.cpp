/*
 * Decides where a message box is shown and brings back its answer. A sink, when set, takes the
 * request whole; otherwise errors go to the pending list and other boxes are built and run on the
 * interface thread. A worker hands its request over and waits, or uses a platform box when there
 * is no interface task queue. Built boxes run through a replaceable runner, by default the modal
 * run. Button ids are the platform's own: 1 OK, 2 Cancel, 6 Yes, 7 No.
 */
#include "gui/kernel/message_box.h"

#include <windows.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>

#include "core/error.h"
#include "core/exceptions.h"
#include "core/task_queue.h"
#include "gui/dialogs/message_box_window.h"
#include "gui/kernel/child_window.h"
#include "gui/kernel/error_queue.h"
#include "gui/kernel/gui_texts.h"
#include "gui/kernel/modal_run.h"
#include "gui/kernel/ui_thread.h"
#include "gui/kernel/window_placement.h"

// Each button holds the address of its text slot, not the text, so a text put into the slot later
// is seen through it.
static const MessageBoxButton okButton[] = {{"OK", 1, &kxguiTexts[(u32)GuiText::ButtonOk]}};
static const MessageBoxButton okCancelButtons[] = {{"OK", 1, &kxguiTexts[(u32)GuiText::ButtonOk]},
                                                   {"Cancel", 2, &kxguiTexts[(u32)GuiText::ButtonCancel]}};
static const MessageBoxButton yesNoButtons[] = {{"Yes", 6, &kxguiTexts[(u32)GuiText::ButtonYes]},
                                                {"No", 7, &kxguiTexts[(u32)GuiText::ButtonNo]}};

const MessageBoxDescription mbError = {32513, "Error", okButton, 1, 1, &kxguiTexts[(u32)GuiText::BoxErrorTitle]};
const MessageBoxDescription mbInformation = {32516, "Information", okButton, 1, 1,
                                             &kxguiTexts[(u32)GuiText::BoxInformationTitle]};
// The value after the button count is the default button's id, not its position: 2 is Cancel here,
// and 6 in mbQuestion is Yes.
const MessageBoxDescription mbWarning = {32515, "Warning", okCancelButtons, 2, 2,
                                         &kxguiTexts[(u32)GuiText::BoxWarningTitle]};
const MessageBoxDescription mbQuestion = {32514, "Question", yesNoButtons, 2, 6,
                                          &kxguiTexts[(u32)GuiText::BoxQuestionTitle]};
const MessageBoxDescription mbKeepQuestion = {32514, "Question", yesNoButtons, 2, 7,
                                              &kxguiTexts[(u32)GuiText::BoxQuestionTitle]};

// Atomic because any thread may ask for a box while these are being set.
static std::atomic<MessageBoxSink> g_sink{nullptr};
static std::atomic<MessageBoxRunner> g_runner{nullptr};

void setMessageBoxSink(MessageBoxSink sink) { g_sink = sink; }
void setMessageBoxRunner(MessageBoxRunner runner) { g_runner = runner; }

i32 runMessageBoxModal(GMessageBox* box, i32 placement) {
    RECT empty{};
    return showModal(box, &empty, placement);
}

i32 runMessageBox(GMessageBox* box, i32 placement) {
    // Loaded once, so a reset to null between the test and the call cannot lead to a null call.
    MessageBoxRunner runner = g_runner.load();
    return runner ? runner(box, placement) : runMessageBoxModal(box, placement);
}

GWindow* prepareBoxOwner(GWindow* owner) {
    GWindow* top = owner ? topLevelOf(owner) : nullptr;
    // This return also covers a null owner, which the code below reads without a test.
    if (!top || !top->hwnd || !IsWindow(top->hwnd)) return nullptr;
    SetWindowPos(top->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    GChildWindow* child = owner->item()->asChildWindow();
    // The focus goes only to a child that could also get it by the Tab key: visible, enabled and a
    // tab stop. The parent's focusChild is set with it so that both name the same child.
    if (child && child->hwnd && IsWindowVisible(child->hwnd) && IsWindowEnabled(child->hwnd) &&
        (GetWindowLongA(child->hwnd, GWL_STYLE) & WS_TABSTOP)) {
        if (GParentWindow* parent = top->item()->asParentWindow()) parent->focusChild = child;
        SetFocus(child->hwnd);
    }
    return top;
}

namespace {
i32 runRequest(const MessageBoxDescription* d, GWindow* owner, const char* text, MessageBoxExtraAction* extra) {
    GWindow* parent = prepareBoxOwner(owner);
    std::unique_ptr<GMessageBox> box(new GMessageBox(parent));
    // 0 is the id of none of the buttons above, so callers can tell a box that was not built from
    // a pressed button.
    if (!box->build(text, extra, d)) return 0;
    return runMessageBox(box.get(), PlaceCentreOnOwnMonitor);
}

// Carries bare pointers to the caller's text, result and extra action, so the caller has to stay
// in its call until run has finished.
class MessageBoxRequest : public CrossThreadRequest {
public:
    MessageBoxRequest(GWindow* owner, const MessageBoxDescription* description, const char* message, i32* result,
                      MessageBoxExtraAction* extra)
        : owner(owner), description(description), message(message), result(result), extraAction(extra) {}
    void run() override { *result = runRequest(description, owner, message, extraAction); }
    GWindow* owner;
    const MessageBoxDescription* description;
    const char* message;
    i32* result;
    MessageBoxExtraAction* extraAction;
};

// Where no interface run exists to show a box in.
i32 platformBox(const MessageBoxDescription* d, const char* text) {
    UINT style = MB_TASKMODAL;
    switch (d->icon) {
    case 32513: style |= MB_ICONHAND | MB_OK; break;
    // MB_DEFBUTTON2 makes Cancel the default, as in mbWarning.
    case 32515: style |= MB_ICONEXCLAMATION | MB_OKCANCEL | MB_DEFBUTTON2; break;
    case 32514: style |= MB_ICONQUESTION | MB_YESNO; break;
    default: style |= MB_ICONASTERISK | MB_OK; break;
    }
    return plainMessageBox(d->title, text, style);
}
}  // namespace

i32 showMessageBox(const MessageBoxDescription* d, GWindow* owner, const char* text, MessageBoxExtraAction* extra) {
    // The sink comes before the test for empty text, so it is also given requests that would show
    // nothing.
    if (MessageBoxSink sink = g_sink.load()) return sink(d, owner, text);
    bool emptySubject = extra && (!extra->subject || !*extra->subject);
    if (emptySubject || !text || !*text) {
        // Nothing to ask counts as agreement: an empty text answers 6 for mbQuestion and 1 for
        // mbWarning. An empty error text answers 1 and is not queued.
        for (u32 i = 0; i < d->count; ++i)
            if (d->buttons[i].id == 1 || d->buttons[i].id == 6) return (i32)d->buttons[i].id;
        if (!emptySubject) return 0;
    }
    // Compared by address: a copy of mbError would run as an ordinary box and block its caller.
    if (d == &mbError) {
        queueMessageBoxRequest(owner, text);
        return 0;
    }
    if (isUiThread()) return runRequest(d, owner, text, extra);
    // Without the interface queue there is nothing to carry the request over, so the worker shows
    // a plain box itself.
    if (!uiTaskQueue()) return platformBox(d, text);
    // Stays the answer if the box cannot be built.
    i32 result = 0;
    callAndWait(new MessageBoxRequest(owner, d, text, &result, extra));
    return result;
}

// The sink is not asked here, but a runner that has been set still runs the box.
void showMessageBoxNow(const char* message, const MessageBoxDescription* description) {
    std::unique_ptr<GMessageBox> box(new GMessageBox(nullptr));
    if (box->build(message, nullptr, description)) runMessageBox(box.get(), PlaceCentreOnOwner);
}

void showMessageBoxLater(const MessageBoxDescription* d, GWindow* owner, const char* text) {
    if (MessageBoxSink sink = g_sink.load()) {
        sink(d, owner, text);
        return;
    }
    if (text && *text) queueMessageBoxRequest(owner, text, d);
}

void reportFailure(GWindow* owner, const std::exception_ptr& failure) {
    GString text;
    try {
        // Rethrowing lets the catch clauses sort the failure by type, so it must not be null.
        // Their order matters: bad_alloc is itself a std::exception and would otherwise get the
        // general text.
        std::rethrow_exception(failure);
    } catch (const GException&) {
        return;
    } catch (const GVerifyException& e) {
        stringAssignText(text, e.text.empty() ? guiText(GuiText::JobFailedUnknown) : e.text.c_str());
    } catch (const std::bad_alloc&) {
        stringAssignText(text, guiText(GuiText::JobOutOfMemory));
    } catch (const std::exception& e) {
        stringFormat(text, guiText(GuiText::JobFailed), e.what());
    } catch (...) {
        stringAssignText(text, guiText(GuiText::JobFailedUnknown));
    }
    showMessageBox(&mbError, owner, text.c_str());
}

i32 showErrorF(GWindow* owner, const char* format, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    // A longer text keeps its first 4095 bytes, since the terminator takes the last place.
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return showMessageBox(&mbError, owner, buffer);
}
