/*
 * Checks the registry that lets several holders share one open file through a single record. A
 * holder attaches to a path, borrows the record's stream with reopen, gives it back with endReopen
 * and leaves with detach; the other holders hear of a write when the stream comes back. The tests
 * follow that order over a real temporary file and look at the record count, the events and the
 * error reports. Waiting for a busy record and opening its stream go through hooks, which some
 * tests replace to count waits, to meet another thread at a known point or to make an open fail.
 */
#include "gui/frame/open_file_registry.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>

#include "core/bag_file.h"
#include "core/exceptions.h"
#include "core/texts.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_limit.h"

namespace {

// Keeps the event codes and error texts it receives. In these tests code 1 tells of a write by
// another holder and code 0 of the loss of the file.
class Holder : public OpenFileHolder {
public:
    // The base is built before the handler member, so what it gets here is just an address; the
    // handler can be used once the Holder is complete.
    Holder() : OpenFileHolder(&handler) {}
    void onFileEvent(i32 code, GFile*) override { events.push_back(code); }

    RecordingHandler handler;
    std::vector<i32> events;
};

u32 countedWaits = 0;
// The wait hook that signals this event is a lambda without captures, so the event reaches it
// through a global.
HANDLE waitingSignal = nullptr;
// Reports a timeout at once instead of sleeping, so a test sees how often the registry would wait
// without spending the 500 ms.
u32 countWait(void*, u32 ms) {
    EXPECT_EQ(500u, ms);
    ++countedWaits;
    return WAIT_TIMEOUT;
}

// The hooks are saved by the member initializers, before a test body can replace them, and
// TearDown puts them back even when an ASSERT has left the body early. Holders and files are
// locals of the test bodies, so they end before the hooks are restored and the folder goes.
class OpenFileRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("a.bin", "first content");
        path = dir.file("a.bin");
    }
    void TearDown() override {
        OpenFileRegistry::waitForRecord = savedWait;
        fileReplaceHook = savedHook;
        OpenFileRegistry::openRecordStream = savedOpen;
    }
    TempDir dir;
    std::string path;
    OpenFileRegistry::WaitFunction savedWait = OpenFileRegistry::waitForRecord;
    FileReplaceHook savedHook = fileReplaceHook;
    OpenFileRegistry::OpenFunction savedOpen = OpenFileRegistry::openRecordStream;
};

// Stands in for a record's stream that cannot be opened.
bool refuseOpen(GFile&) { return false; }

// Writes the text through a safe replacement of the target.
bool replaceWith(const std::string& target, const char* text, ErrorHandler* handler) {
    GFile f(handler);
    if (!fileOpen(f, target.c_str(), FileMode::WriteReplace)) return false;
    fileWriteText(f, text);
    // The new text takes the target's place at the commit. A false result may come from the open
    // or from the commit; callers see no difference.
    return fileCommit(f, target.c_str());
}

}  // namespace

// Counts are compared with the number at the start: one more while a or b is attached, the old
// number after the second detach.
TEST_F(OpenFileRegistryTest, TwoSpellingsShareOneRecordAndTheLastDetachClosesIt) {
    Holder a, b;
    u32 before = OpenFileRegistry::recordCount();
    ASSERT_TRUE(OpenFileRegistry::attach(path.c_str(), &a));
    // The same file through a folder step and back, with forward slashes.
    std::string other = dir.path() + "\\.\\a.bin";
    // The path now differs from the first one in its separators and in the extra "." step, so
    // comparing the plain strings would give two records.
    for (char& c : other) if (c == '\\') c = '/';
    ASSERT_TRUE(OpenFileRegistry::attach(other.c_str(), &b));
    EXPECT_EQ(a.record, b.record);
    EXPECT_EQ(before + 1, OpenFileRegistry::recordCount());
    EXPECT_TRUE(OpenFileRegistry::fileInfo(&a));

    OpenFileRegistry::detach(&a);
    EXPECT_EQ(before + 1, OpenFileRegistry::recordCount());
    EXPECT_FALSE(OpenFileRegistry::fileInfo(&a));
    OpenFileRegistry::detach(&b);
    EXPECT_EQ(before, OpenFileRegistry::recordCount());
    EXPECT_TRUE(a.handler.reports.empty());
    EXPECT_TRUE(b.handler.reports.empty());
    // Closed: the file can be deleted now.
    EXPECT_TRUE(DeleteFileA(path.c_str()));
}

// The report goes to the handler of the holder that tried to attach, and the holder is left
// without a record.
TEST_F(OpenFileRegistryTest, AMissingFileIsReportedAndNotAttached) {
    Holder a;
    EXPECT_FALSE(OpenFileRegistry::attach(dir.file("none.bin").c_str(), &a));
    EXPECT_EQ(nullptr, a.record);
    ASSERT_EQ(1u, a.handler.reports.size());
    EXPECT_NE(std::string::npos, a.handler.lastText().find(coreText(CoreText::CannotFindFile)));
}

// Whether the second borrower waits is set by the mode of the first: with OthersWait it tries two
// waits of 500 ms, up to a second in all, and without it the refusal comes with no wait. Both ways
// end in the same busy report.
TEST_F(OpenFileRegistryTest, ABorrowWaitsTwiceOnlyWhenTheBorrowerAskedOthersToWait) {
    OpenFileRegistry::waitForRecord = countWait;
    struct Case {
        u32 borrowerMode;
        u32 waits;
    } cases[] = {{FileFlag::Read | RegistryMode::OthersWait, 2}, {FileFlag::Read, 0}};
    for (const Case& c : cases) {
        // New holders for each case, so that the single report expected below belongs to this
        // case.
        Holder a, b;
        ASSERT_TRUE(OpenFileRegistry::attach(path.c_str(), &a));
        ASSERT_TRUE(OpenFileRegistry::attach(path.c_str(), &b));
        GFile lent, second;
        ASSERT_TRUE(OpenFileRegistry::reopen(lent, &a, c.borrowerMode));
        countedWaits = 0;
        EXPECT_FALSE(OpenFileRegistry::reopen(second, &b, FileFlag::Read));
        EXPECT_EQ(c.waits, countedWaits);
        ASSERT_EQ(1u, b.handler.reports.size());
        EXPECT_NE(std::string::npos, b.handler.lastText().find(coreText(CoreText::RegistryFileBusy)));
        EXPECT_FALSE(second.isOpen());
        EXPECT_TRUE(OpenFileRegistry::endReopen(lent));
        EXPECT_FALSE(lent.isOpen());
        // Free again.
        EXPECT_TRUE(OpenFileRegistry::reopen(second, &b, FileFlag::Read));
        EXPECT_TRUE(OpenFileRegistry::endReopen(second));
    }
}

TEST_F(OpenFileRegistryTest, AWaitingBorrowerOnAnotherThreadGetsTheStreamWhenItIsGivenBack) {
    Holder a, b;
    ASSERT_TRUE(OpenFileRegistry::attach(path.c_str(), &a));
    ASSERT_TRUE(OpenFileRegistry::attach(path.c_str(), &b));
    GFile lent;
    ASSERT_TRUE(OpenFileRegistry::reopen(lent, &a, FileFlag::Read | RegistryMode::OthersWait));
    // A manual-reset event stays signalled, so the test thread sees it even if the worker reaches
    // its wait first.
    HANDLE waiting = waitingSignal = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The waiter says it waits, and waits long enough for the give-back to wake it: as long as a
    // stuck wait.
    OpenFileRegistry::waitForRecord = [](void* event, u32) -> u32 {
        // Signalled just before blocking, so the stream is given back after the worker has found
        // the record busy. Without this the worker might start late, find the stream free and pass
        // without waiting.
        SetEvent(waitingSignal);
        return WaitForSingleObject((HANDLE)event, stuckWaitMs());
    };
    bool borrowed = false;
    char first = 0;
    std::thread worker([&] {
        GFile f;
        borrowed = OpenFileRegistry::reopen(f, &b, FileFlag::Read);
        if (borrowed) fileRead(f, &first, 1);
        OpenFileRegistry::endReopen(f);
    });
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(waiting, stuckWaitMs()));
    EXPECT_TRUE(OpenFileRegistry::endReopen(lent));
    // The join comes before borrowed and first are read: they are plain variables written by the
    // worker, and the join orders those writes before the checks.
    worker.join();
    CloseHandle(waiting);
    EXPECT_TRUE(borrowed);
    EXPECT_EQ('f', first);
    EXPECT_TRUE(b.handler.reports.empty());
}

TEST_F(OpenFileRegistryTest, OthersHearAWriteOnceAndNothingWhenNothingWasWritten) {
    Holder a, b, c;
    ASSERT_TRUE(OpenFileRegistry::attach(path.c_str(), &a));
    ASSERT_TRUE(OpenFileRegistry::attach(path.c_str(), &b));
    ASSERT_TRUE(OpenFileRegistry::attach(path.c_str(), &c));

    GFile idle;
    // Borrowing for writing is not enough to count as a change: with no byte written, giving the
    // stream back tells nobody.
    ASSERT_TRUE(OpenFileRegistry::reopen(idle, &a, FileFlag::Read | FileFlag::Write));
    EXPECT_TRUE(OpenFileRegistry::endReopen(idle));
    EXPECT_TRUE(b.events.empty());
    EXPECT_TRUE(c.events.empty());

    GFile writer;
    ASSERT_TRUE(OpenFileRegistry::reopen(writer, &a, FileFlag::Read | FileFlag::Write));
    // Five bytes over the start of "first content" leave the rest in place, hence "FIRST content"
    // below. The writer's own holder gets no event.
    ASSERT_TRUE(fileWrite(writer, "FIRST", 5));
    EXPECT_TRUE(OpenFileRegistry::endReopen(writer));
    EXPECT_EQ(std::vector<i32>{1}, b.events);
    EXPECT_EQ(std::vector<i32>{1}, c.events);
    EXPECT_TRUE(a.events.empty());
    EXPECT_EQ("FIRST content", dir.read("a.bin"));

    // The shared stream is open for reading again: a borrow reads the new bytes.
    GFile reader;
    char bytes[5];
    ASSERT_TRUE(OpenFileRegistry::reopen(reader, &b, FileFlag::Read));
    ASSERT_TRUE(fileRead(reader, bytes, 5));
    EXPECT_EQ("FIRST", std::string(bytes, 5));
    EXPECT_TRUE(OpenFileRegistry::endReopen(reader));
    EXPECT_TRUE(a.handler.reports.empty());
}

TEST_F(OpenFileRegistryTest, AWrittenFileThatCannotBeReadAgainIsGoneForEveryHolder) {
    Holder a, b, c;
    for (Holder* h : {&a, &b, &c}) ASSERT_TRUE(OpenFileRegistry::attach(path.c_str(), h));
    GFile writer;
    ASSERT_TRUE(OpenFileRegistry::reopen(writer, &a, FileFlag::Read | FileFlag::Write));
    ASSERT_TRUE(fileWrite(writer, "FIRST", 5));
    // Replaced after the attaches and the borrow, which need the real opener. The refusal
    // therefore meets the reopening for reading that endReopen does after a write.
    OpenFileRegistry::openRecordStream = refuseOpen;
    EXPECT_FALSE(OpenFileRegistry::endReopen(writer));
    EXPECT_EQ(0u, OpenFileRegistry::recordCount());
    // The news of the write gives way to the loss of the file, told once to every holder, and no
    // notification stays counted (a holder's end waits for those).
    for (Holder* h : {&a, &b, &c}) {
        // The writer's holder is told as well, unlike after an ordinary write, since it has lost
        // the file too. A single 0 also shows that no 1 was sent before it.
        EXPECT_EQ(std::vector<i32>{0}, h->events);
        EXPECT_EQ(nullptr, h->record);
        EXPECT_EQ(0, h->notifying.load());
        h->notifying = 0;  // a failure above must not hang the holder's end
    }
}

TEST_F(OpenFileRegistryTest, ReplacingIsRefusedUnlessTheFileIsBorrowedForSafeReplacement) {
    Holder a, b;
    RecordingHandler fileHandler;
    ASSERT_TRUE(OpenFileRegistry::attach(path.c_str(), &a));
    ASSERT_TRUE(OpenFileRegistry::attach(path.c_str(), &b));

    // Nobody has borrowed the stream here; being attached is enough to refuse the replacement. The
    // error goes to the handler of the file doing the replacing, not to the holders.
    EXPECT_FALSE(replaceWith(path, "refused", &fileHandler));
    ASSERT_EQ(1u, fileHandler.reports.size());
    EXPECT_NE(std::string::npos, fileHandler.lastText().find(coreText(CoreText::RegistryFileOpenElsewhere)));
    EXPECT_EQ("first content", dir.read("a.bin"));

    // An unregistered file is replaced as usual.
    dir.write("free.bin", "old");
    EXPECT_TRUE(replaceWith(dir.file("free.bin"), "new", &fileHandler));
    EXPECT_EQ("new", dir.read("free.bin"));

    GFile lent;
    // With a's borrow in SafeReplace mode the same replacement goes through, although b is still
    // attached.
    ASSERT_TRUE(OpenFileRegistry::reopen(lent, &a, FileFlag::Read | RegistryMode::SafeReplace));
    EXPECT_TRUE(replaceWith(path, "replaced", &fileHandler));
    EXPECT_EQ("replaced", dir.read("a.bin"));
    // The new text was written through another GFile, yet the lent one carries the mark, and
    // giving it back tells b of the change.
    EXPECT_TRUE(lent.flags & FileFlag::Changed);
    EXPECT_TRUE(OpenFileRegistry::endReopen(lent));
    EXPECT_EQ(std::vector<i32>{1}, b.events);
    // The record follows the new file.
    EXPECT_TRUE(OpenFileRegistry::fileInfo(&a));
    // Still the one report from the refusal: the two replacements that succeeded added none.
    EXPECT_EQ(1u, fileHandler.reports.size());
}

TEST_F(OpenFileRegistryTest, ABorrowerThatDetachesLosesTheStreamAndFreesTheRecord) {
    Holder a, b;
    ASSERT_TRUE(OpenFileRegistry::attach(path.c_str(), &a));
    ASSERT_TRUE(OpenFileRegistry::attach(path.c_str(), &b));
    GFile lent;
    ASSERT_TRUE(OpenFileRegistry::reopen(lent, &a, FileFlag::Read | RegistryMode::OthersWait));
    // Detaching takes the borrow back as well, so b can borrow at once although lent has not been
    // given back.
    OpenFileRegistry::detach(&a);
    GFile second;
    ASSERT_TRUE(OpenFileRegistry::reopen(second, &b, FileFlag::Read));
    EXPECT_TRUE(OpenFileRegistry::endReopen(second));

    // The last holder goes while its borrow is out: the record closes, the lent file is emptied.
    ASSERT_TRUE(OpenFileRegistry::reopen(second, &b, FileFlag::Read));
    OpenFileRegistry::detach(&b);
    EXPECT_FALSE(second.isOpen());
    // Both files lost their stream through a detach, and giving them back still succeeds, so a
    // borrower can call endReopen without knowing that its holder has gone.
    EXPECT_TRUE(OpenFileRegistry::endReopen(second));
    EXPECT_TRUE(OpenFileRegistry::endReopen(lent));
    EXPECT_TRUE(DeleteFileA(path.c_str()));
}

// A borrower that closes its lent file only gives the stream up: the record's stream stays open,
// giving it back frees the record, and the next borrower reads the file.
TEST_F(OpenFileRegistryTest, ClosingALentFileGivesTheStreamBackWhole) {
    Holder a, b;
    ASSERT_TRUE(OpenFileRegistry::attach(path.c_str(), &a));
    ASSERT_TRUE(OpenFileRegistry::attach(path.c_str(), &b));
    {
        GFile lent;
        ASSERT_TRUE(OpenFileRegistry::reopen(lent, &a, FileFlag::Read));
        EXPECT_TRUE(fileCloseQuietly(lent));
        EXPECT_FALSE(lent.isOpen());
        // The lent file is already closed, but the record counts as borrowed until this call; the
        // borrow by b below depends on it.
        EXPECT_TRUE(OpenFileRegistry::endReopen(lent));
    }
    GFile next;
    ASSERT_TRUE(OpenFileRegistry::reopen(next, &b, FileFlag::Read));
    // Zero-filled and one longer than the five bytes read, so the text ends in a null for the
    // comparison.
    char text[6] = {};
    EXPECT_TRUE(fileRead(next, text, 5));
    EXPECT_STREQ(text, "first");
    EXPECT_TRUE(OpenFileRegistry::endReopen(next));
    EXPECT_TRUE(a.handler.reports.empty());
    EXPECT_TRUE(b.handler.reports.empty());
    OpenFileRegistry::detach(&a);
    OpenFileRegistry::detach(&b);
    EXPECT_EQ(OpenFileRegistry::recordCount(), 0u);
}

TEST_F(OpenFileRegistryTest, HoldersAreToldOutsideTheRegistryLock) {
    // The holder hands work to another thread that uses the registry and waits for it: inside the
    // lock that thread would never get in.
    struct CrossThreadHolder : Holder {
        void onFileEvent(i32 code, GFile* file) override {
            Holder::events.push_back(code);
            (void)file;
            HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
            std::thread helper([this, done] {
                // Asked from inside the notification: the holder must still count as attached
                // while it is being told.
                stillAttached = OpenFileRegistry::fileInfo(this);
                SetEvent(done);
            });
            // The wait has a limit. Were the registry lock held here, the helper would block in
            // fileInfo while this thread waited for it; the limit turns that deadlock into
            // finished staying false.
            finished = WaitForSingleObject(done, stuckWaitMs()) == WAIT_OBJECT_0;
            if (finished) helper.join();
            else helper.detach();
            CloseHandle(done);
        }
        bool finished = false;
        // Atomic because the helper writes it and the test thread reads it.
        std::atomic<bool> stillAttached{false};
    };
    Holder writerHolder;
    CrossThreadHolder other;
    ASSERT_TRUE(OpenFileRegistry::attach(path.c_str(), &writerHolder));
    ASSERT_TRUE(OpenFileRegistry::attach(path.c_str(), &other));
    GFile writer;
    ASSERT_TRUE(OpenFileRegistry::reopen(writer, &writerHolder, FileFlag::Read | FileFlag::Write));
    ASSERT_TRUE(fileWrite(writer, "x", 1));
    EXPECT_TRUE(OpenFileRegistry::endReopen(writer));
    EXPECT_EQ(std::vector<i32>{1}, other.events);
    EXPECT_TRUE(other.finished);
    EXPECT_TRUE(other.stillAttached);
}

TEST_F(OpenFileRegistryTest, AThrowingReportLeavesTheLockAndBecomesGException) {
    struct ThrowingHandler : ErrorHandler {
        // Throws a plain int, so the GException expected below can come only from a conversion on
        // the way out of attach.
        bool report(const char*, int) override { throw 7; }
    } throwing;
    struct Plain : OpenFileHolder {
        explicit Plain(ErrorHandler* h) : OpenFileHolder(h) {}
        void onFileEvent(i32, GFile*) override {}
    } holder(&throwing);
    EXPECT_THROW(OpenFileRegistry::attach(dir.file("none.bin").c_str(), &holder), GException);
    // Another thread gets into the registry at once.
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The check needs a second thread: a lock that its owner may enter again would let this thread
    // in even if attach had left it held.
    std::thread other([done] {
        OpenFileRegistry::recordCount();
        SetEvent(done);
    });
    // A lock left behind would block recordCount for good, so the wait is limited and a stuck
    // thread is detached instead of joined, which lets the test fail rather than hang.
    bool entered = WaitForSingleObject(done, stuckWaitMs()) == WAIT_OBJECT_0;
    if (entered) other.join();
    else other.detach();
    CloseHandle(done);
    EXPECT_TRUE(entered);
}
