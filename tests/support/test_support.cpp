#include "tests/support/test_support.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "core/paths.h"
#include "core/processor_fault.h"
#include "tests/support/fault_check.h"
#include "tests/support/run_verdict.h"
#include "tests/support/starting_threads.h"
#include "tests/support/wait_limit.h"

std::vector<RecordedBox>& recordedBoxes() {
    static std::vector<RecordedBox> boxes;
    return boxes;
}

// Answers the box's default button.
static int recordBox(const char* title, const char* text, unsigned style) {
    recordedBoxes().push_back({title ? title : "", text ? text : ""});
    bool second = (style & MB_DEFMASK) == MB_DEFBUTTON2;
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return second ? IDCANCEL : IDOK;
    case MB_YESNO: return second ? IDNO : IDYES;
    default: return IDOK;
    }
}

namespace {
struct TimedWork {
    const std::function<void()>* work;
    bool threw = false;
};

DWORD WINAPI runTimedWork(void* argument) {
    TimedWork* timed = static_cast<TimedWork*>(argument);
    try {
        (*timed->work)();
    } catch (...) {
        timed->threw = true;
    }
    return 0;
}
}  // namespace

bool endsWithin(u32 milliseconds, const std::function<void()>& work) {
    TimedWork timed{&work};
    HANDLE thread = CreateThread(nullptr, 0, runTimedWork, &timed, 0, nullptr);
    if (!thread) return false;
    if (WaitForSingleObject(thread, milliseconds) != WAIT_OBJECT_0) {
        // The work may hold any lock of the process: only the whole program can be ended safely.
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        fprintf(stderr, "%s.%s: the work did not end within %u ms\n", test ? test->test_suite_name() : "?",
                test ? test->name() : "?", (unsigned)milliseconds);
        fflush(stdout);
        fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 3);
    }
    CloseHandle(thread);
    return !timed.threw;
}

void removeTree(const std::string& folder) {
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string name = data.cFileName;
            if (name == "." || name == "..") continue;
            std::string path = folder + "\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeTree(path);
            } else {
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(h, &data));
        FindClose(h);
    }
    RemoveDirectoryA(folder.c_str());
}

TempDir::TempDir() {
    static unsigned serial = 0;
    char name[64];
    snprintf(name, sizeof name, "\\ravo_test_%lu_%u", GetCurrentProcessId(), serial++);
    root = std::string(tempFolder().c_str()) + name;
    removeTree(root);
    CreateDirectoryA(root.c_str(), nullptr);
}

namespace {
// The files and folders left in the folder, named from it.
void addWhatStayed(const std::string& folder, const std::string& prefix, std::string& stayed) {
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            const size_t before = stayed.size();
            addWhatStayed(folder + "\\" + name, prefix + name + "\\", stayed);
            if (stayed.size() > before) continue;
        }
        stayed += " " + prefix + name;
    } while (FindNextFileA(h, &data));
    FindClose(h);
}
}  // namespace

// A file still open, in the test or in what it made, keeps the folder: the test fails naming it. What
// another thread closes a moment later may still go.
TempDir::~TempDir() {
    const auto gone = [this] {
        removeTree(root);
        return GetFileAttributesA(root.c_str()) == INVALID_FILE_ATTRIBUTES;
    };
    if (gone() || pollUntil(gone)) return;
    std::string stayed;
    addWhatStayed(root, "", stayed);
    ADD_FAILURE() << "the temporary folder " << root << " could not be removed; what stayed:"
                  << (stayed.empty() ? " the folder itself" : stayed);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
    FILE* f = fopen(file(name).c_str(), "wb");
    ASSERT_NE(f, nullptr) << name;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

std::string TempDir::read(const std::string& name) const { return readWholeFile(file(name)); }

std::string u32le(u32 v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

std::string languageFile(const std::vector<std::string>& texts) {
    std::string offsets, block;
    for (const std::string& t : texts) {
        offsets += u32le((u32)block.size());
        block += t + '\0';
    }
    return u32le((u32)texts.size()) + u32le((u32)block.size()) + offsets + block;
}

std::string readWholeFile(const std::string& path) {
    std::string bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return bytes;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    fclose(f);
    return bytes;
}

bool TempDir::exists(const std::string& name) const {
    return GetFileAttributesA(file(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> TempDir::list() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((root + "\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name = data.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(h, &data));
    FindClose(h);
    return names;
}

namespace {
// A crash prints where it happened, so a fault in a run can be found without a debugger.
LONG WINAPI reportCrash(EXCEPTION_POINTERS* info) {
    char report[4096];
    describeFault(info, faultingThread(), report, sizeof report);
    sayOnErrorOutput("crash: ", report);
    return EXCEPTION_CONTINUE_SEARCH;
}
}  // namespace

int main(int argc, char** argv) {
    noteThreadsWithoutAttach();
    SetUnhandledExceptionFilter(reportCrash);
    // Tests keep to a data folder of their own and never show a box on the screen.
    setProductName("RavoTests");
    plainMessageBox = recordBox;
    testing::InitGoogleTest(&argc, argv);
    installFaultCheck();
    // googletest starts a thread that watches a thread from that thread's first result or trace on. A
    // test may end the process at once after its first result, and a thread still starting then kills
    // the process on 32-bit Wine: the main thread's watcher is started here, before the tests.
    { testing::ScopedTrace first(__FILE__, __LINE__, "the watcher of the main thread"); }
    // A desktop that Wine made without its explorer, which came too late, has no display: every window
    // of the run would fail to come, each at the limit. The run fails at once instead.
    if (!GetWindowThreadProcessId(GetDesktopWindow(), nullptr))
        return failTestRun("the desktop has no explorer, so no window can be made on it (Wine made it without a "
                           "display and says \"The explorer process failed to start.\"); ./dev brings the desktop "
                           "up before the tests");
    if (const char* reason = waitForStartingThreads()) return failTestRun(reason);
    return judgeTestRun(RUN_ALL_TESTS());
}

std::string audible(const std::string& bytes, u32 sampleBytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i + sampleBytes <= bytes.size(); i += sampleBytes) {
        const bool silent = sampleBytes == 1 ? (u8)bytes[i] == 0x80 : !bytes[i] && !bytes[i + 1];
        if (!silent) out.append(bytes, i, sampleBytes);
    }
    return out;
}

std::string windowsPath(const char* unixPath) {
    std::string path = std::string("Z:") + unixPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

std::string folderOnMissingDrive(const char* name) {
    for (char letter = 'Q'; letter <= 'Y'; ++letter) {
        const char root[] = {letter, ':', '\\', 0};
        if (GetDriveTypeA(root) == DRIVE_NO_ROOT_DIR) return std::string(root) + name;
    }
    return std::string("Q:\\") + name;
}

std::string deviceOutputPath() {
    const char* out = getenv("RAVO_ALSA_OUT");
    return out ? windowsPath(out) : std::string();
}

bool setWriteTimeAhead(const std::string& path) {
    HANDLE f = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    FILETIME later;
    GetSystemTimeAsFileTime(&later);
    later.dwHighDateTime += 200;  // about a day
    const bool set = SetFileTime(f, nullptr, nullptr, &later) != 0;
    CloseHandle(f);
    return set;
}
