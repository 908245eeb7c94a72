/*
 * Carries the program from start to exit on the UI thread. startApplication makes the application
 * object and runApplication repeats a cycle of starting the init steps, pumping messages and
 * stopping the steps for as long as a restart is requested. A quit is a series of attempts:
 * requestQuit asks the main windows, closes them one at a time and is called again by a timer
 * until none is left, and only then posts the message that ends messageLoop. The quitting flag,
 * the timer and onQuitDone carry the state from one attempt to the next.
 */
#include "gui/kernel/application.h"

#include <shellapi.h>

#include <cstring>

#include "core/exceptions.h"
#include "gui/kernel/gui_texts.h"
#include "gui/kernel/init_step.h"
#include "gui/kernel/item_base.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/message_boxes.h"
#include "gui/kernel/parent_window.h"
#include "gui/kernel/quit_hook.h"
#include "gui/kernel/timers.h"
#include "gui/kernel/ui_thread.h"
#include "gui/kernel/window_procedure.h"
#include "gui/layout/scroll_range.h"

HINSTANCE programInstance = nullptr;

namespace {
GApplication* g_application = nullptr;
u32 g_quitNesting = 0;
// The quit retry timer. It is removed, never freed: its own tick may be what ends the quit.
TimerRecord g_quitTimer;
}  // namespace

GApplication* application() { return g_application; }

// Must be called on the thread that will run the loop, since the current thread's id is stored for
// waking it. Null clears the application and the task queue but leaves the UI thread id as it was.
void setApplication(GApplication* app) {
    g_application = app;
    setUiTaskQueue(app ? &app->taskQueue : nullptr);
    if (app) {
        app->threadId = GetCurrentThreadId();
        app->processId = GetCurrentProcessId();
        app->taskQueue.threadId = app->threadId;
        setUiThreadId(app->threadId);
    }
}

// An empty thread message wakes a loop waiting in GetMessageA, which runs the queued tasks before
// it handles the message.
void UiTaskQueue::notify() { PostThreadMessageA(threadId, 0, 0, 0); }

GApplication::~GApplication() {
    ListenerChain::flushDeferredDeletes(activationList);
    ListenerChain::flushDeferredDeletes(eventList);
    ListenerChain::flushDeferredDeletes(idleList);
    ListenerChain::flushDeferredDeletes(filterList);
    ListenerChain::flushDeferredDeletes(pendingWorkList);
    TaskQueue::dropPending(taskQueue);
}

// Flag 2 shows the text unless the code says it was already reported; flag 1 throws. With flag 2
// alone, as in runApplication, the caller gets false and must stop by itself.
bool MessageBoxErrorHandler::report(const char* text, int code) {
    if ((flags & 2) && code != kFailureSaidElsewhere) plainMessageBox("Error", text, MB_ICONERROR | MB_TASKMODAL | MB_TOPMOST);
    if (flags & 1) throw GException();
    return false;
}

namespace {
// A call that returns normally clears the failing flag, so the sequence fail, fail, succeed, fail
// gives two reports.
class IdleCall : public GItemBase {
public:
    explicit IdleCall(void (*call)()) : call(call) {}
    bool onIdle() override {
        try {
            call();
            failing = false;
        } catch (...) {
            // One box for a run of failures: the box's own loop calls again.
            if (!failing) {
                failing = true;
                const std::exception_ptr failure = std::current_exception();
                callGuarded(nullptr, [&] { reportFailure(nullptr, failure); });
            }
        }
        return false;
    }
    void (*call)();
    bool failing = false;
};
}  // namespace

void installIdleCall(GItemBase*& slot, void (*call)()) {
    GApplication* app = application();
    if (!app) return;
    // While the slot's object is listed with the current application, it stays and the new
    // function is ignored. An object left from elsewhere is deleted and made anew.
    if (slot && slot->lifeRecord()->owner == &app->idleList) return;
    delete slot;
    slot = new IdleCall(call);
    ListenerChain::append(app->idleList, slot->lifeRecord());
}

namespace {
bool doneOr(bool* done) { return done && *done; }
u32 g_loopDepth = 0;
}  // namespace

// Each pass does pending work first, then takes one message; idle listeners run only when the
// queue is empty, just before the wait. A message passes the filter chain and the active window's
// pre-translation before it is dispatched, and either can consume it. The done flag is tested
// again after these calls because any of them may set it; with a null flag only a quit message or
// an error ends the loop.
void messageLoop(bool* done) {
    GApplication* app = application();
    ++g_loopDepth;
    struct Leave {
        // Lowers the depth on every way out, including an exception rethrown below.
        ~Leave() { --g_loopDepth; }
    } leave;
    // A loop inside another one (a modal run) passes the quit message on to the one outside.
    auto quitSeen = [](const MSG& msg) {
        if (g_loopDepth > 1) PostQuitMessage((int)msg.wParam);
    };
    while (!doneOr(done)) {
        if (app && ListenerChain::notifyIdle(app->pendingWorkList)) continue;
        if (doneOr(done)) return;
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) {
            if (msg.message == WM_QUIT) return quitSeen(msg);
        } else {
            if (app) ListenerChain::notifyIdle(app->idleList);
            if (doneOr(done)) return;
            BOOL got = GetMessageA(&msg, nullptr, 0, 0);
            if (got == 0) return quitSeen(msg);
            if (got == -1) return;
        }
        if (doneOr(done)) return;
        if (app) TaskQueue::runPending(app->taskQueue);
        if (doneOr(done)) return;
        if (app && ListenerChain::notifyLoop(app->filterList, &msg)) continue;
        if (doneOr(done)) return;
        if (GParentWindow* active = activeParentWindow) {
            if (active->preTranslateMessage(&msg)) continue;
            if (doneOr(done)) return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        // Exceptions must not pass through the system's dispatch frames, so those kept by the
        // window handlers are thrown here, after DispatchMessageA has returned.
        windowFailures().rethrowIfAny();
    }
}

namespace {
void endQuit(GApplication* app) {
    app->quitting = false;
    removeTimer(&g_quitTimer);
}

// A window kept the quit: a restart it was to make is off too.
void cancelQuit(GApplication* app) {
    endQuit(app);
    app->restartRequested = false;
    stringAssignText(app->restartCommandLine, "");
}

// Asks every main window; 0 when all may close, else the first other answer (1 cancel, 2 wait).
// With closeFirst the first window that may close is sent WM_CLOSE, and 3 is answered.
i32 askMainWindows(bool closeFirst) {
    GWindowMap::Iterator it(parentWindowMap());
    while (GWindowMapEntry* entry = it.next()) {
        GParentWindow* window = static_cast<GParentWindow*>(static_cast<GWindow*>(entry));
        if (!window->countsAsMainWindow()) continue;
        i32 answer = window->queryClose();
        if (answer == 1 || answer == 2) return answer;
        if (answer == 0 && closeFirst) {
            // Posted, not sent, so the window closes only after this attempt has returned to the
            // loop. With two windows that agree, one attempt closes the first, a later one the
            // second, and the one that finds none left goes on to quit.
            PostMessageA(window->hwnd, WM_CLOSE, 0, 0);
            return 3;
        }
    }
    return 0;
}
}  // namespace

void requestQuit() {
    GApplication* app = application();
    // A window may run its own message loop while it is asked; a timer tick or a second request
    // arriving then must not start a nested attempt.
    if (!app || g_quitNesting) return;
    ++g_quitNesting;
    struct Unnest {
        ~Unnest() { --g_quitNesting; }
    } unnest;
    if (!app->quitting) {
        app->quitting = true;
        // Reset only when a new quit begins, so the quit steps run once however many attempts it
        // takes, and run again for a quit that follows a cancelled one.
        onQuitDone = false;
        addTimer(&g_quitTimer, 250, nullptr, quitRetryTimer, 0);
    }
    // A veto leaves quitting set and the timer running, so the request is tried again later.
    if (quitVetoed()) return;
    // The first round only asks: no quit step runs and no window closes until every main window
    // has agreed.
    i32 answer = askMainWindows(false);
    if (answer == 1) return cancelQuit(app);
    if (answer == 2) return;
    if (!onQuitDone) {
        quitInitSteps();
        onQuitDone = true;
    }
    answer = askMainWindows(true);
    if (answer == 1) return cancelQuit(app);
    if (answer != 0) return;
    // The timer is removed before the quit message is posted, so no later tick starts another
    // attempt.
    endQuit(app);
    PostQuitMessage(0);
}

// Null means a plain quit, while an empty string asks for a restart without arguments. The wish is
// stored before requestQuit, so a call during a running quit still changes what follows it.
void quitApplication(const char* restartCommandLine) {
    GApplication* app = application();
    if (!app) return;
    app->restartRequested = restartCommandLine != nullptr;
    stringAssignText(app->restartCommandLine, restartCommandLine ? restartCommandLine : "");
    requestQuit();
}

void quitRetryTimer(TimerRecord*, uintptr_t) {
    GApplication* app = application();
    if (app && app->quitting) requestQuit();
}

// Returns 0 after a normal quit and -1 when the init steps fail to start or an exception gets this
// far. A restart stays in the same process: quitApplication("-Reset") makes the next cycle start
// with reset true, and only that exact text does so.
int runApplication(GApplication* app, HINSTANCE instance, const char* commandLine, i32 showCommand) {
    programInstance = instance;
    stringAssignText(app->commandLine, commandLine ? commandLine : "");
    bool hasCommandLine = commandLine != nullptr;
    app->showCommand = showCommand;
    app->threadId = GetCurrentThreadId();
    app->processId = GetCurrentProcessId();
    MessageBoxErrorHandler handler(2);
    try {
        for (;;) {
            bool reset = hasCommandLine && strcmp(app->commandLine.c_str(), "-Reset") == 0;
            if (!startInitSteps(&handler, reset)) return -1;
            // Nothing sets this flag, so the loop here ends through the quit message.
            bool done = false;
            messageLoop(&done);
            stopInitSteps();
            if (!app->restartRequested) return 0;
            app->quitting = false;
            app->restartRequested = false;
            stringAssignText(app->commandLine, app->restartCommandLine.c_str());
            stringAssignText(app->restartCommandLine, "");
            hasCommandLine = true;
        }
    } catch (...) {
        plainMessageBox("Error", "Unhandled Exception", MB_ICONERROR);
        return -1;
    }
}

int startApplication(HINSTANCE instance, const char* commandLine, i32 showCommand) {
    installToolkitHooks();
    GApplication* app = new GApplication;
    setApplication(app);
    int result = runApplication(app, instance, commandLine, showCommand);
    // Unregistered first, so that application() already answers null while the object is being
    // destroyed.
    setApplication(nullptr);
    delete app;
    return result;
}

// The "runas" verb asks the user for elevation; the result is false when the start fails,
// including when the user declines. This process keeps running either way.
bool relaunchElevated(const char* parameters) {
    char path[261] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof info;
    info.lpVerb = "runas";
    info.lpFile = path;
    info.lpParameters = parameters;
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExA(&info) != FALSE;
}

// Under HKLM: a user's HKCR write lands in the user's own classes and proves nothing.
static const char* const kRightsProbeKey = "Software\\.test_kx_key_36542683746";

// Tests the right by using it: the key is created under HKLM and removed again.
bool canWriteMachineRegistry() {
    HKEY key;
    if (RegCreateKeyA(HKEY_LOCAL_MACHINE, kRightsProbeKey, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kRightsProbeKey);
    return true;
}

bool (*elevatedRelaunch)(const char*) = relaunchElevated;
bool (*machineRightsProbe)() = canWriteMachineRegistry;

namespace {
void toolkitErrorBox(GWindow* owner, const char* text) { showMessageBox(&mbError, owner, text); }
// Once per run, under its own report code.
const u32 kScrollLockReport = 3;
void toolkitScrollLockHint() { reportErrorOnce(kScrollLockReport, guiText(GuiText::ScrollLockHint)); }
}  // namespace

// Only stores the functions, so it can run before the application object exists.
void installToolkitHooks() {
    setErrorBoxHook(toolkitErrorBox);
    scrollLockHint = toolkitScrollLockHint;
}
