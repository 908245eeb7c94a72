// FileCache: requests, releases, the handles' operations and the worker loop.
#include "editor/peak_cache.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include "core/linked_list.h"
#include "core/paths.h"
#include "engine/lane_threads.h"
#include "mm/sound_store.h"

u32 peakRetryDelay = 500;
u32 peakLaneCount = 0;
void (*peakIdleHook)() = nullptr;

void FileCache::tempFileName(GString& out, const char* prefix, i32 index) {
    out = workTempFolder();
    if (out.length && out.data[out.length - 1] != '\\' && out.data[out.length - 1] != '/') stringAppend(out, "\\");
    char number[32];
    snprintf(number, sizeof number, "%04u.tmp", index < 0 ? nextTempCounter() : (u32)index);
    stringAppend(out, prefix);
    stringAppend(out, number);
}

PeakHandle* FileCache::request(SoundStore* owner, u64 offset, u64 length, u32 tracks, u32 encoding,
                               PeakListener* listener) {
    std::lock_guard<std::mutex> held(lock);
    PeakHandle* handle = new PeakHandle;
    handle->cache = this;
    handle->listener = listener;
    linkAtFront(handles, handlesLast, handle);

    // The entry is keyed by the file the store holds (its source, else its work file), wherever its
    // name went.
    FileInfo info;
    if (!owner || !owner->fileIdentity(&info)) return handle;
    for (PeakEntry* e = entries; e; e = e->next) {
        if (sameFile(e->file, info) && e->start == offset) {
            ++e->references;
            handle->entry = e;
            if (e->end != offset + length) {
                e->setLength(length);
                wake();
            }
            return handle;
        }
    }
    PeakEntry* e = new PeakEntry;
    e->references = 1;
    e->event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    e->start = offset;
    e->end = offset + length;
    e->tracks = tracks ? tracks : 1;
    e->encoding = encoding;
    e->owner = owner;
    e->file = info;
    linkAtFront(entries, entriesLast, e);
    handle->entry = e;
    e->setGeometry();

    // A free "cache%04d.tmp" in the work temp folder, numbered from the shared counter.
    GString path = workTempFolder();
    pathJoin(path, "*");
    GString fileName;
    makeTempFileName(path.c_str(), fileName, "cache");
    // A free name: no truncation, after which a file system writes the whole file out as it closes.
    if (!fileOpen(e->cacheFile, fileName.c_str(),
                  FileFlag::Read | FileFlag::Write | FileFlag::Create | FileFlag::DenyWrite | FileFlag::Quiet))
        e->failed = 1;
    e->resetPending();
    wake();
    return handle;
}

void FileCache::waitForStep(std::unique_lock<std::mutex>& held, PeakEntry* entry) {
    if (!entry->busy) return;
    // The worker may delete the entry (and close its event) once the step ends.
    HANDLE event = nullptr;
    DuplicateHandle(GetCurrentProcess(), entry->event, GetCurrentProcess(), &event, 0, FALSE, DUPLICATE_SAME_ACCESS);
    ResetEvent(static_cast<HANDLE>(entry->event));
    held.unlock();
    if (event) {
        WaitForSingleObject(event, INFINITE);
        CloseHandle(event);
    }
    held.lock();
}

void FileCache::release(PeakHandle* handle) {
    if (!handle) return;
    std::unique_lock<std::mutex> held(lock);
    PeakEntry* e = handle->entry;
    unlinkNode(handles, handlesLast, handle);
    delete handle;
    if (!e) return;
    if (--e->references == 0) {
        deleteEntryLocked(e);
        return;
    }
    // The worker's step holds it last: the step and its round end, and the worker deletes it.
    if (e->references == 1 && e->busy) {
        e->paused = 1;
        e->halted = e->dropped = true;
    }
    waitForStep(held, e);
}

void FileCache::deleteEntryLocked(PeakEntry* entry) {
    unlinkNode(entries, entriesLast, entry);
    delete entry;
}

void FileCache::wake() {
    if (worker) return;
    worker = new PeakCacheWorker(this);
    worker->deleteOnExit = true;
    if (!worker->start()) {
        delete worker;
        worker = nullptr;
    }
}

void FileCache::destroy() {
    PeakCacheWorker* w;
    {
        std::lock_guard<std::mutex> held(lock);
        w = worker;
        if (w) {
            // The worker is still in its loop (it forgets itself under the cache lock before it ends):
            // it will not delete itself now, so waiting on it is safe.
            std::lock_guard<std::mutex> own(w->lock);
            w->stop = true;
            w->deleteOnExit = false;
            for (PeakEntry* e = entries; e; e = e->next) e->halted = e->dropped = true;
        }
    }
    if (w) {
        w->waitDone();
        delete w;
    }
    std::lock_guard<std::mutex> held(lock);
    worker = nullptr;
    while (handles) {
        PeakHandle* h = handles;
        unlinkNode(handles, handlesLast, h);
        delete h;
    }
    while (entries) deleteEntryLocked(entries);
}

void FileCache::workerLoop(PeakCacheWorker* self) {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
    // Each lane folds an entry's steps one after the other, taking the next that no lane took; a step
    // is written, accounted and told as it ends. A step reads the source through the store's handle
    // and opens the work file when it reads it, closing it at its end: no entry holds a file between
    // its steps, and a sound that was not edited opens none.
    struct Lane {
        StoreReader reader;
        std::vector<u8> source;
        std::vector<float> peaks;
    };
    const u32 cores = peakLaneCount ? peakLaneCount : std::max(1u, std::thread::hardware_concurrency());
    std::unique_ptr<LaneThreads> team;  // as many threads as the steps of a round, up to the cores
    std::vector<std::unique_ptr<Lane>> lanes;
    std::vector<std::pair<u64, u64>> steps;
    std::mutex writing;  // the peak file
    std::unique_lock<std::mutex> held(lock);
    for (;;) {
        if (self->stopRequested()) break;
        PeakEntry* e = entries;
        while (e && (e->paused || e->failed || !e->cacheFile.isOpen() || !e->hasPending())) e = e->next;
        if (!e) {
            // Idle: the lanes go first, then a last look under the lock decides the end, so that a
            // wake never finds a worker that has already decided to end.
            if (!team && lanes.empty()) break;
            held.unlock();
            team.reset();
            lanes.clear();
            if (peakIdleHook) peakIdleHook();
            held.lock();
            continue;
        }
        // A few steps per lane; then the loop looks again for the entry in front.
        const size_t most = (size_t)cores * 4;
        steps.clear();
        for (PendingRange* r = e->pendingHead; r && steps.size() < most; r = r->next) {
            for (u64 from = r->start; from < r->end && steps.size() < most; from += (u64)e->stepBytes)
                steps.emplace_back(from, std::min(r->end, from + (u64)e->stepBytes));
        }
        const u32 wanted = (u32)std::min<size_t>(cores, steps.size());
        ++e->references;
        e->busy = 1;
        e->stale = 0;
        held.unlock();
        std::atomic<bool> ok{true};
        std::atomic<size_t> next{0};
        try {
            // Threads start without the lock: the interface thread asks for progress meanwhile.
            if (!team || team->threads() < wanted) {
                team.reset();
                team.reset(new LaneThreads(wanted));
                while (lanes.size() < team->threads()) lanes.emplace_back(new Lane);
            }
            team->run(team->threads(), [&](u32 i) {
                SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
                Lane& lane = *lanes[i];
                for (size_t s; (s = next++) < steps.size();) {
                    const u64 from = steps[s].first, to = steps[s].second;
                    bool done = false, lost = false;
                    lane.reader.workFailed = false;
                    try {
                        if (e->foldPeaks(from, to, lane.peaks, lane.source, lane.reader)) {
                            std::lock_guard<std::mutex> one(writing);
                            done = !e->dropped && e->writePeaks(from, lane.peaks) && fileFlush(e->cacheFile);
                            lost = !done && !e->dropped;
                        } else {
                            lost = lane.reader.workFailed;
                        }
                    } catch (...) {
                    }
                    closeStoreReader(lane.reader);
                    if (!done) ok = false;
                    std::lock_guard<std::mutex> cacheHeld(lock);
                    if (lost && !e->halted) {
                        // Nothing more can be computed: its panes are told, and read the sound.
                        e->failed = 1;
                        for (PeakHandle* h = handles; h; h = h->next)
                            if (h->entry == e && h->listener) h->listener->onPeaksProgress();
                    }
                    if (!done || e->stale || e->paused || self->stopRequested()) {
                        next = steps.size();  // no lane takes another
                        if (!done || e->stale) return;
                    }
                    e->removePending(from, to);
                    const bool complete = e->cacheFile.isOpen() && !e->hasPending();
                    for (PeakHandle* h = handles; h; h = h->next) {
                        if (h->entry != e || !h->listener) continue;
                        if (complete) h->listener->onPeaksComplete();
                        else h->listener->onPeaksProgress();
                    }
                }
            });
        } catch (...) {
            ok = false;
        }
        held.lock();
        e->busy = 0;
        SetEvent(static_cast<HANDLE>(e->event));
        if (--e->references == 0) {
            deleteEntryLocked(e);
            continue;
        }
        // A halted step is not a failure: it is taken again once the entry is resumed.
        if ((!ok && !e->halted) || e->stale) {
            held.unlock();
            Sleep(peakRetryDelay);
            held.lock();
        }
    }
    if (worker == self) worker = nullptr;
}

void PeakCacheWorker::run() { cache->workerLoop(this); }

void PeakHandle::invalidate(u64 from, u64 to) {
    if (!entry) return;
    std::lock_guard<std::mutex> held(cache->lock);
    entry->addPending(from, to);
    cache->wake();
}

void PeakHandle::setLength(u64 length) {
    if (!entry) return;
    std::lock_guard<std::mutex> held(cache->lock);
    entry->setLength(length);
    cache->wake();
}

void PeakHandle::pause() {
    if (!entry) return;
    std::unique_lock<std::mutex> held(cache->lock);
    entry->paused = 1;
    entry->halted = true;
    cache->waitForStep(held, entry);
}

void PeakHandle::resume() {
    if (!entry) return;
    std::lock_guard<std::mutex> held(cache->lock);
    entry->paused = 0;
    entry->halted = false;
    cache->wake();
}

bool PeakHandle::isPaused() {
    if (!entry) return true;
    std::lock_guard<std::mutex> held(cache->lock);
    return entry->paused != 0;
}

void PeakHandle::moveToFront() {
    if (!entry) return;
    std::lock_guard<std::mutex> held(cache->lock);
    if (cache->entries == entry) return;
    unlinkNode(cache->entries, cache->entriesLast, entry);
    linkAtFront(cache->entries, cache->entriesLast, entry);
}

bool PeakHandle::isComplete() {
    if (!entry) return false;
    std::lock_guard<std::mutex> held(cache->lock);
    return entry->cacheFile.isOpen() && !entry->failed && !entry->hasPending();
}

bool PeakHandle::failed() {
    if (!entry) return false;
    std::lock_guard<std::mutex> held(cache->lock);
    return entry->failed != 0;
}

bool PeakHandle::readColumns(const FrameAxisView& view, float* columns) {
    std::vector<std::pair<u64, u64>> stretches;
    return computedStretches(view, stretches) && readStretches(view, stretches, columns, nullptr, nullptr);
}

bool PeakHandle::computedStretches(const FrameAxisView& view, std::vector<std::pair<u64, u64>>& stretches) {
    if (!entry) return false;
    std::lock_guard<std::mutex> held(cache->lock);
    return entry->computedStretches(view, stretches);
}

bool PeakHandle::readStretches(const FrameAxisView& view, const std::vector<std::pair<u64, u64>>& stretches,
                               float* columns, u8* touched, const std::vector<u32>* picks) {
    // The handle holds the entry; its computed records stay as they are until this thread edits.
    return entry && entry->readStretches(view, stretches, columns, touched, picks);
}

i32 PeakHandle::loadProgress() {
    if (!entry) return -1;
    std::lock_guard<std::mutex> held(cache->lock);
    return entry->loadProgress();
}
