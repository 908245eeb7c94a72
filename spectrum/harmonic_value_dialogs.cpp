// The Editor's pitch dialog as the value commands run it, over one ratio.
#include <windows.h>

#include "app/pitch_dialogs.h"
#include "gui/kernel/modal_run.h"
#include "gui/kernel/window_placement.h"
#include "spectrum/harmonic_window.h"

namespace {
// Cancel leaves the value as it was.
bool editorPitchDialog(GWindow* owner, const char* helpPage, const char* title, const char* explanation,
                       const char* label, IntervalValue* value, const IntervalRange& range) {
    PitchDialog dialog(owner, helpPage);
    if (!buildFrequencyBody(&dialog, title, explanation, label, value, range)) return false;
    dialog.keepOnCancel = false;
    return placeWindowAuto(&dialog, PlaceCentreOnOwner) == 1;
}
}  // namespace

namespace SpectrumCalls {
RunPitchDialog runPitchDialog = editorPitchDialog;
}  // namespace SpectrumCalls
