/*
 * Prepares a plug-in chosen from the effect or instrument menu and attaches it to the block
 * processor as a PluginRun. The item is resolved to a plug-in, loaded and checked for enough
 * outputs; then an instrument records notes in its dialog, while an effect is adjusted in its own.
 * A fault is looked for before the plug-in is touched and again after the dialog, so an accepted
 * dialog does not start a faulted plug-in.
 */
#include "editor/plugin_commands.h"

#include <algorithm>

#include "app/program_texts.h"
#include "editor/editor_menus.h"
#include "editor/editor_window.h"
#include "editor/effect_preview.h"
#include "editor/instrument_dialog.h"
#include "editor/plugin_dialog.h"
#include "engine/plugin_run.h"
#include "engine/processor.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/modal_run.h"
#include "gui/kernel/window_placement.h"
#include "gui/menus/popup_menu.h"
#include "mm/plugin_host.h"

i32 runPluginEffectCommand(EditorWindow* editor, u32 id, SoundBlockProcessor* processor) {
    const bool pluginMenu =
        dynamicPopupCommand == (i32)VstEffectsMenuId || dynamicPopupCommand == (i32)VstInstrumentsMenuId;
    if (id < firstDynamicItemId || !pluginMenu) return 1;
    // Id 10003 is plug-in 3. An index past the list ends below with 0 and no message.
    const u32 index = id - firstDynamicItemId;
    VstPlugin* plugin = index < vstPluginList().count ? vstPluginAt(index) : nullptr;
    if (!plugin) return 0;
    GWindow* owner = editor->window;
    // A plug-in that faulted is never called again.
    if (plugin->faulted()) {
        showErrorF(owner, ravoText(RavoText::PluginFaulted), plugin->name());
        return 0;
    }
    // Asked before load changes the answer. Saved state is read only on a first load, so a plug-in
    // still in memory keeps its current settings.
    const bool wasLoaded = plugin->isLoaded();
    if (!plugin->load(nullptr, (i32)editor->format.sampleRate, -1)) {
        showErrorF(owner, ravoText(RavoText::PluginLoadFailed), plugin->name());
        return 0;
    }
    if (!wasLoaded) plugin->loadState();
    // Loaded before for a sound of another rate, it runs at this one's.
    plugin->setSampleRate((i32)editor->format.sampleRate);
    editor->format.rebuildSelectionMask();
    const u32 selected = (u32)editor->format.selectedTrackCount();
    const i32 channels = plugin->info().outputCount;
    // Every selected track needs an output of its own; surplus outputs are accepted.
    if (channels < (i32)selected) {
        showErrorF(owner, ravoText(RavoText::PluginFewChannels), plugin->name(), channels, selected);
        return 0;
    }
    if (plugin->isSynth()) {
        // The run gets the list while it is still empty. It is filled through this pointer after
        // the dialog, so the run must not be replaced in between.
        auto* events = new RecordArray<PluginEvent>;
        processor->setAuxObject(new PluginRun(plugin, events));
        // A recording or a playback lasts at most as long as the range it is rendered into.
        const u64 frames = (processor->rangeEnd - processor->rangeStart) / std::max<u32>(editor->format.bytesPerFrame, 1);
        i32 result;
        {
            // The dialog is gone before the fault check below, which thus also sees a fault raised
            // while it closes.
            GVSTInstrumentDialog dialog(owner);
            // A range of 1,764,000 bytes at 4 bytes a frame is 441,000 frames. The count is capped
            // because build takes 32 bits.
            if (!GVSTInstrumentDialog::build(plugin, &dialog, (u32)std::min<u64>(frames, 0xFFFFFFFFu),
                                             editor->format.sampleRate))
                return 0;
            result = placeWindowAuto(&dialog, PlaceCentreOnOwner);
        }
        if (plugin->faulted()) {
            showErrorF(owner, ravoText(RavoText::PluginFaulted), plugin->name());
            return 0;
        }
        if (result != 1) return 0;
        // What was recorded is played over the range.
        copyNoteEvents(*events, noteEventList());
        return 1;
    }
    processor->setAuxObject(new PluginRun(plugin));
    GVSTEffectDialog dialog(owner, "plugins.htm");
    if (!GVSTEffectDialog::build(plugin, &dialog)) return 0;
    // The plug-in's own editor closes with the dialog's end: shown again with it.
    const i32 result = runEffectDialog(editor, processor, &dialog, nullptr, [&] {
        // With the generic list in view the editor stays closed, and only the program list is
        // refreshed.
        if (!dialog.genericShown()) dialog.openEditor();
        dialog.updateDisplay();
    });
    if (plugin->faulted()) {
        showErrorF(owner, ravoText(RavoText::PluginFaulted), plugin->name());
        return 0;
    }
    return result;
}
