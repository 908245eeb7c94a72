/*
 * Captures a key combination and stores it, with an action and a context, in a private copy of the
 * bindings. Messages pass through preTranslateMessage first: while capturing is set they fill
 * binding, and once all keys are up endCapture enables OK. The action choice decides which
 * contexts are offered, and key and action together decide which conflict rows are listed. OK runs
 * store, which changes the copy alone; the caller reads bindings and index after a result of 1.
 * The conflict rows are indexes into the copy, so they must be renewed or adjusted whenever it
 * changes.
 */
#include "gui/dialogs/key_enter_dialog.h"

#include <algorithm>
#include <cstring>

#include "core/wide_text.h"
#include "gui/controls/button.h"
#include "gui/controls/button_row.h"
#include "gui/controls/combo.h"
#include "gui/controls/label.h"
#include "gui/input/input_event.h"
#include "gui/input/key_names.h"
#include "gui/input/system_input.h"
#include "gui/kernel/gui_texts.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/modal_run.h"
#include "gui/kernel/window_placement.h"
#include "gui/kernel/window_procedure.h"
#include "gui/layout/layout_builder.h"
#include "gui/layout/layout_rows.h"
#include "gui/menus/action_texts.h"
#include "gui/menus/key_bindings.h"
#include "gui/paint/image_list_cache.h"
#include "gui/views/cell_format.h"
#include "gui/views/list_rows.h"
#include "gui/views/table.h"

namespace {
enum : u32 { CaptureCommand = 1000, ConflictDeleteCommand = 1001 };

// Keys that never become a binding: they keep their normal meaning while capturing.
bool passedKey(u32 key) {
    switch (key) {
    case 0: case VK_ESCAPE: case VK_NUMLOCK: case VK_CAPITAL: case VK_PAUSE: case VK_SCROLL:
    case VK_LWIN: case VK_RWIN: case VK_APPS:
        return true;
    default:
        return false;
    }
}

// The high bit of a key state means the key is down now.
bool held(int key) { return (systemInput.keyState(key) & 0x8000) != 0; }

u32 heldModifiers() { return (held(VK_SHIFT) ? KeyShift : 0) | (held(VK_CONTROL) ? KeyCtrl : 0) | (held(VK_MENU) ? KeyAlt : 0); }

// The bindings listed under the capture: key text, action, where, fixed, a delete button.
class ConflictModel : public GTableModel {
public:
    // The model holds no rows of its own: it reads the dialog's conflictRows and bindings at each
    // call, so the table needs a reload after either changes.
    ConflictModel(GKeyEnterDialog* dialog) : dialog(dialog) {}
    u64 rowCount() override { return dialog->conflictRows.size(); }
    i32 columnCount() override { return 5; }
    const char* cellText(GString& scratch, u64 row, i32 column) override {
        if (row >= dialog->conflictRows.size()) return nullptr;
        const GKeyBinding& b = dialog->bindings[dialog->conflictRows[row]];
        switch (column) {
        // The key text is built in the caller's scratch string, so it lasts only until that string
        // is used again.
        case 0:
            stringAssign(scratch, "", 0);
            keyToText(scratch, (i32)b.virtualKey, b.modifiers);
            return scratch.c_str();
        case 1: {
            GActionItem* action = actionById((i32)b.actionId);
            return action ? (scratch = actionTitleWithShortcut(action)).c_str() : "";
        }
        case 2: return keyContextName(b.context);
        case 3: return b.flag ? guiText(GuiText::KeyFixed) : "";
        default: return b.flag ? "" : guiText(GuiText::KeyConflictDelete);
        }
    }
    GCellFormat* cellFormat(u64 row, i32 column) override {
        // Only bindings that are not fixed get a delete button; a fixed one shows its mark in
        // column 3 and leaves this cell blank.
        if (column == 4 && row < dialog->conflictRows.size() && !dialog->bindings[dialog->conflictRows[row]].flag)
            return buttonCellFormat();
        return defaultCellFormat();
    }
    // The table cannot edit these rows directly; they change only through the dialog's
    // fillConflicts and deleteBinding.
    void clearRows() override {}
    void removeRows(u64, u64) override {}
    u64 appendRows(const char* const*, i32) override { return 0; }
    u64 insertRows(u64, const char* const*, i32) override { return 0; }
    GKeyEnterDialog* dialog;
};

// One row per entry {text, value, image}, sorted by the caller.
struct Choice {
    GString text;
    i32 value;
    void* image;
};
// The value stored with each row is the action id or context that onControlNotify reads back when
// the row is chosen.
ListRowModel* choiceModel(const std::vector<Choice>& choices) {
    ListRowModel* model = new ListRowModel;
    for (const Choice& c : choices) ChoiceList::add(model->rows, c.text.c_str(), (u32)c.value, 0, c.image);
    return model;
}
}  // namespace

const char* keyContextName(i32 context) {
    // -1 and -2 stand for no single window kind, so they are answered before the search through
    // the kinds.
    if (context == -1 || context == -2) return guiText(GuiText::KeyEverywhere);
    for (WindowKind* kind = firstWindowKind(); kind; kind = kind->next)
        if ((i32)kind->typeId == context) return kind->displayName();
    return "";
}

void* keyContextImage(i32 context) {
    for (WindowKind* kind = firstWindowKind(); kind; kind = kind->next)
        if ((i32)kind->typeId == context) return kind->iconId ? getImageList(kind->iconId) : nullptr;
    return nullptr;
}

GKeyEnterDialog::GKeyEnterDialog(GWindow* owner, const RecordArray<GKeyBinding>& source, const GKeyBinding& start,
                                 bool actionChoice, i32 index, i32 context, u32 mode)
    : GDialog(owner, nullptr),
      binding(start),
      preferredContext(start.context),
      contextRestriction(context),
      index(index),
      mode(mode),
      actionChoice(actionChoice) {
    // A binding entered here is never fixed, even when it starts from a fixed one.
    binding.flag = 0;
    // The records are copied as raw bytes, so GKeyBinding must stay plain data without owned
    // members. An empty source skips the copy.
    if (source.count) memcpy(static_cast<void*>(bindings.append(source.count)), source.data, sizeof(GKeyBinding) * source.count);
}

bool GKeyEnterDialog::build() {
    const u32 style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
    if (!createTopLevelWindow(this, style, WS_EX_DLGMODALFRAME, guiText(GuiText::KeyEnterTitle))) return false;
    GColumnsItem* column = new GColumnsItem(this);
    setLayoutDigits(column, "88888");
    setContent(column);
    GLayoutBuilder b(this);
    b.current = column;
    GLabel::create(b, guiText(GuiText::KeyEnterPrompt), 0, "|^");
    captureButton = GButton::create(b, guiText(GuiText::KeyEnterPress), 0, CaptureCommand, "|^");

    GRowItem::create(b, "080");
    GLabel::create(b, guiText(GuiText::KeyEnterAction), 0, "<-");
    std::vector<Choice> actions;
    // With a free choice every usable action is listed; otherwise the list holds just the
    // binding's own action, or nothing if its id is unknown.
    if (actionChoice) {
        for (u32 slot = 0; slot < ActionTableSize; ++slot) {
            GActionItem* a = actionTable[slot];
            // An item counts only in the slot its id belongs to, so no id appears twice in the
            // list and a value names exactly one row.
            if (!a || a->id != FirstActionId + slot || (a->flags & ActionNotForKeys)) continue;
            actions.push_back({actionTitleWithShortcut(a), (i32)a->id, actionImageList(a, nullptr)});
        }
        // Sorted by the shown text; the stable sort leaves equal titles in table order.
        std::stable_sort(actions.begin(), actions.end(),
                         [](const Choice& x, const Choice& y) { return compareTexts(x.text.c_str(), y.text.c_str()) < 0; });
    } else if (GActionItem* a = actionById((i32)binding.actionId)) {
        actions.push_back({actionTitleWithShortcut(a), (i32)a->id, actionImageList(a, nullptr)});
    }
    // Without a starting action the first one is chosen: a binding always has an action.
    i32 selected = actions.empty() ? -1 : 0;
    for (u32 i = 0; i < actions.size(); ++i)
        if (actions[i].value == (i32)binding.actionId) selected = (i32)i;
    // The binding must agree with the selected row before fillContexts runs, since that filters
    // the window kinds by binding.actionId.
    if (selected >= 0) binding.actionId = (u32)actions[(u32)selected].value;
    actionCombo = GCombo::create(b, choiceModel(actions), selected, 28, "U-");
    GLabel::create(b, guiText(GuiText::KeyEnterContext), 0, "<-");
    // Starts empty with no selection; fillContexts supplies the rows once all controls exist.
    contextCombo = GCombo::create(b, new ListRowModel, -1, 16, "U-");
    b.endContainer();

    GColumnsItem::create(b, "00040", "UC");
    GLabel::create(b, guiText(GuiText::KeyEnterInUse), 0);
    GTableDesc desc;
    desc.columnCount = 5;
    desc.columnSpec = guiText(GuiText::KeyConflictColumns);
    desc.model = new ConflictModel(this);
    desc.paddedRows = 1;
    desc.flags &= ~(u32)TableMultiSelect;
    conflictTable = createTable(b.current, this, desc);
    if (conflictTable) SetWindowLongA(conflictTable->hwnd, GWL_ID, ConflictDeleteCommand);
    b.endContainer();
    GLine2::create(b);
    GButtonRow* row = GButtonRow::create(b, "OC");
    okButton = row ? row->findButton(1) : nullptr;

    // restartCapture comes after the controls because it disables OK, focuses the capture button
    // and reloads the conflict table. It also clears the key, so an edited binding needs its
    // combination pressed again.
    fillContexts();
    restartCapture();
    fitToContent();
    return true;
}

i32 GKeyEnterDialog::run() {
    // A window already built by the caller is used as it is; -1 reports a failed build.
    if (!hwnd && !build()) return -1;
    return placeWindowAuto(this, PlaceCentreOnOwner);
}

// Shows the captured combination once there is a key, before that the modifiers held at the
// moment, and with neither the invitation to press. Holding Ctrl alone thus already shows in the
// caption.
void GKeyEnterDialog::showCaption() {
    if (!captureButton) return;
    const u32 now = heldModifiers();
    if (!binding.virtualKey && !now) {
        captureButton->setText(guiText(GuiText::KeyEnterPress));
        return;
    }
    GString text;
    if (binding.virtualKey)
        keyToText(text, (i32)binding.virtualKey, binding.modifiers);
    else
        keyToText(text, 0, now);
    captureButton->setText(text.c_str());
}

void GKeyEnterDialog::restartCapture() {
    if (okButton) EnableWindow(okButton->hwnd, FALSE);
    // The focus has to be on this button, since preTranslateMessage gives up the capture at the
    // next message that finds it elsewhere.
    if (captureButton) captureButton->setFocusSafe();
    capturing = true;
    binding.virtualKey = 0;
    binding.modifiers = 0;
    if (captureButton) captureButton->setText(guiText(GuiText::KeyEnterPress));
    // With the key now 0, the list falls back mainly to the bindings of the chosen action.
    fillConflicts();
}

void GKeyEnterDialog::endCapture() {
    capturing = false;
    if (okButton) {
        EnableWindow(okButton->hwnd, TRUE);
        // With the focus moved to OK and capturing off, Enter and the other keys work normally
        // again.
        okButton->setFocusSafe();
    }
    fillConflicts();
}

bool GKeyEnterDialog::preTranslateMessage(MSG* message) {
    if (!capturing) return GDialog::preTranslateMessage(message);
    // Leaving the button breaks off the capture. OK stays disabled even if a key was already down,
    // and the caption asks for a click, which sends CaptureCommand and starts afresh.
    if (!captureButton || GetFocus() != captureButton->hwnd) {
        capturing = false;
        if (okButton) EnableWindow(okButton->hwnd, FALSE);
        if (captureButton) captureButton->setText(guiText(GuiText::KeyEnterClick));
        fillConflicts();
        return GDialog::preTranslateMessage(message);
    }
    GInputEvent e;
    // The system forms too: a released Alt must not open the menu.
    if (!keyModifierState(message->message, message->wParam, message->lParam, &e) || passedKey(e.key))
        return GDialog::preTranslateMessage(message);
    // Only the press of a real key sets the binding; a modifier alone changes just the caption. A
    // second key pressed before release replaces the first, with the modifiers of that moment.
    if (e.kind == KeyDown && e.key != VK_SHIFT && e.key != VK_CONTROL && e.key != VK_MENU) {
        binding.virtualKey = e.key;
        binding.modifiers = (u8)(e.modifiers & 7);
    }
    showCaption();
    // The capture ends when everything is released. For Ctrl+K: Ctrl down leaves the key 0, K down
    // stores K with Ctrl, K up still finds Ctrl held, and Ctrl up ends it. Ending sooner would let
    // the remaining key releases reach the dialog.
    if (binding.virtualKey && !heldModifiers() && !held((int)binding.virtualKey)) endCapture();
    return true;
}

// Offers the window kinds that have a name and support the chosen action, then picks the preferred
// context if it is among them, else the first row.
void GKeyEnterDialog::fillContexts() {
    if (!contextCombo) return;
    std::vector<Choice> choices;
    u32 qualified = 0;
    for (WindowKind* kind = firstWindowKind(); kind; kind = kind->next) {
        if (!*kind->displayName() || !kind->offersAction((i32)binding.actionId)) continue;
        // Counted before the restriction applies. If three kinds offer the action and the
        // restriction names one of them, the list still gets "everywhere" plus that one kind; if a
        // single kind offers it, "everywhere" is left out.
        ++qualified;
        if (contextRestriction == -1 || contextRestriction == (i32)kind->typeId)
            choices.push_back({GString(kind->displayName()), (i32)kind->typeId, keyContextImage((i32)kind->typeId)});
    }
    if (qualified > 1) choices.insert(choices.begin(), Choice{GString(guiText(GuiText::KeyEverywhere)), -1, nullptr});
    i32 selected = choices.empty() ? -1 : 0;
    for (u32 i = 0; i < choices.size(); ++i)
        if (choices[i].value == preferredContext) selected = (i32)i;
    // preferredContext is not touched here, so a context lost by switching the action comes back
    // when a later action offers it. With no choice at all the binding gets -1.
    binding.context = selected < 0 ? -1 : choices[selected].value;
    contextCombo->setModel(choiceModel(choices), selected);
}

void GKeyEnterDialog::fillConflicts() {
    conflictRows.clear();
    if (binding.virtualKey || binding.actionId >= 1) {
        for (u32 i = 0; i < bindings.count; ++i) {
            // The binding being replaced is no conflict with itself.
            if (mode == KeyModeReplace && (i32)i == index) continue;
            const GKeyBinding& b = bindings[i];
            // The context plays no part: the same combination in another window kind is listed
            // too. This list only informs; store alone refuses a binding.
            if ((b.virtualKey == binding.virtualKey && b.modifiers == binding.modifiers) || b.actionId == binding.actionId)
                conflictRows.push_back(i);
        }
    }
    if (conflictTable) conflictTable->reload(0);
}

// k is an index into the working copy, not a row of the conflict table.
void GKeyEnterDialog::deleteBinding(u32 k) {
    if (k >= bindings.count) return;
    bindings.remove(k);
    for (u32& row : conflictRows)
        if (row > k) --row;
    // index must keep naming the same place after the removal: with index 4 and k 2 it becomes 3.
    // If the edited binding itself goes, adding replaces overwriting, so that its neighbour, now
    // at that index, is not lost.
    if (index > (i32)k) {
        --index;
    } else if (index == (i32)k && mode == KeyModeReplace) {
        mode = KeyModeAdd;  // the edited binding itself went
    }
    conflictRows.erase(std::remove(conflictRows.begin(), conflictRows.end(), k), conflictRows.end());
    if (conflictTable) conflictTable->reload(0);
}

// Duplicates are checked before anything is written. All four of action, key, modifiers and
// context must match, so the same key and action in a different context is accepted.
bool GKeyEnterDialog::store() {
    for (u32 i = 0; i < bindings.count; ++i) {
        if (mode == KeyModeReplace && (i32)i == index) continue;
        const GKeyBinding& b = bindings[i];
        if (b.actionId == binding.actionId && b.virtualKey == binding.virtualKey && b.modifiers == binding.modifiers &&
            b.context == binding.context) {
            showMessageBox(&mbError, this, guiText(GuiText::KeyDuplicate));
            return false;
        }
    }
    if (mode == KeyModeAdd) {
        // An index outside the array means the end: -1 with 5 bindings becomes 5. Index 2 inserts
        // there and moves the old entry to 3. Either way index names the stored binding
        // afterwards, and the caller places its caret by it.
        if (index < 0 || index > (i32)bindings.count) {
            index = (i32)bindings.count;
        }
        *bindings.insert((u32)index, 1) = binding;
    } else if (index >= 0 && index < (i32)bindings.count) {
        bindings[(u32)index] = binding;
    } else {
        index = (i32)bindings.count;
        *bindings.append(1) = binding;
    }
    return true;
}

bool GKeyEnterDialog::onCommand(u32 command, GStateQuery* query) {
    if (command == CaptureCommand) {
        restartCapture();
        return true;
    }
    if (command == 1) {
        // After a refused duplicate the dialog stays open for another try.
        if (store()) endDialog(1);
        return true;
    }
    return GDialog::onCommand(command, query);
}

bool GKeyEnterDialog::onControlNotify(void* notification) {
    auto* n = static_cast<GControlNotification*>(notification);
    if (conflictTable && n->source == conflictTable && n->code == TableCellButton) {
        // The notification gives the table row; conflictRows turns it into the index in the copy.
        if (n->value >= 0 && (u64)n->value < conflictRows.size()) deleteBinding(conflictRows[(u32)n->value]);
        return true;
    }
    if (n->code != ComboSelectionChanged) return GDialog::onControlNotify(notification);
    auto* model = static_cast<ListRowModel*>(n->source == actionCombo ? actionCombo->model() : contextCombo->model());
    // A selection of none is ignored, so the binding keeps its last action and context.
    if (n->value < 0 || (u64)n->value >= model->rowCount()) return true;
    const i32 value = (i32)model->rows.data[n->value]->value;
    if (n->source == actionCombo) {
        binding.actionId = (u32)value;
        // A new action changes both the kinds on offer and the bindings that share it, so both
        // lists are filled again.
        fillContexts();
        fillConflicts();
    } else if (n->source == contextCombo) {
        binding.context = value;
        // Only a choice by the user becomes the preferred context, unlike the fallback in
        // fillContexts.
        preferredContext = value;
    }
    return true;
}

bool runKeyEnterDialog(GWindow* owner, i32 action) {
    GKeyBinding start{(u32)action, 0, 0, 0, 0};
    WindowKind* kind = owner ? windowKindOf(owner) : nullptr;
    // The action is fixed, and index -1 in add mode appends the new binding. Without an owner of a
    // known kind the contexts are unrestricted.
    GKeyEnterDialog dialog(owner, activeKeyBindings(), start, false, -1, kind ? (i32)kind->typeId : -1, KeyModeAdd);
    // Any other end drops the dialog's copy, including conflict rows deleted in it, and the live
    // bindings stay as they were.
    if (dialog.run() != 1) return false;
    replaceKeyBindings(dialog.bindings);
    return true;
}
