#include "editor/peak_file_remover.h"

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include "core/gfile.h"
#include "core/task_queue.h"

namespace {
// Never destroyed: a remover may still run while the process ends.
struct RemovalQueue {
    std::mutex lock;
    std::condition_variable allRemoved, started;
    std::deque<std::string> paths;
    bool removing = false;  // a remover thread was started
    bool running = false;   // and is past its start
};
RemovalQueue& removals() {
    static RemovalQueue* queue = new RemovalQueue;
    return *queue;
}

// The file cut down from its end in steps of 8 MB with a pause after each, then removed: a removal
// at once holds up the other threads' file calls for as long as it takes (a second for a few GB).
void removeInSteps(const char* path) {
    const i64 step = (i64)8 << 20;
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER size;
        if (GetFileSizeEx(file, &size))
            for (i64 left = size.QuadPart - step; left > 0; left -= step) {
                LARGE_INTEGER at;
                at.QuadPart = left;
                if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) break;
                Sleep(20);
            }
        CloseHandle(file);
    }
    deleteFile(path);
}

class PeakFileRemover : public ThreadObject {
public:
    void run() override {
        RemovalQueue& q = removals();
        std::unique_lock<std::mutex> held(q.lock);
        q.running = true;
        q.started.notify_all();
        while (!q.paths.empty()) {
            const std::string path = q.paths.front();
            q.paths.pop_front();
            held.unlock();
            removeInSteps(path.c_str());
            held.lock();
        }
        q.removing = q.running = false;
        q.allRemoved.notify_all();
    }
};
}  // namespace

void removePeakFileLater(const char* path) {
    if (!path || !*path) return;
    RemovalQueue& q = removals();
    std::unique_lock<std::mutex> held(q.lock);
    q.paths.emplace_back(path);
    if (q.removing) return;
    PeakFileRemover* remover = new PeakFileRemover;
    remover->deleteOnExit = true;
    q.removing = remover->start();
    // Past its start before this returns: a process that ends while a thread still starts (a quit
    // right after a page closed) dies on 32-bit Wine.
    if (q.removing) {
        q.started.wait(held, [&] { return q.running || !q.removing; });
        return;
    }
    // No thread: removed here, at once.
    delete remover;
    for (; !q.paths.empty(); q.paths.pop_front()) deleteFile(q.paths.front().c_str());
}

void finishPeakFileRemovals() {
    RemovalQueue& q = removals();
    std::unique_lock<std::mutex> held(q.lock);
    q.allRemoved.wait(held, [&] { return !q.removing && q.paths.empty(); });
}
