#pragma once
// A store over a source file of the test's own that another program then changes: the file, its
// watcher, and what the shell does to it.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "mm/sound_store.h"
#include "tests/mm/sox_tool.h"
#include "tests/mm/store_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_limit.h"

// Counts the watcher's calls.
struct CountingWatcher : SourceWatcher {
    void onSourceRewritten() override { ++calls; }
    std::atomic<int> calls{0};
};

// A store over `size` pattern bytes behind a 44-byte header in the file "sub\s.raw" of a folder of
// its own, unlocked.
struct HeldSource {
    explicit HeldSource(u64 size = 3000) : size(size) {
        CreateDirectoryA(dir.file("sub").c_str(), nullptr);
        dir.write("sub\\s.raw", std::string(44, 'H') + bytesOf(patternBytes(size, 1)));
        StoreSource source;
        source.dataOffset = 44;
        source.size = size;
        EXPECT_TRUE(store.open(dir.file("sub\\s.raw").c_str(), source, &handler));
        store.setWatcher(&watcher);
    }
    static std::string bytesOf(const std::vector<u8>& v) { return std::string(v.begin(), v.end()); }
    // The whole sound read as the lock holder.
    std::vector<u8> sound(bool* ok) {
        std::vector<u8> v((size_t)store.length, 0x55);
        EXPECT_TRUE(store.lock(&handler));
        *ok = store.readRange(store.findSegment(44), store.length, v.data());
        store.unlock();
        return v;
    }
    // Until the store knows every block of its source as it was held.
    bool digested() {
        return pollUntil([&] { return store.sourceDigested(); });
    }
    // Until every block is known and reads are taken as they come again.
    bool quiet() {
        return pollUntil([&] { return store.sourceDigested() && store.sourceSettled(); });
    }
    std::string unixName() { return soxPath(dir.file("sub\\s.raw")); }
    // A shell command that runs `change` on the file and puts its times back as they were.
    std::string timesKept(const std::string& change) {
        const std::string times = soxPath(dir.file("times"));
        return "touch -r " + unixName() + " " + times + " && " + change + " && touch -r " + times + " " + unixName();
    }
    // The bytes written over the file at pos in place, its times put back.
    bool overwrite(u64 pos, const std::string& bytes) {
        dir.write("patch", bytes);
        return runUnixTool(timesKept("dd if=" + soxPath(dir.file("patch")) + " of=" + unixName() +
                                     " bs=65536 oflag=seek_bytes seek=" + std::to_string(pos) +
                                     " conv=notrunc 2>/dev/null")) == 0;
    }
    const u64 size;
    TempDir dir;
    RecordingHandler handler;
    CountingWatcher watcher;
    SoundStore store;
};
