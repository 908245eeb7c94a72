/*
 * Builds the options page content that shows either the play panel or the record panel, and wraps
 * the whole sound set-up as one line that can be saved and restored. The panels are given pointers
 * into a SoundSettings, while the line writes such settings to a bag and reads them back.
 */
#include "tools/options_device_panels.h"

#include "app/options_mixer.h"
#include "gui/controls/combo.h"
#include "gui/controls/page_switch_item.h"
#include "gui/layout/group_box_item.h"
#include "gui/layout/layout_builder.h"
#include "gui/layout/layout_rows.h"
#include "mm/mm_settings.h"
#include "mm/mm_texts.h"
#include "tools/mixer_panel.h"
#include "tools/sound_setup.h"

namespace {
class SoundSetupLine : public OptionsMixerLine {
public:
    explicit SoundSetupLine(SoundSettings& sound) : sound(sound) {}
    bool saveState(GBag& state) override { return writeSoundSetup(sound, state, nullptr); }
    bool applyState(GBag& state) override { return readSoundSetup(sound, state, nullptr); }
    // The panels show the volumes themselves.
    bool volume(u32*) override { return false; }
    bool setVolume(u32) override { return false; }

    // Held by reference, so applyState puts the saved values straight into these settings, which
    // must outlive the line.
    SoundSettings& sound;
};

void panelBox(GLayoutBuilder& b, const char* title, DeviceSettings* device, SoundSettings& sound) {
    GGroupBoxItem* box = new GGroupBoxItem(b.owner, title);
    b.pushContainer(box, nullptr, "UC");
    GMixerPanel::build(b, device, &sound, "UC");
    b.endContainer();
}
}  // namespace

// One panel at a time, picked in a list above: both stacked do not fit a 1024 x 768 screen.
void buildOptionsDevicePanels(GLayoutBuilder& b, SoundSettings& sound) {
    GPageSwitchItem* chooser = new GPageSwitchItem(b.owner, '^');
    b.pushContainer(chooser, nullptr, "UC");
    GCombo* combo = GCombo::create(b, static_cast<const GBag*>(nullptr), -1, 30, "<C");
    combo->addItem(mmText(MmText::PlayOptionsTitle));
    combo->addItem(mmText(MmText::RecordOptionsTitle));
    combo->select(0);
    // Keep the boxes in the order of the list's entries, play then record: entry 0 and page 0 are
    // the pair selected at the start.
    panelBox(b, mmText(MmText::PlayOptionsTitle), &sound.play, sound);
    panelBox(b, mmText(MmText::RecordOptionsTitle), &sound.record, sound);
    chooser->stack->setCurrentPage(0);
    b.endContainer();
}

OptionsMixerLine* makeSoundSetupLine() { return new SoundSetupLine(multimediaSettings().sound); }
