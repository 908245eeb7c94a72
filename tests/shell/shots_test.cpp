// Every page kind of the real ravo.exe and the dialogs of its menus, as a user opens them: one PNG
// each in the build folder's "shots" with an index page to look at, while the test checks what can be
// checked from the pixels and the windows: no tool-bar button shows an empty square, no dialog is cut
// off the screen or shows a mnemonic mark in its caption, and no window of a page or dialog lies outside
// its parent's client area.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/mm/sox_tool.h"
#include "tests/shell/png_file.h"
#include "tests/shell/real_program.h"
#include "tests/support/test_support.h"

namespace {
// The main window's size on a 1024 x 768 screen: the smallest the pages are laid out for.
const int kSmallWidth = 800, kSmallHeight = 600;

struct Command {
    int id;
    const char* name;  // of the shot
};

// An 18 x 18 white square framed by another colour: the picture of a tool-bar button that has none
// of its own. The top-left corners of those found.
std::vector<POINT> emptySquares(const DibCanvas& shot) {
    const int side = 18;
    std::vector<POINT> found;
    for (int y = 0; y + side <= shot.height; ++y)
        for (int x = 0; x + side <= shot.width; ++x) {
            const COLORREF edge = shot.pixel(x, y), inside = shot.pixel(x + 1, y + 1);
            if (inside != RGB(255, 255, 255) || edge == inside) continue;
            bool square = true;
            for (int i = 0; i < side && square; ++i)
                square = shot.pixel(x + i, y) == edge && shot.pixel(x + i, y + side - 1) == edge &&
                         shot.pixel(x, y + i) == edge && shot.pixel(x + side - 1, y + i) == edge;
            for (int v = 1; v < side - 1 && square; ++v)
                for (int u = 1; u < side - 1 && square; ++u) square = shot.pixel(x + u, y + v) == inside;
            if (square) found.push_back(POINT{x, y});
        }
    return found;
}

struct Misplaced {
    HWND window;
    HWND parent;
};
BOOL CALLBACK collectChild(HWND child, LPARAM arg) {
    if (IsWindowVisible(child)) reinterpret_cast<std::vector<HWND>*>(arg)->push_back(child);
    return TRUE;
}
// Visible windows below the top-level window that reach out of their parent's client area.
std::vector<Misplaced> outsideTheirParents(HWND top) {
    std::vector<HWND> children;
    EnumChildWindows(top, collectChild, (LPARAM)&children);
    std::vector<Misplaced> out;
    for (HWND child : children) {
        HWND parent = GetParent(child);
        RECT r, area;
        GetWindowRect(child, &r);
        GetClientRect(parent, &area);
        MapWindowPoints(parent, nullptr, (POINT*)&area, 2);
        if (r.right <= r.left || r.bottom <= r.top) continue;
        if (r.left < area.left || r.top < area.top || r.right > area.right || r.bottom > area.bottom)
            out.push_back({child, parent});
    }
    return out;
}

std::string describe(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    char text[160];
    snprintf(text, sizeof text, "\"%s\" (%ld,%ld)-(%ld,%ld)", titleOf(w).c_str(), r.left, r.top, r.right, r.bottom);
    return text;
}

class Shots : public RealProgram {
protected:
    void SetUp() override {
        RealProgram::SetUp();
        folder = programFolderPath() + "\\shots";
        CreateDirectoryA(folder.c_str(), nullptr);
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((folder + "\\*.png").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do DeleteFileA((folder + "\\" + found.cFileName).c_str());
            while (FindNextFileA(search, &found));
            FindClose(search);
        }
        // The program's own settings, not those of an earlier test (the user's are put aside).
        ASSERT_TRUE(dataPlace().renew()) << dataPlace().error();
        ASSERT_TRUE(deferUpdateCheck());
    }
    void TearDown() override {
        writeIndex();
        RealProgram::TearDown();
    }
    // Saves what the screen shows of the window, once it has painted again, as NAME.png and lists it
    // on the index page.
    std::unique_ptr<DibCanvas> save(HWND window, const std::string& name, const std::string& caption) {
        repainted(window, "the window of the shot " + name);
        RECT r;
        GetWindowRect(window, &r);
        std::unique_ptr<DibCanvas> shot = shootScreen(r);
        EXPECT_TRUE(writePng(folder + "\\" + name + ".png", *shot)) << name;
        shots.push_back({name, caption});
        return shot;
    }

    void writeIndex() {
        std::ofstream out(folder + "\\index.html");
        out << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Ravo: pages and dialogs</title></head>"
               "<body style=\"font-family: sans-serif\">\n<h1>Pages and dialogs</h1>\n";
        for (const auto& shot : shots)
            out << "<h2>" << shot.second << "</h2>\n<p><img src=\"" << shot.first << ".png\" alt=\"" << shot.first
                << "\"></p>\n";
        out << "</body></html>\n";
    }

    // The page in the main window after it settled: shot, and its tool bars and windows checked.
    void page(const std::string& name, const std::string& caption) {
        settledChildCount(main);
        std::unique_ptr<DibCanvas> shot = save(main, name, caption);
        for (POINT p : emptySquares(*shot)) ADD_FAILURE() << name << ": an empty tool-bar button at " << p.x << "," << p.y;
        for (const Misplaced& m : outsideTheirParents(main))
            ADD_FAILURE() << name << ": " << describe(m.window) << " reaches out of " << describe(m.parent);
    }

    // The windows of the program other than the main window.
    std::vector<HWND> others() {
        std::vector<HWND> list;
        for (HWND w : program->windows())
            if (w != main) list.push_back(w);
        return list;
    }

    // Waits for a window of the program that is not among `before`; null when none comes.
    HWND newWindow(const std::vector<HWND>& before) {
        HWND found = nullptr;
        waitFor([&] {
            for (HWND w : others())
                if (std::find(before.begin(), before.end(), w) == before.end()) found = w;
            return found != nullptr;
        });
        return found;
    }

    // Runs the commands one by one; each window that opens is shot, checked and closed.
    void dialogs(const std::string& pageName, const std::vector<Command>& commands) {
        for (const Command& command : commands) {
            std::vector<HWND> before = others();
            PostMessageA(main, WM_COMMAND, MAKEWPARAM(command.id, 0), 0);
            HWND dialog = newWindow(before);
            if (!dialog) {
                ADD_FAILURE() << pageName << ": command " << command.id << " (" << command.name << ") opened no window";
                continue;
            }
            settledChildCount(dialog);
            const std::string name = pageName + "_" + command.name;
            save(dialog, name, titleOf(dialog) + " (" + pageName + ", command " + std::to_string(command.id) + ")");
            onScreen(dialog, name);
            // A caption shows no mnemonic mark.
            EXPECT_EQ(titleOf(dialog).find('&'), std::string::npos) << name << ": caption \"" << titleOf(dialog) << "\"";
            for (const Misplaced& m : outsideTheirParents(dialog))
                ADD_FAILURE() << name << ": " << describe(m.window) << " reaches out of " << describe(m.parent);
            closeAll(before);
        }
    }

    void onScreen(HWND dialog, const std::string& name) {
        RECT r;
        GetWindowRect(dialog, &r);
        MONITORINFO monitor = {};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoA(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor);
        const RECT& work = monitor.rcWork;
        EXPECT_TRUE(r.left >= work.left && r.top >= work.top && r.right <= work.right && r.bottom <= work.bottom)
            << name << ": " << describe(dialog) << " is cut off the screen";
        // Every dialog fits the smallest screen the program is laid out for.
        EXPECT_LE(r.right - r.left, 1024) << name << ": " << describe(dialog) << " is wider than 1024";
        EXPECT_LE(r.bottom - r.top, 768) << name << ": " << describe(dialog) << " is taller than 768";
    }

    // Closes every window that was not there before, the newest first: Cancel as Escape gives it,
    // else a click on its No, Cancel, Close or OK button (a message box ends by its buttons alone).
    void closeAll(const std::vector<HWND>& before) {
        for (int round = 0; round < 10; ++round) {
            std::vector<HWND> extra;
            for (HWND w : others())
                if (std::find(before.begin(), before.end(), w) == before.end()) extra.push_back(w);
            if (extra.empty()) return;
            HWND w = extra.front();
            auto gone = [&] { return !IsWindow(w) || !IsWindowVisible(w); };
            PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
            if (waitFor(gone, 1000)) continue;
            for (const char* text : {"No", "Cancel", "Close", "OK"})
                if (HWND button = childTitled(w, text)) {
                    click(button);
                    break;
                }
            waitFor(gone, 2000);
        }
        ADD_FAILURE() << "windows stay open after being closed";
    }
    // The child window whose text without "&" is the text.
    static HWND childTitled(HWND parent, const std::string& text) {
        std::vector<HWND> children;
        EnumChildWindows(parent, collectChild, (LPARAM)&children);
        for (HWND child : children) {
            std::string title = titleOf(child);
            title.erase(std::remove(title.begin(), title.end(), '&'), title.end());
            if (title == text) return child;
        }
        return nullptr;
    }
    // The options' page list: the window at the dialog's left edge, the tallest there.
    static HWND pageList(HWND dialog) {
        std::vector<HWND> children;
        EnumChildWindows(dialog, collectChild, (LPARAM)&children);
        HWND list = nullptr;
        RECT best = {};
        for (HWND child : children) {
            RECT r;
            GetWindowRect(child, &r);
            if (!list || r.left < best.left || (r.left == best.left && r.bottom - r.top > best.bottom - best.top))
                list = child, best = r;
        }
        return list;
    }
    // The middles of the list's rows (client coordinates), where their tree lines run in from the
    // left edge: four dark pixels at least in the first fourteen columns.
    static std::vector<int> rowsOf(HWND list) {
        RECT area;
        GetClientRect(list, &area);
        MapWindowPoints(list, nullptr, (POINT*)&area, 2);
        const std::unique_ptr<DibCanvas> shot = shootScreen(area);
        std::vector<int> rows;
        for (int y = 0; y < shot->height; ++y) {
            int dark = 0;
            for (int x = 0; x < 14 && x < shot->width; ++x) {
                const COLORREF c = shot->pixel(x, y);
                dark += GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 64;
            }
            if (dark >= 4) rows.push_back(y);
        }
        return rows;
    }
    // The windows of the page shown beside the list, above the dialog's buttons, in the order they
    // were made.
    static std::vector<HWND> pageWindows(HWND dialog, HWND list) {
        RECT beside;
        GetWindowRect(list, &beside);
        std::vector<HWND> children, page;
        EnumChildWindows(dialog, collectChild, (LPARAM)&children);
        for (HWND child : children) {
            RECT r;
            GetWindowRect(child, &r);
            if (r.left > beside.right + 8 && r.bottom <= beside.bottom && GetParent(child) == dialog) page.push_back(child);
        }
        return page;
    }
    // Whether no window of `now` is among `before`.
    static bool noneOf(const std::vector<HWND>& now, const std::vector<HWND>& before) {
        for (HWND w : now)
            if (std::find(before.begin(), before.end(), w) != before.end()) return false;
        return true;
    }
    // The volume columns the page beside the list shows: windows much taller than wide.
    static int volumeColumns(HWND dialog, HWND list) {
        int columns = 0;
        for (HWND child : pageWindows(dialog, list)) {
            RECT r;
            GetWindowRect(child, &r);
            columns += r.bottom - r.top > 3 * (r.right - r.left);
        }
        return columns;
    }
    static void click(HWND w) {
        RECT r;
        GetClientRect(w, &r);
        const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
        PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageA(w, WM_LBUTTONUP, 0, at);
    }

    // Hands the file to the running program as a second start does; waits for the title.
    void open(const std::string& path, const std::string& title) {
        Program second(exe, "\"" + path + "\"");
        EXPECT_EQ(0u, second.exitCode());
        EXPECT_TRUE(waitFor([&] { return titleOf(main).find(title) != std::string::npos; })) << titleOf(main);
    }
    // Runs the command and names the file in the open dialog it shows.
    void openInDialog(int id, const std::string& path) {
        std::vector<HWND> before = others();
        command(id);
        HWND dialog = newWindow(before);
        ASSERT_NE(nullptr, dialog);
        settledChildCount(dialog);
        SendMessageA(GetDlgItem(dialog, 0x47c), WM_SETTEXT, 0, (LPARAM)path.c_str());
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(waitFor([&] { return !IsWindow(dialog); }));
    }
    void command(int id) { PostMessageA(main, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
    void showsTitle(const std::string& title) {
        EXPECT_TRUE(waitFor([&] { return titleOf(main).find(title) != std::string::npos; })) << titleOf(main);
    }

    std::string folder;
    std::vector<std::pair<std::string, std::string>> shots;
    std::unique_ptr<Program> program;
    HWND main = nullptr;
};
}  // namespace

TEST_F(Shots, EveryPageAndTheDialogsOfItsMenus) {
    TempDir dir;
    const std::string wave = dir.file("tone.wav"), mp3 = dir.file("tone.mp3"), data = dir.file("tone.dat");
    ASSERT_EQ(0, runSox("-n -r 44100 -c 2 -b 16 \"" + unixPath(wave) + "\" synth 2 sine 440 sine 660 vol 0.7"));
    ASSERT_EQ(0, runUnixTool("lame --quiet -b 128 \"" + unixPath(wave) + "\" \"" + unixPath(mp3) + "\""));
    // A WAVE under another extension opens in the analyzer.
    ASSERT_TRUE(CopyFileA(wave.c_str(), data.c_str(), FALSE));
    dir.write("four.ovt", fourHarmonics());
    const std::string spectrum = dir.file("four.ovt");

    program = std::make_unique<Program>(exe, "");
    waitFor([&] { return (main = program->windowTitled("Ravo - Welcome")) != nullptr; });
    ASSERT_NE(nullptr, main);
    SetWindowPos(main, nullptr, 0, 0, kSmallWidth, kSmallHeight, SWP_NOZORDER | SWP_NOACTIVATE);

    page("welcome", "Welcome");
    dialogs("welcome", {{563, "options"}, {493, "customize_menus"}, {494, "customize_toolbars"},
                        {495, "keys"}, {496, "colours"}, {301, "about"}, {623, "update"}});

    // The options' note names page, its octave choices dropped down, its mixer and tabs pages, each
    // chosen with a click on its row of the page list.
    {
        std::vector<HWND> before = others();
        command(563);
        HWND dialog = newWindow(before);
        ASSERT_NE(nullptr, dialog);
        settledChildCount(dialog);
        const HWND list = pageList(dialog);
        ASSERT_NE(nullptr, list);
        const std::vector<int> rows = rowsOf(list);
        ASSERT_GE(rows.size(), 3u) << "rows of the page list";
        auto choose = [&](int row) {
            RECT area;
            GetClientRect(list, &area);
            PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(area.right / 2, rows[row]));
            PostMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(area.right / 2, rows[row]));
        };
        // The note names page: two names and their two choices, every window of the folders page
        // gone (the old page's windows are hidden one by one: four of them may still show).
        const std::vector<HWND> folders = pageWindows(dialog, list);
        choose(1);
        std::vector<HWND> notes;
        ASSERT_TRUE(waitFor([&] { return (notes = pageWindows(dialog, list)).size() == 4 && noneOf(notes, folders); }))
            << "the note names page's windows";
        RECT octaves;
        GetClientRect(notes[3], &octaves);
        const std::vector<HWND> open = others();
        PostMessageA(notes[3], WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(octaves.right - 4, octaves.bottom / 2));
        PostMessageA(notes[3], WM_LBUTTONUP, 0, MAKELPARAM(octaves.right - 4, octaves.bottom / 2));
        const HWND dropped = newWindow(open);
        EXPECT_NE(nullptr, dropped) << "the octave choices dropped down; the choices' box "
                                    << octaves.right << "x" << octaves.bottom << ", in front \""
                                    << titleOf(GetForegroundWindow()) << "\", the program's windows "
                                    << program->windows().size();
        save(dialog, "welcome_options_notes", "Options, the note names page with its octave choices (welcome)");
        PostMessageA(notes[3], WM_KEYDOWN, VK_ESCAPE, 0);
        EXPECT_TRUE(waitFor([&] { return !dropped || !IsWindowVisible(dropped); })) << "the octave choices closed";
        // The mixer page.
        choose(2);
        ASSERT_TRUE(waitFor([&] { return volumeColumns(dialog, list) >= 3; })) << "the mixer page's volume columns";
        save(dialog, "welcome_options_mixer", "Options, the mixer page (welcome)");
        // The tabs page: twelve tab options and six page kinds, each a check box.
        ASSERT_GE(rows.size(), 9u) << "rows of the page list";
        const std::vector<HWND> mixer = pageWindows(dialog, list);
        choose(8);
        ASSERT_TRUE(waitFor([&] {
            const std::vector<HWND> tabs = pageWindows(dialog, list);
            return tabs.size() >= 18 && noneOf(tabs, mixer);
        })) << "the tabs page's check boxes";
        save(dialog, "welcome_options_tabs", "Options, the tabs page (welcome)");
        closeAll(before);
    }

    open(wave, "tone.wav");
    page("editor", "Editor with a sound");
    command(322);  // the whole sound selected: the effects work on it
    dialogs("editor", {{523, "amplify"}, {397, "change_max_volume"}, {503, "echo"},
                       {504, "reverberation"}, {532, "chorus"}, {522, "equalizer"}, {518, "low_cut"},
                       {524, "biquad_low_pass"}, {403, "pitch"}, {404, "tempo"}, {515, "vibrato"},
                       {506, "pulsation"}, {511, "change_rate"}, {451, "sine"}, {446, "spectrum_of_selection"},
                       {320, "range"}, {549, "go_to"}, {561, "tracks"}});

    open(spectrum, "four.ovt");
    page("spectrum", "Spectrum with four harmonics");
    command(322);  // every row selected: the commands work on them
    dialogs("spectrum", {{396, "multiply"}, {397, "change_max_volume"}, {403, "pitch"}, {433, "randomize"},
                         {477, "edit_rows"}, {428, "insert"}, {437, "power"}, {439, "options"},
                         {441, "restore_overtones"}, {593, "make_fourier"}, {177, "zoom_mode_hint"}});

    open(data, "tone.dat");
    page("analyzer_wave", "Analyzer with a WAVE");
    // The analyzer's own Open: an MP3 opened from the main window goes to the Editor.
    command(337);
    showsTitle("Analyzer");
    openInDialog(346, mp3);
    showsTitle("tone.mp3");
    page("analyzer_mp3", "Analyzer with an MP3");

    command(340);
    showsTitle("Converter");
    page("converter", "Converter");
    command(339);
    showsTitle("Sound devices");
    page("devices", "Sound devices");
    command(338);
    showsTitle("ACM");
    page("codecs", "ACM codecs");

    // Whether a dialog's work left the sound edited is not asked: a question is answered No.
    CreateDirectoryA(ravoDataFolder().c_str(), nullptr);
    TempDir stopDir;
    stopDir.write("stop", "-stop");
    MoveFileA(stopDir.file("stop").c_str(), ravoDataFile("command").c_str());
    waitFor([&] { return program->exitCode(0) != STILL_ACTIVE || program->windowTitledFrom("Question"); });
    if (program->exitCode(0) == STILL_ACTIVE) {
        EXPECT_TRUE(answer(*program, "Question", 7));
    }
    EXPECT_EQ(0u, program->exitCode());
}
