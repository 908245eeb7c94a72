#pragma once
// Musical notes in equal temperament (note number 57 = A = 440 Hz) and their names in the schemes
// the user picks. The owner of the settings sets the two scheme numbers at start and after each
// change; the run-time name lists are filled by fillNumberNames from three toolkit texts of names
// separated by "|".
#include "core/bag.h"
#include "core/types.h"

struct NoteOctave {
    i32 note;
    i32 octave;
};

struct NoteSchemes {
    u32 noteStyle;    // 0..4
    u32 octaveStyle;  // 0..4
};
// The schemes in use; both 0 until the settings owner sets them.
NoteSchemes& noteSchemes();

f64 noteToFrequency(i32 n);
// Note 0, octave 0 for anything below note number 1, including 0, negative and non-finite input.
NoteOctave frequencyToNote(f64 hz);
// "?" for a note outside 0..11 or an octave outside 0..15 (or a missing run-time name).
const char* noteName(i32 note);
const char* octaveName(i32 octave);
// The same in a given scheme (0..4; "?" for another).
const char* noteNameIn(u32 scheme, i32 note);
const char* octaveNameIn(u32 scheme, i32 octave);
// The octave scheme that note rulers show for a scheme: scheme 3's short names stand for scheme 4's.
inline u32 rulerOctaveScheme(u32 scheme) { return scheme == 4 ? 3 : scheme; }

// Turns the '|' of size bytes at list into zeros and points the names at the parts in turn; an
// empty part, and every name past the list's end, is missing (null). list[size] is the list's zero;
// nothing past it is read.
void splitNameList(char* list, size_t size, const char** names, u32 count);
// Splits the three name-list texts of the toolkit table into the run-time lists (12 notes, then 16
// and 16 octaves). A list that ends early leaves its remaining names missing.
void fillNumberNames();

// Entries "i: name" each with its zero, ended by an empty entry; the bag is rewound to its start.
void buildNoteChoices(GBag& bag);
void buildOctaveChoices(GBag& bag);
