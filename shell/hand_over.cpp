#include "shell/hand_over.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "app/program_texts.h"
#include "app/window_kinds.h"
#include "core/gfile.h"
#include "core/parse.h"
#include "core/paths.h"
#include "core/task_queue.h"
#include "gui/frame/file_placer.h"
#include "gui/frame/object_window.h"
#include "gui/kernel/application.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/modal_run.h"
#include "gui/kernel/timers.h"
#include "gui/kernel/window_placement.h"
#include "shell/command_line.h"

std::vector<std::string> queuedFiles;
u32 queuedCount = 0;
u32 stopRequests = 0;

namespace {
GFile g_lock;
TimerRecord g_pollTimer, g_openTimer;
// A stop request began the quit under way: the run ends with it.
bool g_stopHonoured = false;
const u32 kStep = 100;

GString dataFile(const char* name) {
    GString path = dataFolder();
    stringAppendChar(path, '\\');
    stringAppend(path, name);
    return path;
}

bool commandFilePending() { return pathIsFile(dataFile("command").c_str()); }

void defaultOpen(GObjectWindow* target, u32 kind, const char* path) { openDocumentInWindow(target, kind, path); }

// The file names of a command in order, and whether it asks to stop (what follows "-stop" counts not).
bool commandFiles(const char* text, std::vector<std::string>& names) {
    ArgumentList arguments;
    splitCommandLine(arguments, text);
    for (u32 i = 0; i < arguments.count; ++i) {
        const char* argument = arguments.arguments[i];
        if (strcmp(argument, "-stop") == 0) return true;
        if (optionTakesValue(argument)) {
            ++i;
            continue;
        }
        if (argument[0] != '-' && argument[0]) names.push_back(argument);
    }
    return false;
}

// The command's text, read with every sharing allowed: the start that put it in place may still
// hold it for a moment after its rename, with the delete access a rename takes.
bool readCommand(const char* path, GString& text) {
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(h, &size) && size.QuadPart < (1 << 20);
    if (ok) {
        const DWORD length = (DWORD)size.QuadPart;
        char* bytes = stringGrow(text, length + 1);
        DWORD read = 0;
        ok = ReadFile(h, bytes, length, &read, nullptr) && read == length;
        bytes[ok ? length : 0] = 0;
        text.length = ok ? length : 0;
    }
    CloseHandle(h);
    return ok;
}

// Takes the command this start wrote back from the data folder; false when the running instance
// took it first. Whoever renames "command" away owns it.
bool withdrawCommand(const WrittenCommand& own) {
    GString command = dataFile("command"), back = dataFile("command.");
    stringAppendFormat(back, "%lu", GetCurrentProcessId());
    deleteFile(back.c_str());
    if (!moveFile(command.c_str(), back.c_str())) return false;
    if (own.isAt(back.c_str())) {
        deleteFile(back.c_str());
        return true;
    }
    // Ours was taken and another start's stood in its place: that one goes back.
    moveFile(back.c_str(), command.c_str());
    return false;
}

// Opens the queued names outside the poll tick, so that a question asked by a page that opens
// does not stop the polling while it stands.
TaskRing g_openRing;
class OpenQueuedTask : public QueuedTask {
public:
    void run() override { openQueuedFiles(); }
};
}  // namespace

void (*openQueuedFile)(GObjectWindow* target, u32 kind, const char* path) = defaultOpen;

void WrittenCommand::close() {
    if (handle) CloseHandle(handle);
    handle = nullptr;
}

bool WrittenCommand::isAt(const char* path) const {
    FileInfo info;
    return handle && fileInfo(path, &info) && sameFile(info, file);
}

namespace {
bool holdFile(const char* path, WrittenCommand& written) {
    written.close();
    HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    written.handle = h;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) {
        written.close();
        return false;
    }
    written.file.volumeSerial = info.dwVolumeSerialNumber;
    written.file.indexHigh = info.nFileIndexHigh;
    written.file.indexLow = info.nFileIndexLow;
    return true;
}
}  // namespace

bool writeCommandFile(const char* name, const char* text, WrittenCommand* written) {
    GString target = dataFile(name);
    GFile file;
    if (!fileOpen(file, target.c_str(), FileMode::WriteReplace | FileFlag::Quiet)) return false;
    // Written under a fresh name; it is kept when closed, then moved into place.
    file.flags &= ~(u32)FileFlag::DeleteOnClose;
    GString temp(file.name);
    bool ok = fileWriteText(file, text) && fileClose(file) && (!written || holdFile(temp.c_str(), *written));
    if (!ok || !moveFile(temp.c_str(), target.c_str())) {
        if (written) written->close();
        deleteFile(temp.c_str());
        return false;
    }
    return true;
}

GString handOverCommand(const char* commandLine) {
    ArgumentList arguments;
    splitCommandLine(arguments, commandLine);
    GString out;
    bool value = false;  // the argument is an option's value
    for (u32 i = 0; i < arguments.count; ++i) {
        GString argument(arguments.arguments[i]);
        const bool name = !value && argument.length && argument.data[0] != '-';
        value = !value && optionTakesValue(argument.c_str());
        char full[MAX_PATH];
        // A device's reserved name would become the device itself: it goes as given, to be said as such.
        const bool asGiven = !name || fileNameFault(argument.c_str()) == FileNameFault::Reserved;
        DWORD n = asGiven ? 0 : GetFullPathNameA(argument.c_str(), sizeof full, full, nullptr);
        if (n && n < sizeof full) stringAssignText(argument, full);
        if (out.length) stringAppendChar(out, ' ');
        const bool quoted = !argument.length || strchr(argument.c_str(), ' ');
        if (quoted) stringAppendChar(out, '"');
        stringAppend(out, argument.c_str());
        if (quoted) stringAppendChar(out, '"');
    }
    if (!out.length) stringAssignText(out, "-nop");
    return out;
}

HandOver handOverToRunningInstance(const char* commandLine) {
    const GString text = handOverCommand(commandLine);
    const char* command = text.c_str();
    i32 budget = 5000;
    GString folder = dataFolder();
    if (!folder.length || !pathIsDirectory(folder.c_str())) {
        if (!folder.length || !ensureDataFolder()) return HandOver::NoDataFolder;
    }
    GString lockPath = dataFile("running");
    GString commandPath = dataFile("command");
    bool written = false;
    WrittenCommand own;
    while (budget > 0) {
        if (fileOpen(g_lock, lockPath.c_str(), FileMode::Write | FileFlag::Quiet)) {
            if (pathExists(commandPath.c_str())) deleteFile(commandPath.c_str());
            return HandOver::First;
        }
        if (written) {
            // Gone, or another start's in its place: the running instance took ours.
            if (!own.isAt(commandPath.c_str())) return HandOver::Passed;
        } else if (!pathIsFile(commandPath.c_str())) {
            AllowSetForegroundWindow(ASFW_ANY);
            if (writeCommandFile("command", command, &own)) {
                written = true;
                continue;
            }
        }
        Sleep(kStep);
        budget -= kStep;
    }
    // The running instance takes no command: a start that cannot hand over must not be silent,
    // nor leave its command to open later after it said so.
    if (written && !withdrawCommand(own)) return HandOver::Passed;
    return HandOver::NotTaken;
}

GString handOverFailureText(const char* commandLine) {
    std::vector<std::string> names;
    commandFiles(handOverCommand(commandLine).c_str(), names);
    GString text(ravoText(names.empty() ? RavoText::HandOverNoAnswer : RavoText::HandOverFilesNotOpened));
    for (const std::string& name : names) {
        stringAppend(text, "\n");
        stringAppend(text, name.c_str());
    }
    return text;
}

void releaseInstanceLock() {
    if (g_lock.isOpen()) fileCloseQuietly(g_lock);
}

i32 runningStopWaitMs = 2000;

bool requestRunningInstanceStop() {
    GString folder = dataFolder();
    if (!folder.length || !pathIsDirectory(folder.c_str())) return true;
    GString lockPath = dataFile("running");
    i32 budget = runningStopWaitMs;
    bool written = false;
    bool asked = false;
    for (;;) {
        if (budget <= 0 && !asked) {
            asked = true;
            budget = runningStopWaitMs;
            showMessageBox(&mbInformation, nullptr, ravoText(RavoText::CloseRunningProgram));
        } else if (budget <= 0) {
            // An instance that does not end (a question of its own, a hang) must not hold the
            // installer forever: the user decides.
            if (showMessageBox(&mbQuestion, nullptr, ravoText(RavoText::StillRunningQuestion)) != IDYES) return false;
            budget = runningStopWaitMs;
        }
        HANDLE h = CreateFileA(lockPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return true;
        }
        DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) return true;
        if (!commandFilePending() && !written && writeCommandFile("command", "-stop")) {
            written = true;
            continue;
        }
        Sleep(kStep);
        budget -= kStep;
    }
}

void pollCommandFile() {
    GString path = dataFile("command");
    if (!pathIsFile(path.c_str())) return;
    // Taken by renaming it away, so that a start that gives up and takes its command back and this
    // read never both have it.
    GString taken = dataFile("command.taken");
    deleteFile(taken.c_str());
    if (!moveFile(path.c_str(), taken.c_str())) return;
    const u32 queuedBefore = queuedCount;
    GString text;
    if (readCommand(taken.c_str(), text)) {
        std::vector<std::string> names;
        if (commandFiles(text.c_str(), names)) ++stopRequests;
        for (std::string& name : names) {
            if (std::find(queuedFiles.begin(), queuedFiles.end(), name) != queuedFiles.end()) continue;
            queuedFiles.push_back(std::move(name));
            ++queuedCount;
        }
    }
    deleteFile(taken.c_str());
    // New names open at once rather than on the next open tick, but not inside this tick; the
    // open tick retries what waits.
    if (queuedCount > queuedBefore && !stopRequests && g_pollTimer.id && !g_openRing.last)
        TaskQueue::enqueue(g_openRing, new OpenQueuedTask);
}

u32 windowKindForFile(const char* name) {
    const char* dot = strrchr(name, '.');
    const char* extension = dot ? dot + 1 : "";
    if (strcmp(extension, "ovt") == 0) return KindSpectrum;
    if (strcmp(extension, "md") == 0) return KindNotesEditor;
    if (strcmp(extension, "bins") == 0) return KindInstrument;
    for (const char* sound : {"wav", "ravo", "mp3", "mp2", "ogg", "avi", "mkv", "mp4", "ts", "dls"})
        if (strcmp(extension, sound) == 0) return KindEditor;
    return KindAnalyzer;
}

namespace {
GObjectWindow* firstObjectWindow() {
    if (objectWindowCount == 0) return nullptr;
    for (GParentWindow* w = firstWindowOfKind(TypeAppWindow); w; w = nextWindowOfKind(w, GW_HWNDNEXT, TypeAppWindow))
        if (w->isKindOf(TypeObjectWindow) && !w->destroyed()) return static_cast<GObjectWindow*>(w);
    return nullptr;
}
}  // namespace

void openQueuedFiles() {
    GApplication* app = application();
    const bool quitting = app && app->quitting;
    // A stop's quit that was cancelled stands no more; one that closed every window ends the run.
    if (!quitting && objectWindowCount) g_stopHonoured = false;
    if (topModalScope()) return;
    // Stop requests are taken before the names: with none queued the walk below never runs.
    if (stopRequests) {
        stopRequests = 0;
        g_stopHonoured = true;
        requestQuit();
        return;
    }
    // Not into windows a quit is closing: the names wait for its cancel, or for the run after it.
    if (queuedCount == 0 || quitting) return;
    GObjectWindow* target = firstObjectWindow();
    if (!target) return;
    activateWindow(target);
    // By index: a question of a page that opens lets the polling queue more names meanwhile.
    for (size_t i = 0; i < queuedFiles.size(); ++i) {
        if (queuedFiles[i].empty()) continue;
        std::string path;
        path.swap(queuedFiles[i]);
        --queuedCount;
        // A name that cannot be opened is said by its page; what else fails is said here, and the
        // walk goes on.
        try {
            openQueuedFile(target, windowKindForFile(path.c_str()), path.c_str());
        } catch (...) {
            reportFailure(target, std::current_exception());
        }
        if (topModalScope() || stopRequests) return;
    }
    queuedFiles.clear();
    queuedCount = 0;
}

void startHandOverTimers() {
    g_stopHonoured = false;
    addTimer(&g_pollTimer, 170, nullptr, [](TimerRecord*, uintptr_t) { pollCommandFile(); });
    addTimer(&g_openTimer, 270, nullptr, [](TimerRecord*, uintptr_t) { openQueuedFiles(); });
    queuedCount = 0;
    for (const std::string& name : queuedFiles)
        if (!name.empty()) ++queuedCount;
}

void stopHandOverTimers() {
    removeTimer(&g_pollTimer);
    removeTimer(&g_openTimer);
    TaskQueue::clear(g_openRing);
}

void restartForQueuedNames() {
    GApplication* app = application();
    if (!app || app->restartRequested || g_stopHonoured || queuedCount == 0) return;
    app->restartRequested = true;
    stringAssignText(app->restartCommandLine, "");
}
