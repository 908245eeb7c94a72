// The value types over field records: texts of all 18 types, composites and their children, locate
// into nested arrays, structures and gaps, and the guarded cases.
#include <gtest/gtest.h>

#include <string>

#include "core/wide_text.h"
#include "gui/views/value_type.h"

namespace {
// Runs a text method of the type that the descriptor itself names, passed as a pointer to member,
// so that one table row can drive typeName and sizeText alike. The text is copied into a
// std::string before the GString goes, which lets EXPECT_EQ compare by content.
std::string text(void (GValueType::*op)(GString&, const FieldDescriptor&, bool) const, const FieldDescriptor& r,
                 bool hex) {
    GString out;
    (valueType(r.type).*op)(out, r, hex);
    return out.c_str();
}
// The same for the methods that read the field's bytes and may answer false. "(none)" stands for
// that false, so a row can tell a type without a value from one whose value is an empty text.
std::string shown(bool (GValueType::*op)(GString&, const FieldDescriptor&, const u8*) const,
                  const FieldDescriptor& r, const u8* bytes) {
    GString out;
    return (valueType(r.type).*op)(out, r, bytes) ? out.c_str() : "(none)";
}

// In a bit list the offset is the lowest bit and the size the width in bits, so Pair covers bits
// 18 and 19. The entry with a null name and type None ends the list.
const FieldDescriptor bitsList[] = {
    {"Low", 0, 3, FieldType::Bits, nullptr},
    {"Flag", 17, 1, FieldType::Bits, nullptr},
    {"Pair", 18, 2, FieldType::Bits, nullptr},
    {nullptr, 32, 0, FieldType::None, nullptr},
};
// Bytes 2 and 3 belong to no member: a ends at 2 and b starts at 4. The locate and child tests
// below depend on this gap.
const FieldDescriptor member[] = {
    {"a", 0, 2, FieldType::Word, nullptr},
    {"b", 4, 4, FieldType::DWord, nullptr},
    {nullptr, 0, 0, FieldType::None, nullptr},
};
// Tests compare the addresses of this descriptor and of its members, not just their contents, so
// an equal copy would not do in its place.
const FieldDescriptor pair = {"Pair", 0, 8, FieldType::Structure, member};
// Larger than its members, which end at 8. An array steps by this size: 40 bytes give 3 elements,
// with 4 bytes left over.
const FieldDescriptor element12 = {"Cue", 0, 12, FieldType::Structure, member};
}  // namespace

TEST(ValueTypes, TextsOfEveryType) {
    // Numbers are read low byte first: 01 02 is the Word 0201H = 513, and 00 00 80 3F from byte 4
    // on is the Float 3F800000H = 1.
    const u8 bytes[32] = {0x01, 0x02, 0xFE, 0xFF, 0x00, 0x00, 0x80, 0x3F, 'a', 'b', 'c'};
    const u8 guid[16] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71, 0x01, 0x02};
    const u8 dbl[8] = {0, 0, 0, 0, 0, 0, 0xF8, 0x3F};
    // Longer than the 16 bytes that the texts show: the value stops after "1234" and adds "...",
    // and the raw text holds the same 16 bytes, last one first. The 9 is a control byte and comes
    // out as a space.
    const u8 text30[30] = {'H', 'e', 'l', 'l', 'o', 9, 'w', 'o', 'r', 'l', 'd', '!', '1', '2', '3', '4', '5', '6'};
    // The 'd' behind the NUL must stay out of the ASCIIZ value, while the raw text still shows it
    // as 64.
    const u8 abc[8] = {'a', 'b', 'c', 0, 'd'};
    // As a little-endian number this is 6490FBFFH: bits 20 to 23 hold 9, and bits 17 to 19 are
    // zero.
    const u8 mpeg[4] = {0xFF, 0xFB, 0x90, 0x64};
    const FieldDescriptor mpegSet = {"Head", 0, 4, FieldType::BitSet, bitsList};
    struct Case {
        FieldDescriptor r;
        const u8* bytes;
        const char* type;
        const char* size;
        const char* hexSize;
        const char* offset;  // at absolute 300
        const char* value;
        const char* raw;
    } cases[] = {
        {{"A", 0, 40, FieldType::Array, &element12}, bytes, "Structure[3]", "40", "28H", "300",
         "[double click to see items]", "(none)"},
        {pair, bytes, "Structure", "8", "8H", "300", "[double click to see items]", "(none)"},
        {mpegSet, mpeg, "Bit Set", "4", "4H", "300", "[double click to see items]", "(none)"},
        {{"Flag", 17, 1, FieldType::Bits, nullptr}, mpeg, "Bits", "1 bit(s)", "1 bit(s)", "Bit 17", "0", "0H"},
        {{"Pair", 18, 2, FieldType::Bits, nullptr}, mpeg, "Bits", "2 bit(s)", "2 bit(s)", "Bits 19..18", "0", "0H"},
        {{"Rate", 20, 4, FieldType::Bits, nullptr}, mpeg, "Bits", "4 bit(s)", "4 bit(s)", "Bits 23..20", "9", "9H"},
        {{"B", 0, 1, FieldType::Byte, nullptr}, bytes + 2, "Byte", "1", "1H", "300", "254", "FEH"},
        {{"C", 0, 1, FieldType::Int8, nullptr}, bytes + 2, "Int 8", "1", "1H", "300", "-2", "FEH"},
        {{"W", 0, 2, FieldType::Word, nullptr}, bytes, "Word", "2", "2H", "300", "513", "0201H"},
        {{"S", 0, 2, FieldType::Int16, nullptr}, bytes + 2, "Int 16", "2", "2H", "300", "-2", "FFFEH"},
        {{"D", 0, 4, FieldType::DWord, nullptr}, bytes, "DWord", "4", "4H", "300", "4294836737", "FFFE0201H"},
        {{"I", 0, 4, FieldType::Int32, nullptr}, bytes, "Int 32", "4", "4H", "300", "-130559", "FFFE0201H"},
        {{"Q", 0, 8, FieldType::QWord, nullptr}, bytes, "QWord", "8", "8H", "300", "4575657225703260673",
         "3F800000FFFE0201H"},
        {{"J", 0, 8, FieldType::Int64, nullptr}, dbl, "Int 64", "8", "8H", "300", "4609434218613702656",
         "3FF8000000000000H"},
        {{"F", 0, 4, FieldType::Float, nullptr}, bytes + 4, "Float", "4", "4H", "300", "1", "3F800000H"},
        {{"G", 0, 8, FieldType::Double, nullptr}, dbl, "Double", "8", "8H", "300", "1.5", "3FF8000000000000H"},
        {{"T", 0, 30, FieldType::Ascii, nullptr}, text30, "ASCII", "30", "1EH", "300", "Hello world!1234...",
         "3433323121646C726F77096F6C6C6548H"},
        {{"Z", 0, 8, FieldType::Asciiz, nullptr}, abc, "ASCIIZ", "8", "8H", "300", "abc", "0000006400636261H"},
        {{"U", 0, 16, FieldType::Guid, nullptr}, guid, "GUID", "16", "10H", "300",
         "00000000-0010-0080-00AA-00389B710102", "0201719B3800AA000080001000000000H"},
        {{"X", 0, 3, FieldType::Binary, nullptr}, bytes, "Binary", "3", "3H", "300", "(none)", "FE0201H"},
    };
    for (const Case& c : cases) {
        // Names the row in each failure of this pass, since the checks below are shared by all
        // rows.
        SCOPED_TRACE(c.r.name);
        EXPECT_EQ(text(&GValueType::typeName, c.r, false), c.type);
        EXPECT_EQ(text(&GValueType::sizeText, c.r, false), c.size);
        EXPECT_EQ(text(&GValueType::sizeText, c.r, true), c.hexSize);
        GString out;
        // The absolute offset is printed as given, except for Bits, which give their place inside
        // the set instead.
        valueType(c.r.type).offsetText(out, c.r, false, 300);
        EXPECT_STREQ(out.c_str(), c.offset);
        EXPECT_EQ(shown(&GValueType::valueText, c.r, c.bytes), c.value);
        EXPECT_EQ(shown(&GValueType::rawText, c.r, c.bytes), c.raw);
        EXPECT_STREQ(valueType(c.r.type).fieldName(c.r), c.r.name);
        bool composite = c.r.type == FieldType::Array || c.r.type == FieldType::Structure || c.r.type == FieldType::BitSet;
        // Leans on the order of FieldType: the types from Ascii on are expected to be of kind 2,
        // and the composites are named apart. From here to the end of the loop body this name
        // hides the helper text(), so calls to the helper have to stand above it.
        bool text = composite || c.r.type >= FieldType::Ascii;
        EXPECT_EQ(valueType(c.r.type).valueKind(), text ? 2u : 1u);
        EXPECT_EQ(valueType(c.r.type).isBitSet(), c.r.type == FieldType::BitSet);
        if (!composite) { EXPECT_EQ(valueType(c.r.type).childCount(c.r), 0u); }
    }
    // Offsets in hex have eight digits; the array's count in hex.
    GString out;
    // Rows are picked by position: 8 is the Word and 0 the array, so a row added before them
    // shifts these indices. 300 is 12CH.
    valueType(FieldType::Word).offsetText(out, cases[8].r, true, 300);
    EXPECT_STREQ(out.c_str(), "0000012CH");
    EXPECT_EQ(text(&GValueType::typeName, cases[0].r, true), "Structure[3H]");
}

// A text field shows a byte with no character in the drawing code page as a space, as it shows a
// control byte: no missing-glyph box.
TEST(ValueTypes, TextShowsBytesWithoutACharacterAsSpaces) {
    struct KeptCodePage {
        u32 saved = processCodePage();
        // Puts the code page back however the test ends, so that later tests in the process don't
        // run under 1252.
        ~KeptCodePage() { setProcessCodePage(saved); }
    } kept;
    setProcessCodePage(1252);
    // 1252 has no character for 0x90 and 0x81, 0x7F and 0x09 are control characters, and 0xFF is a
    // letter that must survive.
    const u8 bytes[] = {'a', 0x90, 0x7F, 0x09, 0xFF, 0x81, 'b', 0};
    for (FieldType type : {FieldType::Ascii, FieldType::Asciiz}) {
        const FieldDescriptor r = {"T", 0, sizeof bytes, type, nullptr};
        // Ascii runs over the full size and turns the final NUL into a space; Asciiz stops before
        // it. The space after \xFF also ends the escape: a 'b' right behind it would be read as
        // another hex digit.
        EXPECT_EQ(shown(&GValueType::valueText, r, bytes), std::string("a   \xFF b") + (type == FieldType::Ascii ? " " : ""));
    }
}

TEST(ValueTypes, ChildrenAskTheirOwnTypes) {
    // Two elements of 8 bytes: a = 1, b = 2, then a = 3, b = 4. The nines fill the gaps and would
    // show up if a member were read too wide.
    const u8 bytes[40] = {1, 0, 9, 9, 2, 0, 0, 0, 3, 0, 9, 9, 4, 0, 0, 0};
    const FieldDescriptor array = {"A", 0, 16, FieldType::Array, &pair};
    const GValueType& type = valueType(FieldType::Array);
    ASSERT_EQ(type.childCount(array), 2u);
    GString out;
    type.childName(out, array, 1, false);
    EXPECT_STREQ(out.c_str(), "Pair[1]");
    // The string still holds "Pair[1]" here, so this also checks that the old text is cleared and
    // not left standing.
    type.childName(out, array, 11, true);  // past the children: empty
    EXPECT_STREQ(out.c_str(), "");
    type.childOffsetText(out, array, 1, false, 100);
    EXPECT_STREQ(out.c_str(), "108");
    u64 at = 0, size = 0;
    // The span starts at the parent's absolute offset plus the element's: 100 + 1 * 8 = 108. The
    // returned type is the child's own, the one to ask about those bytes.
    EXPECT_EQ(type.childSpan(array, 1, 100, &at, &size), &valueType(FieldType::Structure));
    EXPECT_EQ(at, 108u);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(type.child(array, 1), &pair);

    // The structure's members read from its bytes.
    const GValueType& structure = valueType(FieldType::Structure);
    EXPECT_EQ(structure.childCount(pair), 2u);
    // The bytes passed are the parent's, here element 1, and the child adds its own offset: b lies
    // at 8 + 4 and holds 4.
    EXPECT_TRUE(structure.childValueText(out, pair, 1, bytes + 8));
    EXPECT_STREQ(out.c_str(), "4");
    structure.childTypeName(out, pair, 1, false);
    EXPECT_STREQ(out.c_str(), "DWord");
    structure.childSizeText(out, pair, 0, false);
    EXPECT_STREQ(out.c_str(), "2");
    EXPECT_TRUE(structure.childRawText(out, pair, 0, bytes + 8));
    EXPECT_STREQ(out.c_str(), "0003H");
    // A structure shorter than its description shows the members that fit.
    const FieldDescriptor shortPair = {"Pair", 0, 6, FieldType::Structure, member};
    // a ends at 2 and fits in 6 bytes; b would end at 8 and is dropped.
    EXPECT_EQ(structure.childCount(shortPair), 1u);

    // Bit fields keep the set's offset and size.
    const FieldDescriptor set = {"Head", 4, 4, FieldType::BitSet, bitsList};
    const GValueType& bitSet = valueType(FieldType::BitSet);
    EXPECT_EQ(bitSet.childCount(set), 3u);
    // The 64 is already the place of the set, so the set's own offset of 4 is not added again, and
    // the bit position doesn't move the span.
    EXPECT_EQ(bitSet.childSpan(set, 2, 64, &at, &size), &valueType(FieldType::Bits));
    EXPECT_EQ(at, 64u);
    EXPECT_EQ(size, 4u);
    // Read as 000E0005H: the low three bits give 5, and bits 18 and 19 are both set, giving 3.
    const u8 head[4] = {0x05, 0x00, 0x0E, 0x00};
    EXPECT_TRUE(bitSet.childValueText(out, set, 0, head));
    EXPECT_STREQ(out.c_str(), "5");
    EXPECT_TRUE(bitSet.childValueText(out, set, 2, head));
    EXPECT_STREQ(out.c_str(), "3");
    // Bit positions stay decimal even when hex is asked for.
    bitSet.childOffsetText(out, set, 2, true, 64);
    EXPECT_STREQ(out.c_str(), "Bits 19..18");
    // Scalars have no children.
    const FieldDescriptor word = {"W", 0, 2, FieldType::Word, nullptr};
    EXPECT_EQ(valueType(FieldType::Word).childSpan(word, 0, 0, &at, &size), nullptr);
    EXPECT_FALSE(valueType(FieldType::Word).childValueText(out, word, 0, bytes));
}

TEST(ValueTypes, GuardedSizesShowNothingInsteadOfFaulting) {
    // Twelve bytes of ones, then zeros: the eight bytes that a bit field is read from are all
    // ones.
    const u8 bytes[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    GString out;
    struct Case {
        FieldDescriptor r;
        const char* value;
    } bits[] = {
        {{"Top", 60, 8, FieldType::Bits, nullptr}, "15"},   // past bit 63: the bits above are zero
        {{"Far", 70, 3, FieldType::Bits, nullptr}, "0"},
        {{"All", 0, 64, FieldType::Bits, nullptr}, "-1"},
        {{"More", 0, 70, FieldType::Bits, nullptr}, "-1"},
    };
    for (const Case& c : bits) {
        // Positions and widths from 64 on need care, as C++ leaves a shift of a 64-bit number by
        // 64 or more undefined. Top keeps just bits 60 to 63, hence 15, and a full 64 bits of ones
        // is shown as signed, hence -1.
        EXPECT_TRUE(valueType(FieldType::Bits).valueText(out, c.r, bytes));
        EXPECT_STREQ(out.c_str(), c.value) << c.r.name;
    }
    // Elements of size 0 make an empty array.
    const FieldDescriptor empty = {"E", 0, 0, FieldType::Byte, nullptr};
    const FieldDescriptor array = {"A", 0, 16, FieldType::Array, &empty};
    // The count comes from dividing by the element size, so a size of 0 has to be caught first.
    EXPECT_EQ(valueType(FieldType::Array).childCount(array), 0u);
    EXPECT_EQ(text(&GValueType::typeName, array, false), "Byte[0]");
    FieldCursor cursor;
    // With no element to enter, the cursor stays on the array itself and keeps the offset it was
    // given.
    EXPECT_TRUE(locateField(array, 5, cursor));
    EXPECT_EQ(cursor.record, &array);
    EXPECT_EQ(cursor.offset, 5u);
    // A Bit Set of 12 bytes reads the first 8.
    const FieldDescriptor wide = {"W", 0, 12, FieldType::BitSet, bitsList};
    EXPECT_TRUE(valueType(FieldType::BitSet).childValueText(out, wide, 0, bytes));
    // Low takes bits 0 to 2 of the ones: 7.
    EXPECT_STREQ(out.c_str(), "7");
}

TEST(ValueTypes, LocateFindsTheInnermostField) {
    // { a Word @0, b DWord @4 } x 3 inside a structure with a gap and a tail.
    const FieldDescriptor cues = {"Cues", 0, 26, FieldType::Array, &pair};
    const FieldDescriptor outer[] = {
        {"Head", 0, 4, FieldType::DWord, nullptr},
        {"Cues", 8, 24, FieldType::Array, &pair},
        {nullptr, 0, 0, FieldType::None, nullptr},
    };
    // Head fills 0 to 3, Cues 8 to 31. That leaves a gap at 4 to 7 and a tail at 32 to 39.
    const FieldDescriptor root = {"Root", 0, 40, FieldType::Structure, outer};
    // What the cursor should hold: the innermost structure, the field in it (null in a gap), the
    // member's index, the offset inside the field or gap, and its size. A gap takes the index of
    // the member after it, the tail the member count. For 21: 21 - 8 = 13, which is element 1 with
    // 5 left, so b at 4 is hit with offset 1.
    struct Case {
        u64 offset;
        const FieldDescriptor* parent;
        const FieldDescriptor* record;
        u64 index, at, size;
    } cases[] = {
        {2, &root, &outer[0], 0, 2, 4},          // a scalar member
        {5, &root, nullptr, 1, 1, 4},            // the gap before Cues
        {8, &pair, &member[0], 0, 0, 2},         // first element's a
        {21, &pair, &member[1], 1, 1, 4},        // element 1 at 8..15: b holds 13
        {26, &pair, nullptr, 1, 0, 2},           // element 2's gap between a and b
        {35, &root, nullptr, 2, 3, 8},           // past the last member
    };
    for (const Case& c : cases) {
        FieldCursor cursor;
        EXPECT_TRUE(locateField(root, c.offset, cursor));
        EXPECT_EQ(cursor.parent, c.parent) << c.offset;
        EXPECT_EQ(cursor.record, c.record) << c.offset;
        EXPECT_EQ(cursor.index, c.index) << c.offset;
        EXPECT_EQ(cursor.offset, c.at) << c.offset;
        EXPECT_EQ(cursor.size, c.size) << c.offset;
    }
    // An array of scalars: the element and the offset inside it.
    const FieldDescriptor dword = {"Cue", 0, 4, FieldType::DWord, nullptr};
    const FieldDescriptor dwords = {"Cues", 0, 24, FieldType::Array, &dword};
    FieldCursor cursor;
    // 18 = 4 * 4 + 2: element 4, offset 2. With scalar elements the array is the parent and the
    // index counts elements, not members.
    EXPECT_TRUE(locateField(dwords, 18, cursor));
    EXPECT_EQ(cursor.parent, &dwords);
    EXPECT_EQ(cursor.record, &dword);
    EXPECT_EQ(cursor.index, 4u);
    EXPECT_EQ(cursor.offset, 2u);
    EXPECT_EQ(cursor.size, 4u);
    // The bytes after the last whole element.
    EXPECT_TRUE(locateField(cues, 23, cursor));
    // 23 = 2 * 8 + 7, the last byte of element 2, which lies in b.
    EXPECT_EQ(cursor.record, &member[1]);
    // Scalars answer false and leave the cursor.
    FieldCursor before = cursor;
    // The cursor still holds the last result, which makes a change by the refused call visible.
    EXPECT_FALSE(valueType(FieldType::Word).locate(cursor, 1));
    EXPECT_EQ(cursor.record, before.record);
    // A structure without members gives itself.
    const FieldDescriptor bare = {"Bare", 0, 10, FieldType::Structure, nullptr};
    // The member list is null here, not just empty, so it must be checked before it is walked.
    EXPECT_TRUE(locateField(bare, 3, cursor));
    EXPECT_EQ(cursor.record, &bare);
    EXPECT_EQ(cursor.size, 10u);
}
