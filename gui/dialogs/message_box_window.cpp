/*
 * Builds a message box from a description and decides which ways of leaving it count as an answer.
 * build creates the window first, then the content from top to bottom, and records the buttons
 * that refresh, showNextCaption and onlyButtonsEnd use later. handleKey and handleMessage raise
 * the fromSelf counter around the base class call; onCommand, when reached inside that call, reads
 * the counter to tell a command of the box itself from the press of a button.
 */
#include "gui/dialogs/message_box_window.h"

#include "gui/controls/button.h"
#include "gui/controls/button_row.h"
#include "gui/controls/image_label.h"
#include "gui/controls/label.h"
#include "gui/controls/multi_label.h"
#include "gui/input/input_event.h"
#include "gui/kernel/gui_texts.h"
#include "gui/kernel/window_behaviour.h"
#include "gui/kernel/window_placement.h"
#include "gui/kernel/window_procedure.h"
#include "gui/layout/layout_builder.h"
#include "gui/layout/layout_rows.h"
#include "gui/layout/region_box.h"
#include "gui/paint/fonts.h"

namespace {
// Tests the slot, the pointer in it and its first character, in that order, so a null slot, an
// unset text and an empty text each fall back to the English one.
const char* textOr(const char** slot, const char* english) { return slot && *slot && **slot ? *slot : english; }

// Counts a command raised by the box itself while it passes.
struct SelfCommand {
    // A counter rather than a flag, because a key and a message can nest: the inner scope's end
    // must not clear the mark of the outer one.
    explicit SelfCommand(u32& depth) : depth(depth) { ++depth; }
    ~SelfCommand() { --depth; }
    u32& depth;
};
}  // namespace

GString withFullStop(const char* message) {
    GString text(message ? message : "");
    stringEndSentence(text);
    return text;
}

bool GMessageBox::build(const char* text, MessageBoxExtraAction* extra, const MessageBoxDescription* d) {
    extraAction = extra;
    description = d;
    message = GString(text ? text : "");
    const u32 style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    // The window has to exist before the controls are created in it; on failure nothing has been
    // laid out yet.
    if (!createTopLevelWindow(this, style, WS_EX_DLGMODALFRAME, textOr(d->titleText, d->title))) return false;
    icon.icon = LoadIconA(nullptr, MAKEINTRESOURCEA(d->icon));
    if (icon.width < 0) icon.measure();

    GColumnsItem* column = new GColumnsItem(this);
    setLayoutDigits(column, "00000");
    setContent(column);
    GLayoutBuilder builder(this);
    builder.current = column;
    if (extra) {
        GRowItem::create(builder, "00000");
        setAlignmentCode(builder.current, "<^");
        GButton::create(builder, "<<", ButtonCompact, 1000);
        GLabel::create(builder, extra->caption ? extra->caption : "", LabelBump);
        builder.endContainer();
    }
    GRegionBox* region = new GRegionBox(this);
    builder.pushContainer(region, "88088088", nullptr);
    region->added = GRegionBox::Left;
    iconLabel = new GImageLabel(this);
    // Without a loaded icon the label gets no image, and the box is still built.
    iconLabel->image = icon.icon ? &icon : nullptr;
    iconLabel->GUserWindow::create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    builder.add(iconLabel, "<-");
    label = GMultiLabel::create(builder, withFullStop(text).c_str(), 30, 10, 0xA440, "U-");
    builder.endContainer();

    GColumnsItem::create(builder, "00000", "UC");
    buttonRow = new GButtonRow(this);
    buttonRow->digits[1] = 8;
    builder.add(buttonRow, "|v");
    // A second builder fills the button row, while the first one stays in the column around it and
    // can close that column after the loop.
    GLayoutBuilder inner(this);
    inner.current = buttonRow;
    HFONT font = getMessageFont()->font;
    for (u32 i = 0; i < d->count; ++i) {
        const MessageBoxButton& b = d->buttons[i];
        GButton* button = GButton::create(inner, textOr(b.text, b.caption), b.id == d->defaultButton ? (u32)ButtonDefault : 0u, b.id);
        if (font) button->setFont(font, false);
        lastButton = button;
        if (b.id == d->defaultButton) defaultButton = button;
        // Ids 2 and 7 both set cancelButton, but id 2 alone lets Esc and closing answer. Buttons 6
        // and 7 leave cancelsItself false with a count of 2, so onlyButtonsEnd holds; a single
        // button of id 1 has a count of 1, so Esc still gets through.
        if (b.id == 2 || b.id == 7) cancelButton = button;
        if (b.id == 2) cancelsItself = true;
        ++buttonCount;
    }
    builder.endContainer();
    fitToContent();
    return true;
}

void GMessageBox::showNextCaption() {
    if (!lastButton || !hwnd) return;
    lastButton->setText(guiText(GuiText::BoxNextMessage));
    InvalidateRect(lastButton->hwnd, nullptr, TRUE);
    // The new caption may be wider or narrower, so the box is fitted first and then placed by its
    // new size around the old centre.
    fitToContent();
    placeOnMonitor(this, PlaceKeep, PlaceKeepCentre);
}

void GMessageBox::refresh() {
    // Only while no button has it: one the user moved it to keeps it.
    const HWND focused = GetFocus();
    const bool onButton = focused && focused != hwnd && IsChild(hwnd, focused);
    if ((flags & WindowRestoreFocus) && hwnd && GetActiveWindow() == hwnd && !onButton && defaultButton &&
        canTakeFocus(defaultButton, false))
        giveFocus(defaultButton);
    GDialog::refresh();
}

i32 GMessageBox::commandState(u32 command) {
    if (command == 1000) return extraAction ? CommandEnabled : CommandUnknown;
    return GDialog::commandState(command);
}

bool GMessageBox::onCommand(u32 command, GStateQuery* query) {
    // Comes before the extra action, so a swallowed command cannot start that either. True reports
    // the command as handled, which keeps the box open.
    if (fromSelf && onlyButtonsEnd()) return true;
    if (command == 1000) {
        if (!extraAction || !extraAction->action) return false;
        i32 id = extraAction->action(this, extraAction);
        // A negative result keeps the box open. Another result replaces the command and goes on to
        // the base class, as if a button with that id had been pressed.
        if (id < 0) return true;
        command = (u32)id;
    }
    return GDialog::onCommand(command, query);
}

i32 GMessageBox::handleKey(GInputEvent* e) {
    if (e->isKeyDown(VK_ESCAPE) || e->isKeyDown(VK_F4, ModCtrl)) {
        // The guard has to live across the base class call, since the command for these keys is
        // raised inside it.
        SelfCommand self(fromSelf);
        return GDialog::handleKey(e);
    }
    return GDialog::handleKey(e);
}

bool GMessageBox::handleMessage(u32 message, uintptr_t wParam, intptr_t lParam, intptr_t* result) {
    // A control puts its window handle into lParam of WM_COMMAND, so a button's click is not
    // counted as the box's own; a command with lParam 0 comes from a menu, an accelerator or a
    // post. WM_SYSCOMMAND covers the system menu and Alt+F4.
    bool own = message == WM_CLOSE || message == WM_SYSCOMMAND || (message == WM_COMMAND && !lParam);
    if (!own) return GDialog::handleMessage(message, wParam, lParam, result);
    SelfCommand self(fromSelf);
    return GDialog::handleMessage(message, wParam, lParam, result);
}
