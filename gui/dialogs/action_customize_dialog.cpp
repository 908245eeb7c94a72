/*
 * Runs the modal editor for the menus or tool bars of one window kind. build takes the snapshot
 * and creates the content, edits then act on the live lists, and onCommand ends the run by
 * restoring the snapshot or storing the options.
 */
#include "gui/dialogs/action_customize_dialog.h"

#include "gui/dialogs/action_items_window.h"
#include "gui/frame/app_window.h"
#include "gui/kernel/gui_texts.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/window_procedure.h"
#include "gui/layout/layout_builder.h"
#include "gui/menus/command_bars.h"

bool GActionCustomizeDialog::build(u32 mode, WindowKind* kind) {
    // Must come before the content exists, as its commands change the live lists at once.
    saved.take();
    if (!createWindow(guiText(GuiText::ActionsCustomizeTitle))) return false;
    GLayoutBuilder builder(this);
    items = new GActionItemsWindow(builder, mode, kind);
    setDialogContent(items, this, "88848", false);
    return true;
}

bool GActionCustomizeDialog::onCommand(u32 command, GStateQuery* query) {
    if (items && command == 2)
        saved.restore();
    else if (items && command == 1) {
        bool anyShown = false;
        // A list that is shown but has no items does not count as visible.
        for (GToolBarSpec* spec : items->lists()) anyShown |= spec->shown && spec->activeCount() > 0;
        if (!anyShown) showMessageBox(&mbInformation, this, guiText(GuiText::ActionsNothingShown));
        items->storeOptions();
        GWindowMap::Iterator it(parentWindowMap());
        while (GWindowMapEntry* entry = it.next()) {
            GParentWindow* window = static_cast<GParentWindow*>(static_cast<GWindow*>(entry));
            // Only live application windows of the edited kind have their system menu updated.
            if (window->isKindOf(TypeAppWindow) && !window->destroyed() && windowKindOf(window) == items->kind)
                GAppWindow::updateSystemMenu(window);
        }
    }
    // Both commands go on to the base class after the work here.
    return GSinglePlacerDialog::onCommand(command, query);
}

i32 GActionCustomizeDialog::run(GWindow* owner, u32 mode, WindowKind* kind) {
    GActionCustomizeDialog dialog(owner);
    // -1 tells the caller that the dialog could not be built and never ran.
    if (!dialog.build(mode, kind)) return -1;
    return dialog.GSinglePlacerDialog::run();
}
