// The Welcome page in a main window: its rows, the hover texts in its status line, the menu bar of
// its kind and the product picture's pixels.
#include "shell/welcome_page.h"

#include <gtest/gtest.h>

#include "app/program_texts.h"
#include "gui/controls/button.h"
#include "gui/controls/status_line.h"
#include "gui/input/system_input.h"
#include "gui/kernel/timers.h"
#include "gui/layout/strip_item.h"
#include "gui/menus/menu.h"
#include "gui/paint/bitmaps.h"
#include "shell/welcome_link.h"
#include "tests/gui/text_ink.h"
#include "tests/shell/main_window_fixture.h"

TEST_F(MainWindowTest, WelcomeRowsHoverTextsAndPicture) {
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    // The Welcome kind's menu bar, without a tool bar.
    HMENU bar = GetMenu(w->hwnd);
    ASSERT_NE(nullptr, bar);
    std::vector<std::string> menus;
    for (i32 i = 0; i < GetMenuItemCount(bar); ++i) menus.push_back(menuStringAt(bar, i).c_str());
    EXPECT_EQ((std::vector<std::string>{"&File", "&Window", "&Help"}), menus);
    EXPECT_TRUE(w->dock->rows.empty() || w->dock->rows[0].empty());
    WelcomePage* page = dynamic_cast<WelcomePage*>(w->currentPage());
    ASSERT_NE(nullptr, page);
    pumpUntil([] { return false; }, 50);

    // MDEditor and Instrument rows are there but disabled; rows without an open action have no ">>".
    for (u32 i : {1u, 2u, 3u, 4u, 5u, 8u, 9u, 12u, 13u, 14u}) {
        const WelcomeLinkRecord& link = page->links[i];
        ASSERT_NE(nullptr, link.linkButton) << i;
        bool enabled = i != 2 && i != 8;
        EXPECT_EQ(enabled, IsWindowEnabled(link.linkButton->hwnd) != FALSE) << i;
        EXPECT_EQ(link.openAction >= 0, link.openButton != nullptr) << i;
        if (link.openButton) {
            EXPECT_EQ(enabled, IsWindowEnabled(link.openButton->hwnd) != FALSE) << i;
        }
    }
    EXPECT_EQ(nullptr, page->links[4].openButton);
    EXPECT_EQ(nullptr, page->links[13].openButton);

    auto moveOver = [&](HWND target, i32 x, i32 y) {
        PostMessageA(target, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        pumpUntil([&] {
            MSG m;
            return !PeekMessageA(&m, target, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE);
        });
    };
    auto shown = [&] {
        StatusField* field = page->statusLine->field(0);
        return std::string(field && field->text ? field->text : "");
    };
    u32 writes = page->statusWrites;
    moveOver(page->links[1].linkButton->hwnd, 3, 3);
    moveOver(page->links[1].linkButton->hwnd, 9, 4);
    moveOver(page->links[1].openButton->hwnd, 2, 2);
    EXPECT_EQ(writes + 1, page->statusWrites);
    EXPECT_EQ(std::string(ravoText(RavoText::WelcomeEditorHint)) + ravoText(RavoText::WelcomeOpenHint), shown());
    moveOver(page->links[13].linkButton->hwnd, 3, 3);
    EXPECT_EQ(writes + 2, page->statusWrites);
    EXPECT_EQ(ravoText(RavoText::WelcomeAcmHint), shown());
    // A greyed tool says that it is not available, not what its ">>" would do.
    for (u32 row : {2u, 8u}) {
        moveOver(page->links[row].linkButton->hwnd, 3, 3);
        EXPECT_EQ(std::string(ravoText((RavoText)page->links[row].description)) + ravoText(RavoText::WelcomeUnavailableHint),
                  shown())
            << row;
    }
    moveOver(w->hwnd, 2, 2);
    EXPECT_EQ(ravoText(RavoText::WelcomeDefaultHint), shown());

    // From then on the page looks again on its timer: a cursor that left the window from a row, with
    // no mouse move reaching the page, brings the default text back.
    ASSERT_NE(0u, page->hintTimer.id);
    moveOver(page->links[13].linkButton->hwnd, 3, 3);
    EXPECT_EQ(ravoText(RavoText::WelcomeAcmHint), shown());
    SystemInput saved = systemInput;
    systemInput.cursorPos = [](POINT* at) {
        at->x = at->y = -20000;
        return TRUE;
    };
    MSG tick = {};
    tick.message = WM_TIMER;
    tick.wParam = page->hintTimer.id;
    EXPECT_TRUE(filterTimerMessage(&tick));
    systemInput = saved;
    EXPECT_EQ(ravoText(RavoText::WelcomeDefaultHint), shown());

    // The picture: centred on the face colour, drawn pixel for pixel.
    HWND link = page->picture->hwnd;
    RedrawWindow(link, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RECT client;
    GetClientRect(link, &client);
    GBitmap* picture = getCachedImage(ProductImage);
    ASSERT_NE(nullptr, picture->bitmap);
    EXPECT_EQ(picture->width + 20, client.right);
    EXPECT_EQ(picture->height + 20, client.bottom);
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, picture->bitmap);
    HDC dc = GetDC(link);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), GetPixel(dc, 3, 3));
    for (POINT p : {POINT{0, 0}, POINT{picture->width / 2, picture->height / 2}, POINT{picture->width - 1, 30}})
        EXPECT_EQ(GetPixel(memory, p.x, p.y), GetPixel(dc, p.x + 10, p.y + 10)) << p.x << "," << p.y;
    ReleaseDC(link, dc);
    SelectObject(memory, old);
    DeleteDC(memory);
}

// The rows under the real pointer in a main window of 800 x 600, the program's first size: each
// hover text in the status line, whole to its last letter (the converter's ")" included), and a
// greyed tool says that it is not available.
TEST_F(MainWindowTest, WelcomeRowsUnderTheRealPointerShowTheirWholeTexts) {
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    SetWindowPos(w->hwnd, HWND_TOPMOST, 0, 0, 800, 600, SWP_NOACTIVATE);
    SetForegroundWindow(w->hwnd);
    WelcomePage* page = dynamic_cast<WelcomePage*>(w->currentPage());
    ASSERT_NE(nullptr, page);
    pumpUntil([] { return false; }, 50);
    const struct {
        u32 row;
        std::string text;
    } rows[] = {
        {3, std::string(ravoText(RavoText::WelcomeConverterHint)) + ravoText(RavoText::WelcomeOpenHint)},
        {2, std::string(ravoText(RavoText::WelcomeNotesHint)) + ravoText(RavoText::WelcomeUnavailableHint)},
        {8, std::string(ravoText(RavoText::WelcomeInstrumentHint)) + ravoText(RavoText::WelcomeUnavailableHint)},
        {14, ravoText(RavoText::WelcomeDevicesHint)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        RECT button;
        GetWindowRect(page->links[r.row].linkButton->hwnd, &button);
        INPUT move = {};
        move.type = INPUT_MOUSE;
        move.mi.dx = (((button.left + button.right) / 2) * 65536 + GetSystemMetrics(SM_CXSCREEN) / 2) / GetSystemMetrics(SM_CXSCREEN);
        move.mi.dy = (((button.top + button.bottom) / 2) * 65536 + GetSystemMetrics(SM_CYSCREEN) / 2) / GetSystemMetrics(SM_CYSCREEN);
        move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        SendInput(1, &move, sizeof move);
        StatusField* field = nullptr;
        EXPECT_TRUE(pumpUntil([&] {
            field = page->statusLine->field(0);
            return field && field->text && r.text == field->text;
        })) << (field && field->text ? field->text : "");
        // What the line shows between its edges: as wide in ink as the text drawn alone.
        RECT line;
        GetClientRect(page->statusLine->hwnd, &line);
        RedrawWindow(page->statusLine->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        DibCanvas band(line.right - 44, line.bottom - 4);
        HDC dc = GetDC(page->statusLine->hwnd);
        BitBlt(band.dc(), 0, 0, band.width, band.height, dc, 2, 2, SRCCOPY);
        ReleaseDC(page->statusLine->hwnd, dc);
        const std::pair<i32, i32> drawn = inkColumns(band, band.pixel(band.width - 1, band.height / 2));
        const std::pair<i32, i32> free = freeInk(r.text.c_str());
        EXPECT_EQ(free.second - free.first, drawn.second - drawn.first) << drawn.first << ".." << drawn.second;
    }
}
