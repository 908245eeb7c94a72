// Controls: a dialog of 200 labels, buttons and check boxes built, laid out and painted, judged against
// as many plain windows of the platform's made, placed and painted in the same run, then laid
// out and measured again with and without the kept ink measures; the same with distinct captions
// with and without mnemonics, and one caption drawn with and without.
#include <functional>
#include <string>

#include "bench/bench.h"
#include "gui/controls/button.h"
#include "gui/controls/button_row.h"
#include "gui/controls/label.h"
#include "gui/controls/mark_window.h"
#include "gui/kernel/dialog.h"
#include "gui/kernel/window_procedure.h"
#include "gui/layout/group_box_item.h"
#include "gui/layout/layout_builder.h"
#include "gui/layout/layout_rows.h"
#include "gui/paint/draw_text.h"
#include "gui/paint/fonts.h"
#include "gui/paint/memory_dc.h"
#include "gui/paint/text_measure.h"

namespace {
// The caption of a control: its kind (0 label, 1 check box, 2 button) and its number.
typedef std::function<std::string(int kind, int number)> CaptionOf;

std::string sameCaptions(int kind, int number) {
    return kind == 0 ? "Value " + std::to_string(number) : kind == 1 ? "Enabled" : "Set";
}

// Rows of a label, a check box and a button in group boxes, then the button row.
void buildControls(GDialog* dialog, int* controls, const CaptionOf& caption = sameCaptions) {
    GLayoutBuilder builder(dialog);
    GColumnsItem* root = new GColumnsItem(dialog);
    setLayoutDigits(root, "88888");
    dialog->setContent(root);
    builder.current = root;
    *controls = 0;
    GRowItem* band = nullptr;
    for (int group = 0; *controls < 198; ++group) {
        if (group % 4 == 0) {
            builder.current = root;
            band = GRowItem::create(builder, "08000");
        }
        builder.current = band;
        GGroupBoxItem* box = new GGroupBoxItem(dialog, "Settings");
        builder.add(box, "U^");
        GColumnsItem* column = new GColumnsItem(dialog);
        box->addChild(column);
        builder.current = column;
        for (int r = 0; r < 6 && *controls < 198; ++r) {
            GRowItem::create(builder, "04000");
            GLabel::create(builder, caption(0, *controls).c_str(), 0, "<-");
            GCheckBoxItem::create(builder, caption(1, *controls).c_str(), r & 1, "<-");
            GButton::create(builder, caption(2, *controls).c_str(), ButtonCompact, 1000 + *controls, "<-");
            builder.endContainer();
            *controls += 3;
        }
    }
    builder.current = root;
    GButtonRow::create(builder, "OC", nullptr, "|v");
    *controls += 2;
}

// An empty dialog shown at 1100 x 800; null without a display.
GDialog* newDialog() {
    GDialog* dialog = new GDialog(nullptr, nullptr);
    if (!createTopLevelWindow(dialog, WS_POPUP | WS_CLIPCHILDREN, 0, "")) {
        delete dialog;
        return nullptr;
    }
    SetWindowPos(dialog->hwnd, HWND_TOP, 0, 0, 1100, 800, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    return dialog;
}

void deleteDialog(GDialog* dialog) {
    SetWindowLongA(dialog->hwnd, GWL_STYLE, GetWindowLongA(dialog->hwnd, GWL_STYLE) & ~WS_VISIBLE);
    DestroyWindow(dialog->hwnd);
    delete dialog;
}

i32 inkDraws = 0;
void countInkDraw() { ++inkDraws; }

// The dialog laid out again as a resize does, and its size asked (the measures alone), each text's
// ink measure read from the cache or drawn anew in turns; each figure the median of 30.
void benchRelayout() {
    GDialog* dialog = newDialog();
    if (!dialog) {
        benchResult("dialog of 200 controls laid out again (no display)", -1, "ms");
        return;
    }
    int controls = 0;
    buildControls(dialog, &controls);
    dialog->layoutContent(1100, 800);
    std::vector<double> laid[2], measured[2];
    i32 draws[2] = {0, 0};
    textInkDrawHook = countInkDraw;
    // Each layout in the other size; the cache on for two, off for the next two.
    for (int run = 0; run < 60; ++run) {
        const int off = (run >> 1) & 1;
        textInkCacheOff = off != 0;
        inkDraws = 0;
        double start = benchSeconds();
        dialog->layoutContent(run & 1 ? 1100 : 1060, run & 1 ? 800 : 780);
        laid[off].push_back((benchSeconds() - start) * 1000.0);
        draws[off] += inkDraws;
        start = benchSeconds();
        dialog->getPreferredSize();
        measured[off].push_back((benchSeconds() - start) * 1000.0);
    }
    textInkCacheOff = false;
    textInkDrawHook = nullptr;
    deleteDialog(dialog);
    benchResult("dialog of 200 controls laid out again, ink measures drawn anew (median of 30)", benchMedian(laid[1]), "ms");
    benchResult("dialog of 200 controls laid out again, ink measures kept (median of 30)", benchMedian(laid[0]), "ms");
    benchResult("  texts drawn to measure their ink per layout, anew", draws[1] / 30.0, "");
    benchResult("  texts drawn to measure their ink per layout, kept", draws[0] / 30.0, "");
    benchResult("dialog of 200 controls measured again, ink measures drawn anew (median of 30)", benchMedian(measured[1]), "ms");
    benchResult("dialog of 200 controls measured again, ink measures kept (median of 30)", benchMedian(measured[0]), "ms");
    benchGoal("dialog of 200 controls measured again, ink measures kept against drawn anew (ratio, median of 30)",
              benchMedian(measured[0]) / benchMedian(measured[1]), "x", 0.5, draws[0] ? "texts drawn again" : nullptr);
}
// The platform's own cost of as many windows: plain child windows that paint one rectangle, made
// shown, placed and painted as the dialog's controls are. The dialog is judged by its figure over this one.
LRESULT CALLBACK plainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) return 1;
    if (message != WM_PAINT) return DefWindowProcA(hwnd, message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    FillRect(dc, &ps.rcPaint, (HBRUSH)GetStockObject(WHITE_BRUSH));
    EndPaint(hwnd, &ps);
    return 0;
}

// Milliseconds to make, place and paint `count` plain windows in a shown dialog; -1 without a display.
double plainWindowsMilliseconds(int count) {
    static ATOM plainClass = 0;
    if (!plainClass) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = plainWindowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "ravo_bench_plain";
        plainClass = RegisterClassA(&wc);
    }
    GDialog* dialog = newDialog();
    if (!dialog || !plainClass) {
        if (dialog) deleteDialog(dialog);
        return -1;
    }
    const double start = benchSeconds();
    std::vector<HWND> windows;
    for (int i = 0; i < count; ++i)
        windows.push_back(CreateWindowExA(0, "ravo_bench_plain", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                                          dialog->hwnd, nullptr, GetModuleHandleA(nullptr), nullptr));
    for (int i = 0; i < count; ++i)
        SetWindowPos(windows[i], nullptr, 10 + (i % 10) * 100, 10 + (i / 10) * 30, 90, 24,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOCOPYBITS | SWP_DEFERERASE);
    RedrawWindow(dialog->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    const double ms = (benchSeconds() - start) * 1000.0;
    deleteDialog(dialog);
    return ms;
}
}  // namespace

RAVO_BENCH(controls) {
    // Each run the dialog, then as many plain windows: the platform's part, measured beside it.
    std::vector<double> runs, built, laid, painted, plain;
    int controls = 0;
    for (int run = 0; run < 5; ++run) {
        GDialog* dialog = newDialog();
        if (!dialog) {
            benchResult("dialog of 200 controls (no display)", -1, "ms");
            return;
        }
        double start = benchSeconds();
        buildControls(dialog, &controls);
        built.push_back((benchSeconds() - start) * 1000.0);
        RECT client;
        GetClientRect(dialog->hwnd, &client);
        dialog->layoutContent(client.right, client.bottom);
        laid.push_back((benchSeconds() - start) * 1000.0 - built.back());
        RedrawWindow(dialog->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        runs.push_back((benchSeconds() - start) * 1000.0);
        painted.push_back(runs.back() - built.back() - laid.back());
        deleteDialog(dialog);
        plain.push_back(plainWindowsMilliseconds(controls));
    }
    benchRelayout();
    benchResult("dialog of 200 controls: built (median of 5)", benchMedian(built), "ms");
    benchResult("dialog of 200 controls: laid out (median of 5)", benchMedian(laid), "ms");
    benchResult("dialog of 200 controls: painted (median of 5)", benchMedian(painted), "ms");
    const std::string dialogWork =
        "dialog of " + std::to_string(controls) + " labels, buttons and check boxes built, laid out and painted";
    const std::string plainWork = std::to_string(controls) + " plain windows made, placed and painted";
    const double dialogMs = benchMedian(runs), plainMs = benchMedian(plain);
    benchResult((dialogWork + " (median of 5)").c_str(), dialogMs, "ms");
    benchResult(("the platform's part: " + plainWork + " (median of 5)").c_str(), plainMs, "ms");
    // Judged against what the platform's own windows cost on this machine: the toolkit adds at most a quarter.
    char figures[80];
    snprintf(figures, sizeof figures, " (%.1f ms against %.1f ms, medians of 5)", dialogMs, plainMs);
    benchGoal((dialogWork + " against " + plainWork + figures).c_str(), plainMs > 0 ? dialogMs / plainMs : -1, "x",
              1.25, plainMs > 0 ? nullptr : "the plain windows not measured");
}

namespace {
// A caption of its own for each control and run, the mnemonic late in it (under a descender for
// two of the kinds); without the "&" when `mnemonic` is false.
CaptionOf distinctCaptions(int run, bool mnemonic) {
    return [run, mnemonic](int kind, int number) {
        static const char* const words[] = {"Level %d.%d of the &gain", "Keep %d.%d &playing", "Set %d.%d &now"};
        char text[64];
        snprintf(text, sizeof text, words[kind], run, number);
        std::string caption = text;
        if (!mnemonic) caption.erase(caption.find('&'), 1);
        return caption;
    };
}

// A dialog built and laid out (not measured), its first paint and a repaint, in milliseconds.
bool paintDialog(const CaptionOf& caption, double* first, double* again) {
    GDialog* dialog = newDialog();
    if (!dialog) return false;
    int controls = 0;
    buildControls(dialog, &controls, caption);
    RECT client;
    GetClientRect(dialog->hwnd, &client);
    dialog->layoutContent(client.right, client.bottom);
    for (double* figure : {first, again}) {
        double start = benchSeconds();
        RedrawWindow(dialog->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        GdiFlush();
        *figure = (benchSeconds() - start) * 1000.0;
    }
    deleteDialog(dialog);
    return true;
}

// Microseconds per drawTextW of the captions as a button draws them, each drawn `rounds` times.
double microsecondsPerCaption(HDC dc, const std::vector<std::string>& captions, int rounds) {
    const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
    double start = benchSeconds();
    for (int round = 0; round < rounds; ++round)
        for (const std::string& caption : captions) {
            RECT r{0, 0, 240, 24};
            drawTextW(dc, &r, caption.c_str(), -1, format);
        }
    GdiFlush();
    return (benchSeconds() - start) * 1e6 / ((double)rounds * captions.size());
}
}  // namespace

RAVO_BENCH(mnemonics) {
    // The dialog: the two kinds of captions in turn, each run's captions new; ratios of each run's pair.
    std::vector<double> first[2], again[2], firstRatios, againRatios;
    for (int run = 0; run < 5; ++run) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool marked = (run & 1) ? turn == 0 : turn == 1;
            double f = 0, a = 0;
            if (!paintDialog(distinctCaptions(run, marked), &f, &a)) {
                benchResult("dialog of 200 controls with mnemonics (no display)", -1, "ms");
                return;
            }
            first[marked].push_back(f);
            again[marked].push_back(a);
        }
        firstRatios.push_back(first[1].back() / first[0].back());
        againRatios.push_back(again[1].back() / again[0].back());
    }
    benchResult("dialog of 200 distinct captions without mnemonics: first paint (median of 5)", benchMedian(first[0]), "ms");
    benchResult("dialog of 200 distinct captions with mnemonics: first paint (median of 5)", benchMedian(first[1]), "ms");
    benchResult("dialog of 200 distinct captions without mnemonics: repaint (median of 5)", benchMedian(again[0]), "ms");
    benchResult("dialog of 200 distinct captions with mnemonics: repaint (median of 5)", benchMedian(again[1]), "ms");

    // Captions drawn again and again, and captions each drawn once (their underlines' places found).
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = createTopDownDib(dc, 240, 24, nullptr);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, getMessageFont()->font);
    SetBkMode(dc, TRANSPARENT);
    std::vector<std::string> plain, marked, newPlain, newMarked;
    for (int i = 0; i < 20; ++i) {
        marked.push_back(distinctCaptions(100, true)(i % 3, i));
        plain.push_back(distinctCaptions(100, false)(i % 3, i));
    }
    for (int i = 0; i < 1000; ++i) {
        newMarked.push_back(distinctCaptions(200, true)(i % 3, i));
        newPlain.push_back(distinctCaptions(200, false)(i % 3, i));
    }
    // Short runs in pairs, back to back in turn, so that the machine's load meets both alike.
    std::vector<double> plainRuns, markedRuns, ratios;
    for (int pair = 0; pair < 31; ++pair) {
        double plainUs, markedUs;
        if (pair & 1) {
            markedUs = microsecondsPerCaption(dc, marked, 10);
            plainUs = microsecondsPerCaption(dc, plain, 10);
        } else {
            plainUs = microsecondsPerCaption(dc, plain, 10);
            markedUs = microsecondsPerCaption(dc, marked, 10);
        }
        plainRuns.push_back(plainUs);
        markedRuns.push_back(markedUs);
        ratios.push_back(markedUs / plainUs);
    }
    const double onePlain = benchMedian(plainRuns), oneMarked = benchMedian(markedRuns);
    const double newPlainUs = microsecondsPerCaption(dc, newPlain, 1);
    const double newMarkedUs = microsecondsPerCaption(dc, newMarked, 1);
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    benchResult("a caption drawn again without a mnemonic (median of 31 runs)", onePlain, "us");
    benchResult("a caption drawn again with a mnemonic (median of 31 runs)", oneMarked, "us");
    benchResult("a caption drawn the first time without a mnemonic", newPlainUs, "us");
    benchResult("a caption drawn the first time with a mnemonic (its underline's place found)", newMarkedUs, "us");
    benchGoal("a caption drawn again with a mnemonic against without (ratio, median of 31 pairs)", benchMedian(ratios), "x", 1.5);
    benchGoal("dialog of 200 distinct captions repainted with mnemonics against without (ratio, median of 5)",
              benchMedian(againRatios), "x", 1.5);
    benchResult("dialog of 200 distinct captions painted first with mnemonics against without (ratio, median of 5)",
                benchMedian(firstRatios), "x");
}
