/*
 * Shows the command lists of one window kind with buttons to change them and check boxes for the
 * drawing effects. Commands change the GToolBarSpec objects at once, while the effect bits are
 * kept in bits until storeOptions copies them to guiSettings. A table row has no link to its list
 * except its index in the sorted result of lists(), so a command that adds, removes or reorders
 * lists must call onButton to refill the table before selected() is used again. onButton ends in
 * updateButtons, which enables the buttons for the new selection.
 */
#include "gui/dialogs/action_items_window.h"

#include <algorithm>
#include <cstring>

#include "gui/controls/button.h"
#include "gui/controls/image_button.h"
#include "gui/controls/label.h"
#include "gui/controls/mark_window.h"
#include "gui/dialogs/action_items_dialog.h"
#include "gui/dialogs/input_edit_dialog.h"
#include "gui/kernel/gui_texts.h"
#include "gui/kernel/message_box.h"
#include "gui/layout/group_box_item.h"
#include "gui/layout/layout_builder.h"
#include "gui/menus/menu_preview.h"
#include "gui/paint/gui_settings.h"
#include "gui/views/box.h"

// Entry i belongs to entry i of kMenuOptionTexts and to check box i, so the orders must change
// together. The first four bits are the fills, of which a click leaves one at most.
const u32 kMenuOptionBits[9] = {0x20, 0x40, 0x80, 0x100, 0x1, 0x2, 0x4, 0x8, 0x10};
const u32 kToolBarOptionBits[6] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20};

namespace {
const u32 kFills = 0x20 | 0x40 | 0x80 | 0x100;
// These options depend on a fill of 0x40, 0x80 or 0x100; the fill 0x20 does not support them.
const u32 kContent = 0x4 | 0x8 | 0x10;

bool askWithDialog(GWindow* owner, const char* title, const char* prompt, const char* initial, GString& name) {
    return GInputEditStrDialog::run(owner, title, prompt, initial, name);
}

const GuiText kMenuOptionTexts[9] = {GuiText::MenuOptionSelectionColors, GuiText::MenuOptionGlassBar,
                                     GuiText::MenuOptionSteps,           GuiText::MenuOptionGradient,
                                     GuiText::MenuOptionOutline,         GuiText::MenuOptionCorners,
                                     GuiText::MenuOptionShadow,          GuiText::MenuOptionReversed,
                                     GuiText::MenuOptionGlassColor};
const GuiText kToolBarOptionTexts[6] = {GuiText::ToolBarOptionTips,      GuiText::ToolBarOptionShadows,
                                        GuiText::ToolBarOptionFlat,      GuiText::ToolBarOptionHotShadow,
                                        GuiText::ToolBarOptionHotFrame,  GuiText::ToolBarOptionHotGlass};

// Also compares p1 to p4, unlike the test for the Restore button in updateButtons, because
// ActionsResetAll puts those back as well.
bool differsFromDefaults(const GToolBarSpec* s) {
    return s->customised || (s->userTitle && *s->userTitle) || s->userMade() || s->p1 != s->d1 || s->p2 != s->d2 ||
           s->p3 != s->d3 || s->p4 != s->d4 || s->shown != s->defaultShown;
}
}  // namespace

// Names are asked for through this pointer, so another function can take the dialog's place. It
// returns false when no name was given.
ListNameAsker askListName = askWithDialog;

// Returns the bits after a click, with the dependent options settled. From 0x44, switching on 0x20
// clears the fill 0x40 to give 0x24, and then drops 0x4 because 0x20 does not support it, leaving
// 0x20. Switching on 0x80 instead gives 0x84, which keeps the 0x4.
u32 clickMenuOption(u32 bits, u32 bit, bool on) {
    if (on) {
        if (bit & kFills) bits &= ~kFills;
        bits |= bit;
    } else {
        bits &= ~bit;
    }
    if (!(bits & (0x40 | 0x80 | 0x100))) bits &= ~kContent;
    return bits;
}

// Uses the same condition as clickMenuOption, so an option that is disabled is also switched off.
bool menuOptionEnabled(u32 bits, u32 bit) { return !(bit & kContent) || (bits & (0x40 | 0x80 | 0x100)) != 0; }

GActionItemsWindow::GActionItemsWindow(GLayoutBuilder& b, u32 mode, WindowKind* kind)
    : GColumnsItem(b.owner), mode(mode), kind(kind) {
    // A builder of its own, with this item as the current container, places the content inside
    // this item.
    GLayoutBuilder inner(b.owner);
    inner.current = this;
    inner.pushContainer(new GGroupBoxItem(b.owner, guiText(mode ? GuiText::ActionsToolBarsBox : GuiText::ActionsMenusBox)),
                        nullptr, "UC");
    GRowItem::create(inner, "080");
    GTableDesc desc;
    // selected() works from one current row, so the table must not allow several.
    desc.flags &= ~(u32)(TableMultiSelect | TableHeader);
    desc.visibleRows = 10;
    table = addTable(inner.current, b.owner, desc, 0, "UC");
    // Only menus can be moved by hand; for tool bars the move command does nothing.
    if (mode == 0) {
        GColumnsItem::create(inner, "00080", "|C");
        moveUp = addImageButton(inner, 9002, ActionsMoveUp, nullptr);
        moveDown = addImageButton(inner, 9003, ActionsMoveDown, nullptr);
        inner.endContainer();
    }
    GColumnsItem::create(inner, "00010", "|^");
    const struct {
        GuiText text;
        u32 command;
    } order[] = {{GuiText::ActionsNew, ActionsNew},         {GuiText::ActionsEditItems, ActionsEditItems},
                 {GuiText::ActionsRename, ActionsRename},   {GuiText::ActionsDelete, ActionsDelete},
                 {GuiText::ActionsShowHide, ActionsShowHide}, {GuiText::ActionsHideAll, ActionsHideAll},
                 {GuiText::RestoreDefaults, ActionsRestore}, {GuiText::ActionsResetAll, ActionsResetAll}};
    // A button's slot is its command minus 1000, and updateButtons finds it by the same offset. A
    // new command here needs a slot in the array.
    for (const auto& o : order) buttons[o.command - 1000] = GButton::create(inner, guiText(o.text), 0, o.command);
    // Ends the button column, the row and the group box, innermost first.
    inner.endContainer();
    inner.endContainer();
    inner.endContainer();

    if (mode == 1) {
        bits[0] = guiSettings.toolBarEffects;
        inner.pushContainer(new GGroupBoxItem(b.owner, guiText(GuiText::ActionsOptionsBox)), nullptr, "UC");
        GColumnsItem::create(inner, "00000", "UC");
        for (u32 i = 0; i < 6; ++i)
            boxes[0].push_back(GCheckBoxItem::create(inner, guiText(kToolBarOptionTexts[i]),
                                                     (bits[0] & kToolBarOptionBits[i]) ? 1 : 0));
        inner.endContainer();
        inner.endContainer();
    } else {
        // A click that switches off no bit changes nothing but the dependent options, so stored
        // bits that lack a supporting fill are put right before the boxes are made.
        bits[0] = clickMenuOption(guiSettings.verticalMenuEffects, 0, false);
        bits[1] = clickMenuOption(guiSettings.horizontalMenuEffects, 0, false);
        inner.pushContainer(new GGroupBoxItem(b.owner, guiText(GuiText::ActionsOptionsBox)), nullptr, "UC");
        GRowItem::create(inner, "080");
        // Index 0 is the popup menus and 1 the menu bar, alike in bits, boxes and previews and in
        // what storeOptions writes.
        for (u32 g = 0; g < 2; ++g) {
            GColumnsItem::create(inner, "00000", "UC");
            GLabel::create(inner, guiText(g == 0 ? GuiText::ActionsPopupMenus : GuiText::ActionsMenuBar), 0);
            GLine2::create(inner);
            previews[g] = GMenuPreview::create(inner, guiText(GuiText::ActionsNew), g == 0, bits[g]);
            for (u32 i = 0; i < 9; ++i)
                boxes[g].push_back(GCheckBoxItem::create(inner, guiText(kMenuOptionTexts[i]),
                                                         (bits[g] & kMenuOptionBits[i]) ? 1 : 0));
            inner.endContainer();
        }
        inner.endContainer();
        inner.endContainer();
    }
    // Comes after the table and the buttons are made, since it fills the one and enables the
    // others.
    onButton(0, nullptr);
    // Sets the first state of the dependent boxes; onControlNotify keeps it up to date after each
    // click.
    for (u32 g = 0; g < 2; ++g)
        for (u32 i = 0; i < boxes[g].size(); ++i)
            if (mode == 0 && boxes[g][i]) EnableWindow(boxes[g][i]->hwnd, menuOptionEnabled(bits[g], kMenuOptionBits[i]));
}

std::vector<GToolBarSpec*> GActionItemsWindow::lists() {
    std::vector<GToolBarSpec*> out;
    for (GToolBarSpec* s = kind->firstSpec; s; s = s->next)
        if (mode == 0 ? s->entryKind == SpecMenu : s->entryKind != SpecMenu) out.push_back(s);
    // Sorts by p1, then p3, then p2. The sort is stable, so lists with equal keys stay in chain
    // order and a row number means the same list from one call to the next.
    std::stable_sort(out.begin(), out.end(), [](const GToolBarSpec* a, const GToolBarSpec* b) {
        if (a->p1 != b->p1) return a->p1 < b->p1;
        if (a->p3 != b->p3) return a->p3 < b->p3;
        return a->p2 < b->p2;
    });
    return out;
}

// Valid only while the table still shows the present order of lists(); with no current row, or one
// past the end, the result is null.
GToolBarSpec* GActionItemsWindow::selected() {
    i32 row = table ? table->currentItem() : -1;
    std::vector<GToolBarSpec*> all = lists();
    return row >= 0 && row < (i32)all.size() ? all[(u32)row] : nullptr;
}

// Refills the table and chooses a row. A title equal to selectName wins over selectIndex, and it
// is compared before the empty and hidden marks are added to the text. With -1 and no match,
// selectItem is not called; the same goes for an index past the end, as after deleting the last
// row.
void GActionItemsWindow::onButton(i32 selectIndex, const char* selectName) {
    std::vector<GToolBarSpec*> all = lists();
    ListRowModel* rows = table->rowModel();
    rows->clearRows();
    i32 select = selectIndex;
    for (u32 i = 0; i < all.size(); ++i) {
        GString text(all[i]->displayTitle());
        if (selectName && strcmp(selectName, all[i]->displayTitle()) == 0) select = (i32)i;
        if (!all[i]->activeCount()) stringAppend(text, guiText(GuiText::ActionsEmptyMark));
        if (!all[i]->shown) stringAppend(text, guiText(GuiText::ActionsHiddenMark));
        addTextRow(rows->rows, text.c_str());  // one reload for all rows
    }
    table->reload(select >= 0 ? (u64)select : 0);
    if (select >= 0 && select < (i32)all.size()) table->selectItem(select);
    // Must follow the selection, because the button states depend on the current row.
    updateButtons();
}

void GActionItemsWindow::updateButtons() {
    std::vector<GToolBarSpec*> all = lists();
    GToolBarSpec* s = selected();
    i32 row = table->currentItem();
    bool anyShown = false, anyChanged = false;
    for (GToolBarSpec* l : all) {
        anyShown |= l->shown && l->activeCount() > 0;
        anyChanged |= differsFromDefaults(l);
    }
    // Skips buttons this mode does not have and those without a window.
    auto enable = [](GWindow* w, bool on) {
        if (w && w->hwnd) EnableWindow(w->hwnd, on);
    };
    enable(buttons[ActionsHideAll - 1000], anyShown);
    enable(buttons[ActionsResetAll - 1000], anyChanged);
    // Positions are left out here: a list that was merely moved does not enable Restore.
    enable(buttons[ActionsRestore - 1000],
           s && (s->customised || (s->userTitle && *s->userTitle) || s->userMade() || s->shown != s->defaultShown));
    for (u32 c : {ActionsShowHide, ActionsDelete, ActionsRename, ActionsEditItems}) enable(buttons[c - 1000], s != nullptr);
    if (s && buttons[ActionsShowHide - 1000])
        buttons[ActionsShowHide - 1000]->setText(guiText(s->shown ? GuiText::ActionsHide : GuiText::ActionsShow));
    // The first row cannot go up and the last cannot go down, so a single row has both disabled.
    enable(moveUp, s && row > 0);
    enable(moveDown, s && row + 1 < (i32)all.size());
}

// Searches all lists of the kind, menus and tool bars alike, so a tool bar cannot take a menu's
// title. The comparison is case-sensitive.
bool GActionItemsWindow::nameTaken(const char* name, const GToolBarSpec* except) {
    for (GToolBarSpec* s = kind->firstSpec; s; s = s->next)
        if (s != except && strcmp(s->displayTitle(), name) == 0) return true;
    return false;
}

// Called on OK; until then guiSettings keeps the old effects, so Cancel has nothing to undo for
// them.
void GActionItemsWindow::storeOptions() {
    if (mode == 1) {
        guiSettings.toolBarEffects = bits[0];
    } else {
        guiSettings.verticalMenuEffects = bits[0];
        guiSettings.horizontalMenuEffects = bits[1];
    }
}

i32 GActionItemsWindow::commandState(u32 command) {
    // ActionsRestore and ActionsEditItems must stay the lowest and highest of these commands, both
    // here and in onCommand; one outside that span would go to the base class.
    if (command >= ActionsRestore && command <= ActionsEditItems) return CommandEnabled;
    return GColumnsItem::commandState(command);
}

bool GActionItemsWindow::onCommand(u32 command, GStateQuery* query) {
    if (command < ActionsRestore || command > ActionsEditItems) return GColumnsItem::onCommand(command, query);
    // The name and item dialogs run modally inside a command. Another command arriving meanwhile
    // is swallowed, so it cannot delete the list being worked on.
    if (running) return true;
    struct Guard {
        i32& n;
        // Counts down on each way out, an exception included, so that commands cannot stay
        // blocked.
        ~Guard() { --n; }
    } guard{++running};
    GToolBarSpec* s = selected();
    const i32 row = table->currentItem();
    // A copy of the order before the change. Its pointers may be stale after a deletion, which is
    // why onButton fetches the lists anew.
    std::vector<GToolBarSpec*> all = lists();
    switch (command) {
    case ActionsRestore:
        if (s) {
            s->resetUser();
            onButton(row, nullptr);
        }
        break;
    case ActionsShowHide:
        // Internal lists keep their state here, as they do under ActionsHideAll.
        if (s && s->entryKind != SpecInternal) s->shown = !s->shown;
        onButton(row, nullptr);
        break;
    case ActionsResetAll:
        for (GToolBarSpec* l : all) {
            if (l->userMade()) {
                // The list is gone after this call, so the loop must go on without touching it.
                // Looping over the copied vector keeps the deletion from disturbing the walk.
                deleteUserSpec(l);
                continue;
            }
            l->resetUser();
            l->p1 = l->d1, l->p2 = l->d2, l->p3 = l->d3, l->p4 = l->d4;
        }
        // No index and no name: the rows may have changed order, so no old row is selected again.
        onButton(-1, nullptr);
        break;
    case ActionsHideAll:
        for (GToolBarSpec* l : all)
            if (l->entryKind != SpecInternal) l->shown = 0;
        onButton(row, nullptr);
        break;
    case ActionsNew: {
        if (all.size() > kMaxCommandLists) {
            showMessageBox(&mbError, owner, guiText(GuiText::ActionsTooMany));
            break;
        }
        GString name;
        if (!askListName(owner, guiText(mode ? GuiText::ActionsNewToolBarTitle : GuiText::ActionsNewMenuTitle),
                         guiText(mode ? GuiText::ActionsNewToolBarPrompt : GuiText::ActionsNewMenuPrompt), "", name))
            break;
        if (nameTaken(name.c_str(), nullptr)) {
            showMessageBox(&mbError, owner, guiText(GuiText::ActionsNameTaken));
            break;
        }
        GToolBarSpec* made = addUserToolBarSpec(kind, mode ? SpecToolBar : SpecMenu, name.c_str());
        made->p1 = made->p2 = made->p3 = made->p4 = 0;
        if (!all.empty() && mode == 0) {
            const GToolBarSpec* last = all.back();
            // p1 is the first sort key, so one more than the last menu's puts the new menu at the
            // end: after a last p1 of 6 it gets 7.
            made->p1 = last->p1 + 1, made->p2 = last->p2, made->p3 = last->p3, made->p4 = last->p4;
        } else if (!all.empty()) {
            // A new tool bar joins the lowest p1 in use, behind the highest p3 found there. With
            // p1/p3 pairs 0/0, 0/2 and 1/0 it gets 0/3 and sorts before the list at 1/0.
            i32 first = all[0]->p1;
            for (GToolBarSpec* l : all) first = std::min(first, l->p1);
            i32 third = -1;
            for (GToolBarSpec* l : all)
                if (l->p1 == first) third = std::max(third, l->p3);
            made->p1 = first, made->p3 = third + 1;
        }
        // Selected by name, because its row is known only after sorting.
        onButton(-1, name.c_str());
        break;
    }
    case ActionsDelete:
        if (!s) break;
        if (!s->userMade()) {
            showMessageBox(&mbError, owner, guiText(GuiText::ActionsBuiltIn));
            break;
        }
        deleteUserSpec(s);
        // The same index now selects the list that followed the deleted one.
        onButton(row, nullptr);
        break;
    case ActionsRename: {
        if (!s) break;
        GString name;
        // The name is compared with this before anything is stored. An unchanged name stops here,
        // since a user title equal to the default one would still count as a change in
        // differsFromDefaults.
        const GString current(s->displayTitle());
        if (!askListName(owner, guiText(mode ? GuiText::ActionsRenameToolBarTitle : GuiText::ActionsRenameMenuTitle),
                         guiText(mode ? GuiText::ActionsRenameToolBarPrompt : GuiText::ActionsRenameMenuPrompt),
                         current.c_str(), name) ||
            strcmp(name.c_str(), current.c_str()) == 0)
            break;
        if (nameTaken(name.c_str(), s)) {
            showMessageBox(&mbError, owner, guiText(GuiText::ActionsNameTaken));
            break;
        }
        s->setUserTitle(name.c_str());
        onButton(row, nullptr);
        break;
    }
    case ActionsMoveUp:
    case ActionsMoveDown: {
        // Exchanging all four position values makes the two menus trade places in the sort, and
        // the selection follows the moved one to its new row.
        const i32 other = command == ActionsMoveUp ? row - 1 : row + 1;
        if (mode != 0 || !s || other < 0 || other >= (i32)all.size()) break;
        GToolBarSpec* t = all[(u32)other];
        std::swap(s->p1, t->p1), std::swap(s->p2, t->p2), std::swap(s->p3, t->p3), std::swap(s->p4, t->p4);
        onButton(other, nullptr);
        break;
    }
    case ActionsEditItems: {
        if (!s) break;
        GActionItemsDialog items(owner, kind, mode, s);
        // On OK the dialog has already written the new items into the list. The refill is needed
        // because the empty mark and the button states may have changed.
        if (items.buildFor(guiText(mode ? GuiText::ActionsToolBarsBox : GuiText::ActionsMenusBox)) && items.run() == 1)
            onButton(row, nullptr);
        break;
    }
    }
    return true;
}

bool GActionItemsWindow::onControlNotify(void* notification) {
    auto* n = static_cast<GControlNotification*>(notification);
    if (n->source == table) {
        if (n->code == TableRowActivated) {
            // Goes through onCommand, so the guard against nested commands holds for an activated
            // row too.
            onCommand(ActionsRename, nullptr);
            return true;
        }
        if (n->code == TableSelectionChanged || n->code == TableCaretMoved) updateButtons();
        return false;
    }
    if (n->code != MarkChanged) return false;
    for (u32 g = 0; g < 2; ++g)
        for (u32 i = 0; i < boxes[g].size(); ++i) {
            // The box is found by its address, and its index then gives the bit. For tool bars the
            // second group is empty.
            if (boxes[g][i] != n->source) continue;
            const u32 bit = mode == 1 ? kToolBarOptionBits[i] : kMenuOptionBits[i];
            if (mode == 1) {
                // Tool bar options do not depend on one another, so no other box needs a new
                // state.
                bits[g] = n->value ? bits[g] | bit : bits[g] & ~bit;
                return true;
            }
            bits[g] = clickMenuOption(bits[g], bit, n->value != 0);
            // One click can change several bits, so the whole group is brought in line. From 0x44,
            // switching off 0x40 also drops 0x4, and the boxes for 0x4, 0x8 and 0x10 are disabled.
            for (u32 k = 0; k < boxes[g].size(); ++k) {
                GCheckBox* box = boxes[g][k];
                const bool on = (bits[g] & kMenuOptionBits[k]) != 0;
                // The clicked box already shows its new state, and the others are set only where
                // they differ.
                if (box != n->source && (box->isChecked() != on)) box->setChecked(on ? 1 : 0);
                EnableWindow(box->hwnd, menuOptionEnabled(bits[g], kMenuOptionBits[k]));
            }
            if (previews[g]) previews[g]->setEffects(bits[g]);
            return true;
        }
    return false;
}
