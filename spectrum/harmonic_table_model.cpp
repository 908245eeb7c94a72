/*
 * Serves a page's list of records to a table as formatted text, carries out the table's row
 * operations on that list and sorts it. The model keeps no data of its own: each call goes to the
 * page for the current list, so there is nothing to refresh after a change. Sorting comes back
 * from the page to sortHarmonics(), which picks one of the ready-made comparison functions by
 * column and direction. Records near 0 Hz get their own treatment both in the cells and in the
 * sort.
 */
#include "spectrum/harmonic_table_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/program_texts.h"
#include "gui/controls/notes.h"
#include "gui/views/cell_format.h"
#include "spectrum/harmonic_page.h"

namespace {
// The tests are `frequency < kDcLimit`, so a negative frequency counts as DC too, and a NaN does
// not.
const f64 kDcLimit = 1e-100;

const char* blank() { return ravoText(RavoText::HarmonicBlank); }

// Names past the tables are empty here.
const char* noteText(u32 note) { return note > 11 ? "" : noteName((i32)note); }
const char* octaveText(u32 octave) { return octave > 15 ? "" : octaveName((i32)octave); }
}  // namespace

u64 HarmonicTableModel::rowCount() { return page->hasDocument() ? (u64)page->harmonics().count + 1 : 0; }

const char* HarmonicTableModel::cellText(GString& scratch, u64 row, i32 column) {
    if (column < 0 || column >= HarmonicColumnCount) return nullptr;
    const HarmonicArray& list = page->harmonics();
    if (row >= list.count) return "";
    const HarmonicRecord& r = list[(u32)row];
    // Note, period and similar columns mean nothing at 0 Hz; amplitude (6) and bin (9) still do.
    if (r.frequency < kDcLimit && column != 6 && column != 9) return blank();
    switch (column) {
    case 0: stringFormat(scratch, "%.15G", r.frequency); break;
    case 1: return noteText(r.note);
    case 2: return octaveText(r.octave);
    case 3: stringFormat(scratch, "%.15G", r.baseFrequency); break;
    case 4: stringFormat(scratch, "%d", r.overtone); break;
    // Milliseconds per cycle of the base frequency, not of the overtone itself: a base of 500 Hz
    // shows 2.
    case 5: stringFormat(scratch, "%.15G", r.frequency <= 1e-10 ? 0.0 : 1000.0 / r.baseFrequency); break;
    case 6: stringFormat(scratch, "%.15G", r.amplitude); break;
    case 7: stringFormat(scratch, "%.15G", phaseInDegrees(r.phase)); break;
    case 8:
        if (r.frequency < 16.0) return blank();
        stringFormat(scratch, ravoText(RavoText::HarmonicCents), harmonicCentsOffNote(r) * 100.0);
        break;
    // Only column 9 gets here, as the range was checked at the top. The FFT bin is fftSize *
    // frequency / sampleRate: 440 Hz with 16384 points at 44100 Hz shows 163.468. Without a sample
    // rate there is nothing to divide by.
    default: {
        const SpectrumHeader& h = page->header();
        if (h.sampleRate == 0) return blank();
        stringFormat(scratch, "%.3f", (f64)h.fftSize * r.frequency / (f64)h.sampleRate);
        break;
    }
    }
    return scratch.c_str();
}

GCellFormat* HarmonicTableModel::cellFormat(u64, i32 column) {
    return column == 1 || column == 2 ? defaultCellFormat() : numberCellFormat();
}

void HarmonicTableModel::removeRows(u64 first, u64 end) {
    HarmonicArray& list = page->harmonics();
    // Clamping first lets a range reach over the blank row or far past the list; what is left may
    // be empty.
    end = std::min<u64>(end, list.count);
    if (first >= end) return;
    list.remove((u32)first, (u32)(end - first));
}

u64 HarmonicTableModel::appendRecords(const void* records, i32 n) { return insertRecords(page->harmonics().count, records, n); }

u64 HarmonicTableModel::insertRecords(u64 at, const void* records, i32 n) {
    if (n < 1) return 0;
    HarmonicArray& list = page->harmonics();
    at = std::min<u64>(at, list.count);
    // The source is read only after the list has grown, so `records` must not point into this same
    // list.
    HarmonicRecord* made = list.insert((u32)at, (u32)n);
    const HarmonicRecord* from = static_cast<const HarmonicRecord*>(records);
    for (i32 i = 0; i < n; ++i) {
        HarmonicRecord& r = made[i];
        r.amplitude = from[i].amplitude;
        r.phase = from[i].phase;
        r.overtone = from[i].overtone;
        r.baseFrequency = from[i].baseFrequency;
        // The source's own frequency is ignored. It has to be set before updateNote(), which works
        // from it.
        r.frequency = overtoneFrequency(r.baseFrequency, r.overtone);
        HarmonicRecord::updateNote(&r);
    }
    return (u64)n;
}

void HarmonicTableModel::sortByColumn(i32 column, bool ascending) { page->sortByColumn(column, ascending); }

void HarmonicTableModel::swapRows(u64 a, u64 b) {
    HarmonicArray& list = page->harmonics();
    // The blank last row has index list.count and so cannot be swapped.
    if (a >= list.count || b >= list.count) return;
    std::swap(list[(u32)a], list[(u32)b]);
}

void HarmonicTableModel::removeAllRows() { arrayFree(page->harmonics()); }

namespace {
// A total order: NaN after every number, equal to another NaN.
int compareKeys(f64 a, f64 b, bool ascending) {
    bool nanA = std::isnan(a), nanB = std::isnan(b);
    if (nanA || nanB) return nanA == nanB ? 0 : nanA ? 1 : -1;
    // NaNs are settled before the direction is applied, which keeps them last both ways: (NaN, 1)
    // gives 1 ascending and descending. Plain < would break the strict weak ordering that
    // std::sort requires.
    if (!ascending) std::swap(a, b);
    return a < b ? -1 : a > b ? 1 : 0;
}

f64 frequencyKey(const HarmonicRecord& r) { return r.frequency; }
f64 noteKey(const HarmonicRecord& r) { return (i32)r.note; }
f64 octaveKey(const HarmonicRecord& r) { return (i32)r.octave; }
f64 baseKey(const HarmonicRecord& r) { return r.baseFrequency; }
f64 overtoneKey(const HarmonicRecord& r) { return r.overtone; }
f64 amplitudeKey(const HarmonicRecord& r) { return r.amplitude; }
f64 phaseKey(const HarmonicRecord& r) { return r.phase; }
f64 centsKey(const HarmonicRecord& r) { return harmonicCentsOffNote(r); }

// Key and direction are template arguments, so each pair becomes a plain function that fits the
// HarmonicCompare pointer type.
template <f64 (*Key)(const HarmonicRecord&), bool Ascending>
int byKey(const void* a, const void* b) {
    return compareKeys(Key(*static_cast<const HarmonicRecord*>(a)), Key(*static_cast<const HarmonicRecord*>(b)), Ascending);
}

template <f64 (*Key)(const HarmonicRecord&)>
struct Pair {
    static constexpr HarmonicCompare up = byKey<Key, true>;
    static constexpr HarmonicCompare down = byKey<Key, false>;
};
}  // namespace

const HarmonicCompare harmonicComparators[2 * HarmonicColumnCount] = {
    Pair<frequencyKey>::up, Pair<frequencyKey>::down,  // 0 frequency
    Pair<noteKey>::up,      Pair<noteKey>::down,       // 1 note
    Pair<octaveKey>::up,    Pair<octaveKey>::down,     // 2 octave
    Pair<baseKey>::up,      Pair<baseKey>::down,       // 3 base frequency
    Pair<overtoneKey>::up,  Pair<overtoneKey>::down,   // 4 overtone
    Pair<frequencyKey>::down, Pair<frequencyKey>::up,  // 5 period: the shortest first
    Pair<amplitudeKey>::up, Pair<amplitudeKey>::down,  // 6 amplitude
    Pair<phaseKey>::up,     Pair<phaseKey>::down,      // 7 phase
    Pair<centsKey>::up,     Pair<centsKey>::down,      // 8 deviation
    Pair<frequencyKey>::up, Pair<frequencyKey>::down,  // 9 bin
};

// Equal keys may end in any order, because std::sort is not stable.
void sortHarmonics(HarmonicRecord* records, u32 count, i32 column, bool ascending) {
    if (column < 0 || column >= HarmonicColumnCount || count < 1) return;
    auto sortBy = [](HarmonicRecord* first, HarmonicRecord* last, HarmonicCompare compare) {
        std::sort(first, last, [compare](const HarmonicRecord& a, const HarmonicRecord& b) { return compare(&a, &b) < 0; });
    };
    u32 dc = 0;
    if (column != 6) {
        // Gathers the DC records in front: [0, dc) holds those found so far. Frequencies 440, 0,
        // 220 become 0, 440, 220 with dc = 1, and an ascending frequency sort then leaves 0, 220,
        // 440.
        for (u32 i = 0; i < count; ++i)
            if (records[i].frequency < kDcLimit) std::swap(records[i], records[dc++]);
        // Entry 12 is 2 * 6 + 0, amplitude ascending; the DC records keep this order even when the
        // column is sorted descending.
        sortBy(records, records + dc, harmonicComparators[12]);
    }
    sortBy(records + dc, records + count, harmonicComparators[2 * column + (ascending ? 0 : 1)]);
}
