// Names the real ravo.exe cannot open, given on its command line or handed over to the running
// program: each is said in one error box naming the file, the program goes on, and a page edited
// before keeps its edit.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/mm/riff_bytes.h"
#include "tests/shell/real_program.h"
#include "tests/support/test_support.h"

namespace {
std::string quoted(const std::string& path) { return "\"" + path + "\""; }

// The text of the program's error box once it shows, its OK clicked; empty when none came.
std::string errorSaid(Program& program) {
    HWND box = nullptr;
    if (!waitFor([&] { return (box = program.windowTitled("Error")) != nullptr; })) return "";
    std::string text = copiedBoxText(box);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    EXPECT_TRUE(answer(program, "Error", IDOK)) << text;
    return text;
}

// A start that hands its names over ends with 0; one still running says what it shows.
void expectHandedOver(Program& start) {
    EXPECT_EQ(0u, start.exitCode()) << whatProgramShows(start);
}
}  // namespace

TEST_F(RealProgram, NamesThatCannotBeOpenedAreSaidAndTheProgramGoesOn) {
    TempDir dir;
    std::string samples;
    for (int i = 0; i < 4000; ++i) samples += std::string("\xe8\x03", 2);
    const std::string wave = riffList("RIFF", "WAVE", chunk("fmt ", pcmFmt(1, 8000, 16)) + chunk("data", samples));
    dir.write("edit.wav", wave);
    dir.write("good.wav", wave);
    dir.write("held.wav", wave);
    // A format of no tracks.
    dir.write("damaged.wav", riffList("RIFF", "WAVE", chunk("fmt ", pcmFmt(0, 8000, 16)) + chunk("data", samples)));
    CreateDirectoryA(dir.file("folder.wav").c_str(), nullptr);
    const HANDLE held = CreateFileA(dir.file("held.wav").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    struct Close {
        HANDLE h;
        ~Close() { CloseHandle(h); }
    } closeHeld{held};

    // At the first start: the box, then the main window on an empty page.
    {
        Program first(exe, quoted(dir.file("missing.wav")));
        const std::string said = errorSaid(first);
        EXPECT_NE(std::string::npos, said.find(dir.file("missing.wav"))) << said;
        EXPECT_NE(nullptr, mainWindow(first, "Ravo - Sound"));
        stop(first);
    }

    Program running(exe, quoted(dir.file("edit.wav")));
    HWND main = mainWindow(running, "Ravo - edit.wav");
    ASSERT_NE(nullptr, main);
    PostMessageA(main, WM_COMMAND, 322, 0);  // SELECT_ALL
    PostMessageA(main, WM_COMMAND, 399, 0);  // INVERT
    ASSERT_TRUE(waitFor([&] { return titleOf(main) == "Ravo - edit.wav*"; })) << titleOf(main);
    const char* const names[] = {"missing.wav", "folder.wav", "held.wav", "damaged.wav", "what?.wav"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        Program handing(exe, quoted(path));
        expectHandedOver(handing);
        const std::string said = errorSaid(running);
        EXPECT_NE(std::string::npos, said.find(path)) << said;
        ASSERT_EQ((DWORD)STILL_ACTIVE, running.exitCode(0));
        EXPECT_EQ(nullptr, running.windowTitled("Error"));
        // The edited page, handed over again, comes forward with its edit.
        Program again(exe, quoted(dir.file("edit.wav")));
        expectHandedOver(again);
        EXPECT_TRUE(waitFor([&] { return titleOf(main) == "Ravo - edit.wav*"; })) << titleOf(main);
    }
    // Two in one hand-over: the walk goes on past the first, and their boxes follow one another.
    {
        Program handing(exe, quoted(dir.file("missing.wav")) + " " + quoted(dir.file("folder.wav")));
        expectHandedOver(handing);
        for (const char* name : {"missing.wav", "folder.wav"}) {
            const std::string said = errorSaid(running);
            EXPECT_NE(std::string::npos, said.find(dir.file(name))) << said;
        }
        EXPECT_EQ((DWORD)STILL_ACTIVE, running.exitCode(0));
    }
    Program good(exe, quoted(dir.file("good.wav")));
    expectHandedOver(good);
    EXPECT_TRUE(waitFor([&] { return titleOf(main) == "Ravo - good.wav"; })) << titleOf(main);
    // The stop asks about the edit, which was kept all along.
    stop(running, true);
    EXPECT_TRUE(dir.read("edit.wav") == wave);
}
