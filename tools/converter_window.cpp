/*
 * Adds a preview to the converter page: buttons that play the first source or the target, or open
 * it in an editor. A click reaches onCommand, which calls preview or edit; both ask previewName
 * for an existing file. One player serves both play buttons, and a timer polls it so that onTimer
 * can release the buttons when the sound ends. The constructor also installs targetNotInEditor as
 * the page's target check, and openConverterFor finds or makes a page and fills it.
 */
#include "tools/converter_window.h"

#include <windows.h>

#include <cstring>

#include "app/app_settings.h"
#include "app/window_kinds.h"
#include "core/paths.h"
#include "core/task_queue.h"
#include "gui/controls/button.h"
#include "gui/frame/app_window.h"
#include "gui/frame/tab_placer.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/window_placement.h"
#include "gui/layout/grid_layout.h"
#include "gui/layout/layout_builder.h"
#include "gui/views/tab.h"
#include "mm/mm_settings.h"
#include "mm/mm_texts.h"
#include "mm/sound_player.h"
#include "mm/wave_out_player.h"

namespace {
// The pages are the interface thread's: a job asks there whether one holds the file.
struct EditorLookup : CrossThreadRequest {
    // Both pointers are kept as given: held points at a local of targetNotInEditor, so the request
    // must have run before that function returns.
    EditorLookup(const char* path, bool* held) : path(path), held(held) {}
    void run() override { *held = findWindowForFile(KindEditor, path) != nullptr; }
    const char* path;
    bool* held;
};
}  // namespace

bool targetNotInEditor(GWindow* owner, const char* path) {
    bool held = false;
    // Without a task queue there is no thread to ask, so the lookup runs right here on the calling
    // thread.
    if (!uiTaskQueue()) EditorLookup(path, &held).run();
    // Not asked (the program is ending): nothing is written.
    else if (!callAndWait(new EditorLookup(path, &held))) return false;
    if (!held) return true;
    GString text;
    stringFormat(text, mmText(MmText::ConverterTargetInEditor), path);
    showMessageBox(&mbError, owner, text.c_str());
    return false;
}

ConverterWindow::ConverterWindow(GWindow* window, WindowKind* kind, GFileDialog* sourceDialog,
                                 GFileDialog* targetDialog, GFolderList* pickList)
    : GAudioConverterPlacer(window, kind, sourceDialog, targetDialog, pickList) {
    SoundSettings& sound = multimediaSettings().sound;
    // The player is given the address of the shared play settings, not a copy, so those settings
    // must outlive it.
    player = createSoundPlayer(&sound.play, sound.player);
    targetCheck = targetNotInEditor;
    GLayoutBuilder b(window);
    // Set before the grid is added, so that the grid and its buttons land in the preview cell.
    b.current = previewCell;
    addGridLayout(2, 2, b, "<^");
    // The play buttons are toggles: their checked state is the record of which file is playing,
    // read by preview and onTimer.
    playSourceButton = GButton::create(b, mmText(MmText::ConverterPlaySource), ButtonToggle, ConverterPlaySource, "U-");
    editSourceButton = GButton::create(b, mmText(MmText::ConverterEditSource), 0, ConverterEditSource, "U-");
    playTargetButton = GButton::create(b, mmText(MmText::ConverterPlayTarget), ButtonToggle, ConverterPlayTarget, "U-");
    editTargetButton = GButton::create(b, mmText(MmText::ConverterEditTarget), 0, ConverterEditTarget, "U-");
    b.endContainer();
}

ConverterWindow::~ConverterWindow() {
    // The timer record is a member and was registered with this, so it has to leave the timer list
    // before the object goes.
    removeTimer(&timer);
    delete player;
}

bool ConverterWindow::openInNewPage() { return appSettings.Converter.openInNewTab != 0; }

bool ConverterWindow::playing() { return player && (player->stateBits() & playerRunning) != 0; }

bool ConverterWindow::onCommand(u32 command, GStateQuery* query) {
    switch (command) {
    case ConverterPlaySource:
    case ConverterPlayTarget:
        preview(command == ConverterPlayTarget);
        return true;
    case ConverterEditSource:
    case ConverterEditTarget:
        edit(command == ConverterEditTarget);
        return true;
    default:
        return GAudioConverterPlacer::onCommand(command, query);
    }
}

// The target field holds either a plain name, used as it stands, or a pattern with '%', expanded
// for the first source.
GString ConverterWindow::previewName(bool target) {
    GString name;
    if (!target) {
        name = firstSourcePath();
    } else {
        GString pattern = fieldText(targetField);
        if (strchr(pattern.c_str(), '%')) {
            // A pattern needs a source to expand; with an empty list the name stays empty.
            if (!sources.empty()) makeLongFileName(name, firstSourcePath().c_str(), pattern.c_str());
        } else {
            name = pattern;
        }
    }
    // A path that is missing or is no file comes back empty, so callers need just one test.
    if (name.empty() || !pathIsFile(name.c_str())) stringClear(name);
    return name;
}

void ConverterWindow::preview(bool target) {
    GButton* own = target ? playTargetButton : playSourceButton;
    GButton* other = target ? playSourceButton : playTargetButton;
    if (playing()) {
        player->stopAndWait(false);
        // The click has already flipped the own button, so the other one tells what was playing.
        // Source playing and source clicked: the target button is up, so this was a stop. Source
        // playing and target clicked: the source button is down, so it is released and the target
        // starts.
        if (!other->checked()) {
            own->setChecked(false, false);
            return;
        }
        other->setChecked(false, false);
    }
    // The click has flipped the button; playing shows it pressed.
    own->setChecked(true, false);
    GString name = previewName(target);
    if (!name.empty() && player->play(window, name.c_str())) {
        addTimer(&timer, ConverterPreviewTicks, this, nullptr);
        return;
    }
    if (name.empty()) showMessageBox(&mbError, window, mmText(MmText::ConverterNoFile));
    own->setChecked(false, false);
}

void ConverterWindow::onTimer(TimerRecord* record) {
    if (record != &timer) return;
    if (!playSourceButton->checked() && !playTargetButton->checked()) return;
    // Still sounding: look again at the next tick, so a button may stay down for up to one period
    // after the end.
    if (playing()) return;
    removeTimer(&timer);
    playSourceButton->setChecked(false, false);
    playTargetButton->setChecked(false, false);
}

void ConverterWindow::edit(bool target) {
    GString name = previewName(target);
    if (name.empty()) {
        showMessageBox(&mbError, window, mmText(MmText::ConverterNoFile));
        return;
    }
    openDocumentInWindow(window, KindEditor, name.c_str());
}

GAudioConverterPlacer* openConverterFor(GWindow* owner, const char* source, const char* target) {
    auto rootOf = [](GWindow* w) { return w && w->hwnd ? GetAncestor(w->hwnd, GA_ROOT) : nullptr; };
    GAudioConverterPlacer* page = nullptr;
    if (GPlacer* recent = findRecentPlacer(TypeConverterPlacer)) {
        page = static_cast<GAudioConverterPlacer*>(recent);
        // A page held by a tabbed placer is brought to the front.
        if (GTabPlacer* holder = tabPlacerOf(page)) holder->strip->select(page->index);
    } else {
        // The loop ends with the first page made; only tabbed placers under the owner's top-level
        // window are tried.
        for (GPlacer* p = firstPlacer(); p && !page; p = p->nextPlacer) {
            if (p->windowKind() != TypeTabbedPlacer || rootOf(p->window) != rootOf(owner)) continue;
            GPlacer* made = static_cast<GTabPlacer*>(p)->addPageOfKind(TypeConverterPlacer);
            // The kind is checked before the cast, as the placer may return none or another kind.
            if (made && made->windowKind() == TypeConverterPlacer) page = static_cast<GAudioConverterPlacer*>(made);
        }
    }
    if (!page) return nullptr;
    page->loadDocument(source, nullptr);
    if (target && *target) {
        page->setFieldText(page->targetField, target);
        // It is handed just the page, so the target name must be in the field first.
        selectTargetByExtension(page);
    }
    return page;
}
