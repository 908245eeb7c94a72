/*
 * Runs the program's options as a modal dialog on the stack of runOptionsDialog. buildOptionsPage
 * fills the controls from the settings, page changes arrive through onControlNotify, and onCommand
 * leads to accept, revert or a reset. Bound fields are checked and written by endDialog, while
 * folders, combos, tab boxes, keys and bars are copied by accept once that call has succeeded. The
 * mixer line works differently: it changes the device at once, so its state is saved when its page
 * is first shown and revert puts it back.
 */
#include "app/options_dialog.h"

#include <cstring>

#include "app/app_settings.h"
#include "app/options_mixer.h"
#include "app/program_texts.h"
#include "app/settings_step.h"
#include "app/window_kinds.h"
#include "app/work_folder.h"
#include "core/block_base.h"
#include "core/exceptions.h"
#include "core/paths.h"
#include "gui/controls/combo.h"
#include "gui/controls/edit_line.h"
#include "gui/controls/mark_window.h"
#include "gui/controls/number_validator.h"
#include "gui/controls/option_check_boxes.h"
#include "gui/controls/page_stack.h"
#include "gui/dialogs/action_items_window.h"
#include "gui/dialogs/color_list_window.h"
#include "gui/dialogs/key_table_window.h"
#include "gui/dialogs/path_field.h"
#include "gui/frame/app_window.h"
#include "gui/frame/help.h"
#include "gui/kernel/application.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/modal_run.h"
#include "gui/kernel/window_placement.h"
#include "gui/menus/command_bars.h"
#include "gui/menus/key_bindings.h"
#include "gui/paint/gui_settings.h"
#include "gui/views/tab_actions.h"
#include "gui/views/tree_table.h"
#include "mm/mm_settings.h"
#include "mm/plugin_folder.h"

void (*optionsAppliedHook)(u32 code) = nullptr;

OptionsDialog::OptionsDialog(GWindow* owner) : GDialog(owner, "options.htm") {}

// The native window goes first, while the members its messages may reach still exist. The mixer
// line is owned here and may be null, which delete accepts.
OptionsDialog::~OptionsDialog() {
    destroyNative();
    delete mixerLine;
}

namespace {

bool isPathChanged(const GString& shown, const GString& now) {
    return shown.length != now.length || !stringEquals(shown, now.c_str());
}

bool ask(GWindow* owner, RavoText question) { return showMessageBox(&mbQuestion, owner, ravoText(question)) == 6; }

void updateApplicationWindows() {
    for (GParentWindow* window : GAppWindow::windowListOrder()) GAppWindow::updateSystemMenu(window);
}

}  // namespace

// A page outside the list is ignored, as is a call before the page stack exists. mixerSearched is
// set before the search, so a failed one is not repeated when the user comes back to the page.
void OptionsDialog::showPage(i32 page) {
    if (!pages || page < 0 || page >= OptionsPageCount) return;
    pages->setCurrentPage(page);
    if (page != OptionsMixerPage || mixerSearched) return;
    // The play device's line, and its state for Cancel.
    mixerSearched = true;
    mixerLine = makeOptionsMixerLine ? makeOptionsMixerLine() : nullptr;
    // saveState appends, so the bag is emptied first. A line whose state cannot be saved is
    // dropped, since revert could not restore it; a mixerLine that stays non-null therefore has a
    // saved state.
    bagFree(mixerState);
    if (mixerLine && !mixerLine->saveState(mixerState)) {
        delete mixerLine;
        mixerLine = nullptr;
    }
    u32 volume = 0;
    if (mixerVolume) {
        if (mixerLine && mixerLine->volume(&volume))
            mixerVolume->setTextQuiet(formatNumber(volume).c_str());
        else
            mixerVolume->setTextQuiet(ravoText(RavoText::OptionsMixerNone));
        EnableWindow(mixerVolume->hwnd, mixerLine != nullptr);
    }
}

void OptionsDialog::showKind(u32 column, i32 index) {
    if (column > 1 || index < 0 || index >= 10 || !barEditors[column]) return;
    WindowKind* kind = programWindowKind(optionsKindOrder[index]);
    if (!kind) return;
    barEditors[column]->kind = kind;
    barEditors[column]->onButton(0, nullptr);
}

// Answers false even after acting on a notification, so the control's message is still passed on.
// The row index serves as the page number because buildOptionsPage adds one root per page in page
// order.
bool OptionsDialog::onControlNotify(void* notification) {
    auto* n = static_cast<GControlNotification*>(notification);
    if (!n) return false;
    for (u32 column = 0; column < 2; ++column)
        if (kindCombos[column] && n->source == kindCombos[column] && n->code == ComboSelectionChanged)
            showKind(column, kindCombos[column]->selection);
    if (pageList && n->source == pageList && n->code == TableCaretMoved) {
        BlockBase* node = pageList->caretNode();
        for (i32 page = 0; page < (i32)pageList->rowNodes.size(); ++page)
            if (pageList->rowNodes[page] == node) showPage(page);
    }
    return false;
}

bool OptionsDialog::accept() {
    // 1: a new folder for temporary files is asked about and checked first.
    GString temp = tempFolderField ? tempFolderField->getText() : GString();
    // The setting shown as not in use is no new choice while it stays in the field.
    // (Compared as written: a folder on a missing drive has no normal form.)
    GString same(temp), unused(unusedTempFolder);
    // Both are copies, so the text stored later keeps its form. With the separators gone and case
    // ignored, "D:\Temp\" and "d:\temp" count as the same folder.
    pathStripTrailingSeparator(same);
    pathStripTrailingSeparator(unused);
    const bool keptUnused = unused.length && _stricmp(same.c_str(), unused.c_str()) == 0;
    const bool newTemp = tempFolderField && !keptUnused && !isCurrentWorkTempFolder(temp.c_str());
    if (newTemp) {
        // Both refusals come before endDialog, so a "no" here leaves the settings unwritten and
        // the dialog open.
        if (!ask(this, RavoText::OptionsTempQuestion)) return false;
        if (!validateWorkTempFolder(temp.c_str())) {
            GString message(ravoText(RavoText::OptionsTempRefused));
            stringAppendChar(message, '\n');
            stringAppend(message, temp.c_str());
            showMessageBox(&mbError, this, message.c_str());
            return false;
        }
    }
    // 2: the bound fields are checked and written as the dialog ends; a refusal keeps it open.
    if (!endDialog(1)) return false;
    // 3: the folders, only when their texts changed.
    if (workFolderField) {
        GString work = workFolderField->getText();
        if (isPathChanged(shownWorkFolder, work)) setWorkDirectory(work.c_str());
    }
    if (pluginFolderField) {
        GString plugins = pluginFolderField->getText();
        if (isPathChanged(shownPluginFolders, plugins)) setPluginFolders(plugins.c_str());
    }
    // 4 and 5.
    appSettings.Editor.workFileLimit = (u64)(workLimitMegabytes * 1024.0 * 1024.0);
    ShowSettings& show = multimediaSettings().show;
    // A negative selection means that nothing is chosen; the old style then stays. Otherwise the
    // index is the style number, as the combos list the schemes in order.
    if (noteStyleCombo && noteStyleCombo->selection >= 0) show.noteStyle = (u32)noteStyleCombo->selection;
    if (octaveStyleCombo && octaveStyleCombo->selection >= 0) show.octaveStyle = (u32)octaveStyleCombo->selection;
    applyNoteSchemes(multimediaSettings());
    // 6 and 7: the tab options, keys, bar options, windows and pages.
    applyOptionCheckBoxes(tabBoxes, 12, &guiSettings.tabEffects, 16);
    applyTabOptionCheckBoxes(tabBoxes, 12);
    if (keys) {
        // The table's bindings are gathered in a list of their own first, then replace the active
        // ones in a single call.
        RecordArray<GKeyBinding> bindings;
        keys->storeInto(bindings);
        replaceKeyBindings(bindings);
    }
    for (GActionItemsWindow* editor : barEditors)
        if (editor) editor->storeOptions();
    updateApplicationWindows();
    if (optionsAppliedHook) optionsAppliedHook(19);
    // 8: the new folder is used from the next start, now when the user wants.
    if (newTemp && setWorkTempFolder(temp.c_str()) && ask(this, RavoText::OptionsRestartQuestion))
        quitApplication("");
    return true;
}

// Undoes what took effect while the dialog was open. With device panels installed the state is put
// back even if mixerChanged is false, because that flag is set only by the plain volume field.
void OptionsDialog::revert() {
    if ((mixerChanged || buildOptionsMixerPanels) && mixerLine) {
        // applyState reads from the bag's position, so it must be rewound to the start of the
        // saved state.
        mixerState.pos = 0;
        try {
            mixerLine->applyState(mixerState);
        } catch (const GBagException&) {
        }
    }
    if (colors) colors->apply();
    barSnapshot.restore();
    updateApplicationWindows();
}

bool OptionsDialog::onCommand(u32 command, GStateQuery* query) {
    switch (command) {
    case 1:
        // The result is not needed: a refusal has already left the dialog open, and the command
        // counts as handled either way.
        accept();
        return true;
    case 2:
        revert();
        endDialog(2);
        return true;
    case OptionsResetAll:
        // The dialog ends too, or its modal run would hold the quit back.
        if (ask(this, RavoText::OptionsResetQuestion)) {
            quitApplication("-Reset");
            endDialog(OptionsResetAll);
        }
        return true;
    case 9:
    case 101:
        openHelp(helpPage, this);
        return true;
    case OptionsSetMixerVolume: {
        f64 volume;
        // The range is tested before the cast, which drops the fraction: 1000.7 sets 1000.
        // mixerChanged is raised only when the device took the value, so revert does not act on a
        // failed attempt.
        if (mixerLine && mixerVolume && parseNumber(mixerVolume->text(), &volume) && volume >= 0 && volume <= 65535 &&
            mixerLine->setVolume((u32)volume))
            mixerChanged = true;
        return true;
    }
    default:
        return GDialog::onCommand(command, query);
    }
}

i32 runOptionsDialog(GWindow* owner, i32 page) {
    OptionsDialog dialog(owner);
    // Without a window there is nothing to run; -1 tells the caller so.
    if (!buildOptionsPage(dialog)) return -1;
    if (page != OptionsFoldersPage && dialog.pageList && page >= 0 && page < (i32)dialog.pageList->rowNodes.size())
        dialog.pageList->setCaretRow((u64)page);
    dialog.showPage(page);
    RECT empty{};
    return showModal(&dialog, &empty, PlaceCentreOnOwner);
}
