/*
 * Builds the page of tool links from one table and keeps its status line in step with the row
 * under the mouse. The constructor copies the table into links and walks it once, storing the
 * controls it makes back in each record. Mouse moves then come through the filter to hoverAt(),
 * which asks rowAt() for the row and writes the text. Once the mouse has been off the rows, a
 * timer calls lookAgain(), which feeds the cursor's position to the same hoverAt().
 */
#include "shell/welcome_page.h"

#include <cstring>

#include "app/child_windows.h"
#include "app/program_texts.h"
#include "app/window_kinds.h"
#include "gui/controls/button.h"
#include "gui/controls/image_label.h"
#include "gui/controls/label.h"
#include "gui/controls/status_line.h"
#include "gui/input/system_input.h"
#include "gui/kernel/application.h"
#include "gui/kernel/item_base.h"
#include "gui/layout/layout_builder.h"
#include "gui/layout/layout_rows.h"
#include "gui/menus/action_table.h"
#include "gui/paint/fonts.h"
#include "shell/welcome_link.h"

namespace {
#define T(name) (u32) RavoText::name
// The order here is the order on the page. Entries with a negative image steer the layout and get
// no row, and the four null pointers are filled in the page's own copy. WelcomeLinkCount has to
// match the number of entries: a missing one would be zero-filled and built as a tool row with
// image 0.
const WelcomeLinkRecord kLinks[WelcomeLinkCount] = {
    {LinkHeading, 0, T(WelcomeSoundHeading), -1, -1, 0, nullptr, nullptr, nullptr, nullptr},
    {3024, T(WelcomeEditorHint), T(WelcomeEditorTitle), 343, 352, 1, nullptr, nullptr, nullptr, nullptr},
    {3067, T(WelcomeNotesHint), T(WelcomeNotesTitle), 342, 351, 0, nullptr, nullptr, nullptr, nullptr},
    {8004, T(WelcomeConverterHint), T(WelcomeConverterTitle), 340, 349, 1, nullptr, nullptr, nullptr, nullptr},
    {8005, T(WelcomePlaySettingsHint), T(WelcomePlaySettingsTitle), 201, -1, 1, nullptr, nullptr, nullptr, nullptr},
    {8007, T(WelcomeRecordSettingsHint), T(WelcomeRecordSettingsTitle), 202, -1, 1, nullptr, nullptr, nullptr, nullptr},
    {LinkNewColumn, 0, 0, -1, -1, 0, nullptr, nullptr, nullptr, nullptr},
    {LinkHeading, 0, T(WelcomeSynthesisHeading), -1, -1, 0, nullptr, nullptr, nullptr, nullptr},
    {3134, T(WelcomeInstrumentHint), T(WelcomeInstrumentTitle), 345, 354, 0, nullptr, nullptr, nullptr, nullptr},
    {3004, T(WelcomeSpectrumHint), T(WelcomeSpectrumTitle), 341, 350, 1, nullptr, nullptr, nullptr, nullptr},
    {LinkStretch, 0, 0, -1, -1, 0, nullptr, nullptr, nullptr, nullptr},
    {LinkHeading, 0, T(WelcomeToolsHeading), -1, -1, 0, nullptr, nullptr, nullptr, nullptr},
    {3196, T(WelcomeAnalyzerHint), T(WelcomeAnalyzerTitle), 337, 346, 1, nullptr, nullptr, nullptr, nullptr},
    {3129, T(WelcomeAcmHint), T(WelcomeAcmTitle), 338, -1, 1, nullptr, nullptr, nullptr, nullptr},
    {3128, T(WelcomeDevicesHint), T(WelcomeDevicesTitle), 339, -1, 1, nullptr, nullptr, nullptr, nullptr},
};
#undef T

const char* text(u32 id) { return ravoText((RavoText)id); }

// The heading font, made once from the interface font and kept for the process.
HFONT headingFont() {
    // The lambda runs at the first call only; later calls return the same handle, so callers must
    // not delete it.
    static HFONT font = [] {
        LOGFONTA record = {};
        FontHolder* base = getMessageFont();
        if (base && base->font) GetObjectA(base->font, sizeof record, &record);
        record.lfWeight = FW_BOLD;
        // A quarter larger than the base font, with the sign kept: -12 gives -15. A height of 0,
        // as when there is no base font, becomes -16.
        record.lfHeight = record.lfHeight ? record.lfHeight * 5 / 4 : -16;
        return CreateFontIndirectA(&record);
    }();
    return font;
}

// An unknown action gives an empty title, so that the button can still be made.
const char* actionTitle(i32 id) {
    GActionItem* action = actionById(id);
    return action ? action->titleText() : "";
}

// Every mouse move of the page's window goes by the page.
class MouseFilter : public GItemBase {
public:
    explicit MouseFilter(WelcomePage* page) : page(page) {}
    // Only watches: each path returns false.
    bool filterMessage(tagMSG* message) override {
        if (message->message != WM_MOUSEMOVE || !page->window || !page->window->hwnd || !page->visible()) return false;
        HWND top = page->window->hwnd;
        if (message->hwnd != top && !IsChild(top, message->hwnd)) return false;
        // The halves are cast to signed values because a captured mouse can be left of or above
        // the window: 0xFFFF has to read as -1, not 65535.
        POINT at{(i16)LOWORD(message->lParam), (i16)HIWORD(message->lParam)};
        // The message's point is relative to the window that got it, often a child control; the
        // rows are compared in the client coordinates of the page's window.
        MapWindowPoints(message->hwnd, top, &at, 1);
        // Nothing that hoverAt() throws gets out into the message handling; the hint is merely not
        // updated.
        try {
            page->hoverAt(at.x, at.y);
        } catch (...) {
        }
        return false;
    }
    WelcomePage* page;
};
}  // namespace

WelcomePage::WelcomePage(GWindow* window) : GPlacer(window), mouseFilter(new MouseFilter(this)) {
    helpPage = "index.htm";
    kindRecord = programWindowKind(KindWelcome);
    // A plain byte copy will do, since the record holds only numbers and pointers; kLinks itself
    // stays unchanged for the next page.
    memcpy(links, kLinks, sizeof links);
    GColumnsItem* page = new GColumnsItem(window);
    setLayoutDigits(page, "00000");
    addChild(page);
    GLayoutBuilder builder(window);
    // From here on new items go into the builder's current container. Each container opened below
    // needs its own endContainer(), or the items after it would land inside it.
    builder.current = page;

    GColumnsItem* header = GColumnsItem::create(builder, "88888", "U^|^");
    picture = WelcomeLink::create(builder, ProductImage, "|^");
    GRowItem::create(builder, "0");
    setAlignmentCode(builder.current, "|^");
    GButton::create(builder, actionTitle(498), 0, 498, "<^");
    builder.endContainer();
    GRowItem::create(builder, "08");
    setAlignmentCode(builder.current, "|^");
    GButton::create(builder, actionTitle(301), 0, 301, "<^");
    GButton::create(builder, actionTitle(101), 0, 101, "<^");
    builder.endContainer();
    GLabel::create(builder, ravoText(RavoText::WelcomeIntro), 0, "|C");
    builder.endContainer();
    (void)header;

    GRowItem* columns = GRowItem::create(builder, "88888");
    setAlignmentCode(columns, "UC");
    GColumnsItem::create(builder, "00000", "U^");
    for (WelcomeLinkRecord& link : links) {
        if (link.image == LinkHeading) {
            GLabel* heading = GLabel::create(builder, text(link.title), 0, "<^");
            heading->setFont(headingFont(), false);
        } else if (link.image == LinkNewColumn) {
            // Ends the present column and opens the next in the same row; the last column and the
            // row are closed after the loop.
            builder.endContainer();
            GColumnsItem::create(builder, "00000", "U^");
        } else if (link.image == LinkStretch) {
            GSpacer::createDefault(builder);
        } else {
            link.row = GRowItem::create(builder, "0");
            // The row is kept in the record because rowAt() hit-tests its rectangle and hoverAt()
            // takes the text from the same index.
            setAlignmentCode(link.row, "U^");
            link.icon = addImageLabel(builder, link.image, 0, "<C");
            link.linkButton = GButton::create(builder, text(link.title), 0, (u32)link.tabAction, "U^");
            if (link.openAction >= 0) link.openButton = GButton::create(builder, ">>", ButtonCompact, (u32)link.openAction, ">C");
            // openButton is still null for a tool without an open action. Greying covers both
            // buttons, but the row stays and still describes itself.
            for (GButton* button : {link.linkButton, link.openButton})
                if (button && button->hwnd) EnableWindow(button->hwnd, link.enabled != 0);
            builder.endContainer();
        }
    }
    builder.endContainer();
    builder.endContainer();

    statusLine = GStatusLine::create(builder);
    setAlignmentCode(statusLine, "Uv");
    // Comes last, when the rows and the status line exist. Without an application no mouse move
    // reaches the page, and so the hint timer is not started either.
    if (GApplication* app = application()) ListenerChain::append(app->filterList, mouseFilter->lifeRecord());
}

WelcomePage::~WelcomePage() {
    // The timer's record is a member and its argument is this page, so it has to be off before the
    // page is gone.
    removeTimer(&hintTimer);
    delete mouseFilter;
}

u32 WelcomePage::windowKind() { return KindWelcome; }

const char* WelcomePage::firstCaption() { return kindRecord ? kindRecord->displayName() : "Welcome"; }

i32 WelcomePage::rowAt(i32 x, i32 y) {
    // Headings, spacers and column breaks have a null row and are passed over. The right and lower
    // edges are outside: a row from 10 to 110 takes x = 109 but not x = 110, so rows that touch do
    // not both match.
    for (u32 i = 0; i < WelcomeLinkCount; ++i) {
        GRowItem* row = links[i].row;
        if (!row) continue;
        const RECT& r = row->rect;
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return (i32)i;
    }
    return -1;
}

void WelcomePage::hoverAt(i32 x, i32 y) {
    i32 row = rowAt(x, y);
    GString hover;
    if (row < 0) {
        stringAssignText(hover, ravoText(RavoText::WelcomeDefaultHint));
        // A nonzero id means that the timer already runs, so repeated moves off the rows do not
        // add another.
        if (!hintTimer.id)
            addTimer(&hintTimer, 2000, nullptr, [](TimerRecord* record, uintptr_t) {
                static_cast<WelcomePage*>((void*)record->argument)->lookAgain();
            }, (uintptr_t)this);
    } else {
        stringAssignText(hover, text(links[row].description));
        // A greyed tool says that it is not there, not what its ">>" would do.
        if (!links[row].enabled)
            stringAppend(hover, ravoText(RavoText::WelcomeUnavailableHint));
        else if (links[row].openAction >= 0)
            stringAppend(hover, ravoText(RavoText::WelcomeOpenHint));
    }
    // statusWrites is 0 until the first write, so the first text is written even if it equals the
    // empty shownText; after that an unchanged text causes no repaint on each mouse move.
    if (statusWrites && stringEquals(hover, shownText.c_str())) return;
    shownText = hover;
    ++statusWrites;
    if (statusLine) statusLine->setFieldText(0, hover.c_str());
}

void WelcomePage::lookAgain() {
    // A hidden page leaves the status text alone; the timer goes on and looks again at its next
    // tick.
    if (!window || !window->hwnd || !visible()) return;
    POINT at{};
    systemInput.cursorPos(&at);
    HWND top = window->hwnd;
    HWND under = WindowFromPoint(at);
    // The topmost window at the point counts, so a window of another program lying over the page
    // is treated as the mouse being outside. The point (-1, -1) then stands for no row.
    if (!under || (under != top && !IsChild(top, under))) {
        hoverAt(-1, -1);
        return;
    }
    // Converted only now: WindowFromPoint() needs screen coordinates, hoverAt() client ones.
    ScreenToClient(top, &at);
    hoverAt(at.x, at.y);
}

namespace {
GPlacer* makeWelcomePage(GWindow* parent) { return new WelcomePage(parent); }
}  // namespace

void registerWelcomePage() { registerPageMaker(KindWelcome, makeWelcomePage); }
