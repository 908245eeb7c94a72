/*
 * Turns a static table of ids, names, texts and bitmaps into action records, decides which of
 * those actions a strip offers, and runs them. The command hooks pick the tab an open menu acts
 * on, or else the current one, and hand it to runTabAction, which asks tabActionState again before
 * acting. Closing and copying work on one strip, while an option command flips a bit in the shared
 * flag word and so lays out every strip again. A second static table describes the strip buttons,
 * whose functions read the strip's state at each call. Records and tables have static lifetime
 * because the records point into them.
 */
#include "gui/views/tab_actions.h"

#include "gui/controls/option_check_boxes.h"
#include "gui/kernel/clipboard_text.h"
#include "gui/kernel/gui_texts.h"
#include "gui/menus/action_table.h"
#include "gui/views/tab.h"

// The default sets all ten permission bits (0x3FF) and every option but two: bits 17 and 19,
// auto-hide and the attach mini button, are clear.
u32 tabFlagWord = DefaultTabFlags;
// Starts with no permission and no option, so option() is false for any bit until something is
// written here.
u32 tabWindowFlagWord = 0;

namespace {
struct TabActionName {
    u32 id;
    const char* name;
    GuiText title;
    u32 bitmap;
};
const TabActionName kTabActions[] = {
    {TabClose, "GTab_CLOSE", GuiText::TabClose, 0x2351},
    {TabCloseAll, "GTab_CLOSE_ALL", GuiText::TabCloseAll, 0x2351},
    {TabCloseAllExcept, "GTab_CLOSE_ALL_EXCEPT", GuiText::TabCloseAllExcept, 0x2351},
    {TabCloseAllDetached, "GTab_CLOSE_ALL_DETACHED", GuiText::TabCloseAllDetached, 0x2351},
    {TabCopyShort, "GTab_COPY_SHORT", GuiText::TabCopyShort, 0x2333},
    {TabCopyFull, "GTab_COPY_FULL", GuiText::TabCopyFull, 0x2333},
    {TabNext, "GTab_NEXT", GuiText::TabNext, 0x232d},
    {TabPrevious, "GTab_PREV", GuiText::TabPrevious, 0x232c},
    {TabSelect, "GTab_SELECT", GuiText::TabSelect, 0x2356},
    {TabAttach, "GTab_ATTACH", GuiText::TabAttach, 0x2358},
    {TabCustomize, "GTab_CUSTOMIZE", GuiText::TabCustomize, 0x2366},
    {0x80, "GTab_TOOLTIPS", GuiText::TabTooltips, 0},
    {0x81, "GTab_AUTO_HIDE", GuiText::TabAutoHide, 0},
    {0x82, "GTab_CLOSE_MINI_BUTTON", GuiText::TabCloseMiniButton, 0x2357},
    {0x83, "GTab_ATTACH_MINI_BUTTON", GuiText::TabAttachMiniButton, 0x2359},
    {0x84, "GTab_CLOSE_BUTTON", GuiText::TabCloseButton, 0x2351},
    {0x85, "GTab_SELECT_BUTTON", GuiText::TabSelectButton, 0x2356},
    {0x86, "GTab_ADD_BUTTON", GuiText::TabAddButton, 0x235a},
    {0x87, "GTab_ATTACH_BUTTON", GuiText::TabAttachButton, 0x2358},
    {0x88, "GTab_DOUBLE_CLICK", GuiText::TabDoubleClick, 0},
    {0x89, "GTab_ADD_CLICK", GuiText::TabAddClick, 0},
    {0x8a, "GTab_DRAG_SWAP", GuiText::TabDragSwap, 0},
    {0x8b, "GTab_DRAG_OUT", GuiText::TabDragOut, 0},
};
const i32 kTabActionCount = (i32)(sizeof kTabActions / sizeof kTabActions[0]);
// The children of the TabCustomize popup, in menu order. The record keeps a pointer to this array.
const i32 kOptionIds[] = {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x8b};

GActionItem tabActions[kTabActionCount];

// Must stay below kTabActions and tabActions: statics of one source file are constructed in order,
// and the registrar fills those records from its constructor.
struct TabActionRegistrar {
    TabActionRegistrar() { registerTabActions(); }
} tabActionRegistrar;

// Both scroll arrows show under this one condition. A single visible tab never brings them up,
// even if it is cut.
bool overflows(GTab& s) { return s.visibleTabCount() > 1 && !(s.stripFlags & TabAllFit); }

// Rows follow the order of the TabScrollLeftButton enum, since tabStripButton indexes by it. The
// last two numbers are position and side: scroll-left stands alone on side 1, the others take
// positions 0 to 4 on side 0. A scroll arrow is enabled while its edge tab is cut or the origin
// has not reached the first or last visible tab.
const GTabStripButton kButtons[TabButtonCount] = {
    {[](GTab& s) { s.scrollLeft(); }, [](GTab& s) -> i32 { return overflows(s) ? 1 : 0; },
     [](GTab& s) { return !(s.stripFlags & TabLeftAligned) || s.origin > s.nextVisibleTab(0, 1); }, 0x2352,
     (u32)GuiText::TabScrollLeftTip, 0, 1},
    {[](GTab& s) { s.closeTab(s.current); },
     [](GTab& s) -> i32 { return s.current >= 0 && s.option(TabOptionCloseButton) ? 1 : 0; },
     [](GTab&) { return true; }, 0x2351, (u32)GuiText::TabCloseTip, 0, 0},
    {[](GTab& s) { s.showTabListMenu(); },
     [](GTab& s) -> i32 { return s.visibleTabCount() > 1 && s.option(TabOptionSelectButton) ? 1 : 0; },
     [](GTab&) { return true; }, 0x2356, (u32)GuiText::TabSelectTip, 1, 0},
    {[](GTab& s) { s.showAddMenu(); },
     [](GTab& s) -> i32 { return s.addCommand >= 0 && s.option(TabOptionAddButton) ? 1 : 0; },
     [](GTab&) { return true; }, 0x235a, (u32)GuiText::TabAddTip, 2, 0},
    {[](GTab& s) { s.toggleAttached(s.current); },
     [](GTab& s) -> i32 { return s.current >= 0 && s.option(TabOptionAttachButton) ? 1 : 0; },
     [](GTab&) { return true; }, 0x2358, (u32)GuiText::TabAttachTip, 3, 0},
    {[](GTab& s) { s.scrollRight(); }, [](GTab& s) -> i32 { return overflows(s) ? 1 : 0; },
     [](GTab& s) { return !(s.stripFlags & TabRightAligned) || (s.origin >= 0 && s.origin < s.lastVisibleTab()); },
     0x2353, (u32)GuiText::TabScrollRightTip, 4, 0},
};
}  // namespace

void registerTabActions() {
    for (i32 i = 0; i < kTabActionCount; ++i) {
        GActionItem& a = tabActions[i];
        a.id = kTabActions[i].id;
        a.keyName = kTabActions[i].name;
        // Stores the address of the text slot, not the text, so a text put into the slot later
        // shows through the record.
        a.title = const_cast<char**>(&kxguiTexts[(u32)kTabActions[i].title]);
        a.bitmapId = kTabActions[i].bitmap;
        if (a.id == TabCustomize) {
            a.description = const_cast<char**>(&kxguiTexts[(u32)GuiText::TabCustomizeGroup]);
            a.flags = ActionPopup;
            a.subItems = kOptionIds;
            a.subItemCount = (i32)(sizeof kOptionIds / sizeof kOptionIds[0]);
        }
        registerAction(&a);
    }
}

const GTabStripButton* tabStripButton(i32 which) {
    return which >= 0 && which < TabButtonCount ? &kButtons[which] : nullptr;
}

// Goes from the last index down, so a removal shifts no tab still to be visited. The current tab
// is left until the end, which avoids making a successor current for each close; current is read
// afresh each round because a close below it moves it.
bool closeAllTabs(GTab& strip) {
    for (i32 i = strip.tabCount() - 1; i >= 0; --i) {
        if (i == strip.current) continue;
        if (!strip.closeTab(i)) return false;
    }
    return strip.current < 0 || strip.closeTab(strip.current);
}

bool closeAllTabsExcept(GTab& strip, i32 keep) {
    if (keep < 0 || keep >= strip.tabCount()) return false;
    for (i32 i = strip.tabCount() - 1; i >= 0; --i) {
        if (i == keep || i == strip.current) continue;
        if (!strip.closeTab(i)) return false;
        // Closing a lower tab shifts the kept one down: with keep 3, closing tab 2 makes it 2, and
        // closing tab 1 then makes it 1.
        if (i < keep) --keep;
    }
    if (keep != strip.current && strip.current >= 0) return strip.closeTab(strip.current);
    return true;
}

bool closeAllDetachedTabs(GTab& strip) {
    for (i32 i = strip.tabCount() - 1; i >= 0; --i) {
        if (i == strip.current || strip.tabAttached(i)) continue;
        if (!strip.closeTab(i)) return false;
    }
    // The current tab was passed over in the loop whatever its state, so its own attachment is
    // tested here.
    if (strip.current >= 0 && !strip.tabAttached(strip.current)) return strip.closeTab(strip.current);
    return true;
}

void applyTabOptionCheckBoxes(GCheckBox* const* boxes, i32 count) {
    applyOptionCheckBoxes(boxes, count < 12 ? count : 12, &tabFlagWord, 16);
    relayoutAllStrips();
}

// ---- the strip's side of the actions ----

i32 GTab::tabActionState(u32 command, i32 tab) {
    if (!isTabAction(command)) return CommandUnknown;
    // Reached only for ids inside the tab action range, so it matters only when one of the strip's
    // two own commands is such an id; it then skips the permission checks.
    if ((i32)command == addCommand || (i32)command == currentTabCommand) return CommandEnabled;
    const i32 count = tabCount();
    const bool given = tab >= 0 && tab < count;
    const bool customize = allowed(TabAllowCustomize);
    bool enabled = false;
    switch (command) {
    case TabClose: enabled = allowed(TabAllowClose) && given; break;
    case TabCloseAll: enabled = allowed(TabAllowClose) && count >= 1; break;
    case TabCloseAllExcept: enabled = allowed(TabAllowClose) && count > 1; break;
    case TabCloseAllDetached: enabled = allowed(TabAllowClose) && allowed(TabAllowAttach) && count >= 1; break;
    case TabCopyShort:
    case TabCopyFull: enabled = allowed(TabAllowCopy) && given; break;
    case TabNext:
    case TabPrevious: enabled = visibleTabCount() > 1 && given; break;
    case TabSelect: enabled = visibleTabCount() > 1; break;
    case TabAttach: enabled = allowed(TabAllowAttach) && given; break;
    case TabCustomize: enabled = customize; break;
    // An option entry needs the customize permission and also the permission for the feature it
    // switches.
    case 0x80: enabled = customize && allowed(TabAllowTips); break;
    case 0x81: enabled = customize && allowed(TabAllowAutoHide); break;
    case 0x82:
    case 0x84: enabled = customize && allowed(TabAllowClose); break;
    case 0x83:
    case 0x87: enabled = customize && allowed(TabAllowAttach); break;
    case 0x85: enabled = customize && allowed(TabAllowSelectButton); break;
    case 0x86:
    case 0x89: enabled = customize && addCommand > 0; break;
    // Double-clicking concerns both mini buttons, so either permission is enough.
    case 0x88: enabled = customize && (allowed(TabAllowClose) || allowed(TabAllowAttach)); break;
    case 0x8a: enabled = customize && allowed(TabAllowDragSwap); break;
    case 0x8b: enabled = customize && allowed(TabAllowDragOut); break;
    }
    return enabled ? CommandEnabled : CommandDisabled;
}

i32 GTab::commandState(u32 command) {
    if (!isTabAction(command)) return GUserWindow::commandState(command);
    return tabActionState(command, menuTab >= 0 ? menuTab : current);
}

i32 GTab::commandChecked(u32 command) {
    // For example 0x84 gives 0x10000 << 4 = 0x100000, TabOptionCloseButton.
    if (command >= TabFirstOption && command <= TabLastOption) return option(tabOptionBit(command)) ? 1 : 0;
    if (command == TabAttach) return tabAttached(menuTab >= 0 ? menuTab : current) ? 1 : 0;
    if (isTabAction(command)) return 0;
    return GUserWindow::commandChecked(command);
}

bool GTab::onCommand(u32 command, GStateQuery* query) {
    if (!isTabAction(command)) return GUserWindow::onCommand(command, query);
    // The command counts as handled even when runTabAction finds it disabled and does nothing.
    runTabAction(command, menuTab >= 0 ? menuTab : current);
    return true;
}

void GTab::runTabAction(u32 command, i32 tab) {
    if (tabActionState(command, tab) != CommandEnabled) return;
    switch (command) {
    case TabClose: closeTab(tab); break;
    case TabCloseAll: closeAllTabs(*this); break;
    case TabCloseAllExcept: closeAllTabsExcept(*this, tab); break;
    case TabCloseAllDetached: closeAllDetachedTabs(*this); break;
    case TabCopyShort:
    case TabCopyFull: {
        GTabItem* item = listener ? listener->tabItem(tab) : nullptr;
        if (!item) break;
        GString text = command == TabCopyShort ? item->shortText() : item->fullText();
        copyTextToClipboard(text.c_str());
        break;
    }
    case TabNext: selectNext(); break;
    case TabPrevious: selectPrevious(); break;
    case TabSelect: showTabListMenu(); break;
    case TabAttach: toggleAttached(tab); break;
    case TabCustomize: break;
    default:
        // XOR flips the single bit: 0x8a toggles bit 26, TabOptionDragSwap. Strips of the same
        // kind share the word, so all are laid out again, not just this one.
        if (flagWord && command >= TabFirstOption && command <= TabLastOption) {
            *flagWord ^= tabOptionBit(command);
            relayoutAllStrips();
        }
        break;
    }
}
