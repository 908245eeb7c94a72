/*
 * Checks the conversion between frequencies and notes, the names of notes and octaves, and the
 * choice texts built from them. Names depend on two pieces of global state: the scheme pair in
 * noteSchemes() and the texts in kxguiTexts, which fillNumberNames turns into name lists. After a
 * text is changed, fillNumberNames has to run before the new names can be seen. The tests that
 * pick a scheme do so through a SchemeScope, and the one that swaps texts puts them back itself,
 * because the tests share this state.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "gui/controls/notes.h"
#include "gui/kernel/gui_texts.h"

namespace {

// The schemes for one test.
struct SchemeScope {
    // The member initialiser runs before the constructor body, so the old pair is captured before
    // it is overwritten.
    NoteSchemes saved = noteSchemes();
    SchemeScope(u32 n, u32 o) { noteSchemes() = {n, o}; }
    ~SchemeScope() { noteSchemes() = saved; }
};

// Built from the size and not from a terminator, because the bag holds several zero-terminated
// strings in a row.
std::string bagBytes(const GBag& bag) { return std::string((const char*)bag.data, bag.size); }

}  // namespace

TEST(Notes, FrequencyToNoteAndBack) {
    // A note's index is octave * 12 + note, counted from the C at 16.35 Hz: 440 Hz is 4 * 12 + 9 =
    // 57. The 8 Hz case lies about an octave below index 0 and gives note 0, octave 0.
    struct Case {
        f64 hz;
        i32 note, octave;
    } cases[] = {
        {440.0, 9, 4}, {261.63, 0, 4}, {27.5, 9, 0}, {8.0, 0, 0},
        // A quarter tone above A goes up to B flat.
        {440.0 * std::pow(2.0, 0.5 / 12), 10, 4},
        // Not valid frequencies: all give note 0, octave 0.
        {0.0, 0, 0}, {-440.0, 0, 0}, {std::numeric_limits<f64>::quiet_NaN(), 0, 0},
        {std::numeric_limits<f64>::infinity(), 0, 0},
    };
    for (const Case& c : cases) {
        NoteOctave r = frequencyToNote(c.hz);
        EXPECT_EQ(r.note, c.note) << c.hz;
        EXPECT_EQ(r.octave, c.octave) << c.hz;
    }
    // Index 69 is 12 above the 57 of 440 Hz, so it is one octave higher, at 880 Hz. This is not
    // MIDI numbering, where 69 is 440 Hz.
    EXPECT_DOUBLE_EQ(noteToFrequency(69), 880.0);
    EXPECT_NEAR(noteToFrequency(0), 16.3516, 1e-4);
    for (i32 n = 1; n < 120; ++n) {
        NoteOctave r = frequencyToNote(noteToFrequency(n));
        EXPECT_EQ(r.octave * 12 + r.note, n);
    }
}

TEST(Notes, NamesInEachScheme) {
    {
        // The first number picks the note names and the second the octave names. Indexes outside
        // the 12 notes or the 16 octaves give "?".
        SchemeScope s(0, 0);
        EXPECT_STREQ(noteName(11), "H");
        EXPECT_STREQ(noteName(10), "B");
        EXPECT_STREQ(noteName(12), "?");
        EXPECT_STREQ(noteName(-1), "?");
        EXPECT_STREQ(octaveName(4), "0");
        EXPECT_STREQ(octaveName(16), "?");
        EXPECT_STREQ(octaveName(-1), "?");
    }
    {
        SchemeScope s(1, 2);
        EXPECT_STREQ(noteName(2), "R");
        EXPECT_STREQ(octaveName(4), "3");
        EXPECT_STREQ(octaveName(0), "-");
    }
    {
        SchemeScope s(9, 9);  // an unknown scheme names nothing
        EXPECT_STREQ(noteName(0), "?");
        EXPECT_STREQ(octaveName(0), "?");
    }
}

TEST(Notes, RunTimeListsAndShortTexts) {
    const char* savedNotes = kxguiTexts[(u32)GuiText::NoteNames];
    const char* savedFirst = kxguiTexts[(u32)GuiText::OctaveNamesFirst];
    const char* savedSecond = kxguiTexts[(u32)GuiText::OctaveNamesSecond];
    // A language text with three note names and a second octave list with one: the rest stay missing.
    static const char shortNotes[] = "do|re|mi";
    static const char shortOctaves[] = "low";
    kxguiTexts[(u32)GuiText::NoteNames] = shortNotes;
    kxguiTexts[(u32)GuiText::OctaveNamesSecond] = shortOctaves;
    fillNumberNames();
    {
        // Note scheme 4 and octave scheme 3 take their names from the texts replaced above.
        SchemeScope s(4, 3);
        EXPECT_STREQ(noteName(0), "do");
        EXPECT_STREQ(noteName(2), "mi");
        EXPECT_STREQ(noteName(3), "?");
        EXPECT_STREQ(noteName(11), "?");
        EXPECT_STREQ(octaveName(0), "low");
        EXPECT_STREQ(octaveName(1), "?");
        GBag bag;
        buildNoteChoices(bag);
        // A missing name leaves its entry in place with an empty text, where noteName gives "?".
        // The length 22 is 3 * 6 + 4 bytes and is needed because the literal contains zeros. The
        // literal is split because "\0" followed directly by a digit would be read as one octal
        // escape.
        EXPECT_EQ(bagBytes(bag).substr(0, 22), std::string("0: do\0" "1: re\0" "2: mi\0" "3: \0", 22));
    }
    // An empty list names nothing.
    kxguiTexts[(u32)GuiText::NoteNames] = "";
    fillNumberNames();
    {
        SchemeScope s(4, 3);
        EXPECT_STREQ(noteName(0), "?");
        EXPECT_STREQ(noteName(11), "?");
        GBag bag;
        buildNoteChoices(bag);
        EXPECT_EQ(bagBytes(bag).substr(0, 8), std::string("0: \0" "1: \0", 8));
    }
    // The checks above are EXPECTs, which carry on after a failure, so the texts are restored in
    // that case too.
    kxguiTexts[(u32)GuiText::NoteNames] = savedNotes;
    kxguiTexts[(u32)GuiText::OctaveNamesSecond] = savedSecond;
    fillNumberNames();
    {
        // The defaults fill every place; scheme 3 takes the second octave list, 4 the first.
        SchemeScope s(4, 3);
        EXPECT_STREQ(noteName(11), "H");
        EXPECT_STREQ(octaveName(15), "14");
        noteSchemes().octaveStyle = 4;
        // The saved text holds the whole list in one string, so only as many characters as the
        // first name has are compared.
        EXPECT_EQ(std::string(savedFirst).compare(0, strlen(octaveName(0)), octaveName(0)), 0);
        EXPECT_STRNE(octaveName(0), "?");
    }
}

// Each list ends at the last byte of a readable page, so that a read past its zero faults.
TEST(Notes, SplitNameListReadsNothingPastItsEnd) {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const size_t page = system.dwPageSize;
    char* pages = static_cast<char*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(pages, nullptr);
    DWORD old;
    // The second page cannot be read, so touching the first byte after the list faults at once.
    ASSERT_TRUE(VirtualProtect(pages + page, page, PAGE_NOACCESS, &old));
    struct Case {
        const char* list;
        std::vector<const char*> names;  // the rest of the 12 are missing
    } cases[] = {
        {"", {}},
        {"C|C#|D|Eb|E|F|F#|G|G#|A|B", {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "B"}},
        {"do|re", {"do", "re"}},
        {"do|", {"do"}},
        {"|re||fa", {nullptr, "re", nullptr, "fa"}},
        {"C|C#|D|Eb|E|F|F#|G|G#|A|B|H|extra", {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "B", "H"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        const size_t size = strlen(c.list);
        // Puts the terminating zero on the last readable byte: "do|re" with 5 characters starts at
        // page - 6 and its zero lies at page - 1.
        char* list = pages + page - size - 1;
        memcpy(list, c.list, size + 1);
        const char* names[12];
        // Filled beforehand, so that a place splitNameList leaves unwritten shows up as "stale"
        // and is not taken for a missing name.
        for (const char*& n : names) n = "stale";
        splitNameList(list, size, names, 12);
        // An empty item counts as missing but still takes its place, and a thirteenth name is
        // dropped.
        for (u32 i = 0; i < 12; ++i) {
            const char* expected = i < c.names.size() ? c.names[i] : nullptr;
            if (expected) EXPECT_STREQ(names[i], expected) << i;
            else EXPECT_EQ(names[i], nullptr) << i;
        }
    }
    VirtualFree(pages, 0, MEM_RELEASE);
}

TEST(Notes, ChoiceBags) {
    SchemeScope s(0, 1);
    GBag bag;
    // Content from before, which the builder must replace and not append to.
    bagWriteString(bag, "old content");
    buildOctaveChoices(bag);
    EXPECT_EQ(bag.pos, 0u);
    std::string bytes = bagBytes(bag);
    EXPECT_EQ(bytes.substr(0, 5), std::string("0: 0\0", 5));
    // The last entry's own zero is followed by one more that ends the list.
    EXPECT_EQ(bytes.substr(bytes.size() - 8), std::string("15: 15\0\0", 8));
    size_t entries = 0;
    // Steps from string to string, each by its length plus its zero, and stops at the empty string
    // that ends the list.
    for (size_t at = 0; bytes[at]; at += strlen(bytes.c_str() + at) + 1) ++entries;
    EXPECT_EQ(entries, 16u);

    buildNoteChoices(bag);
    bytes = bagBytes(bag);
    EXPECT_NE(bytes.find(std::string("9: A\0", 5)), std::string::npos);
    EXPECT_EQ(bytes.substr(bytes.size() - 7), std::string("11: H\0\0", 7));
}
