/*
 * Exercises the file layer end to end on real files in a temporary folder: building error texts,
 * opening, reading, writing and copying through GFile, path helpers, and replacing a target by a
 * temporary file. Failures travel from the file calls to an error handler, and most tests read
 * them back from a RecordingHandler or from the recorded message boxes, so the wording is part of
 * what is checked. GFile flags carry state between calls: the error bit, the end mark, and the
 * wish to delete on close. The replace tests depend on order: open for replacement, write, commit,
 * then let the GFile go out of scope before the folder is listed.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/exceptions.h"
#include "core/gfile.h"
#include "core/paths.h"
#include "core/progress.h"
#include "core/texts.h"
#include "tests/support/test_support.h"

namespace {

// Progress sink that logs the done values it is given and cancels during the call numbered by its
// constructor argument. It cancels before passing the report to JobProgress, so the base class
// already knows of the cancellation when it answers that same call.
class CancelAfter : public JobProgress {
public:
    explicit CancelAfter(u32 calls) : left(calls) {}
    bool report(u64 done, const char* text) override {
        seen.push_back(done);
        // The test of left comes first so that 0 means no cancellation and the unsigned counter
        // cannot wrap. With 2, the first call leaves 1 and the second reaches 0 and cancels; later
        // calls skip the branch.
        if (left && --left == 0) cancel();
        return JobProgress::report(done, text);
    }
    // Calls still to come before the cancellation; 0 once it has happened or when none was asked
    // for.
    u32 left;
    std::vector<u64> seen;
};

}  // namespace

// The text is built from up to four parts, one per line: message, detail, file and code. Null and
// empty parts are both left out, and code 0 drops the code line. A closing period is added unless
// the part already ends in a mark, so "Message!" and "name'" stay as they are.
TEST(ErrorText, Composition) {
    struct Case {
        const char* message;
        const char* detail;
        const char* file;
        int code;
        const char* text;
    } cases[] = {
        {"Cannot read file", nullptr, "D:\\a\\b.wav", 13,
         "Cannot read file.\nD:\\a\\b.wav.\nError Code: 13 (Permission denied)."},
        {"Cannot read file", nullptr, "x.wav", -1, "Cannot read file.\nx.wav.\nError Code: -1 (Unexpected end of file)."},
        {"Deadlock", nullptr, nullptr, 36, "Deadlock.\nError Code: 36 (Resource deadlock would occur)."},
        {"Odd", nullptr, nullptr, 15, "Odd.\nError Code: 15."},
        {"Message!", "detail", "name'", 0, "Message!\ndetail.\nname'"},
        {"", "", "", 2, "Error Code: 2 (No such file or directory)."},
        {"Busy", nullptr, nullptr, 16, "Busy.\nError Code: 16 (Device, file or resource is busy.)."},
    };
    for (const Case& c : cases) {
        GString text;
        errorText(text, c.message, c.detail, c.file, c.code);
        EXPECT_STREQ(text.c_str(), c.text);
    }
    EXPECT_STREQ(errorCodeText(80), "String was truncated");
    // A code without a text gives null rather than an empty string. The composed form then shows
    // the number alone, as code 15 does in the table above.
    EXPECT_EQ(errorCodeText(26), nullptr);
}

TEST(ErrorText, ReportingHelpers) {
    RecordingHandler handler;
    // Without a handler the answer is false; with one, the handler's own answer is passed back to
    // the caller.
    EXPECT_FALSE(reportToHandler(nullptr, "m", nullptr, nullptr, 0));
    handler.answer = true;
    EXPECT_TRUE(reportToHandler(&handler, "m", nullptr, "f", 2));
    EXPECT_EQ(handler.lastText(), "m.\nf.\nError Code: 2 (No such file or directory).");
    EXPECT_EQ(handler.lastCode(), 2);
    handler.answer = false;
    // The 5 does not show up in the text, in contrast to the code given to reportToHandler above.
    reportMessage(&handler, "Plain message", 5);
    EXPECT_EQ(handler.lastText(), "Plain message.");
    reportMessageDetail(&handler, "Top", "below", 0);
    EXPECT_EQ(handler.lastText(), "Top.\nbelow.");
    // The formatted text is cut rather than refused when it is too long: 10000 characters arrive
    // as 4095.
    std::string huge(10000, 'z');
    reportFormatted(&handler, "%s", huge.c_str());
    EXPECT_EQ(handler.lastText().size(), 4095u);

    ForwardingErrorHandler forward(&handler);
    // Forwarding hands on the finished text untouched: no period is added here, as the reporting
    // helpers would do. A forwarder with no target answers false.
    forward.report("passed on", 3);
    EXPECT_EQ(handler.lastText(), "passed on");
    ForwardingErrorHandler empty;
    EXPECT_FALSE(empty.report("nobody", 0));
}

// The second constructor argument picks the behaviour: 2 shows a box and returns false, 3 shows
// the box and then throws GException, 0 shows nothing and returns false.
TEST(ErrorText, WindowHandlerShowsThenThrows) {
    // The recorded boxes are shared between tests, so they are emptied before they are counted.
    recordedBoxes().clear();
    WindowErrorHandler boxOnly(nullptr, 2);
    EXPECT_FALSE(boxOnly.report("first", 4));
    EXPECT_EQ(boxOnly.lastCode, 4);
    ASSERT_EQ(recordedBoxes().size(), 1u);
    EXPECT_EQ(recordedBoxes()[0].title, "Error");
    EXPECT_EQ(recordedBoxes()[0].text, "first");

    WindowErrorHandler abandon(nullptr, 3);
    GFile f(&abandon);
    // The open check refuses the call before the buffer matters, which is why null can be passed.
    EXPECT_THROW(fileRead(f, nullptr, 1), GException);
    EXPECT_EQ(recordedBoxes().back().text, "File is not opened.");

    WindowErrorHandler silent(nullptr, 0);
    EXPECT_FALSE(silent.report("nothing shown", 1));
    // Still the two boxes from "first" and from the refused read; the silent handler added none.
    EXPECT_EQ(recordedBoxes().size(), 2u);
}

TEST(GFile, UsageErrorsAreReported) {
    TempDir dir;
    RecordingHandler handler;
    GFile f(&handler);
    char byte;
    EXPECT_FALSE(fileRead(f, &byte, 1));
    EXPECT_FALSE(fileWrite(f, &byte, 1));
    EXPECT_FALSE(fileOpen(f, dir.file("a").c_str(), 0));
    EXPECT_FALSE(fileOpen(f, "", FileMode::Read));
    EXPECT_FALSE(fileOpen(f, dir.file("missing").c_str(), FileMode::Read));
    // The five refused calls report in call order. Index 1, from the write to the unopened file,
    // is only counted; the others are compared by text. Only the missing file carries an error
    // code, because only there did the system give a cause.
    ASSERT_EQ(handler.reports.size(), 5u);
    EXPECT_EQ(handler.reports[0].first, "File is not opened.");
    EXPECT_EQ(handler.reports[2].first, "File mode is not read and not write.\n" + dir.file("a") + ".");
    EXPECT_EQ(handler.reports[3].first, "File name is not set.");
    EXPECT_EQ(handler.reports[4].first,
              "Cannot open or create file.\n" + dir.file("missing") + ".\nError Code: 2 (No such file or directory).");
    EXPECT_TRUE(f.failed());

    ASSERT_TRUE(fileOpen(f, dir.file("w").c_str(), FileMode::Write));
    EXPECT_FALSE(f.failed());  // the error bit lasts until the next open
    // Opening an open GFile is refused and leaves the first opening in force, so the file can
    // still be used afterwards.
    EXPECT_FALSE(fileOpen(f, dir.file("w").c_str(), FileMode::Write));
    EXPECT_EQ(handler.lastText(), "File is already opened.\n" + dir.file("w") + ".");
    EXPECT_TRUE(f.isOpen());
    EXPECT_FALSE(fileRead(f, &byte, 1));
    EXPECT_EQ(handler.lastText(), "File is not opened for reading.\n" + dir.file("w") + ".");

    GFile reader(&handler);
    dir.write("r", "x");
    ASSERT_TRUE(fileOpen(reader, dir.file("r").c_str(), FileMode::Read));
    EXPECT_FALSE(fileWrite(reader, "y", 1));
    EXPECT_EQ(handler.lastText(), "File is not opened for writing.\n" + dir.file("r") + ".");

    // Quiet files fail without telling the handler.
    size_t before = handler.reports.size();
    GFile quiet(&handler);
    // Quiet silences the report only. The error bit is still set, so callers of a quiet open must
    // look at the result or at failed().
    EXPECT_FALSE(fileOpen(quiet, dir.file("missing").c_str(), FileMode::Read | FileFlag::Quiet));
    EXPECT_EQ(handler.reports.size(), before);
    EXPECT_TRUE(quiet.failed());
}

// A read that gets fewer bytes than asked is a failure, not a partial success: it sets both the
// end and the error flag and reports code -1, which is no errno value but has its own text.
TEST(GFile, ShortReadReportsUnexpectedEnd) {
    TempDir dir;
    dir.write("short.bin", std::string(14, 'a'));
    RecordingHandler handler;
    GFile f(&handler);
    ASSERT_TRUE(fileOpen(f, dir.file("short.bin").c_str(), FileMode::Read));
    char buffer[16];
    ASSERT_TRUE(fileRead(f, buffer, 10));
    EXPECT_FALSE(fileRead(f, buffer, 10));  // 4 left
    EXPECT_TRUE(f.flags & FileFlag::Eof);
    EXPECT_TRUE(f.failed());
    EXPECT_EQ(handler.lastCode(), -1);
    EXPECT_EQ(handler.lastText(), "Cannot read file.\n" + dir.file("short.bin") + ".\nError Code: -1 (Unexpected end of file).");
    i64 position = 0;
    ASSERT_TRUE(fileTell(f, &position));
    // The 4 bytes that were there have been consumed, so the position is 10 + 4 = 14 although the
    // call returned false.
    EXPECT_EQ(position, 14);
    // Reading nothing succeeds even at the end and with the error bit already set.
    EXPECT_TRUE(fileRead(f, buffer, 0));
}

// A failed write is said to find the disk full when the system says so, or when a short write left
// no cause and the volume has no room for it; every other failure keeps its errno.
TEST(GFile, AWriteFailureForWantOfRoomSaysTheDiskIsFull) {
    // Here room is the free space of the volume, -1 when unknown, and asked is what the write
    // wanted. Room decides only when neither the system error nor errno names a cause: 9 free for
    // 10 asked is full, 10 for 10 is not. With ERROR_ACCESS_DENIED even a room of 0 does not make
    // it a full disk.
    struct Case {
        u32 lastError;
        int errnoValue;
        i64 room;
        u64 asked;
        bool full;
    } cases[] = {
        {ERROR_DISK_FULL, EINVAL, -1, 10, true},
        {ERROR_HANDLE_DISK_FULL, 0, 1 << 20, 10, true},
        {0, ENOSPC, 1 << 20, 10, true},
        {0, EINVAL, 0, 10, true},   // a short write that filled the disk
        {0, EINVAL, 9, 10, true},
        {0, EINVAL, 10, 10, false},
        {0, EINVAL, -1, 10, false},  // the room cannot be told
        {0, 0, 4096, 1, false},
        {ERROR_ACCESS_DENIED, EACCES, 0, 10, false},  // the system gave another cause
        {ERROR_WRITE_FAULT, EIO, 0, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lastError << " " << c.errnoValue << " " << c.room << " " << c.asked);
        EXPECT_EQ(diskWasFull(c.lastError, c.errnoValue, c.room, c.asked), c.full);
    }

    // The texts, on a real file: the room of its volume asked when the system gave no cause.
    TempDir dir;
    RecordingHandler handler;
    GFile f(&handler);
    ASSERT_TRUE(fileOpen(f, dir.file("w").c_str(), FileMode::Write));
    const std::string name = dir.file("w");
    const std::string full = "Cannot write file.\nDisk full.\n" + name + ".\nError Code: 28 (No space left on device).";
    // Asking for 1 << 62 bytes exceeds the free space of a real volume, so that row takes the path
    // for a full disk whatever machine runs it, and its EINVAL is reported as ENOSPC. The same
    // size with ERROR_ACCESS_DENIED keeps code 13.
    struct Report {
        u32 lastError;
        int errnoValue;
        u64 asked;
        std::string text;
        int code;
    } reports[] = {
        {ERROR_DISK_FULL, EINVAL, 1, full, ENOSPC},
        {0, ENOSPC, 1, full, ENOSPC},
        {0, EINVAL, 1ull << 62, full, ENOSPC},
        {0, EINVAL, 1, "Cannot write file.\n" + name + ".\nError Code: 22 (Invalid argument).", EINVAL},
        {ERROR_ACCESS_DENIED, EACCES, 1ull << 62, "Cannot write file.\n" + name + ".\nError Code: 13 (Permission denied).", EACCES},
    };
    for (const Report& r : reports) {
        SCOPED_TRACE(r.text);
        // Both error values are set directly before the call that reads them, after SCOPED_TRACE,
        // because library calls in between may overwrite either.
        SetLastError(r.lastError);
        errno = r.errnoValue;
        EXPECT_FALSE(reportWriteError(f, "Cannot write file", r.asked));
        EXPECT_EQ(handler.lastText(), r.text);
        EXPECT_EQ(handler.lastCode(), r.code);
        EXPECT_TRUE(f.failed());
    }
}

// Reading and writing share one position, and switching between them needs no fileSeek from the
// caller. A write after a read must land where the read logically stopped, not where any
// read-ahead left the file.
TEST(GFile, DirectionChangesSeekFirst) {
    TempDir dir;
    dir.write("rw.bin", "0123456789");
    GFile f;
    ASSERT_TRUE(fileOpen(f, dir.file("rw.bin").c_str(), FileFlag::Read | FileFlag::Write));
    char two[2];
    ASSERT_TRUE(fileRead(f, two, 2));
    ASSERT_TRUE(fileWrite(f, "ab", 2));  // lands at position 2
    char rest[6];
    ASSERT_TRUE(fileRead(f, rest, 6));  // continues at position 4
    EXPECT_EQ(std::string(rest, 6), "456789");
    // Bytes 0 and 1 were only read, "ab" replaced 2 and 3, and this puts Z over the last byte,
    // which gives "01ab45678Z" without changing the length.
    ASSERT_TRUE(fileWriteAtPosition(f, 9, "Z", 1));
    EXPECT_TRUE(f.flags & FileFlag::Changed);
    ASSERT_TRUE(fileClose(f));
    EXPECT_EQ(dir.read("rw.bin"), "01ab45678Z");
}

// The FileMode presets bring sharing limits with them, while bare FileFlag values deny nothing
// unless a Deny flag is added. Swapping one for the other in a caller therefore changes who else
// can open the file.
TEST(GFile, ShareModes) {
    TempDir dir;
    dir.write("s.bin", "data");
    const std::string name = dir.file("s.bin");
    struct Case {
        u32 first, second;
        bool secondOpens;
    } cases[] = {
        {FileMode::Read, FileMode::Read, true},                    // deny writing lets readers in
        {FileMode::Read, FileFlag::Write, false},                  // but no writer
        {FileMode::Write, FileFlag::Read, false},                  // deny both
        {FileFlag::Read, FileFlag::Read | FileFlag::Write, true},  // deny none
        {FileFlag::Read | FileFlag::DenyRead, FileFlag::Read, false},
    };
    for (const Case& c : cases) {
        // Both files live for one row only; their destructors close them, so a row does not
        // inherit the locks of the one before.
        GFile first, second;
        ASSERT_TRUE(fileOpen(first, name.c_str(), c.first)) << c.first;
        EXPECT_EQ(fileOpen(second, name.c_str(), c.second), c.secondOpens) << c.first << " then " << c.second;
    }
}

TEST(GFile, DeleteOnClose) {
    TempDir dir;
    dir.write("t1", "x");
    GFile reader;
    ASSERT_TRUE(fileOpen(reader, dir.file("t1").c_str(), FileMode::ReadTemp));
    EXPECT_TRUE(fileClose(reader));
    EXPECT_FALSE(dir.exists("t1"));
    // The flags outlast the close, so the deletion can still be seen on the closed object.
    EXPECT_TRUE(reader.flags & FileFlag::Deleted);

    RecordingHandler handler;
    {
        GFile writer(&handler);
        ASSERT_TRUE(fileOpen(writer, dir.file("t2").c_str(), FileMode::WriteTemp));
        ASSERT_TRUE(fileWrite(writer, "abc", 3));
        EXPECT_TRUE(dir.exists("t2"));
    }  // the destructor closes and deletes
    EXPECT_FALSE(dir.exists("t2"));

    // A file already removed by another party is no error.
    GFile gone(&handler);
    dir.write("t3", "x");
    ASSERT_TRUE(fileOpen(gone, dir.file("t3").c_str(), FileFlag::Read | FileFlag::DeleteOnClose));
    ASSERT_TRUE(fileClose(gone));
    // This object was not opened; it gets just a name and the delete flag by hand. That takes
    // fileClose straight to deleting t3, which is already gone, and it must still succeed without
    // a report.
    GFile again(&handler);
    assignHeapText(&again.name, dir.file("t3").c_str());
    again.flags = FileFlag::DeleteOnClose;
    EXPECT_TRUE(fileClose(again));
    EXPECT_TRUE(handler.reports.empty());
}

TEST(GFile, SeekAndTellPast4GiB) {
    TempDir dir;
    GFile f;
    ASSERT_TRUE(fileOpen(f, dir.file("sparse.bin").c_str(), FileFlag::Read | FileFlag::Write | FileFlag::Create));
    // 5 GiB is 5368709120, more than 32 bits hold, so a position or size narrowed anywhere on the
    // way would show. The LL suffix makes the shift itself 64-bit.
    const i64 past4G = 5LL << 30;
    ASSERT_TRUE(fileSeek(f, past4G, SEEK_SET));
    ASSERT_TRUE(fileWrite(f, "END", 3));
    i64 position = 0;
    ASSERT_TRUE(fileTell(f, &position));
    EXPECT_EQ(position, past4G + 3);
    // The size of the open file counts the three bytes just written, although no flush was asked
    // for.
    EXPECT_EQ(fileSize(f), past4G + 3);
    ASSERT_TRUE(fileSeek(f, -3, SEEK_END));
    char tail[3];
    ASSERT_TRUE(fileRead(f, tail, 3));
    EXPECT_EQ(std::string(tail, 3), "END");
    // One byte before "END" lies in the stretch that was skipped by the seek; it reads as zero.
    ASSERT_TRUE(fileSeek(f, past4G - 1, SEEK_SET));
    ASSERT_TRUE(fileRead(f, tail, 1));
    EXPECT_EQ(tail[0], 0);
    ASSERT_TRUE(fileClose(f));
    EXPECT_EQ(fileSizeByName(dir.file("sparse.bin").c_str()), past4G + 3);
}

// A lone CR, a CR LF pair and a lone LF each end one line, so the pair does not produce an empty
// line in between. An empty line succeeds with "", and a last line without an ending still counts.
TEST(GFile, ReadLine) {
    TempDir dir;
    dir.write("lines.txt", "one\rtwo\r\nthree\nlongerline\n\nlast");
    RecordingHandler handler;
    GFile f(&handler);
    ASSERT_TRUE(fileOpen(f, dir.file("lines.txt").c_str(), FileMode::Read));
    char line[8];
    const char* expected[] = {"one", "two", "three"};
    for (const char* e : expected) {
        ASSERT_TRUE(fileReadLine(f, line, sizeof line));
        EXPECT_STREQ(line, e);
    }
    // The buffer of 8 holds 7 characters and the terminator. The call takes "longerl" from the
    // file before it fails, so the next read continues with "ine" instead of starting the line
    // again.
    EXPECT_FALSE(fileReadLine(f, line, sizeof line));
    EXPECT_EQ(handler.lastText().substr(0, 14), "Too long line.");
    char big[64];
    ASSERT_TRUE(fileReadLine(f, big, sizeof big));  // the rest of the long line
    EXPECT_STREQ(big, "ine");
    ASSERT_TRUE(fileReadLine(f, big, sizeof big));
    EXPECT_STREQ(big, "");
    ASSERT_TRUE(fileReadLine(f, big, sizeof big));
    EXPECT_STREQ(big, "last");
    EXPECT_FALSE(fileReadLine(f, big, sizeof big));
    // A size of 1 leaves room for the terminator alone and is refused. The file is already at its
    // end here, and the message shows that the size is what was complained about.
    EXPECT_FALSE(fileReadLine(f, big, 1));
    EXPECT_EQ(handler.lastText().substr(0, 20), "Buffer is too small.");
}

TEST(GFile, CopyRangeAlignsChunksAndCancels) {
    TempDir dir;
    std::string bytes(100000, 0);
    // Since 7 is odd, the pattern runs through 256 different bytes before it repeats, so a copy
    // shifted by a few bytes does not compare equal.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (char)(i * 7);
    dir.write("src.bin", bytes);
    GFile source, target;
    ASSERT_TRUE(fileOpen(source, dir.file("src.bin").c_str(), FileMode::Read));
    ASSERT_TRUE(fileOpen(target, dir.file("dst.bin").c_str(),
                         FileFlag::Read | FileFlag::Write | FileFlag::Create | FileFlag::Truncate));

    // Chunks end on 16 KiB boundaries of the target position.
    CancelAfter progress(0);
    progress.setTotal(60000);
    ASSERT_TRUE(fileCopyRange(source, 10, target, 1000, 60000, &progress));
    // Totals after each chunk. The target starts at 1000, so the first chunk is 16384 - 1000 =
    // 15384 bytes; two full ones bring 31768 and 48152, and the last carries the remaining 11848.
    std::vector<u64> expected = {15384, 31768, 48152, 60000};
    EXPECT_EQ(progress.seen, expected);
    EXPECT_EQ(progress.percent, 100u);
    // The target stays open for the copies below, so its bytes must be flushed before the file is
    // read back by name.
    ASSERT_TRUE(fileFlush(target));
    std::string copied = dir.read("dst.bin");
    ASSERT_EQ(copied.size(), 61000u);
    EXPECT_EQ(copied.substr(1000), bytes.substr(10, 60000));
    // The copy began at 1000 in an empty file; the bytes before it were not written and read as
    // zeros.
    EXPECT_EQ(copied.substr(0, 1000), std::string(1000, 0));

    // Source-aligned chunks.
    CancelAfter aligned(0);
    ASSERT_TRUE(fileCopyRangeSourceAligned(source, 16000, target, 0, 20000, &aligned));
    // Now the source position sets the boundaries: from 16000 the next multiple of 16384 is 384
    // bytes away, then comes a full chunk to 16768, and the last 3232 bytes end at 20000.
    EXPECT_EQ(aligned.seen, (std::vector<u64>{384, 16768, 20000}));

    // Cancel after the second chunk: the copy stops and says so.
    RecordingHandler listener;
    CancelAfter cancelling(2);
    cancelling.listener = &listener;
    // In full this copy would take six chunks. The second report cancels it, the copy returns
    // false, and the listener hears of the cancellation.
    EXPECT_FALSE(fileCopyRange(source, 0, target, 0, 90000, &cancelling));
    EXPECT_EQ(cancelling.seen.size(), 2u);
    EXPECT_EQ(listener.lastText(), "Operation was canceled");

    // The rest of a file, and zero fill.
    ASSERT_TRUE(fileSeek(source, 99990, SEEK_SET));
    ASSERT_TRUE(fileSeek(target, 0, SEEK_SET));
    // Works from the current positions of both files: the source has 10 bytes left after 99990,
    // and they go to the start of the target. The zero fill then carries on from target position
    // 10. Null is accepted for the progress in both calls.
    ASSERT_TRUE(fileCopyRest(source, target, nullptr));
    ASSERT_TRUE(fileFillZero(target, 40000, nullptr));
    ASSERT_TRUE(fileClose(target));
    std::string result = dir.read("dst.bin");
    EXPECT_EQ(result.substr(0, 10), bytes.substr(99990));
    EXPECT_EQ(result.substr(10, 40000), std::string(40000, 0));
}

// Source and target are the same GFile, so they share one position and each chunk has to be placed
// anew for its read and its write. The ranges 100 to 40100 and 60000 to 100000 do not overlap, and
// the file grows from 50000 to 100000 bytes.
TEST(GFile, CopyRangeWithinOneFile) {
    TempDir dir;
    std::string bytes(50000, 0);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (char)(i * 13 + 1);
    dir.write("one.bin", bytes);
    GFile f;
    ASSERT_TRUE(fileOpen(f, dir.file("one.bin").c_str(), FileFlag::Read | FileFlag::Write));
    ASSERT_TRUE(fileCopyRange(f, 100, f, 60000, 40000, nullptr));
    ASSERT_TRUE(fileClose(f));
    std::string result = dir.read("one.bin");
    ASSERT_EQ(result.size(), 100000u);
    EXPECT_EQ(result.substr(0, 50000), bytes);
    EXPECT_EQ(result.substr(60000), bytes.substr(100, 40000));
}

TEST(FileSystem, Helpers) {
    TempDir dir;
    RecordingHandler handler;
    dir.write("a", "12345");
    EXPECT_TRUE(pathExists(dir.file("a").c_str()));
    EXPECT_TRUE(pathIsFile(dir.file("a").c_str()));
    EXPECT_FALSE(pathIsDirectory(dir.file("a").c_str()));
    EXPECT_TRUE(pathIsDirectory(dir.path().c_str()));
    EXPECT_EQ(fileSizeByName(dir.file("a").c_str()), 5);
    // A missing file gives -1, which keeps it apart from an empty one of size 0.
    EXPECT_EQ(fileSizeByName(dir.file("none").c_str()), -1);

    FileInfo info;
    ASSERT_TRUE(fileInfo(dir.file("a").c_str(), &info, &handler));
    EXPECT_EQ(info.size, 5u);
    EXPECT_FALSE(fileInfo(dir.file("none").c_str(), &info, &handler));
    EXPECT_EQ(handler.lastText(), "Cannot find file.\n" + dir.file("none") + ".");

    EXPECT_TRUE(moveFile(dir.file("a").c_str(), dir.file("b").c_str(), &handler));
    // The source name went away with the move above, so this second move has nothing to rename.
    EXPECT_FALSE(moveFile(dir.file("a").c_str(), dir.file("c").c_str(), &handler));
    EXPECT_EQ(handler.lastText().substr(0, 19), "Cannot rename file.");
    EXPECT_TRUE(deleteFile(dir.file("b").c_str(), &handler));
    EXPECT_TRUE(deleteFile(dir.file("b").c_str(), &handler));  // missing counts as deleted

    std::string sub = dir.file("sub");
    EXPECT_TRUE(createDirectory(sub.c_str(), &handler));
    EXPECT_TRUE(createDirectory(sub.c_str(), &handler));  // already there
    dir.write("sub\\f", "x");
    EXPECT_FALSE(removeDirectory(sub.c_str(), &handler));
    EXPECT_EQ(handler.lastText().substr(0, 24), "Cannot delete directory.");
    // Only the last folder of a path is created; missing parents make the call fail.
    EXPECT_FALSE(createDirectory(dir.file("no\\such\\parent").c_str(), &handler));
    EXPECT_EQ(handler.lastText().substr(0, 24), "Cannot create directory.");
}

// Names no file can be opened by, whatever the disk holds, and the words said before "Cannot find
// file." with the name (a long one cut in its middle).
TEST(FileSystem, NamesThatNoFileCanHaveSayWhy) {
    TempDir dir;
    // The last part is 251 + 4 = 255 characters, so the folder in front takes the whole path
    // beyond the 260 of MAX_PATH.
    const std::string longName = dir.file(std::string(251, 'n') + ".wav");
    const struct {
        std::string name;
        // Device names match without regard to case, on the part before the first dot, with
        // trailing spaces ignored: "prn .wav" and "aux.tar.gz" are both reserved. The digits run
        // from 1 to 9, so com0 and lpt10 are ordinary names. Both slashes separate folders. The
        // \x3f is a question mark, the character Windows conversions put in place of one the code
        // page lacks.
        FileNameFault fault;
    } cases[] = {
        {dir.file("a.wav"), FileNameFault::None},
        {dir.file("console.wav"), FileNameFault::None},
        {dir.file("com0.wav"), FileNameFault::None},
        {dir.file("lpt10.wav"), FileNameFault::None},
        {dir.file("con.wav"), FileNameFault::Reserved},
        {dir.file("NUL"), FileNameFault::Reserved},
        {dir.file("aux.tar.gz"), FileNameFault::Reserved},
        {dir.file("prn .wav"), FileNameFault::Reserved},
        {dir.file("Com9.ovt"), FileNameFault::Reserved},
        {"con", FileNameFault::Reserved},
        // Only the last part names a device: a folder may be called so.
        {dir.file("lpt1\\x.wav"), FileNameFault::None},
        {dir.file("con\\aux.old\\a.wav"), FileNameFault::None},
        {"C:/Con/b.wav", FileNameFault::None},
        {dir.file("con\\nul.txt.wav"), FileNameFault::Reserved},
        {"aux.old/com1", FileNameFault::Reserved},
        {dir.file("\x3f\x3f.wav"), FileNameFault::OutsideCodePage},
        {longName, FileNameFault::TooLong},
        {std::string(300, 'r'), FileNameFault::TooLong},
    };
    for (const auto& c : cases) EXPECT_EQ((int)c.fault, (int)fileNameFault(c.name.c_str())) << c.name;

    RecordingHandler handler;
    FileInfo info;
    EXPECT_FALSE(fileInfo(longName.c_str(), &info, &handler));
    const std::string said = handler.lastText();
    EXPECT_EQ(0u, said.find(coreText(CoreText::NameTooLong))) << said;
    // The cut name keeps its first 40 and last 57 characters around the dots, 40 + 3 + 57 = 100 in
    // all, so both the folder and the ending stay readable and the whole report remains under 300.
    EXPECT_NE(std::string::npos, said.find("\nCannot find file.\n" + longName.substr(0, 40) + "...")) << said;
    EXPECT_NE(std::string::npos, said.find(longName.substr(longName.size() - 57))) << said;
    EXPECT_LT(said.size(), 300u);
    EXPECT_FALSE(checkFileName(dir.file("aux.wav").c_str(), &handler));
    EXPECT_EQ(std::string(coreText(CoreText::NameReserved)) + ".\nCannot find file.\n" + dir.file("aux.wav") + ".",
              handler.lastText());
    EXPECT_TRUE(checkFileName(dir.file("a.wav").c_str(), &handler));
}

// Opening with WriteReplace writes to a temporary file, and the target changes only at the commit.
// Each block ends the life of its GFile before the checks, since a leftover temporary file is
// deleted by the destructor; a folder list of one entry shows that neither that file nor the
// moved-aside target remains.
TEST(SafeReplace, CommitsOrRollsBack) {
    TempDir dir;
    RecordingHandler handler;
    const std::string target = dir.file("song.ravo");

    // A missing target is a plain rename.
    {
        GFile f(&handler);
        ASSERT_TRUE(fileOpen(f, target.c_str(), FileMode::WriteReplace));
        ASSERT_TRUE(fileWriteText(f, "first"));
        ASSERT_TRUE(fileCommit(f, target.c_str()));
    }
    EXPECT_EQ(dir.read("song.ravo"), "first");
    EXPECT_EQ(dir.list().size(), 1u);

    // An existing target is replaced; nothing else is left behind.
    {
        GFile f(&handler);
        ASSERT_TRUE(fileOpen(f, target.c_str(), FileMode::WriteReplace));
        ASSERT_TRUE(fileWriteText(f, "second"));
        // The replacement accepts a file that is still open, just as the commit does, so no close
        // is needed first; closing it would delete the new content.
        ASSERT_TRUE(safeReplaceFile(f, target.c_str()));
    }
    EXPECT_EQ(dir.read("song.ravo"), "second");
    EXPECT_EQ(dir.list().size(), 1u);

    // The final rename fails (the new file's name is gone): the old target comes back and the
    // temporary name is not left behind.
    {
        GFile f(&handler);
        ASSERT_TRUE(fileOpen(f, target.c_str(), FileMode::WriteReplace));
        ASSERT_TRUE(fileWriteText(f, "third"));
        ASSERT_TRUE(fileClose(f));  // closing deletes the temporary file
        EXPECT_FALSE(safeReplaceFile(f, target.c_str()));
        EXPECT_TRUE(f.failed());
    }
    EXPECT_EQ(dir.read("song.ravo"), "second");
    EXPECT_EQ(dir.list().size(), 1u);

    // A file whose writing failed never replaces the target.
    {
        GFile f(&handler);
        ASSERT_TRUE(fileOpen(f, target.c_str(), FileMode::WriteReplace));
        ASSERT_TRUE(fileWriteText(f, "broken"));
        // Stands in for a write that went wrong earlier. The commit looks at this bit, so an error
        // anywhere in the writing blocks the replacement even if later writes succeeded.
        f.flags |= FileFlag::Error;
        EXPECT_FALSE(fileCommit(f, target.c_str()));
    }
    EXPECT_EQ(dir.read("song.ravo"), "second");
    EXPECT_EQ(dir.list().size(), 1u);

    // The target cannot be moved away (it is held open without sharing): nothing changes.
    {
        GFile holder;
        ASSERT_TRUE(fileOpen(holder, target.c_str(), FileFlag::Read | FileFlag::DenyRead | FileFlag::DenyWrite));
        GFile f(&handler);
        ASSERT_TRUE(fileOpen(f, target.c_str(), FileMode::WriteReplace));
        ASSERT_TRUE(fileWriteText(f, "fourth"));
        EXPECT_FALSE(fileCommit(f, target.c_str()));
    }
    EXPECT_EQ(dir.read("song.ravo"), "second");
    EXPECT_EQ(dir.list().size(), 1u);

    // A folder at the target is refused naming it, never moved aside, and the new file goes.
    {
        const std::string folder = dir.file("held");
        ASSERT_TRUE(createDirectory(folder.c_str()));
        dir.write("held\\inside.txt", "kept");
        // The failed blocks above have left reports behind; they are cleared so that exactly one
        // can be expected.
        handler.reports.clear();
        GFile f(&handler);
        // The open succeeds although the name belongs to a folder, because only the temporary file
        // is created now. The refusal comes at the commit.
        ASSERT_TRUE(fileOpen(f, folder.c_str(), FileMode::WriteReplace));
        ASSERT_TRUE(fileWriteText(f, "fifth"));
        EXPECT_FALSE(fileCommit(f, folder.c_str()));
        ASSERT_EQ(handler.reports.size(), 1u);
        EXPECT_NE(handler.lastText().find(folder), std::string::npos) << handler.lastText();
        EXPECT_EQ(handler.lastText().find("renren"), std::string::npos) << handler.lastText();
        EXPECT_EQ(dir.read("held\\inside.txt"), "kept");
    }
    std::vector<std::string> left = dir.list();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"held", "song.ravo"}));
}

TEST(SafeReplace, AThrowingHandlerHearsOnceAfterTheRollback) {
    // The handler shows the box, then throws: the failing step must not strand the old file under
    // its temporary name, and the box names the target.
    TempDir dir;
    const std::string target = dir.file("song.ravo");
    // The rows cross the two ways of replacing with two places of failure: the rename of the new
    // file, and the deletion of the old one after the new file has already taken its name. In the
    // second, the rollback has to undo a finished rename as well.
    struct Case {
        const char* what;
        bool commit;    // through fileCommit, else safeReplaceFile
        bool readOnly;  // the old file cannot be deleted once moved away
        const char* message;
    } cases[] = {
        {"final rename fails", false, false, "Cannot rename file."},
        {"final rename fails, committed", true, false, "Cannot rename file."},
        {"old file cannot be deleted", false, true, "Cannot delete file."},
        {"old file cannot be deleted, committed", true, true, "Cannot delete file."},
    };
    for (const Case& c : cases) {
        dir.write("song.ravo", "old");
        // On Windows a read-only file can be renamed but not deleted, so the replacement gets as
        // far as its last step before it fails.
        if (c.readOnly) _chmod(target.c_str(), _S_IREAD);
        recordedBoxes().clear();
        WindowErrorHandler abandon(nullptr, 3);
        {
            GFile f(&abandon);
            ASSERT_TRUE(fileOpen(f, target.c_str(), FileMode::WriteReplace)) << c.what;
            ASSERT_TRUE(fileWriteText(f, "new")) << c.what;
            if (!c.readOnly) {
                ASSERT_TRUE(fileClose(f)) << c.what;  // the new file's name is gone
            }
            // The commit catches the handler's exception and returns false, while safeReplaceFile
            // lets it through. In both cases the rollback is complete by the time the caller
            // regains control.
            if (c.commit)
                EXPECT_FALSE(fileCommit(f, target.c_str())) << c.what;
            else
                EXPECT_THROW(safeReplaceFile(f, target.c_str()), GException) << c.what;
            EXPECT_TRUE(f.failed()) << c.what;
        }
        // The old file is back under its own name and may still be read-only; it must be writable
        // again for the next row to overwrite it and for the folder to be cleaned up.
        _chmod(target.c_str(), _S_IREAD | _S_IWRITE);
        EXPECT_EQ(dir.read("song.ravo"), "old") << c.what;
        EXPECT_EQ(dir.list(), std::vector<std::string>{"song.ravo"}) << c.what;
        // One box only: the steps of the rollback must not report on their own.
        ASSERT_EQ(recordedBoxes().size(), 1u) << c.what;
        EXPECT_EQ(recordedBoxes()[0].text.rfind(c.message, 0), 0u) << c.what << ": " << recordedBoxes()[0].text;
        // The box names the file saved, not the temporary names beside it.
        EXPECT_NE(recordedBoxes()[0].text.find("\n" + target + ".\n"), std::string::npos) << recordedBoxes()[0].text;
        EXPECT_EQ(recordedBoxes()[0].text.find(".tmp"), std::string::npos) << recordedBoxes()[0].text;
    }
}

namespace {
// What the completion of a commit was handed.
struct HandedOver {
    // Starts as true so that the check for a closed file fails if the hook was not called at all.
    bool open = true;
    std::string content;
};
// Global because the hook is a plain function and has no object to keep its findings in.
HandedOver g_handedOver;
// Takes the place of the final replacement: it notes whether the file is open, reads the content
// back through its name, and answers false to say that it did not take the file.
bool recordingReplace(GFile& f, const char*) {
    g_handedOver.open = f.isOpen();
    g_handedOver.content = readWholeFile(f.name);
    return false;
}
}  // namespace

TEST(SafeReplace, CommitHandsOverTheClosedFile) {
    TempDir dir;
    dir.write("song.ravo", "old");
    // The hook is shared by the whole program, so the previous one is kept and put back after the
    // commit.
    FileReplaceHook saved = fileReplaceHook;
    fileReplaceHook = recordingReplace;
    {
        GFile f;
        ASSERT_TRUE(fileOpen(f, dir.file("song.ravo").c_str(), FileMode::WriteReplace));
        ASSERT_TRUE(fileWriteText(f, "written"));
        // The commit closes the file but holds back the deletion, or the hook would find nothing
        // under the name. Its result is the hook's own answer.
        EXPECT_FALSE(fileCommit(f, dir.file("song.ravo").c_str()));
        EXPECT_TRUE(fileClose(f));  // a file the completion did not take is deleted by its close
    }
    fileReplaceHook = saved;
    EXPECT_FALSE(g_handedOver.open);
    EXPECT_EQ(g_handedOver.content, "written");
    EXPECT_EQ(dir.list(), std::vector<std::string>{"song.ravo"});
    EXPECT_EQ(dir.read("song.ravo"), "old");
}

TEST(SafeReplace, TemporaryNameNeverTakesAnExistingFile) {
    TempDir dir;
    // The next two temporary names are already taken by the user's own files.
    GString probe;
    makeTempFileName(dir.file("x").c_str(), probe, "temp");
    char name[32];
    // The returned number is itself used up, so the following names start at next + 1. If next is
    // 7, temp0008.tmp and temp0009.tmp are planted below, and the open has to step over both to
    // temp0010.tmp.
    u32 next = nextTempCounter();
    for (u32 i = next + 1; i < next + 3; ++i) {
        snprintf(name, sizeof name, "temp%04u.tmp", i);
        dir.write(name, "user data");
    }
    GFile f;
    ASSERT_TRUE(fileOpen(f, dir.file("out.wav").c_str(), FileMode::WriteReplace));
    snprintf(name, sizeof name, "temp%04u.tmp", next + 3);
    // The temporary file lies in the same folder as the target, where the planted files are.
    EXPECT_EQ(std::string(f.name), dir.file(name));
    ASSERT_TRUE(fileClose(f));
    // Checked after the close, so this covers both dangers: the open overwriting a planted file
    // and the deletion on close removing one.
    for (u32 i = next + 1; i < next + 3; ++i) {
        snprintf(name, sizeof name, "temp%04u.tmp", i);
        EXPECT_EQ(dir.read(name), "user data");
    }
}
