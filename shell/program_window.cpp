/*
 * Builds the program's main windows, answers their global commands and recreates them from a
 * stored layout. A command enters through answerStateQuery, which asks mainCommandState first and
 * runs mainCommand only for an enabled id; what neither decides goes on to the base class. An id
 * handled in mainCommand therefore also needs a state, or it is never run from there. A window's
 * placer is either a tabbed placer or a single page, and tabPlacer is the test the other methods
 * use to tell them apart.
 */
#include "shell/program_window.h"

#include <windows.h>

#include "app/options_dialog.h"
#include "app/program_texts.h"
#include "app/window_kinds.h"
#include "core/localizer.h"
#include "gui/dialogs/action_customize_dialog.h"
#include "gui/dialogs/color_select_dialog.h"
#include "gui/dialogs/key_enter_dialog.h"
#include "gui/dialogs/key_table_window.h"
#include "gui/dialogs/select_dialog.h"
#include "gui/controls/page_stack.h"
#include "gui/frame/file_placer.h"
#include "gui/frame/help.h"
#include "gui/frame/page_factory.h"
#include "gui/frame/tab_placer.h"
#include "gui/input/system_input.h"
#include "gui/kernel/application.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/quit_hook.h"
#include "gui/kernel/window_placement.h"
#include "gui/kernel/window_procedure.h"
#include "gui/layout/layout_rows.h"
#include "gui/layout/layout_transaction.h"
#include "gui/layout/strip_item.h"
#include "gui/menus/action_table.h"
#include "gui/menus/key_bindings.h"
#include "gui/menus/menu.h"
#include "gui/menus/popup_menu.h"
#include "gui/paint/image_list_cache.h"
#include "gui/views/tab.h"
#include "mm/mm_settings.h"
#include "shell/about_window.h"
#include "shell/command_line.h"
#include "setup/update_dialog.h"
#include "setup/update_step.h"
#include "shell/startup_steps.h"
#include "tools/repair_wave_in_dialog.h"
#include "tools/repair_wave_out_dialog.h"
#include "tools/wave_options_dialog.h"

// The order is part of the command numbers: command minus 328, divided by 9, gives the way of
// opening, and the remainder is the index here. Command 340 gives 12, so way 1 and index 3, a
// converter page added to this window. Moving an entry changes what existing commands open.
const u32 windowFamilyKinds[9] = {KindAnalyzer, KindAcm,       KindDevices, KindConverter, KindSpectrum,
                                  KindNotesEditor, KindEditor, KindWelcome, KindInstrument};

namespace {
// The item popup's pictures.
const u32 kAssignKeyImage = 3055, kRemoveKeyImage = 9015, kKeyListImage = 9024, kMenuImage = 3186,
          kToolBarImage = 3187;

// Windows made from the stored layout since beginWindowRestore, held against MaxRestoredWindows.
u32 g_restored = 0;

// Refuses two kinds in all four ways of opening. They sit at index 5 and 8, so the ids are 333,
// 336, 342, 345, 351, 354, 360 and 363.
bool isFamilyDisabled(u32 command) {
    if (command < 328 || command > 363) return false;
    u32 kind = windowFamilyKinds[(command - 328) % 9];
    return kind == KindNotesEditor || kind == KindInstrument;
}

std::vector<ProgramWindow*> programWindows() {
    std::vector<ProgramWindow*> list;
    for (GParentWindow* w : GAppWindow::windowListOrder())
        if (ProgramWindow* p = dynamic_cast<ProgramWindow*>(w)) list.push_back(p);
    return list;
}

// Selects the first page of the kind from the index on (wrapping); false when there is none.
bool selectPageOfKind(GTabPlacer* placer, u32 kind, i32 from) {
    // A null placer counts as having no pages, so callers may pass the result of tabPlacer
    // unchecked.
    i32 count = placer ? placer->pageCount() : 0;
    for (i32 n = 0; n < count; ++n) {
        // The remainder makes the search wrap and also takes a start just past the last tab: with
        // 4 pages and from 4, the order is 0, 1, 2, 3.
        i32 i = (from + n) % count;
        GPlacer* page = placer->pageAt(i);
        if (page && page->windowKind() == kind) {
            placer->strip->select(i);
            return true;
        }
    }
    return false;
}

const char* choiceText(ItemChoice choice) {
    switch (choice) {
    case ItemChoice::AssignKey: return ravoText(RavoText::PopupAssignKey);
    case ItemChoice::RemoveKey: return ravoText(RavoText::PopupRemoveKey);
    case ItemChoice::KeyList: return ravoText(RavoText::PopupKeyList);
    case ItemChoice::CustomizeMenu: return ravoText(RavoText::PopupCustomizeMenu);
    case ItemChoice::CustomizeToolBar: return ravoText(RavoText::PopupCustomizeToolBar);
    }
    return "";
}
}  // namespace

// Each side is worked out alone, and the screen limit comes last so that it beats the minimum. A
// 1920 by 1080 screen gives 1440 by 810, 1024 by 768 gives 800 by 600, and 640 by 480 gives 640 by
// 480.
SIZE mainWindowSize(i32 screenWidth, i32 screenHeight) {
    auto fit = [](i32 screen, i32 least) {
        i32 size = screen * 3 / 4;
        if (size < least) size = least;
        return size > screen ? screen : size;
    };
    return SIZE{fit(screenWidth, 800), fit(screenHeight, 600)};
}

SIZE ProgramWindow::getPreferredSize() {
    return mainWindowSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

// The window kind is checked before the cast, since placer may just as well be a single page.
GTabPlacer* ProgramWindow::tabPlacer() {
    return placer && placer->windowKind() == TypeTabbedPlacer ? static_cast<GTabPlacer*>(placer) : nullptr;
}

GPlacer* ProgramWindow::currentPage() {
    if (GTabPlacer* tabs = tabPlacer()) return tabs->currentPage();
    return placer;
}

void ProgramWindow::restoreContent(GBag* blocks) {
    if (placer) placer->restorePage(blocks);
}

GPlacer* ProgramWindow::addPage(u32 kind) {
    if (GTabPlacer* tabs = tabPlacer()) return tabs->addPageOfKind(kind);
    // The page it replaces is asked as a closing one is; under a modal run it stays.
    if (placer && (quitVetoed() || placer->closeState() != 0)) return nullptr;
    PageFactory* factory = pageFactory();
    // The new page is made before the old one is touched, so a failure leaves the window as it
    // was.
    GPlacer* page = factory ? factory->create(this, kind) : nullptr;
    if (!page) return nullptr;
    LayoutTransaction transaction(this);
    GLayoutItem* column = content ? content->asLayoutItem() : nullptr;
    if (column && placer) {
        // The old page's place in the column is reused, which keeps the new page below the
        // tool-bar dock.
        i32 at = placer->index;
        placer->detach();
        column->removeAt(at);
        column->insertChild(at, page);
    }
    placer = page;
    pageKindWord = (i32)kind;
    currentKind = page->kindRecord;
    page->updateTitle();
    updateSystemMenu(this);
    return page;
}

// Starting after the current tab lets repeated commands step through the pages of one kind. The
// current tab is tried last, so if it is the only match it is selected again and no page is added.
// Windows holding a single page are passed over, because tabPlacer gives null for them.
void ProgramWindow::scanToKind(u32 kind) {
    GTabPlacer* tabs = tabPlacer();
    if (tabs && selectPageOfKind(tabs, kind, tabs->pages->current + 1)) return;
    for (ProgramWindow* other : programWindows()) {
        if (other == this) continue;
        if (selectPageOfKind(other->tabPlacer(), kind, 0)) {
            activateWindow(other);
            return;
        }
    }
    addPage(kind);
}

std::vector<ItemPopupEntry> ProgramWindow::itemPopupEntries(i32 actionId, u32 mode) {
    std::vector<ItemPopupEntry> entries;
    // A negative or unknown id leaves action null, and the popup then has only the customise
    // entries.
    GActionItem* action = actionId >= 0 ? actionById(actionId) : nullptr;
    if (action && !(action->flags & ActionNotForKeys)) {
        entries.push_back({ItemChoice::AssignKey, kAssignKeyImage});
        WindowKind* kind = windowKindOf(this);
        const i32 context = kind ? (i32)kind->typeId : -1;
        // A live binding of this window's kind or of every kind.
        bool bound = false;
        // A negative context stands for every window kind, so such a binding counts here too.
        for (u32 i = 0; i < action->bindingCount; ++i)
            bound |= action->firstBinding[i].context == context || action->firstBinding[i].context < 0;
        if (bound) entries.push_back({ItemChoice::RemoveKey, kRemoveKeyImage});
        entries.push_back({ItemChoice::KeyList, kKeyListImage});
    }
    // Mode 1 drops the tool-bar entry and mode 2 the menu entry; mode 0 keeps both.
    if (mode != 2) entries.push_back({ItemChoice::CustomizeMenu, kMenuImage});
    if (mode != 1) entries.push_back({ItemChoice::CustomizeToolBar, kToolBarImage});
    return entries;
}

void ProgramWindow::showItemPopup(i32 actionId, u32 mode) {
    std::vector<ItemPopupEntry> entries = itemPopupEntries(actionId, mode);
    GPopupMenu menu;
    for (const ItemPopupEntry& entry : entries)
        appendMenuItem(menu, choiceText(entry.choice), getImageList(entry.imageId), (i32)entry.choice, 0);
    POINT at{0, 0};
    systemInput.cursorPos(&at);
    // TPM_RETURNCMD makes the call return the chosen id instead of posting a command. A dismissed
    // menu returns 0, which no ItemChoice uses as they begin at 1, so the switch does nothing.
    i32 chosen = TrackPopupMenu(menu.menu, TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, hwnd, nullptr);
    // Asks the window to end modes such as mouse capture before one of the dialogs opens.
    SendMessageA(hwnd, WM_CANCELMODE, 0, 0);
    WindowKind* kind = windowKindOf(this);
    switch ((ItemChoice)chosen) {
    case ItemChoice::CustomizeMenu: GActionCustomizeDialog::run(this, 0, kind); break;
    case ItemChoice::CustomizeToolBar: GActionCustomizeDialog::run(this, 1, kind); break;
    case ItemChoice::RemoveKey:
        removeKeyBinding(actionId, kind ? (i32)kind->typeId : -1);
        saveKeyBindings();
        break;
    case ItemChoice::AssignKey:
        if (runKeyEnterDialog(this, actionId)) saveKeyBindings();
        break;
    case ItemChoice::KeyList:
        if (GKeyCustomizeDialog::run(this) == 1) saveKeyBindings();
        break;
    default: break;
    }
}

void ProgramWindow::selectWindow() {
    std::vector<GParentWindow*> windows = windowListOrder();
    std::vector<GString> titles;
    std::vector<const char*> items;
    i32 current = -1;
    // All titles are collected before the first c_str is taken: a growing vector moves its
    // strings, which could leave earlier pointers dangling.
    for (GParentWindow* w : windows) titles.push_back(w->getText());
    for (size_t i = 0; i < windows.size(); ++i) {
        items.push_back(titles[i].c_str());
        if (windows[i] == this) current = (i32)i;
    }
    i32 chosen = current;
    if (!GSelectDialog::run(current, this, ravoText(RavoText::WindowListTitle), nullptr, items.data(), (i32)items.size(),
                            &chosen))
        return;
    // chosen starts as current, which is -1 if this window is not in the list, hence the lower
    // bound.
    if (chosen >= 0 && chosen < (i32)windows.size() && !windows[chosen]->destroyed()) activateWindow(windows[chosen]);
}

// Decides only whether a command may run. Ids it does not know give CommandUnknown, which lets the
// base class answer for them.
i32 ProgramWindow::mainCommandState(u32 command) {
    if (command >= 328 && command <= 363) return isFamilyDisabled(command) ? CommandDisabled : CommandEnabled;
    switch (command) {
    case 301: case 302: case 201: case 202: case 205: case 206: case 304: case 305: case 306: case 312:
    case 364: case 442: case 443: case 444: case 590: case 591: case 623:
        return CommandEnabled;
    case 102: case 103: case 110: case 476: case 493: case 494: case 495: case 496: case 498: case 563: {
        // These commands wait while the current page is busy; a window without a page counts as
        // not busy.
        GPlacer* page = currentPage();
        return page && (page->placerFlags & PlacerBusy) ? CommandDisabled : CommandEnabled;
    }
    case 388: case 389: case 475:
        return objectWindowCount < 2 ? CommandDisabled : CommandEnabled;
    default:
        return CommandUnknown;
    }
}

// True means the command is dealt with, even if the user cancelled or nothing could be made; false
// lets answerStateQuery pass it to the base class.
bool ProgramWindow::mainCommand(u32 command, GStateQuery*) {
    if (command >= 328 && command <= 363) {
        // Way 0 opens a new window, 1 adds a page here, 2 adds a page and runs its open command, 3
        // goes to an existing page if there is one. Command 352 gives 24, so way 2 and index 6: a
        // new editor page that asks for a file.
        u32 family = (command - 328) / 9, kind = windowFamilyKinds[(command - 328) % 9];
        if (family == 0) {
            createObjectWindow(TypeTabbedPlacer, (i32)kind, nullptr, 1);
        } else if (family == 1) {
            addPage(kind);
        } else if (family == 2) {
            GPlacer* page = addPage(kind);
            // A page that is no document placer is still added, just without an open command.
            if (GFilePlacer* document = page ? static_cast<GFilePlacer*>(page->asDocumentPlacer()) : nullptr)
                document->onOpenCommand();
        } else {
            scanToKind(kind);
        }
        return true;
    }
    switch (command) {
    // Posted, not sent, so that the command returns before the window closes; the object deletes
    // itself with its native window.
    case 364: PostMessageA(hwnd, WM_CLOSE, 0, 0); return true;
    case 388:
    case 389: {
        std::vector<ProgramWindow*> windows = programWindows();
        if (windows.empty()) return true;
        // Command 389 takes the last window of the list. Command 388 takes the one after this
        // window and wraps: from index 2 of 3 it goes to index 0.
        ProgramWindow* next = windows.back();
        if (command == 388)
            for (size_t i = 0; i < windows.size(); ++i)
                if (windows[i] == this) next = windows[(i + 1) % windows.size()];
        activateWindow(next);
        return true;
    }
    case 444: createObjectWindow(TypeTabbedPlacer, -1, nullptr, 1); return true;
    case 475: selectWindow(); return true;
    case 476:
        if (showMessageBox(&mbQuestion, this, ravoText(RavoText::ResetQuestion)) == IDYES) quitApplication("-Reset");
        return true;
    case 493:
    case 494: GActionCustomizeDialog::run(this, command == 493 ? 0 : 1, windowKindOf(this)); return true;
    case 495:
        if (GKeyCustomizeDialog::run(this) == 1) saveKeyBindings();
        return true;
    case 496: GColorSelectDialog::run(this); return true;
    case 498: selectLanguageAndRestart(this); return true;
    case 563:
        // In a window with a single page the command is taken but opens nothing.
        if (tabPlacer()) runOptionsDialog(this);
        return true;
    case 590:
    case 591: {
        ProgramWindow* made = createObjectWindow(TypeTabbedPlacer, -1, nullptr, 1);
        if (!made) return true;
        if (command == 590)
            restore(this, made);
        else
            maximize(this, made);
        return true;
    }
    case 102:
        // A command of the item itself carries no item: the popup of the window's own item.
    case 103: showItemPopup(102, 0); return true;
    case 110: askSaveAllDocuments(); return true;
    case 201: GWaveOptionsDialog::runPlayOptions(this, &multimediaSettings().sound); return true;
    case 202: GWaveOptionsDialog::runRecordOptions(this, &multimediaSettings().sound); return true;
    case 205: GRepairWaveOutDialog::run(this, &multimediaSettings().sound); return true;
    case 206: GRepairWaveInDialog::run(this, &multimediaSettings().sound); return true;
    case 623: UpdateDialog::run(this, updateChecker()); return true;
    case 301: AboutWin::run(this); return true;
    case 302: openWebPage(this); return true;
    case 304: openHelp("all.htm", this); return true;
    case 305: openHelp("index.htm", this); return true;
    case 306:
        // Without a help page of its own the window leaves the command to the base class.
        if (!helpPage) return false;
        openHelp(helpPage, this);
        return true;
    case 312: requestQuit(); return true;
    default: return false;
    }
}

bool ProgramWindow::answerStateQuery(u32 kind, GStateQuery* query) {
    // Comes before the state check, so the popup also opens for commands that are disabled or
    // unknown here.
    if (kind == RequestCustomizeAction) {
        showItemPopup((i32)query->command, 1);
        return true;
    }
    i32 state = mainCommandState(query->command);
    if (kind == QueryEnabled && state != CommandUnknown) {
        query->answer = state;
        return true;
    }
    if (kind == QueryExecute) {
        // A disabled command is reported as handled, which keeps the base class from running it
        // after all.
        if (state == CommandDisabled) return true;
        if (state == CommandEnabled && mainCommand(query->command, query)) return true;
    }
    return GObjectWindow::answerStateQuery(kind, query);
}

// Builds the window in a fixed order: native window, column with the dock, page, content, size,
// first tab, stored placement, and showing last, so that it appears finished.
ProgramWindow* createObjectWindow(i32 pageKindWord, i32 windowKind, GBag* layout, i32 showMode) {
    ProgramWindow* window = new ProgramWindow;
    if (!createTopLevelWindow(window, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, "")) {
        // No native window exists yet that would take the object with it, so it is deleted by
        // hand; the later failure destroys the native window instead.
        delete window;
        return nullptr;
    }
    GColumnsItem* column = new GColumnsItem(window);
    setLayoutDigits(column, "00000");
    window->dock = new GStripItem(window, TopDockKey, 0);
    setAlignmentCode(window->dock, "U^");
    column->addChild(window->dock);
    GPlacer* page = nullptr;
    if (pageKindWord == (i32)TypeTabbedPlacer) {
        page = new GTabPlacer(window, programWindowKind(KindDefault));
    } else if (PageFactory* factory = pageFactory()) {
        // Without tabs the window needs a page at once, so a negative window kind fails here.
        page = windowKind >= 0 ? factory->create(window, (u32)windowKind) : nullptr;
    }
    if (!page) {
        DestroyWindow(window->hwnd);
        return nullptr;
    }
    setAlignmentCode(page, "UC");
    column->addChild(page);
    window->placer = page;
    // A caller's -1 is replaced by the kind of the page really made.
    window->pageKindWord = pageKindWord == (i32)TypeTabbedPlacer ? pageKindWord : (i32)page->windowKind();
    window->setContent(column);
    window->currentKind = page->kindRecord;
    SIZE size = window->getPreferredSize();
    SetWindowPos(window->hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    GAppWindow::updateSystemMenu(window);
    // tabPlacer reads window->placer, so the first tab can only be added after that is set. A kind
    // of -1 leaves the window without tabs.
    if (pageKindWord == (i32)TypeTabbedPlacer && windowKind >= 0) window->tabPlacer()->addPageOfKind((u32)windowKind);
    page->updateTitle();
    GAppWindow::refreshFrame(window);
    if (layout) window->restorePlacement(*layout, false);
    if (showMode == 1) {
        // A window with a stored layout keeps the placement restored above; only a new one is
        // centred, and cascaded when another application window exists.
        if (!layout) {
            placeOnMonitor(window, PlaceCentreOnOwner, PlaceCentreOnOwner);
            if (otherAppWindow(window)) cascadeFrom(window);
        }
        window->show(window->placementShow);
    }
    return window;
}

void beginWindowRestore() { g_restored = 0; }

// For -1 and -2 the window is placed and shown here, and null is returned even on success. Only a
// stored window's type id gives back a window, still hidden, for the caller to fill.
GAppWindow* rebuildMainWindow(i32 n) {
    if (n == -1 || n == -2) {
        ProgramWindow* window = createObjectWindow(TypeTabbedPlacer, n == -1 ? (i32)KindWelcome : -1, nullptr, 2);
        if (window) {
            placeOnMonitor(window, PlaceCentreOnOwner, PlaceCentreOnOwner);
            window->show(SW_SHOWNORMAL);
        }
        return nullptr;
    }
    if (n != (i32)TypeObjectWindow || g_restored >= MaxRestoredWindows) return nullptr;
    ProgramWindow* window = createObjectWindow(TypeTabbedPlacer, -1, nullptr, 2);
    // Only windows really made count towards the limit, so a failed one does not use up a place.
    if (window) ++g_restored;
    return window;
}

// Reaches hidden tabs as well as the current one, and skips application windows that are not a
// ProgramWindow. One notification object serves all pages, so a change a page made to it would be
// seen by the next.
void notifyEveryPage(u32 code) {
    GControlNotification n;
    n.code = code;
    for (GParentWindow* window : GAppWindow::windowListOrder()) {
        auto* main = dynamic_cast<ProgramWindow*>(window);
        if (!main) continue;
        if (GTabPlacer* tabs = main->tabPlacer()) {
            for (i32 i = 0; i < tabs->pageCount(); ++i)
                if (GPlacer* page = tabs->pageAt(i)) page->onControlNotify(&n);
        } else if (main->placer) {
            main->placer->onControlNotify(&n);
        }
    }
}
