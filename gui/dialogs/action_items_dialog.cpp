/*
 * Lets the user choose and order the items of one command list. buildFor uses the ActionMarked
 * flag in the shared action table as scratch space: it marks what the mode offers, unmarks what
 * the list already holds while filling the right side, and puts what is still marked on the left.
 * The listener hears the chooser: on OK it writes the right side's row values into the list's
 * userIds, and on a selection it renews the status line. The list itself is untouched until OK.
 */
#include "gui/dialogs/action_items_dialog.h"

#include <algorithm>
#include <cstring>

#include "gui/controls/label.h"
#include "gui/kernel/gui_texts.h"
#include "gui/kernel/modal_run.h"
#include "gui/kernel/window_placement.h"
#include "gui/menus/action_texts.h"
#include "gui/views/list_chooser.h"
#include "gui/views/list_rows.h"

namespace {
// Mode 0 takes menus alone; other modes take whatever is not a menu, internal lists included.
bool ofMode(const GToolBarSpec* s, u32 mode) { return mode == 0 ? s->entryKind == SpecMenu : s->entryKind != SpecMenu; }

// Marks an action and, through its sub-items, the actions below it. An excluded action ends its
// branch, so its sub-items need another way in. The test for an existing mark ends cycles and
// repeats, and the depth limit bounds the recursion.
void mark(i32 id, u8 excluded, i32 depth) {
    GActionItem* a = actionById(id);
    if (!a || (a->flags & excluded) || (a->flags & ActionMarked)) return;
    a->flags |= ActionMarked;
    if (depth < 16)
        for (i32 i = 0; a->subItems && i < a->subItemCount; ++i) mark(a->subItems[i], excluded, depth + 1);
}

GString withoutAmpersands(const char* text) {
    GString out("");
    for (; *text; ++text)
        if (*text != '&') stringAppendChar(out, *text);
    return out;
}

// A row of the action with its text and image.
void addActionRow(ListRowArray& rows, GActionItem* a) {
    // The row's value is the action id, which OK later copies into the list's ids.
    ChoiceList::add(rows, withoutAmpersands(a->titleText()).c_str(), a->id, 0, actionImageList(a, nullptr));
}

// Hears the chooser: OK's rows, and selections of the left list for the status line.
class ItemsListener : public GItemBase {
public:
    explicit ItemsListener(GActionItemsDialog* dialog) : dialog(dialog) {}
    bool onControlNotify(void* notification) override {
        auto* n = static_cast<GControlNotification*>(notification);
        GListChooser* chooser = dialog->chooser;
        if (n->code == ChooserAccepted) {
            // The notification carries the row model as a number; a null model leaves the list
            // with no items of its own.
            auto* rows = reinterpret_cast<ListRowModel*>(n->value);
            GToolBarSpec* list = dialog->list;
            // The old ids are dropped first, so the new order is exactly that of the rows.
            list->userIds.count = 0;
            for (u32 i = 0; rows && i < rows->rows.count; ++i) *list->userIds.append(1) = (i32)rows->rows.data[i]->value;
            // Set at each OK, even if the rows are the same as before.
            list->customised = 1;
            return true;
        }
        if (chooser && n->source == chooser->left) {
            i32 row = chooser->left->currentItem();
            ListRowModel* rows = chooser->availableRows();
            GString text("");
            // The separator row stands for no action, so selecting it empties the status line.
            if (rows && row >= 0 && (u32)row < rows->rows.count && rows->rows.data[row]->value != ChooserSeparator)
                text = listsHolding(dialog->kind, dialog->mode, (i32)rows->rows.data[row]->value);
            if (dialog->textLabel) dialog->textLabel->setText(text.c_str());
        }
        return false;
    }
    GActionItemsDialog* dialog;
};
}  // namespace

void markOfferedActions(WindowKind* kind, u32 mode) {
    // Marks are shared by the whole table, so those left from another kind or mode have to go
    // before new ones are set.
    for (u32 i = 0; i < ActionTableSize; ++i)
        if (actionTable[i]) actionTable[i]->flags &= (u8)~ActionMarked;
    const u8 excluded = mode == 0 ? ActionNotInMenus : ActionNotInToolBars;
    for (GToolBarSpec* s = kind->firstSpec; s; s = s->next)
        if (ofMode(s, mode))
            for (i32 i = 0; i < s->activeCount(); ++i) mark(s->activeIds()[i], excluded, 0);
}

GString listsHolding(WindowKind* kind, u32 mode, i32 action) {
    GString text("");
    u32 found = 0;
    for (GToolBarSpec* s = kind->firstSpec; s; s = s->next) {
        if (!ofMode(s, mode) || s->entryKind == SpecInternal) continue;
        bool holds = false;
        // Stops at the first match, so a list holding the action twice is named once.
        for (i32 i = 0; i < s->activeCount() && !holds; ++i) holds = s->activeIds()[i] == action;
        if (!holds) continue;
        // The fourth match adds the dots and ends the search: lists A, B, C and D give 'A', 'B',
        // 'C'... without a comma before the dots.
        if (++found > 3) {
            stringAppend(text, "...");
            break;
        }
        if (found > 1) stringAppend(text, ", ");
        stringAppendChar(text, '\'');
        stringAppend(text, s->displayTitle());
        stringAppendChar(text, '\'');
    }
    return text;
}

GActionItemsDialog::GActionItemsDialog(GWindow* owner, WindowKind* kind, u32 mode, GToolBarSpec* list)
    : GListChooserDialog(owner, "menu_custom.htm", nullptr), kind(kind), mode(mode), list(list) {
    // The listener needs this dialog, so it is made in the body and then set as the receiver.
    listener = new ItemsListener(this);
    receiver = listener;
}

GActionItemsDialog::~GActionItemsDialog() { delete listener; }

bool GActionItemsDialog::buildFor(const char* title) {
    if (!build(title, guiText(GuiText::ActionsItemsHint))) return false;
    markOfferedActions(kind, mode);
    ListRowArray available, chosen;
    for (i32 i = 0; i < list->activeCount(); ++i) {
        const i32 id = list->activeIds()[i];
        // An id of -1 is a separator. It carries no mark, so it may appear in the list many times.
        if (id == -1) {
            ChoiceList::add(chosen, guiText(GuiText::ActionsItemsSeparator), ChooserSeparator, 0);
            continue;
        }
        GActionItem* a = actionById(id);
        // Leaves out unknown ids and actions the mode excludes. As each added row loses its mark,
        // a second entry of the same action is left out too. OK writes back only the rows, so
        // entries skipped here then disappear from the list.
        if (!a || !(a->flags & ActionMarked)) continue;
        a->flags &= (u8)~ActionMarked;
        addActionRow(chosen, a);
    }
    // Offered on the left even when the list already has separators.
    ChoiceList::add(available, guiText(GuiText::ActionsItemsSeparator), ChooserSeparator, 0);
    for (u32 i = 0; i < ActionTableSize; ++i) {
        GActionItem* a = actionTable[i];
        // What is still marked is offered but not yet in the list. Unmarking here clears the
        // scratch flag from the table again.
        if (!a || !(a->flags & ActionMarked)) continue;
        a->flags &= (u8)~ActionMarked;
        addActionRow(available, a);
    }
    chooser->fill(available, chosen);
    fitToContent();
    // Room for the titles and a good part of the lists.
    RECT r;
    GetWindowRect(hwnd, &r);
    // Applied after fitToContent, so it can enlarge the window to at least 520 by 440 but never
    // shrink it.
    SetWindowPos(hwnd, nullptr, 0, 0, std::max<LONG>(r.right - r.left, 520), std::max<LONG>(r.bottom - r.top, 440),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

// The caller takes a result of 1 as accepted and refills its table then.
i32 GActionItemsDialog::run() { return placeWindowAuto(this, PlaceCentreOnOwner); }
