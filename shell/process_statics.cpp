/*
 * Holds the resources taken once around the application run, with richEdit as the state shared by
 * loading and release.
 */
#include "shell/process_statics.h"

#include <windows.h>

#include "app/program_file_dialogs.h"
#include "gui/frame/placer.h"
#include "gui/kernel/window_class.h"
#include "gui/menus/action_table.h"
#include "gui/paint/bitmaps.h"
#include "gui/paint/icons.h"
#include "gui/paint/image_list_cache.h"
#include "shell/hand_over.h"
#include "shell/step_table.h"

namespace {
const i32 kCustomizeTabImage = 3188;
HMODULE richEdit = nullptr;
}  // namespace

void loadProcessStatics() {
    // The test keeps a repeated call from taking a second reference, which the single FreeLibrary
    // at the end would not balance.
    if (!richEdit) richEdit = LoadLibraryA("RICHED20.DLL");
    RegisterWindowMessageA("commdlg_FindReplace");
}

void prepareNormalRun() {
    defaultHelpPage = "index.htm";
    registerFileCategories();
    if (GActionItem* customize = actionById(127)) customize->bitmapId = kCustomizeTabImage;
}

void releaseProcessStatics() {
    clearStepTable();
    releaseInstanceLock();
    unregisterWindowClasses();
    clearImageListCache();
    releaseCachedImages();
    releaseCachedIcons();
    if (richEdit) FreeLibrary(richEdit);
    // Cleared so that a later load or release starts afresh.
    richEdit = nullptr;
}
