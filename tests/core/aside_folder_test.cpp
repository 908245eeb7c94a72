#include "core/aside_folder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {
void writeFile(const std::string& path, const std::string& bytes) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << path;
    DWORD written = 0;
    WriteFile(h, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    CloseHandle(h);
}

// The user's folder: a session, a binary file, a subfolder with a file and an empty one.
void plantLayout(const std::string& folder) {
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    writeFile(folder + "\\ravo_layout.ini", "[Main]\r\nTabs=1\r\nTab1=C:\\sounds\\one.wav\r\n");
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += (char)i;
    writeFile(folder + "\\lang", bytes);
    ASSERT_TRUE(CreateDirectoryA((folder + "\\presets").c_str(), nullptr));
    writeFile(folder + "\\presets\\EQ_one", "EQ_\x01\x02");
    ASSERT_TRUE(CreateDirectoryA((folder + "\\empty").c_str(), nullptr));
}

// Every file (by its bytes) and folder under the path; a file at the path itself is "".
std::map<std::string, std::string> layoutOf(const std::string& path, const std::string& under = "") {
    std::map<std::string, std::string> out;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return out;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        out[under] = readWholeFile(path);
        return out;
    }
    if (!under.empty()) out[under] = "<folder>";
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return out;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        for (const auto& entry : layoutOf(path + "\\" + name, under + "\\" + name)) out.insert(entry);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return out;
}

// A run cut midway: what it made stays, and its end never comes.
AsideFolder* cutRun(const std::string& folder, AsideBy by) { return new AsideFolder(folder, by); }
}  // namespace

// A run recovers what a cut run left before it puts the folder aside, clearing only what runs
// marked; a put-back that cannot be made fails the run with its reason and leaves the folder aside
// for the next run. Each case: what was left, a first run (holding a file of its place open at its
// end, or not), then a second run.
TEST(AsideFolder, ACutRunsLeftoversAreClearedAndTheFolderPutBackOrTheRunFailsNamingThem) {
    const std::string runAside = ".before a run", checkAside = ".before the check";
    struct Case {
        const char* name;
        std::function<void(const std::string& folder)> leave;
        AsideBy by;
        bool holdOpen;
        bool held;                       // the first run put the folder aside
        std::vector<std::string> named;  // the suffixes of the paths its failure names
        bool recovered;                  // the layout is in the folder's place after the second run
        std::string foreign;             // what stays in the place, not a run's, when not recovered
    };
    const Case cases[] = {
        {"a run's file in the place, the folder aside",
         [](const std::string& folder) {
             plantLayout(folder);
             cutRun(folder, AsideBy::ARun)->renew(true);
         },
         AsideBy::ARun, false, true, {}, true, ""},
        {"a file held open in the run's place at its end",
         [](const std::string& folder) { plantLayout(folder); },
         AsideBy::ARun, true, true, {"", runAside}, true, ""},
        {"the folder aside, and in its place a folder that is not a run's",
         [](const std::string& folder) {
             plantLayout(folder);
             cutRun(folder, AsideBy::ARun);
             removeTree(folder);
             ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
             writeFile(folder + "\\ravo_layout.ini", "[Main]\r\nTabs=0\r\n");
         },
         AsideBy::ARun, false, false, {"", runAside}, false, "[Main]\r\nTabs=0\r\n"},
        {"the check cut inside its run of the tests",
         [](const std::string& folder) {
             plantLayout(folder);
             cutRun(folder, AsideBy::TheCheck);
             writeFile(folder + "\\ravo_layout.ini", "[Main]\r\nTabs=2\r\n");
             cutRun(folder, AsideBy::ARun);
         },
         AsideBy::TheCheck, false, true, {}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string folder = dir.file("Ravo");
        std::map<std::string, std::string> layout;
        {
            TempDir planted;
            plantLayout(planted.file("Ravo"));
            layout = layoutOf(planted.file("Ravo"));
        }
        c.leave(folder);
        const std::map<std::string, std::string> left = layoutOf(folder);
        const std::string aside = AsideFolder::asideOf(folder, c.by);
        {
            AsideFolder first(folder, c.by);
            EXPECT_EQ(c.held, first.held()) << first.error();
            HANDLE open = INVALID_HANDLE_VALUE;
            if (c.holdOpen) {
                open = CreateFileA((folder + "\\session").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
                EXPECT_NE(INVALID_HANDLE_VALUE, open);
            }
            EXPECT_EQ(!c.holdOpen, first.putBack());
            if (c.holdOpen) { EXPECT_NE(std::string::npos, first.error().find("could not be put back")) << first.error(); }
            for (const std::string& suffix : c.named)
                EXPECT_NE(std::string::npos, first.error().find("\"" + folder + suffix + "\"")) << suffix << ": " << first.error();
            if (c.named.empty()) { EXPECT_EQ("", first.error()); }
            if (open != INVALID_HANDLE_VALUE) CloseHandle(open);
        }
        if (c.held && !c.holdOpen) { EXPECT_EQ(layout, layoutOf(folder)) << "the folder put back"; }
        if (c.holdOpen) { EXPECT_EQ(layout, layoutOf(aside)) << "the folder aside"; }
        if (!c.held) { EXPECT_EQ(left, layoutOf(folder)) << "the place"; }

        AsideFolder second(folder, c.by);
        EXPECT_EQ(c.recovered, second.held()) << second.error();
        EXPECT_TRUE(second.putBack()) << second.error();
        if (c.recovered) {
            EXPECT_EQ(layout, layoutOf(folder));
            for (const std::string& suffix : {runAside, checkAside})
                EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((folder + suffix).c_str())) << suffix;
        } else {
            EXPECT_EQ(layout, layoutOf(folder + runAside));
            EXPECT_EQ(c.foreign, readWholeFile(folder + "\\ravo_layout.ini"));
        }
    }
}
