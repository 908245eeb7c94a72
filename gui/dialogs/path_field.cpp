/*
 * Joins an edit line and a browse button into one layout item and keeps a file dialog in step with
 * the text. Typing reaches apply through onControlNotify, and the browse button reaches onCommand,
 * which applies the text, runs the dialog and writes the choice back. The mode decides in both
 * directions which part of the dialog is used.
 */
#include "gui/dialogs/path_field.h"

#include "gui/controls/button.h"
#include "gui/controls/edit_line.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/kernel/gui_texts.h"
#include "gui/layout/layout_builder.h"

GPathField* addPathField(GLayoutBuilder& parent, GFileDialog* dialog, i32 mode, u32 extra) {
    GPathField* field = new GPathField(parent.owner, dialog, mode, extra);
    parent.pushContainer(field, "08000", nullptr);
    // The edit line has to be created first, because editLine looks for it as child 0.
    GEditLine::create(parent, 40, "U-");
    GButton::create(parent, guiText(GuiText::PathFieldBrowse), 0, 1000, ">-");
    parent.endContainer();
    // The builder's last item becomes the whole field, not one of the two controls inside it.
    parent.last = field;
    return field;
}

GEditLine* GPathField::editLine() {
    GLayoutCell* cell = childAt(0);
    GChildWindow* window = cell ? cell->asChildWindow() : nullptr;
    return window && window->isKindOf(TypeEditLine) ? static_cast<GEditLine*>(window) : nullptr;
}

GString GPathField::getText() {
    GEditLine* line = editLine();
    return GString(line ? line->text() : "");
}

void GPathField::apply() {
    if (!dialog) return;
    GString text = getText();
    // An empty text is passed on for file names and folders, but in the path modes it leaves the
    // dialog's path as it was.
    if (mode == FileOpenMany)
        dialog->setFileNames(text.c_str());
    else if (mode == FolderCreate || mode == FolderExisting)
        dialog->setFolder(text.c_str());
    else if (!text.empty())
        dialog->setPath(text.c_str());
}

void GPathField::apply(const char* text) {
    if (GEditLine* line = editLine()) line->setTextQuiet(text);
    apply();
}

bool GPathField::onControlNotify(void* notification) {
    const GControlNotification* n = static_cast<const GControlNotification*>(notification);
    GEditLine* line = editLine();
    // The line is tested first, since a missing line would otherwise equal a null source. The cast
    // gives both pointers the same base type for the comparison.
    if (line && n && n->source == static_cast<GItemBase*>(line)) apply();
    return false;
}

bool GPathField::onCommand(u32 command, GStateQuery*) {
    if (command != 1000) return false;
    // Applied before the run, so the dialog starts from what the edit line shows now.
    apply();
    // A null dialog or a cancelled run still consumes the command and leaves the edit line alone.
    if (!dialog || !runFileDialog(dialog, extra, owner, mode)) return true;
    GString chosen;
    if (mode == FileOpenMany)
        dialog->getFileNames(chosen);
    else if (mode == FolderCreate || mode == FolderExisting)
        stringCopy(chosen, dialog->folderText);
    else
        stringAssignText(chosen, dialog->nameBuffer);
    GEditLine* line = editLine();
    if (line) {
        line->setTextQuiet(chosen.c_str());
        line->setFocusSafe();
    }
    // The text was set quietly, so the field announces the change itself, with itself as the
    // source.
    GControlNotification change;
    change.source = this;
    notifyUp(this, &change);
    return true;
}
