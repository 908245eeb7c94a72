/*
 * Lends file handles to readers and takes them back, so a handle has one user at a time. The lock
 * covers just the idle list; opening happens outside it.
 */
#include "mm/source_spares.h"

#include <windows.h>

#include "core/brief_lock.h"
#include "core/gfile.h"

// Closes idle handles only, so each one taken must be given back first.
SourceSpares::~SourceSpares() {
    for (const Spare& s : idle) CloseHandle(s.handle);
}

SourceSpares::Spare SourceSpares::take(u64 pos) {
    {
        lockBriefly(lock);
        std::lock_guard<std::mutex> hold(lock, std::adopt_lock);
        for (size_t i = 0; i < idle.size(); ++i)
            if (i + 1 == idle.size() || idle[i].at == pos) {
                const Spare s = idle[i];
                idle.erase(idle.begin() + (std::ptrdiff_t)i);
                return s;
            }
    }
    Spare s;
    if (opensEnded) return s;
    HANDLE h = ReOpenFile(held, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, 0);
    // An open is of one file from its start on: the file it is now is the one it reads.
    u64 opened = 0;
    if (h == INVALID_HANDLE_VALUE || !handleIndex(h, &opened) || opened != index) {
        opensEnded = true;
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        return s;
    }
    s.handle = h;
    return s;
}

void SourceSpares::give(const Spare& spare) {
    // A failed take yields a null handle, which must not become idle.
    if (!spare.handle) return;
    lockBriefly(lock);
    std::lock_guard<std::mutex> hold(lock, std::adopt_lock);
    idle.push_back(spare);
}
