// The watch over a page's source file as another program works on it: a file put at the page's name,
// a rewrite whose stamp stays as it was, a program that keeps writing, a touch while the sound is
// read, and a rewrite of bytes the page no longer reads.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

#include "core/progress.h"
#include "mm/mm_texts.h"
#include "mm/source_watch.h"
#include "tests/mm/held_source.h"

namespace {

const u64 kHeader = 44;

std::vector<u8> slice(const std::vector<u8>& v, u64 from, u64 n) {
    return std::vector<u8>(v.begin() + (ptrdiff_t)from, v.begin() + (ptrdiff_t)(from + n));
}

// Threads that start each round together.
class Barrier {
public:
    explicit Barrier(int count) : count(count) {}
    void arrive() {
        std::unique_lock<std::mutex> hold(lock);
        const u64 round = generation;
        if (++waiting == count) {
            waiting = 0;
            ++generation;
            turn.notify_all();
            return;
        }
        turn.wait(hold, [&] { return generation != round; });
    }

private:
    std::mutex lock;
    std::condition_variable turn;
    int count, waiting = 0;
    u64 generation = 0;
};

// The store's copy of its whole sound to a file of the folder, as a save writes it; false when the
// copy failed.
bool copyAsSaved(HeldSource& h, const std::string& name, std::vector<u8>* copied) {
    GFile target(&h.handler);
    if (!fileOpen(target, h.dir.file(name).c_str(), FileMode::Write | FileFlag::Read)) return false;
    bool ok = false;
    if (h.store.lock(&h.handler)) {
        ok = h.store.copyRangeToFile(h.store.findSegment(kHeader), h.store.length, target, 0, nullptr);
        h.store.unlock();
    }
    fileClose(target);
    const std::string bytes = h.dir.read(name);
    copied->assign(bytes.begin(), bytes.end());
    return ok;
}

// Every stamp of the source as the watch takes it: its times as set here, its size as it is (a
// rewrite that puts back the change time too, or a volume that keeps no change time).
FileStamp frozenTimes;
void freezeTimes(FileStamp* s) {
    s->writeTime = frozenTimes.writeTime;
    s->changeTime = frozenTimes.changeTime;
}
struct FrozenTimes {
    explicit FrozenTimes(const std::string& path) {
        HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        EXPECT_TRUE(handleStamp(h, &frozenTimes));
        CloseHandle(h);
        sourceStampHook = freezeTimes;
    }
    ~FrozenTimes() { sourceStampHook = nullptr; }
};

}  // namespace

// Another program renames a file of the same length over the page's (a program that saves through a
// temporary file): every read, by readers that start together so that new opens are made after the
// rename, and a save's copy beside them, gets the held bytes; the name says another file is there.
TEST(SourceWatch, AFileRenamedOverTheNameIsNeverReadForTheHeldOne) {
    const u64 size = 6 * SourceWatch::kBlock;
    HeldSource h(size);
    ASSERT_TRUE(h.quiet());
    const std::vector<u8> pattern = patternBytes(size, 1);
    h.dir.write("other.raw", std::string(kHeader, 'O') + HeldSource::bytesOf(patternBytes(size, 9)));
    ASSERT_EQ(runUnixTool("mv " + soxPath(h.dir.file("other.raw")) + " " + h.unixName()), 0);

    const int kReaders = 4, kRounds = 40;
    Barrier barrier(kReaders + 1);
    std::atomic<int> wrong{0}, failed{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < kReaders; ++t) {
        readers.emplace_back([&, t] {
            std::mt19937 random(t + 1);
            RecordingHandler quiet;
            StoreReader reader(&quiet);
            std::vector<u8> got;
            for (int round = 0; round < kRounds; ++round) {
                barrier.arrive();
                const u64 from = random() % size, n = 1 + random() % std::min<u64>(size - from, 100000);
                got.assign((size_t)n, 0);
                if (!h.store.readPages(got.data(), kHeader + from, kHeader + from + n, reader)) ++failed;
                if (!std::equal(got.begin(), got.end(), pattern.begin() + (ptrdiff_t)from)) ++wrong;
            }
            closeStoreReader(reader);
        });
    }
    // The save's copies, one a round, beside the readers.
    int copiesWrong = 0;
    for (int round = 0; round < kRounds; ++round) {
        barrier.arrive();
        std::vector<u8> copied;
        if (!copyAsSaved(h, "copy.raw", &copied) || copied != pattern) ++copiesWrong;
    }
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(copiesWrong, 0);
    EXPECT_TRUE(h.handler.reports.empty()) << h.handler.lastText();
    EXPECT_EQ(h.store.checkSource(), SourceState::Replaced);
    EXPECT_EQ(h.watcher.calls.load(), 0);
}

// A rewrite in place whose stamp stays exactly as it was (its change time put back as well, or a
// volume that keeps none): a save's copy judges every block it copies, so it stops, says the rewrite
// once and hands out nothing of the other program's bytes; a file at the name that the save would
// have replaced is left as it was.
TEST(SourceWatch, ASaveCopiesOnlyWhatThePageReadWhateverTheStampSays) {
    struct Case {
        const char* what;
        u64 at;  // in the file
        u64 n;
        bool found;
    };
    const Case cases[] = {
        {"bytes of its sound", 200000, 1000, true},
        {"one byte of its sound, in its last block", kHeader + 5 * SourceWatch::kBlock + 7, 1, true},
        {"its header", 0, 4, false},  // no byte of the sound: a copy of the sound goes on
        {"nothing", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const u64 size = 6 * SourceWatch::kBlock;
        HeldSource h(size);
        ASSERT_TRUE(h.quiet());
        FrozenTimes frozen(h.dir.file("sub\\s.raw"));
        if (c.n) {
            ASSERT_TRUE(h.overwrite(c.at, std::string((size_t)c.n, 'W')));
        }
        const std::string otherProgramsFile = h.dir.read("sub\\s.raw");

        std::vector<u8> copied;
        const bool ok = copyAsSaved(h, "copy.raw", &copied);
        EXPECT_EQ(ok, !c.found);
        EXPECT_TRUE(h.dir.read("sub\\s.raw") == otherProgramsFile);
        if (!c.found) {
            EXPECT_TRUE(copied == patternBytes(size, 1));
            EXPECT_TRUE(h.handler.reports.empty()) << h.handler.lastText();
            continue;
        }
        ASSERT_EQ(h.handler.reports.size(), 1u);
        EXPECT_NE(h.handler.lastText().find(mmText(MmText::SourceChanged)), std::string::npos) << h.handler.lastText();
        EXPECT_EQ(h.handler.reports[0].second, kFailureSaidElsewhere) << "the watcher says it";
        EXPECT_EQ(h.watcher.calls.load(), 1);
        EXPECT_TRUE(h.store.sourceRewritten());
        const std::vector<u8> pattern = patternBytes(size, 1);
        EXPECT_LT(copied.size(), pattern.size());
        EXPECT_TRUE(std::equal(copied.begin(), copied.end(), pattern.begin())) << "a byte of the other program's was copied";
    }
}

// On a volume that keeps its times in steps of two seconds (a stand-in: the times never move), a
// file just saved may be rewritten with its stamp unmoved: until the stamp is a step old every read
// checks what it reads, and then the whole file is compared once more, so the rewrite is found.
TEST(SourceWatch, AStampYoungerThanTheVolumesTimeStepIsJudgedOnceItIsAStepOld) {
    struct Case {
        const char* what;
        bool rewrite;
        bool readFirst;  // a reader reads the rewritten bytes before the step is over
    };
    const Case cases[] = {
        {"rewritten, found by the comparison", true, false},
        {"rewritten, found by a reader first", true, true},
        {"left alone", false, false},
    };
    struct Step {
        Step() { sourceTimeStepMs = 1500; }
        ~Step() { sourceTimeStepMs = 0; }
    } step;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const u64 size = 4 * SourceWatch::kBlock;
        dir.write("w.raw", std::string(kHeader, 'H') + HeldSource::bytesOf(patternBytes(size, 1)));
        FrozenTimes frozen(dir.file("w.raw"));
        // The file's times as written, as if now: young.
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        frozenTimes.writeTime = frozenTimes.changeTime = ((u64)now.dwHighDateTime << 32) | now.dwLowDateTime;
        RecordingHandler handler;
        CountingWatcher watcher;
        SoundStore store;
        StoreSource source;
        source.dataOffset = kHeader;
        source.size = size;
        ASSERT_TRUE(store.open(dir.file("w.raw").c_str(), source, &handler));
        store.setWatcher(&watcher);
        EXPECT_FALSE(store.sourceSettled());
        if (c.rewrite) {
            ASSERT_EQ(runUnixTool("printf WWWW | dd of=" + soxPath(dir.file("w.raw")) +
                                  " bs=1 seek=70000 conv=notrunc 2>/dev/null"),
                      0);
        }
        if (c.readFirst) {
            std::vector<u8> got(4096, 0x55);
            StoreReader reader(&handler);
            EXPECT_FALSE(store.readPages(got.data(), 69000, 69000 + got.size(), reader));
            closeStoreReader(reader);
            EXPECT_EQ(got, std::vector<u8>(4096, 0));
            EXPECT_EQ(watcher.calls.load(), 1);
        }
        EXPECT_TRUE(pollUntil([&] { return store.sourceSettled(); })) << "judged once a step old";
        EXPECT_EQ(store.checkSource(), c.rewrite ? SourceState::Rewritten : SourceState::Same);
        EXPECT_EQ(watcher.calls.load(), c.rewrite ? 1 : 0);
        EXPECT_TRUE(handler.reports.empty()) << handler.lastText();
        store.setWatcher(nullptr);
    }
}

// A program that keeps writing the file (a recorder, a sync tool; here a byte every 5 ms, always the
// byte that is there): a reader's read ends while the writer still writes, with the page's bytes; once
// the writer stopped, the stamp is judged and the file is as it was.
TEST(SourceWatch, AReaderNeverWaitsForAProgramThatKeepsWriting) {
    const u64 size = 8 * SourceWatch::kBlock;
    HeldSource h(size);
    ASSERT_TRUE(h.quiet());
    const std::vector<u8> pattern = patternBytes(size, 1);
    // The writer: the byte at the file's last position, written back every 5 ms until told to stop;
    // it counts its writes.
    const u64 last = kHeader + size - 1;
    h.dir.write("writer.py",
                "import os, sys, time\n"
                "name, stop, count = sys.argv[1:4]\n"
                "n = 0\n"
                "while not os.path.exists(stop):\n"
                "    f = os.open(name, os.O_RDWR)\n"
                "    os.lseek(f, " + std::to_string(last) + ", 0)\n"
                "    b = os.read(f, 1)\n"
                "    os.lseek(f, " + std::to_string(last) + ", 0)\n"
                "    os.write(f, b)\n"
                "    os.close(f)\n"
                "    n += 1\n"
                "    open(count + '.part', 'w').write(str(n))\n"
                "    os.replace(count + '.part', count)\n"
                "    time.sleep(0.005)\n");
    ASSERT_EQ(runUnixTool("(python3 " + soxPath(h.dir.file("writer.py")) + " " + h.unixName() + " " +
                          soxPath(h.dir.file("stop")) + " " + soxPath(h.dir.file("count")) + " &)"),
              0);
    auto writes = [&] { return h.dir.exists("count") ? std::atoi(h.dir.read("count").c_str()) : 0; };
    struct Stop {
        HeldSource& h;
        ~Stop() { h.dir.write("stop", ""); }
    } stop{h};
    ASSERT_TRUE(pollUntil([&] { return writes() >= 3; })) << "the writer did not start";

    // Reads at both ends of the sound while it writes, each ending before the writer stops.
    for (u64 at : {(u64)0, size - 4096}) {
        std::vector<u8> got(4096);
        bool ok = false;
        HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        std::thread reader([&] {
            StoreReader r(&h.handler);
            ok = h.store.readPages(got.data(), kHeader + at, kHeader + at + got.size(), r);
            closeStoreReader(r);
            SetEvent(done);
        });
        const bool ended = WaitForSingleObject(done, stuckWaitMs()) == WAIT_OBJECT_0;
        EXPECT_TRUE(ended) << "the read waited for the writer";
        const int before = writes();
        EXPECT_TRUE(pollUntil([&] { return writes() > before + 2; })) << "the writer stopped before the read ended";
        if (!ended) h.dir.write("stop", "");
        reader.join();
        CloseHandle(done);
        EXPECT_TRUE(ok);
        EXPECT_EQ(got, slice(pattern, at, got.size()));
    }
    EXPECT_FALSE(h.store.sourceSettled());
    h.dir.write("stop", "");
    EXPECT_TRUE(pollUntil([&] { return h.store.sourceSettled(); }));
    EXPECT_EQ(h.store.checkSource(), SourceState::Same);
    EXPECT_EQ(h.watcher.calls.load(), 0);
    EXPECT_TRUE(h.handler.reports.empty()) << h.handler.lastText();
}

// The blocks get their digests while the sound is read: a reader reading 2 MiB every step from the
// open, the file touched while it reads on, leaves the sound readable; without the worker's digests
// a block never known is changed, never read as the page's.
TEST(SourceWatch, DigestsComeWhileTheSoundIsReadAndABlockNeverKnownIsChanged) {
    const u64 size = 24 << 20;
    {
        SCOPED_TRACE("a touch while a reader reads");
        HeldSource h(size);
        std::atomic<int> reads{0};
        std::atomic<bool> stop{false}, wrong{false};
        std::thread reader([&] {
            StoreReader r(&h.handler);
            std::vector<u8> got(2 << 20);
            for (u64 at = 0; !stop; at = (at + got.size()) % (size - got.size())) {
                if (!h.store.readPages(got.data(), kHeader + at, kHeader + at + got.size(), r) ||
                    got != patternBytes(got.size(), 1, at))
                    wrong = true;
                ++reads;
                Sleep(100);
            }
            closeStoreReader(r);
        });
        EXPECT_TRUE(pollUntil([&] { return reads >= 3; }));
        EXPECT_TRUE(h.digested()) << "digested while the reader reads";
        EXPECT_EQ(runUnixTool("touch -d '+1 hour' " + h.unixName()), 0);
        const int before = reads;
        EXPECT_TRUE(pollUntil([&] { return reads >= before + 3; }));
        stop = true;
        reader.join();
        EXPECT_FALSE(wrong.load());
        EXPECT_EQ(h.store.checkSource(), SourceState::Same);
        EXPECT_EQ(h.watcher.calls.load(), 0);
    }
    {
        SCOPED_TRACE("rewritten, its times put back, nothing digested past the hold");
        sourceDigestsHeld = true;
        struct Let {
            ~Let() { sourceDigestsHeld = false; }
        } let;
        HeldSource h(size);
        ASSERT_FALSE(h.store.sourceDigested());
        ASSERT_TRUE(h.overwrite(kHeader + size - 100, std::string(10, 'W')));
        EXPECT_EQ(h.store.checkSource(), SourceState::Rewritten);
        bool ok = true;
        const std::vector<u8> got = h.sound(&ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(got.back(), 0) << "read as the page's";
        EXPECT_EQ(h.watcher.calls.load(), 1);
    }
}

// Only bytes the page still reads decide, also where an edit's cut lies inside a block: the bytes of
// a deleted range rewritten (its times put back), or only its whole blocks, change nothing, and the
// sound reads and copies byte for byte; a byte the sound still reads is a rewrite.
TEST(SourceWatch, ARewriteOfBytesThePageDeletedIsNoRewriteWhereverTheCutsLie) {
    struct Case {
        const char* what;
        u64 from, to;  // the deleted range, in the file
        u64 at, n;     // the bytes rewritten
        SourceState state;
    };
    const u64 B = SourceWatch::kBlock;
    const Case cases[] = {
        {"whole blocks deleted, rewritten inside", 2 * B, 3 * B, 2 * B + 100, 1000, SourceState::Same},
        {"a range cut inside blocks, rewritten exactly", 100000, 250000, 100000, 150000, SourceState::Same},
        {"a range cut inside blocks, its whole block rewritten", 100000, 250000, 2 * B, B, SourceState::Same},
        {"a range cut inside blocks, the byte before it rewritten", 100000, 250000, 99999, 1, SourceState::Rewritten},
        {"a range cut inside blocks, the byte after it rewritten", 100000, 250000, 250000, 1, SourceState::Rewritten},
        {"a range cut inside one block, rewritten exactly", 70000, 71000, 70000, 1000, SourceState::Same},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const u64 size = 6 * B - kHeader;
        HeldSource h(size);
        ASSERT_TRUE(h.quiet());
        ASSERT_TRUE(h.store.lock(&h.handler));
        SegmentCursor oldAt, newAt;
        ASSERT_TRUE(h.store.beginChange(&oldAt, c.from, c.to - c.from, 0, &newAt));
        std::unique_ptr<ChangeRecord> record(h.store.takePendingChange());
        h.store.unlock();
        ASSERT_TRUE(h.overwrite(c.at, std::string((size_t)c.n, 'W')));
        EXPECT_EQ(h.store.checkSource(), c.state);
        std::vector<u8> expected = patternBytes(size, 1);
        expected.erase(expected.begin() + (ptrdiff_t)(c.from - kHeader), expected.begin() + (ptrdiff_t)(c.to - kHeader));
        bool ok = false;
        const std::vector<u8> got = h.sound(&ok);
        std::vector<u8> copied;
        const bool copiedOk = copyAsSaved(h, "copy.raw", &copied);
        if (c.state == SourceState::Same) {
            EXPECT_TRUE(ok);
            EXPECT_TRUE(got == expected);
            EXPECT_TRUE(copiedOk);
            EXPECT_TRUE(copied == expected);
            EXPECT_EQ(h.watcher.calls.load(), 0);
            EXPECT_TRUE(h.handler.reports.empty()) << h.handler.lastText();
        } else {
            EXPECT_FALSE(ok);
            EXPECT_FALSE(copiedOk);
            EXPECT_EQ(h.watcher.calls.load(), 1);
        }
        // Undone, the deleted bytes are read again: now they are a rewrite.
        if (c.state == SourceState::Same && c.at >= c.from && c.at + c.n <= c.to) {
            ASSERT_TRUE(h.store.lock(&h.handler));
            h.store.undoChange(record.get());
            h.store.unlock();
            EXPECT_EQ(h.store.checkSource(), SourceState::Rewritten);
        }
    }
}

// A command's read that fails in the watch falls back on the held stream; a cut of the file between
// the look before that read and the read is the rewrite's, said as such, not a fault of the read.
TEST(SourceWatch, AFileCutUnderTheStreamsReadIsARewrite) {
    HeldSource h(3 * SourceWatch::kBlock);
    ASSERT_TRUE(h.quiet());
    static HeldSource* held;
    static int calls;
    held = &h;
    calls = 0;
    fileReadFault = [](const char* name) {
        if (!name || !strstr(name, "s.raw")) return 0;
        // The watch's read fails; the stream's read then meets the file cut just before it.
        if (++calls == 1) return EIO;
        if (calls == 2) runUnixTool("truncate -s 1000 " + held->unixName());
        return 0;
    };
    struct Unhook {
        ~Unhook() { fileReadFault = nullptr; }
    } unhook;
    std::vector<u8> got(100000, 0x55);
    ASSERT_TRUE(h.store.lock(&h.handler));
    const bool ok = h.store.readRange(h.store.findSegment(kHeader + 5000), got.size(), got.data());
    h.store.unlock();
    fileReadFault = nullptr;
    EXPECT_GE(calls, 2);
    EXPECT_FALSE(ok);
    EXPECT_EQ(got, std::vector<u8>(got.size(), 0));
    ASSERT_EQ(h.handler.reports.size(), 1u);
    EXPECT_NE(h.handler.lastText().find(mmText(MmText::SourceChanged)), std::string::npos) << h.handler.lastText();
    EXPECT_EQ(h.store.checkSource(), SourceState::Rewritten);
    EXPECT_EQ(h.watcher.calls.load(), 1);
}
