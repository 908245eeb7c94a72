/*
 * Converts between frequencies and note and octave pairs, and turns the pairs into display names.
 * A frequency is looked up in a threshold table built on first use, and goes through the logarithm
 * formula when it lies outside the table. The name functions take the scheme from the shared
 * noteSchemes record and read either the fixed tables or the run-time lists. Those lists give "?"
 * until fillNumberNames has run. The choice builders use the same name functions, so their entries
 * follow the schemes set at the time of the call.
 */
#include "gui/controls/notes.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "gui/kernel/gui_texts.h"

namespace {

const char* const noteTables[4][12] = {
    {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "B", "H"},
    {"D", "D#", "R", "Mb", "M", "F", "F#", "S", "S#", "L", "Cb", "C"},
    {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B"},
    {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"},
};

const char* const octaveTables[3][16] = {
    {"-4", "-3", "-2", "-1", "0", "+1", "+2", "+3", "+4", "+5", "+6", "+7", "+8", "+9", "+10", "+11"},
    {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"},
    {"-", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14"},
};

// Filled by fillNumberNames; null = missing. The names point into copies of the texts.
const char* runNotes[12];
const char* runOctavesFirst[16];
const char* runOctavesSecond[16];
// The run-time names point into these strings, so a second fill makes name pointers handed out
// earlier invalid.
std::string runTexts[3];

// Splits a '|'-separated text into its copy; names past the end of the text stay missing.
void splitNames(const char* text, std::string& copy, const char** names, u32 count) {
    // A null text becomes an empty copy, which leaves every name of its list missing.
    copy = text ? text : "";
    splitNameList(&copy[0], copy.size(), names, count);
}

void buildChoices(GBag& bag, u32 count, const char* (*name)(i32)) {
    bag.size = bag.pos = 0;
    for (u32 i = 0; i < count; ++i) {
        char number[16];
        int n = snprintf(number, sizeof number, "%d", (int)i);
        bagWriteBytes(bag, number, (u32)n);
        bagWriteBytes(bag, ": ", 2);
        const char* text = name((i32)i);
        // The "?" of a missing name is not written as text; null is passed in its place.
        bagWriteString(bag, text && strcmp(text, "?") ? text : nullptr);
    }
    // This lone zero is the empty entry that ends the list.
    bagWriteU8(bag, 0);
    bag.pos = 0;
}

}  // namespace

NoteSchemes& noteSchemes() {
    static NoteSchemes schemes{0, 0};
    return schemes;
}

// Twelve notes double the frequency: 57 gives 440, 69 gives 440 * 2^1 = 880.
f64 noteToFrequency(i32 n) { return 440.0 * std::pow(2.0, (n - 57) / 12.0); }

namespace {
// The note number by the formula; 0, negative and non-finite input give NaN or an infinity.
f64 noteNumber(f64 hz) { return std::floor(12.0 * std::log(hz / 440.0) / std::log(2.0) + 0.5) + 57.0; }

// The lowest frequency the formula gives note k or more for, found on the formula itself (bisection
// over the ordered bits of positive doubles), so that a lookup gives exactly its results.
const i32 tableNotes = 192;
// from[0] is not filled; the valid entries start at 1.
struct NoteThresholds {
    f64 from[tableNotes + 1];
    NoteThresholds() {
        for (i32 k = 1; k <= tableNotes; ++k) {
            // Positive doubles sort like their bit patterns, so the search runs over integers from
            // the smallest denormal to the largest finite double.
            u64 lo = 1, hi = 0x7FEFFFFFFFFFFFFFull;  // noteNumber(hi) >= k
            // The pattern in hi reaches note k and those below lo do not, so both meet at the
            // first one that does.
            while (lo < hi) {
                const u64 mid = lo + (hi - lo) / 2;
                f64 hz;
                memcpy(&hz, &mid, sizeof hz);
                if (noteNumber(hz) >= k) hi = mid;
                else lo = mid + 1;
            }
            memcpy(&from[k], &lo, sizeof lo);
        }
    }
};
}  // namespace

// 440 Hz gives k = 57, hence note 57 % 12 = 9 and octave 57 / 12 = 4.
NoteOctave frequencyToNote(f64 hz) {
    static const NoteThresholds table;
    i32 k;
    // NaN fails both comparisons and takes the formula path, where it ends as {0, 0}.
    if (hz >= table.from[1] && hz < table.from[tableNotes]) {
        i32 lo = 1, hi = tableNotes - 1;  // the last k with from[k] <= hz
        while (lo < hi) {
            // Rounded up, since with hi = lo + 1 a mid equal to lo would never advance.
            const i32 mid = (lo + hi + 1) / 2;
            if (table.from[mid] <= hz) lo = mid;
            else hi = mid - 1;
        }
        k = lo;
    } else {
        const f64 m = noteNumber(hz);
        // The upper limit keeps the cast to i32 in range.
        if (!std::isfinite(m) || m < 1.0 || m > 1e9) return {0, 0};
        k = (i32)m;
    }
    return {k % 12, k / 12};
}

const char* noteName(i32 note) { return noteNameIn(noteSchemes().noteStyle, note); }

const char* octaveName(i32 octave) { return octaveNameIn(noteSchemes().octaveStyle, octave); }

const char* noteNameIn(u32 scheme, i32 note) {
    if (note < 0 || note > 11) return "?";
    const char* name = scheme < 4 ? noteTables[scheme][note] : scheme == 4 ? runNotes[note] : nullptr;
    return name ? name : "?";
}

// Scheme 3 reads the second run-time list and scheme 4 the first.
const char* octaveNameIn(u32 scheme, i32 octave) {
    if (octave < 0 || octave > 15) return "?";
    const char* name = scheme < 3    ? octaveTables[scheme][octave]
                       : scheme == 3 ? runOctavesSecond[octave]
                       : scheme == 4 ? runOctavesFirst[octave]
                                     : nullptr;
    return name ? name : "?";
}

// "C||D" with count 4 gives "C", null, "D", null.
void splitNameList(char* list, size_t size, const char** names, u32 count) {
    for (size_t i = 0; i < size; ++i)
        if (list[i] == '|') list[i] = 0;
    const char* at = list;
    const char* end = list + size;
    for (u32 i = 0; i < count; ++i) {
        if (at >= end) {
            names[i] = nullptr;
            continue;
        }
        names[i] = *at ? at : nullptr;
        // After the last part this steps one past end, so the test above is >= and not ==.
        at += strlen(at) + 1;
    }
}

void fillNumberNames() {
    splitNames(guiText(GuiText::NoteNames), runTexts[0], runNotes, 12);
    splitNames(guiText(GuiText::OctaveNamesFirst), runTexts[1], runOctavesFirst, 16);
    splitNames(guiText(GuiText::OctaveNamesSecond), runTexts[2], runOctavesSecond, 16);
}

void buildNoteChoices(GBag& bag) { buildChoices(bag, 12, noteName); }
void buildOctaveChoices(GBag& bag) { buildChoices(bag, 16, octaveName); }
