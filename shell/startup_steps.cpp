/*
 * Does the work of the start and stop steps: a start() hands over to a loader or maker elsewhere,
 * and a stop() or onQuit(), where a step has one, saves or releases what the run leaves. With the
 * reset flag, the history, command bar and window steps put defaults in place without reading
 * their stores. The work-folder step reaches the layout step through windowLayoutStep and sets its
 * restoreWord, so it has to start before the layout step does. It is also the one step here whose
 * start() can return false.
 */
#include "shell/startup_steps.h"

#include "app/pane_color_groups.h"
#include "app/program_texts.h"
#include "app/text_modules.h"
#include "app/work_folder.h"
#include "core/exceptions.h"
#include "core/history.h"
#include "core/localizer.h"
#include "core/paths.h"
#include "gui/controls/tool_tip_controller.h"
#include "gui/frame/app_window.h"
#include "gui/frame/shown_notices.h"
#include "gui/frame/window_layout_store.h"
#include "gui/kernel/message_box.h"
#include "gui/menus/action_table.h"
#include "gui/menus/command_bars.h"
#include "gui/paint/gui_settings.h"
#include "mm/codec_plugin.h"
#include "shell/command_line.h"
#include "shell/hand_over.h"
#include "shell/program_window.h"

WindowLayoutStep* windowLayoutStep = nullptr;

LanguageStep::~LanguageStep() { delete localizer; }

bool LanguageStep::start(ErrorHandler*, bool) {
    // A second start replaces the localizer, so the old one goes first; before the first start the
    // pointer is null and the delete does nothing.
    delete localizer;
    // Quiet: a missing or damaged language file keeps the English texts and ends no start.
    localizer = new Localizer(programTextModules, programTextModuleCount, language.length ? language.c_str() : nullptr,
                              nullptr);
    // Only a GException is swallowed; an exception of another type still leaves start().
    try {
        localizer->loadLanguages();
    } catch (const GException&) {
    }
    return true;
}

bool ColorSchemeStep::start(ErrorHandler*, bool) {
    applyColorScheme();
    // The casts give both groups one base type, so that a single list can hold them.
    for (ProgramColorGroup* group : {(ProgramColorGroup*)&wavePaneColors, (ProgramColorGroup*)&spectrumPaneColors})
        if (!group->loaded()) group->restoreDefaults();
    return true;
}

bool DataFolderStep::start(ErrorHandler*, bool) {
    ensureDataFolder();
    return true;
}

bool WorkTempFolderStep::start(ErrorHandler*, bool) {
    resetWorkTempFolder();
    return true;
}

void WorkTempFolderStep::afterAllStarted() {
    GString unused = unusedWorkTempFolder();
    if (!unused.length) return;
    // With the pending boxes: over the main window once the loop runs.
    GString text, used = workTempFolder();
    stringFormat(text, ravoText(RavoText::TempFolderFallback), unused.c_str(), used.c_str());
    const std::vector<GParentWindow*> windows = GAppWindow::windowListOrder();
    showMessageBoxLater(&mbInformation, windows.empty() ? nullptr : windows.front(), text.c_str());
}

void WorkTempFolderStep::stop() {
    if (pathIsDirectory(workTempFolder().c_str())) removeWorkTempFolder();
}

bool HistoryStep::start(ErrorHandler*, bool reset) {
    // stop() saves in both cases, so after a reset the file is overwritten with the emptied lists
    // and whatever the run added.
    if (reset)
        clearListArray(lists);
    else
        loadHistoryOptions(lists, path);
    return true;
}

void HistoryStep::stop() { saveHistoryOptions(lists, path); }

bool ActionStoreStep::start(ErrorHandler*, bool reset) {
    if (reset)
        resetAllToolBarSpecs();
    else
        loadCommandBars(path);
    return true;
}

void ActionStoreStep::stop() { saveCommandBars(path); }

bool WindowLayoutStep::start(ErrorHandler*, bool reset) {
    // Reset is tested first and wins over a word set by the work-folder step: with reset and -2
    // together, rebuild gets -1.
    if (reset) {
        rebuild(-1);
    } else if (restoreWord != 0) {
        // Once: a restart in the same process reads the store again.
        i32 word = restoreWord;
        restoreWord = 0;
        rebuild(word);
    } else {
        GString expanded(path);
        // The macros are expanded in a copy; path keeps its macro form, and onQuit() expands it
        // anew.
        expandPathMacros(expanded);
        beginWindowRestore();
        loadWindowLayout(expanded.c_str(), rebuild);
    }
    return true;
}

void WindowLayoutStep::onQuit() {
    GString expanded(path);
    expandPathMacros(expanded);
    saveWindowLayout(expanded.c_str());
}

bool ToolTipStep::start(ErrorHandler*, bool) {
    if (!controller) controller = new GToolTipController;
    return true;
}

void ToolTipStep::stop() {
    delete controller;
    // Null lets a later start() make a new controller and lets the destructor call stop() once
    // more without harm.
    controller = nullptr;
}

bool HintsStep::start(ErrorHandler*, bool) {
    loadNotices(path);
    return true;
}

void HintsStep::stop() { saveNotices(path); }

bool WorkDirStep::start(ErrorHandler* handler, bool) {
    // In installer mode its result is the step's result, and no timers, codec library or work
    // folder are set up.
    if (commandLineState.installRequested || commandLineState.uninstallRequested) return runInstallerMode();
    // Named files replace the stored windows.
    if (windowLayoutStep && !queuedFiles.empty()) windowLayoutStep->restoreWord = -2;
    // Loaded before the timers start, so that a failure here leaves no timer running.
    if (!loadCodecPlugin()) {
        reportMessage(handler, ravoText(RavoText::CodecLibraryMissing), 0);
        return false;
    }
    startHandOverTimers();
    GString folder;
    loadWorkDirectory(folder);
    setWorkDirectory(folder.c_str());
    return true;
}

void WorkDirStep::stop() {
    // The timers end before the queued names are looked at, and the library is unloaded last.
    stopHandOverTimers();
    restartForQueuedNames();
    unloadCodecPlugin();
}
