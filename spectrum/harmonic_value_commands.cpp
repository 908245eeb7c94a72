// The spectrum page's commands that change values of the selected harmonics in place, each one
// undo step: PITCH, MUL/AMPLIFY, CHANGE_MAX_VOLUME, RANDOMIZE and REMOVE_DUPLICATES.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/amp_dialog.h"
#include "app/app_settings.h"
#include "app/program_texts.h"
#include "engine/random.h"
#include "gui/input/busy_cursor.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/modal_run.h"
#include "gui/kernel/window_placement.h"
#include "gui/views/table.h"
#include "spectrum/harmonic_randomize_dialog.h"
#include "spectrum/harmonic_window.h"

namespace {
const double kPi = 3.14159265358979323846;

// The Editor's amplitude dialog over the level; true on OK.
bool runAmpDialog(GWindow* owner, const char* title, RavoText caption, RavoText label, LevelValue* level,
                  const LevelRange& range) {
    AmpDialog dialog(owner, "mul_harm.htm");
    dialog.limits = range;
    if (!buildDialogBody(&dialog, title, ravoText(caption), ravoText(label), level)) return false;
    return placeWindowAuto(&dialog, PlaceCentreOnOwner) == 1;
}

// The overtone number stays and the base is recomputed to match it, so the frequency, base and
// overtone of a record continue to agree. The note comes last because it follows from the new
// frequency.
void setFrequency(HarmonicRecord& r, f64 frequency) {
    r.frequency = frequency;
    r.baseFrequency = baseOfOvertone(frequency, r.overtone);
    HarmonicRecord::updateNote(&r);
}
}  // namespace

// Besides filling `rows`, this takes the blank last row out of the selection, as takeSelection()
// does. On false the user has already been told, and the caller just returns.
bool SpectrumWindow::takeAtLeast(std::vector<u32>& rows, u32 least) {
    if (takeSelection(rows) >= least) return true;
    showErrorF(window, ravoText(RavoText::HarmonicsTooFew), (int)least);
    return false;
}

// Enough for commands that alter records in place. When rows are added or removed the table needs
// more than a repaint.
void SpectrumWindow::valuesChanged() {
    table->invalidate();
    markModified();
    syncPane();
}

void SpectrumWindow::harmonicPitchCommand() {
    std::vector<u32> rows;
    takeSelection(rows);
    const char* title = ravoText(RavoText::HarmonicPitchTitle);
    // A reference into the settings: the dialog edits the stored interval itself, and the next run
    // starts from it.
    IntervalValue& value = appSettings.Editor.pitchData_pitch;
    if (!SpectrumCalls::runPitchDialog(window, "harm_pitch.htm", title, ravoText(RavoText::HarmonicPitchExplanation),
                                       ravoText(RavoText::HarmonicPitchLabel), &value,
                                       IntervalRange::fromSemitones(-120.0, 120.0)))
        return;
    // Twelve semitones up is a ratio of 2, so 440 Hz becomes 880 Hz; the limits of 120 semitones
    // correspond to 1/1024 and 1024.
    const f64 ratio = value.ratio;
    HarmonicModifyEdit* edit = new HarmonicModifyEdit(title, this);
    // The step enters the history empty and is filled through `edit` in the loop. Each add() must
    // stand before the change to its record, since undo needs the old values.
    history.execute(edit);
    for (u32 r : rows) {
        edit->add(list[r], r);
        setFrequency(list[r], list[r].frequency * ratio);
    }
    valuesChanged();
}

void SpectrumWindow::multiplyHarmonicsCommand() {
    std::vector<u32> rows;
    if (!takeAtLeast(rows, 1)) return;
    const char* title = ravoText(RavoText::Amplify);
    LevelValue& level = appSettings.Editor.ampData_mul;
    const LevelRange range = {{0, 1, 1, 1}, -2147483648.0, 2147483647.0, 0.001, 1000.0, -30.0, 30.0};
    if (!runAmpDialog(window, title, RavoText::HarmonicAmplifyLabel, RavoText::AmpLabelFactor, &level, range)) return;
    BusyCursor busy;
    const f64 k = level.factor;
    HarmonicModifyEdit* edit = new HarmonicModifyEdit(title, this);
    history.execute(edit);
    for (u32 r : rows) {
        edit->add(list[r], r);
        list[r].amplitude *= k;
    }
    valuesChanged();
}

void SpectrumWindow::changeMaxVolumeCommand() {
    std::vector<u32> rows;
    if (!takeAtLeast(rows, 1)) return;
    LevelValue& level = appSettings.Editor.ampData_set_maximum;
    const LevelRange range = {{1, 1, 1, 1}, 1.0, 32767.0, 0.0, 1.0, -30.0, 0.0};
    if (!runAmpDialog(window, ravoText(RavoText::HarmonicMaxVolumeTitle), RavoText::HarmonicMaxVolumeLabel,
                      RavoText::AmpLabelLevel, &level, range))
        return;
    BusyCursor busy;
    // Starting from 0 and comparing with > passes over negative and NaN amplitudes.
    f64 largest = 0.0;
    for (u32 r : rows)
        if (list[r].amplitude > largest) largest = list[r].amplitude;
    // No amplitude above 0: no finite scale, nothing to do.
    if (!(largest > 0.0)) return;
    // The strongest chosen record lands on the level and the others keep their proportion to it:
    // 1000 and 4000 with a level of 8000 give a scale of 2, hence 2000 and 8000.
    const f64 scale = level.sampleValue / largest;
    HarmonicModifyEdit* edit = new HarmonicModifyEdit(ravoText(RavoText::ChangeMaxVolume), this);
    history.execute(edit);
    for (u32 r : rows) {
        edit->add(list[r], r);
        list[r].amplitude *= scale;
    }
    valuesChanged();
}

void SpectrumWindow::randomizeCommand() {
    std::vector<u32> rows;
    if (!takeAtLeast(rows, 1)) return;
    const char* title = ravoText(RavoText::Randomize);
    SpectrumRandom& settings = appSettings.Spectrum.randData;
    {
        // The dialog lives only in this block, so it is gone before the records change. Cancel
        // returns before `settings` is written.
        HarmonicRandomizeDialog dialog(window);
        if (!dialog.build(settings, title, ravoText(RavoText::RandomizeExplanation))) return;
        if (placeWindowAuto(&dialog, PlaceCentreOnOwner) != 1) return;
        // Must come before `working` is copied, because the boxes do not write into it themselves.
        dialog.readBoxes();
        settings = dialog.working;
    }
    BusyCursor busy;
    const SpectrumRandom s = settings;
    const bool absolute = s.flags[3] != 0;
    HarmonicModifyEdit* edit = new HarmonicModifyEdit(title, this);
    history.execute(edit);
    for (u32 row : rows) {
        HarmonicRecord& r = list[row];
        edit->add(r, row);
        if (s.flags[1]) {
            // d is half the width of the range. At 10 percent, absolute gives 3276.7 for any
            // record, while relative gives 100 for an amplitude of 1000.
            const f64 d = absolute ? s.values[1] * 32767.0 / 100.0 : std::fabs(r.amplitude) * s.values[1] / 100.0;
            // The ends are clamped, not the result: amplitude 100 with d = 300 draws from 0 to
            // 400, so values do not pile up at 0.
            const f64 lo = std::max(std::min(r.amplitude - d, 32767.0), 0.0);
            const f64 hi = std::max(std::min(r.amplitude + d, 32767.0), 0.0);
            r.amplitude = randomInRange(lo, hi);
        }
        if (s.flags[0]) {
            // Absolute percentages refer to 22050 Hz, though the result may go up to 44100: 10
            // percent around 1000 Hz draws from 0 to 3205.
            const f64 d = absolute ? s.values[0] * 22050.0 / 100.0 : std::fabs(r.frequency) * s.values[0] / 100.0;
            const f64 lo = std::min(std::max(r.frequency - d, 0.0), 44100.0);
            const f64 hi = std::min(std::max(r.frequency + d, 0.0), 44100.0);
            setFrequency(r, randomInRange(lo, hi));
        }
        if (s.flags[2]) {
            const f64 d = absolute ? s.values[2] * kPi / 100.0 : std::fabs(r.phase) * s.values[2] / 100.0;
            // With a phase within -pi..pi and a spread of at most pi, one turn is enough to bring
            // the sum back: 3.5 becomes about -2.783.
            f64 p = randomInRange(r.phase - d, r.phase + d);
            if (p > kPi) p -= 2 * kPi;
            else if (p < -kPi) p += 2 * kPi;
            r.phase = p;
        }
    }
    valuesChanged();
}

// Merges selected harmonics that lie close together into the lowest of their group, then deletes
// the absorbed rows. Both halves belong to one undo step.
void SpectrumWindow::removeDuplicatesCommand() {
    std::vector<u32> rows;
    if (!takeAtLeast(rows, 2)) return;
    const char* title = ravoText(RavoText::RemoveDuplicates);
    IntervalValue& tolerance = appSettings.Spectrum.pitchData_duplicates;
    if (!SpectrumCalls::runPitchDialog(window, "remove_dups.htm", title, ravoText(RavoText::DuplicatesExplanation),
                                       ravoText(RavoText::DuplicatesLabel), &tolerance,
                                       IntervalRange::fromSemitones(0.0, 12.0)))
        return;
    const f64 t = tolerance.ratio;
    // The group is already in the history while its two parts are still empty; they are filled
    // below through the raw pointers.
    HarmonicGroupEdit* group = new HarmonicGroupEdit(SpectrumRemoveDuplicates, title);
    HarmonicModifyEdit* modify = new HarmonicModifyEdit(ravoText(RavoText::Edit), this);
    HarmonicDeleteEdit* remove = new HarmonicDeleteEdit(ravoText(RavoText::Clear), this);
    group->add(modify);
    group->add(remove);
    history.execute(group);

    // Undo copies are taken of the records as they were, before any mark changes.
    std::vector<HarmonicRecord> before(list.data, list.data + list.count);
    std::vector<HarmonicRecord*> sorted;
    for (u32 r : rows) {
        // Marks from an earlier run would otherwise be taken for this run's. The pointers stay
        // valid because no row is added or removed before the deletion loop.
        list[r].reserved16 = 0;
        sorted.push_back(&list[r]);
    }
    // Stability lets the upper row of several equal frequencies become the head.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const HarmonicRecord* a, const HarmonicRecord* b) { return a->frequency < b->frequency; });

    HarmonicRecord* head = sorted[0];
    f64 headFrequency = head->frequency;
    for (size_t i = 1; i < sorted.size(); ++i) {
        HarmonicRecord* c = sorted[i];
        const f64 f = c->frequency;
        // Compared with the head's original frequency, which merging does not update, so a group
        // cannot creep upward. With one semitone, t is about 1.0595: over a head of 440 Hz, 460
        // (1.045) merges and 470 (1.068) starts a new group. Near 0 Hz a ratio is useless and the
        // difference is tested.
        const bool duplicate = f >= 1e-10 ? f / headFrequency < t : f - headFrequency < t;
        if (!duplicate) {
            head = c;
            headFrequency = f;
            continue;
        }
        // Bit 4 marks a record to be deleted, bit 1 a head that has absorbed another.
        c->reserved16 |= 4;
        head->reserved16 |= 1;
        const f64 a0 = head->amplitude, a1 = c->amplitude;
        // Sines of one frequency add as vectors: amplitude 3 at phase 0 and 4 at pi/2 give 5 at
        // about 0.927.
        const f64 re = a0 * std::cos(head->phase) + a1 * std::cos(c->phase);
        const f64 im = a0 * std::sin(head->phase) + a1 * std::sin(c->phase);
        head->amplitude = std::sqrt(re * re + im * im);
        head->phase = std::atan2(im, re);
        // Weights summing to 0 have no mean: the head keeps its frequency.
        const f64 weight = a0 + a1;
        // The mean is weighted by amplitude: 440 Hz at 3 and 444 Hz at 1 give 441 Hz. a0 is the
        // head's amplitude from before this merge.
        const f64 merged = (a1 * f + a0 * headFrequency) / weight;
        if (weight != 0.0 && std::isfinite(merged)) setFrequency(*head, merged);
        else setFrequency(*head, head->frequency);
    }
    // Surviving rows whose bytes differ go into the modify step with their old copy; absorbed ones
    // are left to the delete step.
    for (u32 r : rows)
        if (!(list[r].reserved16 & 4) && memcmp(&list[r], &before[r], sizeof(HarmonicRecord)) != 0)
            modify->add(before[r], r);

    // Runs of merged-away rows go, each from its last row up.
    GSelectionModel* s = table->selection();
    u32 m = list.count;
    // Requires selection as well as the mark, since unselected rows were not cleared and may carry
    // an old bit 4.
    auto gone = [&](i64 r) { return r < (i64)m && s->isSelected(r) && (list[(u32)r].reserved16 & 4); };
    i64 r = s->firstSelected();
    while (r >= 0 && r < (i64)m) {
        if (!gone(r)) {
            r = s->nextSelected(r);
            continue;
        }
        u32 e = (u32)r + 1;
        while (gone(e)) ++e;
        // `before` supplies the unmarked copies and is shortened by the same range below, so its
        // indexes keep matching the list's.
        for (u32 k = e; k-- > (u32)r;) {
            remove->add(before[k], k);
            table->removeRow(k);
        }
        before.erase(before.begin() + r, before.begin() + e);
        m -= e - (u32)r;
        // Row r now holds what followed the run. If it is selected the loop looks at it next,
        // otherwise it moves on.
        if (!s->isSelected(r)) r = s->nextSelected(r);
    }
    syncPane();
    table->ensureSelection();
    refreshViews();
    markModified();
}
