/*
 * Runs the unpacking code against small installers built by the packer and compares what lands on
 * disk with tables of expected files and report texts. Opened reads an installer's record and
 * member index, then leaves the source file at the first packed byte, which is where unpacking has
 * to begin. The tests then unpack the whole index, take out single members by name, or drive the
 * gzip stream directly. Each test writes into its own TempDir, so leftovers of a failed unpack
 * show up as unexpected files.
 */
#include "setup/packed_members.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "core/paths.h"
#include "core/progress.h"
#include "setup/install_record.h"
#include "tests/support/test_support.h"

namespace {
// The packer's installers, made at build time beside the test program.
std::string fixture(const char* name) {
    return std::string(programFolder().c_str()) + "\\setup_fixtures\\" + name + ".exe";
}

// Every file below the folder by relative path, with its content.
void collect(const std::string& root, const std::string& relative, std::map<std::string, std::string>& out) {
    // Recursive: relative grows by one folder name per level, so "Data" and "a.txt" give the key
    // "Data\\a.txt". Folders get no entry of their own, so an empty folder is invisible in the
    // result.
    WIN32_FIND_DATAA data;
    std::string folder = relative.empty() ? root : root + "\\" + relative;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = data.cFileName;
        // Without this skip the recursion would enter the same folder or its parent again and
        // never end. The continue still evaluates the loop condition, so the search moves on to
        // the next entry.
        if (name == "." || name == "..") continue;
        std::string path = relative.empty() ? name : relative + "\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            collect(root, path, out);
        else
            out[path] = readWholeFile(root + "\\" + path);
    } while (FindNextFileA(h, &data));
    FindClose(h);
}

// An installer opened and positioned for unpacking. The handler is declared before the source
// because members are built in order and the source is given the handler's address.
struct Opened {
    InstallRecord record;
    GBag index;
    RecordingHandler handler;
    GFile source{&handler};

    explicit Opened(const char* name) {
        // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used
        // in a constructor. A fixture that fails to open is therefore recorded and the test goes
        // on.
        EXPECT_TRUE(readInstallRecord(fixture(name).c_str(), &handler, &record, &index)) << name;
        EXPECT_TRUE(fileOpen(source, fixture(name).c_str(), FileMode::Read));
        // The packed members begin right after the installer's program image, so the image size is
        // the offset of the first one.
        EXPECT_TRUE(fileSeek(source, (i64)record.imageSize, 0));
    }
    std::string firstReport() const { return handler.reports.empty() ? "" : handler.reports.front().first; }
};

const std::string kText = [] {
    std::string t;
    for (int i = 0; i < 40; ++i) t += "sound editor payload\n";
    return t;
}();
}  // namespace

TEST(PackedMembersTest, UnpacksPackerInstallers) {
    std::string firstFile, secondFile;
    for (int i = 0; i < 50; ++i) firstFile += "first file\n";
    for (int i = 0; i < 30; ++i) secondFile += "second file\n";
    // For a failing row, files lists what may remain in the target: an empty map means that the
    // rejected member leaves nothing, not even a partly written file.
    const struct {
        const char* fixture;
        bool ok;
        std::map<std::string, std::string> files;
        const char* message;  // the start of the first report
    } cases[] = {
        {"tree", true, {{"Data\\a.txt", "alpha\n"}}, ""},
        // Kind 7 skipped, the second member after the first's packed length, a 0-byte and a stored member.
        {"flat", true, {{"one.txt", firstFile}, {"two.txt", secondFile}, {"empty.txt", ""}, {"stored.bin", "kept as it is"}}, ""},
        {"truncated", false, {}, "Unpack failed."},
        {"corrupted", false, {}, "Unpack failed."},
        {"overlong", false, {}, "Unpack failed."},
        {"short", false, {}, "Unpack failed."},
        {"joined", false, {}, "Unpack failed."},
        {"dotdot", false, {}, "Bad file name in installation data"},
        {"backslash", false, {}, "Bad file name in installation data"},
        {"drive", false, {}, "Bad file name in installation data"},
        {"leave", false, {}, "Bad file name in installation data"},
        // The files before the cut are written; the job that called it takes them away again.
        {"unended", false, {{"one.txt", "first\n"}, {"Data\\b.txt", "second\n"}}, kNoInstallationData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        TempDir dir;
        // The target is a subfolder, so a member name that climbs out of it would appear next to
        // "T" in the TempDir, where the list check below sees it.
        std::string target = dir.file("T");
        CreateDirectoryA(target.c_str(), nullptr);
        Opened opened(c.fixture);
        JobProgress progress;
        // One more than the payload, so the count expected at the end, payloadSize, stays below
        // the total.
        progress.setTotal(opened.record.payloadSize + 1);
        bool ok = unpackAllMembers(target.c_str(), opened.source, opened.index, &progress, opened.record.recordOffset);
        EXPECT_EQ(c.ok, ok);
        // rfind with position 0 can match only at the start, so a result of 0 means that the
        // report begins with the message.
        EXPECT_EQ(0u, opened.firstReport().rfind(c.message, 0)) << opened.firstReport();
        std::map<std::string, std::string> files;
        collect(target, "", files);
        EXPECT_EQ(c.files, files);
        EXPECT_EQ(std::vector<std::string>{"T"}, dir.list());  // nothing beside the target
        if (c.ok) {
            EXPECT_EQ(opened.record.payloadSize, progress.current);
        }
    }
}

TEST(PackedMembersTest, ExtractsOneMember) {
    // The rows that fail show that a member is found only by its exact stored path: another letter
    // case or the bare file name without its folder does not match.
    const struct {
        const char* fixture;
        const char* member;
        bool ok;
        std::string content;
    } cases[] = {
        {"flat", "two.txt", true, ""},  // after the first member
        {"flat", "stored.bin", true, "kept as it is"},
        {"flat", "empty.txt", true, ""},
        {"tree", "Data\\a.txt", true, "alpha\n"},
        {"tree", "data\\A.txt", false, ""},
        {"tree", "a.txt", false, ""},
        {"flat", "missing.txt", false, ""},
    };
    std::string second;
    for (int i = 0; i < 30; ++i) second += "second file\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        TempDir dir;
        Opened opened(c.fixture);
        std::string out = dir.file("out.bin");
        EXPECT_EQ(c.ok, extractMember(opened.source, opened.index, c.member, out.c_str(), opened.record.recordOffset));
        if (c.ok) {
            // The table leaves the content of "two.txt" empty because it is built by the loop
            // above: 30 times 12 characters, 360 bytes.
            EXPECT_EQ(std::string(c.member) == "two.txt" ? second : c.content, dir.read("out.bin"));
            EXPECT_TRUE(opened.handler.reports.empty());
        } else {
            // A name that is not in the index must fail before the output file is created.
            EXPECT_FALSE(dir.exists("out.bin"));
            ASSERT_EQ(1u, opened.handler.reports.size());
            EXPECT_EQ(0u, opened.firstReport().rfind("File was not found in archive:", 0));
            EXPECT_NE(std::string::npos, opened.firstReport().find(c.member));
        }
    }
}

TEST(PackedMembersTest, ExtractFromInstallerReadsRecordItself) {
    TempDir dir;
    RecordingHandler handler;
    std::string out = dir.file("a.txt");
    ASSERT_TRUE(extractFromInstaller(fixture("tree").c_str(), nullptr, &handler, nullptr, "Data\\a.txt", out.c_str()));
    EXPECT_EQ("alpha\n", dir.read("a.txt"));
    // A damaged member leaves no file behind.
    EXPECT_FALSE(extractFromInstaller(fixture("corrupted").c_str(), nullptr, &handler, nullptr, "x.bin", out.c_str()));
    EXPECT_FALSE(dir.exists("x.bin"));
    ASSERT_FALSE(handler.reports.empty());
    EXPECT_EQ(0u, handler.lastText().rfind("Unpack failed.", 0));
}

TEST(PackedMembersTest, GzipMemberStreamStopsAtItsMember) {
    // From the source's position; the source is left at the member's end, not where inflating stopped.
    Opened opened("flat");
    TempDir dir;
    GFile output(&opened.handler);
    ASSERT_TRUE(fileOpen(output, dir.file("one.txt").c_str(), FileMode::Write));
    // The kind takes 4 bytes and the name 7 letters plus its null, so the two sizes start at
    // offset 12: the packed size first, then the unpacked one.
    opened.index.pos = 4 + 8;  // kind and "one.txt\0"
    u64 packed, unpacked;
    bagReadU64(opened.index, &packed);
    bagReadU64(opened.index, &unpacked);
    ASSERT_TRUE(gzipMemberStream(opened.source, -1, output, unpacked, packed));
    i64 position = 0;
    fileTell(opened.source, &position);
    // Compared with the packed size from the index, since the next member starts exactly there. An
    // inflater that reads ahead in blocks would otherwise leave the source too far on.
    EXPECT_EQ((i64)(opened.record.imageSize + packed), position);
    fileClose(output);
    EXPECT_EQ(unpacked, dir.read("one.txt").size());
}
