// Tabs whose open asked, restored by the real ravo.exe as a user meets them: File > Exit with an MP3,
// a 24-bit WAVE, a chained Ogg, a file of several sounds and a 16-bit WAVE open (each offer answered
// No, the first sound chosen), then starts with no arguments: at once, and after the MP3 was deleted,
// the 16-bit WAVE replaced by a 24-bit one and the chosen sound of the file of several broken. Each
// start brings the main window at its saved place, where a click on its menu bar opens the menu;
// what could not be restored as it was is said in boxes over it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/mm/riff_bytes.h"
#include "tests/mm/sox_tool.h"
#include "tests/shell/menu_keys.h"
#include "tests/shell/real_program.h"
#include "tests/support/test_support.h"

namespace {

enum : int { Ok = 1, No = 7 };
enum : WPARAM { Exit = 312 };

// A sound of a pool: its name, 16-bit mono at 8000 Hz, and frames of the value unless none.
std::string poolWave(const char* name, i16 value, u32 frames) {
    std::string body = riffList("LIST", "INFO", chunk("INAM", std::string(name) + '\0'));
    body += chunk("fmt ", pcmFmt(1, 8000, 16));
    if (frames) body += chunk("data", std::string(frames * 2, (char)value));
    return riffList("LIST", "wave", body);
}

// Three sounds; the first without data when broken.
std::string threeSounds(bool firstBroken) {
    return riffList("RIFF", "DLS ", riffList("LIST", "wvpl", poolWave("first", 10, firstBroken ? 0 : 400) +
                                                                 poolWave("second", 20, 400) + poolWave("third", 30, 400)));
}

std::string classOf(HWND hwnd) {
    char name[64] = {};
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}

bool menuShown(Program& program) {
    for (HWND w : program.windows())
        if (classOf(w) == "#32768") return true;
    return false;
}

class ProgramRestore : public RealProgram {
protected:
    // The program's main window once it shows; null when none did within the time (a start that
    // hangs keeps it hidden), said with what the program shows instead or how it ended.
    HWND shownMain(Program& program) {
        HWND found = windowOnceShown(program, "main window", [&] { return program.windowTitledFrom("Ravo - "); });
        if (found) settledChildCount(found);
        return found;
    }
    // The main window of a start on the stored layout, checked: at its place, on the last tab.
    HWND restoredMain(Program& program, const RECT& placed) {
        HWND main = shownMain(program);
        if (!main) return nullptr;
        EXPECT_EQ("Ravo - tone.wav", titleOf(main));
        const RECT r = rectOf(main);
        EXPECT_TRUE(EqualRect(&placed, &r)) << r.left << "," << r.top << " " << r.right << "," << r.bottom;
        return main;
    }
    // A click on the first item of the window's menu bar through the system's input: true once the
    // program's menu shows; Esc closes it again.
    bool menuOpens(Program& program, HWND main) {
        POINT client{0, 0};
        ClientToScreen(main, &client);
        SetCursorPos(client.x + 12, client.y - GetSystemMetrics(SM_CYMENU) / 2);
        INPUT clicks[2] = {};
        for (INPUT& in : clicks) in.type = INPUT_MOUSE;
        clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(2, clicks, sizeof(INPUT));
        if (!waitFor([&] { return menuShown(program); })) return false;
        return waitFor([&] {
            typeKey(VK_ESCAPE);
            return !menuShown(program);
        });
    }
    // The text of the box of the title over the program, answered OK; empty when none came. The
    // screen is kept under the name once the box has painted.
    std::string boxAnswered(Program& program, const char* title, const char* shot) {
        HWND box = nullptr;
        if (!waitFor([&] { return (box = program.windowTitled(title)) != nullptr; })) return "";
        repainted(box, "the box \"" + std::string(title) + "\"");
        saveShot(*shootScreen(RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}), shot);
        const std::string text = copiedBoxText(box);
        clickButton(box, Ok);
        waitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); });
        return text;
    }
    RECT rectOf(HWND hwnd) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        return r;
    }

    // The defaults of a new user: the offers on, no notice shown yet.
    AsideDataFile settings{"ravo_settings.ini"}, notices{"ravo_hints.ini"};
    TempDir dir;
};

}  // namespace

TEST_F(ProgramRestore, RestoredTabsThatAskedStartAtTheSavedPlaceAndTakeInput) {
    const std::string in = dir.file("in.wav"), mp3 = dir.file("sweep.mp3"), deep = dir.file("deep.wav"),
                      tone = dir.file("tone.wav"), pool = dir.file("pool.dls"), chain = dir.file("chain.ogg");
    ASSERT_EQ(0, runSox("-n -r 44100 -c 2 -b 16 " + soxPath(in) + " synth 1 sine 300-900 vol 0.6"));
    ASSERT_EQ(0, runUnixTool("lame --quiet -V 4 " + soxPath(in) + " " + soxPath(mp3)));
    ASSERT_EQ(0, runSox("-n -r 44100 -c 2 -b 24 " + soxPath(deep) + " synth 1 sine 440 vol 0.5"));
    ASSERT_EQ(0, runSox("-n -r 22050 -c 1 -b 16 " + soxPath(tone) + " synth 1 sine 660 vol 0.5"));
    ASSERT_EQ(0, runUnixTool("oggenc -Q -o " + soxPath(dir.file("one.ogg")) + " " + soxPath(in)));
    ASSERT_EQ(0, runUnixTool("oggenc -Q -o " + soxPath(dir.file("two.ogg")) + " " + soxPath(tone)));
    dir.write("chain.ogg", readWholeFile(dir.file("one.ogg")) + readWholeFile(dir.file("two.ogg")));
    dir.write("pool.dls", threeSounds(false));

    RECT placed{};
    {
        Program program(exe, "\"" + mp3 + "\"");
        ASSERT_NE(nullptr, shownMain(program));
        ASSERT_TRUE(answer(program, "Question", No));  // convert the MP3
        // The other files handed over by later starts, each into a tab of its own.
        struct Open {
            const std::string& path;
            bool chooses, offers;
        } opens[] = {{deep, false, true}, {chain, true, true}, {pool, true, true}, {tone, false, false}};
        for (const Open& o : opens) {
            SCOPED_TRACE(o.path);
            Program handing(exe, "\"" + o.path + "\"");
            EXPECT_EQ(0u, handing.exitCode());
            const std::string name = o.path.substr(o.path.find_last_of('\\') + 1);
            ASSERT_TRUE(waitFor([&] { return program.windowTitled("Ravo - " + name) != nullptr; }));
            if (o.chooses) {
                ASSERT_TRUE(answer(program, "Sounds of the file", Ok));
            }
            if (o.offers) {
                ASSERT_TRUE(answer(program, "Question", No));
            }
        }
        HWND main = program.windowTitled("Ravo - tone.wav");
        ASSERT_NE(nullptr, main);
        // A place of the user's own.
        SetWindowPos(main, nullptr, 61, 43, 780, 560, SWP_NOZORDER | SWP_NOACTIVATE);
        ASSERT_TRUE(waitFor([&] { return rectOf(main).left == 61; }));
        placed = rectOf(main);
        EXPECT_EQ(1u, program.windows().size()) << "a box stands";
        PostMessageA(main, WM_COMMAND, Exit, 0);
        EXPECT_EQ(0u, program.exitCode());
    }

    // Every tab restored as it was: nothing asked.
    {
        Program program(exe, "");
        HWND main = restoredMain(program, placed);
        ASSERT_NE(nullptr, main) << "the main window did not come up";
        EXPECT_EQ(1u, program.windows().size()) << "a box stands";
        EXPECT_TRUE(menuOpens(program, main));
        stop(program);
    }

    // The MP3 gone, the 16-bit WAVE now a 24-bit one, the chosen sound broken.
    ASSERT_TRUE(DeleteFileA(mp3.c_str()));
    ASSERT_EQ(0, runSox("-n -r 44100 -c 2 -b 24 " + soxPath(tone) + " synth 1 sine 550 vol 0.5"));
    dir.write("pool.dls", threeSounds(true));
    Program program(exe, "");
    HWND main = restoredMain(program, placed);
    ASSERT_NE(nullptr, main) << "the main window did not come up";
    // Over it, what could not be restored as it was.
    const std::string gone = boxAnswered(program, "Error", "restore_file_gone.bmp");
    EXPECT_NE(std::string::npos, gone.find("sweep.mp3")) << gone;
    const std::string instead = boxAnswered(program, "Information", "restore_sound_instead.bmp");
    EXPECT_NE(std::string::npos, instead.find("pool.dls")) << instead;
    EXPECT_NE(std::string::npos, instead.find("its sound 2 of 3, second, is opened instead")) << instead;
    EXPECT_TRUE(waitFor([&] { return program.windows().size() == 1u; })) << "a box stands";
    EXPECT_TRUE(menuOpens(program, main));
    stop(program);
}
