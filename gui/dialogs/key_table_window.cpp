/*
 * Shows key bindings as sortable table rows and edits those rows without touching the live
 * bindings. A KeyRow holds a binding with its texts; fill builds the rows and storeInto turns them
 * back into an array in the order shown. Adding and editing hand such an array to GKeyEnterDialog
 * and rebuild the rows from its result, while deleting and restoring work on the rows directly. In
 * GKeyCustomizeDialog, OK writes the rows to the live bindings; until then the changes exist only
 * in the model.
 */
#include "gui/dialogs/key_table_window.h"

#include <algorithm>
#include <cstring>

#include "core/wide_text.h"
#include "gui/controls/button.h"
#include "gui/dialogs/key_enter_dialog.h"
#include "gui/input/input_event.h"
#include "gui/input/key_names.h"
#include "gui/kernel/gui_texts.h"
#include "gui/kernel/message_boxes.h"
#include "gui/layout/layout_builder.h"
#include "gui/menus/action_texts.h"
#include "gui/menus/key_bindings.h"
#include "gui/views/table.h"

// The caller owns the new row. An unknown action leaves an empty title and no image, but the
// binding itself is kept, so storing the rows does not lose it.
KeyRow* makeKeyRow(const GKeyBinding& binding) {
    KeyRow* row = new KeyRow;
    row->binding = binding;
    GActionItem* action = actionById((i32)binding.actionId);
    // The row's own key: an action bound twice names the other key in neither row.
    if (action) row->title = actionTitleWithKey(action, &binding);
    row->actionImage = action ? actionImageList(action, nullptr) : nullptr;
    // Key and modifiers are turned into text separately because they fill separate columns.
    keyToText(row->keyText, (i32)binding.virtualKey, 0);
    if (binding.modifiers) keyToText(row->modifiersText, 0, binding.modifiers);
    // The row keeps only this pointer, so the text must outlive the row.
    row->contextName = keyContextName(binding.context);
    row->contextImage = keyContextImage(binding.context);
    return row;
}

namespace {
int sign(i64 v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }
int byTitle(const KeyRow* a, const KeyRow* b) { return compareTexts(a->title.c_str(), b->title.c_str()); }
// One-character names come before longer ones, so B sorts before F1. Within a group the order is
// by bytes, which puts F10 before F2; equal keys are ordered by their modifiers.
int byKey(const KeyRow* a, const KeyRow* b) {
    const bool shortA = a->keyText.length == 1, shortB = b->keyText.length == 1;
    if (shortA != shortB) return shortA ? -1 : 1;
    int c = strcmp(a->keyText.c_str(), b->keyText.c_str());
    return c ? sign(c) : sign((i64)a->binding.modifiers - b->binding.modifiers);
}
// Equal modifiers fall back to the key order.
int byModifiers(const KeyRow* a, const KeyRow* b) {
    int c = sign((i64)a->binding.modifiers - b->binding.modifiers);
    return c ? c : byKey(a, b);
}
int byContext(const KeyRow* a, const KeyRow* b) {
    return sign(strcmp(a->contextName ? a->contextName : "", b->contextName ? b->contextName : ""));
}
// Ascending puts the bindings that are not fixed first.
int byFixed(const KeyRow* a, const KeyRow* b) { return sign((i64)(a->binding.flag != 0) - (b->binding.flag != 0)); }
template <int (*F)(const KeyRow*, const KeyRow*)>
int reversed(const KeyRow* a, const KeyRow* b) {
    // Swapping the arguments keeps equal rows equal, so the stable sort leaves them in their
    // present order in both directions.
    return F(b, a);
}
}  // namespace

// The pairs must follow the column order of cellText. Column 2 descending gives index 5, the
// reversed key order.
const KeyRowCompare keyRowComparators[10] = {byTitle,     reversed<byTitle>,   byModifiers, reversed<byModifiers>,
                                             byKey,       reversed<byKey>,     byContext,   reversed<byContext>,
                                             byFixed,     reversed<byFixed>};

// Frees the old rows first, so row pointers and titles obtained earlier are invalid afterwards.
void KeyTableModel::fill(const RecordArray<GKeyBinding>& bindings) {
    clearRows();
    rows.reserve(bindings.count);
    for (u32 i = 0; i < bindings.count; ++i) rows.push_back(makeKeyRow(bindings[i]));
}

const char* KeyTableModel::cellText(GString&, u64 row, i32 column) {
    if (row >= rows.size()) return nullptr;
    const KeyRow* r = rows[row];
    switch (column) {
    case 0: return r->title.c_str();
    case 1: return r->modifiersText.c_str();
    case 2: return r->keyText.c_str();
    case 3: return r->contextName;
    default: return r->binding.flag ? guiText(GuiText::KeyFixed) : "";
    }
}

void* KeyTableModel::cellImage(u64 row, i32 column) {
    if (row >= rows.size()) return nullptr;
    return column == 0 ? rows[row]->actionImage : column == 3 ? rows[row]->contextImage : nullptr;
}

void KeyTableModel::clearRows() {
    for (KeyRow* row : rows) delete row;
    rows.clear();
}

void KeyTableModel::removeRows(u64 first, u64 end) {
    // end is exclusive and cut to the row count: 3 to 10 with 5 rows removes rows 3 and 4.
    if (end > rows.size()) end = rows.size();
    if (first >= end) return;
    for (u64 i = first; i < end; ++i) delete rows[i];
    rows.erase(rows.begin() + (i64)first, rows.begin() + (i64)end);
}

void KeyTableModel::sortByColumn(i32 column, bool ascending) {
    if (column < 0 || column > 4) return;
    KeyRowCompare compare = keyRowComparators[column * 2 + (ascending ? 0 : 1)];
    // Stable, so sorting by key and then by context leaves each context ordered by key. The new
    // order is also the one storeInto writes.
    std::stable_sort(rows.begin(), rows.end(), [compare](const KeyRow* a, const KeyRow* b) { return compare(a, b) < 0; });
}

GKeyTableWindow::GKeyTableWindow(GLayoutBuilder& b, const RecordArray<GKeyBinding>* defaults,
                                 const RecordArray<GKeyBinding>* live)
    : GColumnsItem(b.owner), defaults(defaults), live(live) {
    // A builder of its own places the buttons inside this column and leaves the caller's builder
    // where it stands.
    GLayoutBuilder inner(b.owner);
    inner.current = this;
    GRowItem::create(inner, "00000");
    GButton::create(inner, guiText(GuiText::KeyAdd), 0, KeyTableAdd);
    editButton = GButton::create(inner, guiText(GuiText::KeyEdit), 0, KeyTableEdit);
    deleteButton = GButton::create(inner, guiText(GuiText::KeyDelete), 0, KeyTableDelete);
    GButton::create(inner, guiText(GuiText::RestoreDefaults), 0, KeyTableRestore);
    inner.endContainer();
    GTableDesc desc;
    desc.columnCount = 5;
    desc.columnSpec = guiText(GuiText::KeyTableColumns);
    desc.minRowTextHeight = 20;
    desc.visibleRows = 16;
    desc.flags &= ~(u32)TableMultiSelect;
    model = new KeyTableModel;
    model->fill(*live);
    desc.model = model;
    table = createTable(this, b.owner, desc);
    // Nothing can be edited without a selected row, so this runs once the table exists.
    updateButtons();
}

i64 GKeyTableWindow::selectedRow() {
    GSelectionModel* s = table ? table->selection() : nullptr;
    if (!s) return -1;
    i64 row = s->firstSelected();
    // A selection beyond the model's rows counts as none, which lets callers index rows with any
    // answer of 0 or more.
    return row >= 0 && (u64)row < model->rows.size() ? row : -1;
}

void GKeyTableWindow::updateButtons() {
    i64 row = selectedRow();
    // Fixed bindings can be neither edited nor deleted. deleteRow and editRow test the enabled
    // state set here, because keys and double clicks reach them without the buttons.
    const bool editable = row >= 0 && !model->rows[(u64)row]->binding.flag;
    if (editButton) EnableWindow(editButton->hwnd, editable);
    if (deleteButton) EnableWindow(deleteButton->hwnd, editable);
}

void GKeyTableWindow::storeInto(RecordArray<GKeyBinding>& bindings) {
    // Whatever the array held is replaced, not added to.
    bindings.count = 0;
    for (const KeyRow* row : model->rows) *bindings.append(1) = row->binding;
}

// Edits not yet stored are lost.
void GKeyTableWindow::refresh() {
    model->fill(*live);
    if (table) table->reload(0);
    updateButtons();
}

void GKeyTableWindow::deleteRow() {
    i64 row = selectedRow();
    if (row < 0 || !deleteButton || !IsWindowEnabled(deleteButton->hwnd)) return;
    // Read before the removal, which may move the caret.
    i64 caret = table->selection()->caret();
    table->removeRow((u64)row);
    const i64 count = (i64)model->rows.size();
    // The caret stays on its row: caret 5 with row 3 removed becomes 4. If the last of 10 rows
    // goes, 9 becomes 8; an empty table gets no caret.
    if (caret > row) --caret;
    if (caret >= count) caret = count - 1;
    if (caret >= 0) table->setCaretRow((u64)caret);
    updateButtons();
    table->setFocusSafe();
}

void GKeyTableWindow::editRow(bool add) {
    i64 row = selectedRow();
    if (!add && (row < 0 || !editButton || !IsWindowEnabled(editButton->hwnd))) return;
    RecordArray<GKeyBinding> working;
    // The copy follows the table's order, so the row number is also the binding's index in it.
    storeInto(working);
    GKeyBinding start{0, 0, 0, 0, -1};
    // Adding also starts from the selected binding, which suggests its action and context. The new
    // binding is inserted before that row, or at the end when none is selected.
    if (row >= 0) start = model->rows[(u64)row]->binding;
    start.flag = 0;
    GKeyEnterDialog dialog(owner, working, start, true, (i32)row, -1, add ? KeyModeAdd : KeyModeReplace);
    if (dialog.run() == 1) {
        // All rows are rebuilt, since the dialog may also have deleted conflicting bindings.
        model->fill(dialog.bindings);
        table->reload(dialog.index >= 0 ? (u64)dialog.index : 0);
        if (dialog.index >= 0) table->setCaretRow((u64)dialog.index);
        updateButtons();
    }
    table->setFocusSafe();
}

void GKeyTableWindow::restoreDefaults() {
    if (!askYesNo(guiText(GuiText::KeyRestoreQuestion))) return;
    model->fill(*defaults);
    // The defaults are shown by title whatever sorting was in use before.
    model->sortByColumn(0, true);
    table->reload(0);
    if (!model->rows.empty()) table->setCaretRow(0);
    updateButtons();
}

i32 GKeyTableWindow::commandState(u32 command) {
    // All four commands count as enabled here; deleteRow and editRow make their own check of the
    // selected row.
    if (command >= KeyTableDelete && command <= KeyTableRestore) return CommandEnabled;
    return GColumnsItem::commandState(command);
}

bool GKeyTableWindow::onCommand(u32 command, GStateQuery* query) {
    switch (command) {
    case KeyTableDelete: deleteRow(); return true;
    case KeyTableEdit: editRow(false); return true;
    case KeyTableAdd: editRow(true); return true;
    case KeyTableRestore: restoreDefaults(); return true;
    default: return GColumnsItem::onCommand(command, query);
    }
}

bool GKeyTableWindow::onControlNotify(void* notification) {
    auto* n = static_cast<GControlNotification*>(notification);
    if (!table || n->source != table) return false;
    if (n->code == TableRowActivated) {
        // Activating a fixed row does nothing, as editRow returns early on the disabled button.
        editRow(false);
        return true;
    }
    if (n->code == TableSelectionChanged || n->code == TableCaretMoved) updateButtons();
    return false;
}

i32 GKeyTableWindow::handleKey(GInputEvent* event) {
    static const struct {
        u32 key, command;
    } keys[] = {{VK_DELETE, KeyTableDelete}, {VK_INSERT, KeyTableAdd}, {VK_RETURN, KeyTableEdit}};
    for (const auto& k : keys)
        if (event->isKeyDown(k.key)) {
            // The keys take the same path as the buttons, so their checks hold here too.
            onCommand(k.command, nullptr);
            return 2;
        }
    return GColumnsItem::handleKey(event);
}

bool GKeyCustomizeDialog::build() {
    if (!createWindow(guiText(GuiText::KeyCustomizeTitle))) return false;
    GLayoutBuilder builder(this);
    // The window keeps pointers to both arrays, so refresh reads the live bindings as they are at
    // that time.
    keys = new GKeyTableWindow(builder, &defaultKeyBindings(), &activeKeyBindings());
    setDialogContent(keys, this, "00088", false);
    return true;
}

bool GKeyCustomizeDialog::onCommand(u32 command, GStateQuery* query) {
    if (command == 1 && keys) {
        RecordArray<GKeyBinding> rows;
        // The rows are taken before the base class handles the command. Other commands leave the
        // live bindings alone.
        keys->storeInto(rows);
        replaceKeyBindings(rows);
    }
    return GSinglePlacerDialog::onCommand(command, query);
}

i32 GKeyCustomizeDialog::run(GWindow* owner) {
    GKeyCustomizeDialog dialog(owner);
    if (!dialog.build()) return -1;
    // The base class is named because the static run of this class hides its run.
    return dialog.GSinglePlacerDialog::run();
}
