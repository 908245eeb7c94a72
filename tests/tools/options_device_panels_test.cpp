// The program options' mixer page with the real device panels: both panels on the page, and
// Cancel putting back what a panel changed, through the sound set-up snapshot.
#include "tools/options_device_panels.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/options_dialog.h"
#include "app/options_mixer.h"
#include "gui/controls/regulator.h"
#include "gui/layout/layout_cell.h"
#include "gui/views/tree_table.h"
#include "mm/mm_settings.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/gui/dib_canvas.h"
#include "tests/gui/gui_fixture.h"
#include "tests/tools/mixer_machine.h"
#include "tools/device_adjust_panel.h"
#include "tools/mixer_control_panel.h"
#include "tools/mixer_panel.h"

namespace {
// Walks the layout tree depth first in child order, so the order of the result follows the order
// on the page; the test relies on this to find the playback panel first. Empty cells are skipped,
// and a panel that is itself a layout item is searched as well.
void findPanels(GItemBase* item, std::vector<GMixerPanel*>& out) {
    if (auto* panel = dynamic_cast<GMixerPanel*>(item)) out.push_back(panel);
    if (auto* cell = dynamic_cast<GLayoutItem*>(item))
        for (int i = 0; i < cell->childCount(); ++i)
            if (GLayoutCell* child = cell->childAt(i)) findPanels(child, out);
}
}  // namespace

TEST(OptionsDevicePanels, ThePageShowsBothPanelsAndCancelPutsTheSetUpBack) {
    TestApplication app;
    MixerMachine machine;
    SoundSettings& sound = multimediaSettings().sound;
    MultimediaSettings saved;
    // The settings are shared by the whole process, so a copy is kept and put back at the end,
    // leaving later tests unaffected.
    saved.assign(multimediaSettings());
    sound.play.mixer = 0;
    sound.play.destination = 0;
    sound.play.source = 0;
    sound.record.mixer = 0;
    sound.record.destination = 2;
    sound.record.source = 1;
    // Both hooks are global. They must be set before the dialog builds its mixer page and are
    // reset after it closes.
    buildOptionsMixerPanels = buildOptionsDevicePanels;
    makeOptionsMixerLine = makeSoundSetupLine;
    const std::vector<u32> volumeBefore = machine.valuesOf(machine.waveVolume);
    // These outlive the dialog: the step fills them while it is open, and the checks run once it
    // is gone.
    std::vector<u32> volumeDuring;
    i32 gainDuring = 0;
    size_t panels = 0;
    bool playFirst = false;
    i32 height = 0;
    // Set up before the dialog runs, because runOptionsDialog returns only after the dialog is
    // closed, which the step itself brings about.
    ModalScript script(TypeOptionsDialog, {
        [&](GDialog& d) {
            OptionsDialog& o = static_cast<OptionsDialog&>(d);
            o.pageList->setCaretRow(OptionsMixerPage);
            saveWindowShot(d.hwnd, "options_mixer.bmp");
            RECT frame;
            GetWindowRect(d.hwnd, &frame);
            height = frame.bottom - frame.top;
            std::vector<GMixerPanel*> found;
            findPanels(o.content, found);
            // Stored before the ASSERT, which on failure leaves only this lambda.
            panels = found.size();
            ASSERT_EQ(found.size(), 2u);
            playFirst = found[0]->editsPlayback() && !found[1]->editsPlayback();
            found[0]->sourcePanel->master->setValue(1000);
            found[0]->adjust->gain->setValue(7);
            // Read while the dialog is still open. Without proof that the panels really changed
            // the volume and the gain, the checks after Cancel would pass even if nothing had
            // happened.
            volumeDuring = machine.valuesOf(machine.waveVolume);
            gainDuring = sound.play.adjust1;
            // 2 is IDCANCEL, which runOptionsDialog then returns.
            ModalScript::post(d, 2);
        },
    });
    EXPECT_EQ(runOptionsDialog(nullptr), 2);
    buildOptionsMixerPanels = nullptr;
    makeOptionsMixerLine = makeDeviceMixerLine;
    EXPECT_EQ(panels, 2u);
    EXPECT_TRUE(playFirst);
    EXPECT_LE(height, 768);  // one panel at a time fits the smallest screen
    EXPECT_NE(volumeDuring, volumeBefore);
    EXPECT_NE(gainDuring, 0);
    EXPECT_EQ(machine.valuesOf(machine.waveVolume), volumeBefore);
    EXPECT_EQ(sound.play.adjust1, 0);
    EXPECT_EQ(sound.record.source, 1);
    multimediaSettings().assign(saved);
}
