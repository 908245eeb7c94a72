/*
 * Turns field descriptors and raw bytes into display text, and maps a byte offset to the field
 * that holds it. valueType picks a shared constant object by field type; scalar types format their
 * own bytes, while composites supply childCount and childAt. The GValueType child operations fetch
 * a child's record and byte offset through childAt and hand them to the child's own type.
 * locateField seeds a cursor that structures and arrays then narrow level by level. No formatter
 * is told the length of the buffer, so the caller must provide all the bytes a type reads.
 */
#include "gui/views/value_type.h"

#include <algorithm>
#include <cstring>

#include "gui/kernel/gui_texts.h"
#include "gui/views/bin_view.h"

namespace {
// Builds the number byte by byte, so data needs no alignment: 34 12 gives 0x1234. The cap of 8
// keeps the largest shift at 56, inside the width of u64.
u64 readLittleEndian(const u8* bytes, u64 n) {
    u64 value = 0;
    for (u64 i = 0; i < std::min<u64>(n, 8); ++i) value |= (u64)bytes[i] << (8 * i);
    return value;
}

// Walks from the last byte down to the first so the digits read as one little-endian number: bytes
// 34 12 give "1234H". Of a longer field the first 16 bytes are shown; size 0 leaves just "H".
void hexBytes(GString& out, const u8* bytes, u64 size) {
    static const char digits[] = "0123456789ABCDEF";
    stringClear(out);
    for (u64 i = std::min<u64>(size, 16); i-- > 0;) {
        stringAppendChar(out, digits[bytes[i] >> 4]);
        stringAppendChar(out, digits[bytes[i] & 15]);
    }
    stringAppendChar(out, 'H');
}

void number(GString& out, u64 value, bool hex, const char* hexFormat) {
    stringFormat(out, hex ? hexFormat : "%lld", (long long)value);
}

// Numbers read little-endian from the field's bytes.
class NumberType : public GValueType {
public:
    NumberType(GuiText name, u32 bytes, bool isSigned) : name(name), bytes(bytes), isSigned(isSigned) {}
    void typeName(GString& out, const FieldDescriptor&, bool) const override { stringAssignText(out, guiText(name)); }
    bool valueText(GString& out, const FieldDescriptor&, const u8* data) const override {
        // The width comes from the type object, not from the record's size, so data must hold that
        // many bytes whatever the descriptor says.
        u64 v = readLittleEndian(data, bytes);
        if (bytes == 8) {
            stringFormat(out, isSigned ? "%lld" : "%llu", (long long)v);
        } else if (isSigned) {
            // Sign extension: the value's top bit is moved to bit 63 and the signed right shift
            // copies it back down. For one byte FF the shift is 56, and the result is -1.
            u32 shift = 64 - 8 * bytes;
            stringFormat(out, "%d", (int)((i64)(v << shift) >> shift));
        } else {
            stringFormat(out, "%u", (unsigned)v);
        }
        return true;
    }

private:
    GuiText name;
    u32 bytes;
    bool isSigned;
};

class FloatType : public GValueType {
public:
    explicit FloatType(bool wide) : wide(wide) {}
    void typeName(GString& out, const FieldDescriptor&, bool) const override {
        stringAssignText(out, guiText(wide ? GuiText::ValueTypeDouble : GuiText::ValueTypeFloat));
    }
    bool valueText(GString& out, const FieldDescriptor&, const u8* data) const override {
        f64 value;
        if (wide) {
            memcpy(&value, data, 8);
        } else {
            // Copied rather than read through a cast pointer because a field may start at an
            // unaligned address. Widening to f64 lets one format serve both sizes; a float 0.1
            // therefore shows as 0.100000001490116.
            f32 narrow;
            memcpy(&narrow, data, 4);
            value = narrow;
        }
        stringFormat(out, "%.15G", value);
        return true;
    }

private:
    bool wide;
};

class TextType : public GValueType {
public:
    explicit TextType(bool zeroEnded) : zeroEnded(zeroEnded) {}
    void typeName(GString& out, const FieldDescriptor&, bool) const override {
        stringAssignText(out, guiText(zeroEnded ? GuiText::ValueTypeAsciiz : GuiText::ValueTypeAscii));
    }
    bool valueText(GString& out, const FieldDescriptor& r, const u8* data) const override {
        stringClear(out);
        for (u64 i = 0; i < std::min<u64>(r.size, 16); ++i) {
            // A terminator ends the text before the dots are considered, so a long field holding a
            // short string shows no "...".
            if (zeroEnded && data[i] == 0) return true;
            stringAppendChar(out, shownByte(data[i]));
        }
        // Reached by a zero-ended text as well when its first 16 bytes hold no zero; the dots then
        // mark the bytes left out.
        if (r.size > 16) stringAppend(out, "...");
        return true;
    }
    u32 valueKind() const override { return 2; }

private:
    bool zeroEnded;
};

class GuidType : public GValueType {
public:
    void typeName(GString& out, const FieldDescriptor&, bool) const override { stringAssignText(out, "GUID"); }
    bool valueText(GString& out, const FieldDescriptor&, const u8* d) const override {
        // The first three groups are little-endian numbers and the last eight bytes are printed in
        // memory order, so a leading 78 56 34 12 shows as 12345678. Sixteen bytes are read
        // regardless of the record's size.
        stringFormat(out, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", (unsigned)readLittleEndian(d, 4),
                     (unsigned)readLittleEndian(d + 4, 2), (unsigned)readLittleEndian(d + 6, 2), d[8], d[9], d[10],
                     d[11], d[12], d[13], d[14], d[15]);
        return true;
    }
    u32 valueKind() const override { return 2; }
};

class BinaryType : public GValueType {
public:
    void typeName(GString& out, const FieldDescriptor&, bool) const override {
        stringAssignText(out, guiText(GuiText::ValueTypeBinary));
    }
    // Answers false and leaves the output untouched; the bytes can still be shown through the
    // inherited rawText.
    bool valueText(GString&, const FieldDescriptor&, const u8*) const override { return false; }
    u32 valueKind() const override { return 2; }
};

// A field of a Bit Set: offset and size in bits of the set's little-endian number.
class BitsType : public GValueType {
public:
    void sizeText(GString& out, const FieldDescriptor& r, bool) const override {
        stringFormat(out, guiText(GuiText::ValueTypeBitCount), (int)r.size);
    }
    // Ignores the absolute byte offset, since a bit field is placed by bit number within its set.
    // Offset 4 with size 3 passes 6 and 4, the highest bit first.
    void offsetText(GString& out, const FieldDescriptor& r, bool, u64) const override {
        if (r.size == 1)
            stringFormat(out, guiText(GuiText::ValueTypeBit), (int)r.offset);
        else
            stringFormat(out, guiText(GuiText::ValueTypeBitRange), (int)(r.offset + r.size - 1), (int)r.offset);
    }
    void typeName(GString& out, const FieldDescriptor&, bool) const override {
        stringAssignText(out, guiText(GuiText::ValueTypeBits));
    }
    bool rawText(GString& out, const FieldDescriptor& r, const u8* data) const override {
        stringFormat(out, "%llXH", (unsigned long long)value(r, data));
        return true;
    }
    bool valueText(GString& out, const FieldDescriptor& r, const u8* data) const override {
        stringFormat(out, "%lld", (long long)value(r, data));
        return true;
    }
    // Bits at 64 and above are zero.
    static u64 value(const FieldDescriptor& r, const u8* data) {
        // Returning early also keeps the shift below from reaching 64, which is undefined for a
        // u64.
        if (r.offset >= 64 || r.size == 0) return 0;
        // Reads just the bytes up to the field's last bit. Offset 6 and size 4 end at bit 10, so
        // (10 + 7) / 8 = 2 bytes are read, shifted right by 6 and masked with 15.
        u64 word = readLittleEndian(data, (std::min<u64>(r.offset + r.size, 64) + 7) / 8) >> r.offset;
        // A full-width field skips the mask because 1 << 64 would be undefined.
        return r.size >= 64 ? word : word & ((1ull << r.size) - 1);
    }
};

// Arrays, structures and bit sets.
class CompositeType : public GValueType {
public:
    bool rawText(GString&, const FieldDescriptor&, const u8*) const override { return false; }
    bool valueText(GString& out, const FieldDescriptor&, const u8*) const override {
        stringAssignText(out, guiText(GuiText::ValueTypeItems));
        return true;
    }
    u32 valueKind() const override { return 2; }
    // childAt also yields the byte offset, which is dropped here; callers that need the position
    // use childSpan.
    const FieldDescriptor* child(const FieldDescriptor& r, u64 i) const override {
        const FieldDescriptor* record;
        u64 at;
        return childAt(r, i, &record, &at) ? record : nullptr;
    }
};

class StructureType : public CompositeType {
public:
    void typeName(GString& out, const FieldDescriptor&, bool) const override {
        stringAssignText(out, guiText(GuiText::ValueTypeStructure));
    }
    // Members up to the first of size 0 or the first that ends beyond the structure.
    u64 childCount(const FieldDescriptor& r) const override {
        u64 n = 0;
        // The list ends at a null name. Counting stops at the first unfit member instead of
        // skipping it, so indexes below the count map directly to entries of r.sub, as childAt and
        // locate rely on.
        for (const FieldDescriptor* m = r.sub; m && m->name && m->size != 0 && m->offset + m->size <= r.size; ++m) ++n;
        return n;
    }
    bool locate(FieldCursor& cursor, u64 offset) const override {
        // The reference is bound to the record, not to the cursor, so it stays valid when the
        // cursor is overwritten below.
        const FieldDescriptor& r = *cursor.record;
        // end is where the previous member stopped. The gap arithmetic counts on members listed by
        // ascending offset. With 4-byte members at 0 and 8, offset 5 falls in a gap: index 1,
        // offset 1, size 4.
        u64 n = childCount(r), end = 0;
        for (u64 i = 0; i < n; ++i) {
            const FieldDescriptor& m = r.sub[i];
            if (offset < m.offset) {
                cursor = {&r, nullptr, i, offset - end, m.offset - end};
                return true;
            }
            if (offset < m.offset + m.size) {
                cursor = {&r, &m, i, offset - m.offset, m.size};
                // The cursor already names this member, so the result can be ignored: a scalar
                // leaves it as it is, a composite narrows it further. The offset is passed by
                // value and survives the callee's rewriting of the cursor.
                valueType(m.type).locate(cursor, cursor.offset);
                return true;
            }
            end = m.offset + m.size;
        }
        // Past the last member, the span is the structure's tail, with the member count as index.
        // Without members the cursor stays on the structure itself.
        if (n != 0) cursor = {&r, nullptr, n, offset - end, r.size > end ? r.size - end : 0};
        return true;
    }

protected:
    bool childAt(const FieldDescriptor& r, u64 i, const FieldDescriptor** record, u64* at) const override {
        if (i >= childCount(r)) return false;
        *record = &r.sub[i];
        *at = r.sub[i].offset;
        return true;
    }
};

class ArrayType : public CompositeType {
public:
    void typeName(GString& out, const FieldDescriptor& r, bool hex) const override {
        stringClear(out);
        // The element type writes its name first and the count is appended, so nested arrays list
        // the inner count first: 2 elements of 3 bytes each end in "[3][2]".
        if (r.sub) valueType(r.sub->type).typeName(out, *r.sub, hex);
        stringAppendFormat(out, hex ? "[%llXH]" : "[%lld]", (long long)childCount(r));
    }
    // Elements share one record and so one name; the index tells them apart. Past the end the
    // output is cleared, whereas the base version leaves it alone.
    void childName(GString& out, const FieldDescriptor& r, u64 i, bool hex) const override {
        if (i >= childCount(r)) return stringClear(out);
        stringFormat(out, hex ? "%s[%llXH]" : "%s[%lld]", r.sub->name ? r.sub->name : "", (long long)i);
    }
    // Elements of size 0 make an empty array.
    u64 childCount(const FieldDescriptor& r) const override {
        // Division drops a partial element: 10 bytes of 4-byte elements count as 2, and locate
        // reports the remaining 2 bytes as a span without a record.
        return r.sub && r.sub->size != 0 ? r.size / r.sub->size : 0;
    }
    bool locate(FieldCursor& cursor, u64 offset) const override {
        const FieldDescriptor& r = *cursor.record;
        u64 n = childCount(r);
        if (n == 0) return true;
        u64 element = r.sub->size;
        if (offset >= n * element) {
            // The bytes after the last whole element.
            cursor = {&r, nullptr, n, offset - n * element, r.size - n * element};
            return true;
        }
        // With 4-byte elements, offset 6 gives index 1 and offset 2 inside it; the element's type
        // then narrows the cursor from there.
        cursor = {&r, r.sub, offset / element, offset % element, element};
        valueType(r.sub->type).locate(cursor, cursor.offset);
        return true;
    }

protected:
    bool childAt(const FieldDescriptor& r, u64 i, const FieldDescriptor** record, u64* at) const override {
        if (i >= childCount(r)) return false;
        *record = r.sub;
        *at = i * r.sub->size;
        return true;
    }
};

class BitSetType : public CompositeType {
public:
    void typeName(GString& out, const FieldDescriptor&, bool) const override {
        stringAssignText(out, guiText(GuiText::ValueTypeBitSet));
    }
    u64 childCount(const FieldDescriptor& r) const override {
        u64 n = 0;
        // Unlike a structure's members, bit fields are not checked for size or fit;
        // BitsType::value yields 0 for an empty field or one starting at bit 64 or above.
        for (const FieldDescriptor* m = r.sub; m && m->name; ++m) ++n;
        return n;
    }
    bool isBitSet() const override { return true; }
    // The search stops at the set: its children are placed in bits, so a byte offset cannot be
    // compared with theirs.
    bool locate(FieldCursor&, u64) const override { return true; }

protected:
    // Every bit field covers the set's bytes.
    bool childAt(const FieldDescriptor& r, u64 i, const FieldDescriptor** record, u64* at) const override {
        if (i >= childCount(r)) return false;
        *record = &r.sub[i];
        *at = 0;
        return true;
    }
    // The base version would report the child's size, which is in bits here. A 3-bit field in a
    // 4-byte set at offset 16 gets the span 16, size 4.
    const GValueType* childSpan(const FieldDescriptor& r, u64 i, u64 parentOffset, u64* offset,
                                u64* size) const override {
        if (i >= childCount(r)) return nullptr;
        *offset = parentOffset;
        *size = r.size;
        return &valueType(r.sub[i].type);
    }
};

const ArrayType arrayType;
const StructureType structureType;
const BitSetType bitSetType;
const BitsType bitsType;
const NumberType byteType(GuiText::ValueTypeByte, 1, false), int8Type(GuiText::ValueTypeInt8, 1, true),
    wordType(GuiText::ValueTypeWord, 2, false), int16Type(GuiText::ValueTypeInt16, 2, true),
    dwordType(GuiText::ValueTypeDWord, 4, false), int32Type(GuiText::ValueTypeInt32, 4, true),
    qwordType(GuiText::ValueTypeQWord, 8, false), int64Type(GuiText::ValueTypeInt64, 8, true);
const FloatType floatType(false), doubleType(true);
const TextType asciiType(false), asciizType(true);
const GuidType guidType;
const BinaryType binaryType;

// In the order of FieldType.
const GValueType* const valueTypes[] = {
    &binaryType, &arrayType, &structureType, &bitSetType, &bitsType,  &byteType,  &int8Type,
    &wordType,   &int16Type, &dwordType,     &int32Type,  &qwordType, &int64Type, &floatType,
    &doubleType, &asciiType, &asciizType,    &guidType,   &binaryType,
};
// Checks the number of entries, not their order; a new FieldType must also get its pointer at the
// matching position.
static_assert(sizeof valueTypes / sizeof valueTypes[0] == (u32)FieldType::Binary + 1, "one type per FieldType");
}  // namespace

const GValueType& valueType(FieldType type) {
    u32 i = (u32)type;
    // A value outside the table falls back to the first entry, the binary type, so the reference
    // is valid for any input.
    return *valueTypes[i < sizeof valueTypes / sizeof valueTypes[0] ? i : 0];
}

bool locateField(const FieldDescriptor& root, u64 offset, FieldCursor& cursor) {
    // Replaces whatever the caller left in the cursor. For a scalar root the result is false and
    // the cursor still describes the root; the offset is not checked against the root's size.
    cursor = {nullptr, &root, 0, offset, root.size};
    return valueType(root.type).locate(cursor, offset);
}

void GValueType::sizeText(GString& out, const FieldDescriptor& r, bool hex) const { number(out, r.size, hex, "%llXH"); }

void GValueType::offsetText(GString& out, const FieldDescriptor&, bool hex, u64 absolute) const {
    number(out, absolute, hex, "%08llXH");
}

bool GValueType::rawText(GString& out, const FieldDescriptor& r, const u8* bytes) const {
    // Text goes through the same reversed output: the bytes of "AB" show as 4241H.
    hexBytes(out, bytes, r.size);
    return true;
}

// This default is what makes the child operations below do nothing for scalars; a type gains
// children by overriding it together with childCount.
bool GValueType::childAt(const FieldDescriptor&, u64, const FieldDescriptor**, u64*) const { return false; }

void GValueType::childName(GString& out, const FieldDescriptor& r, u64 i, bool) const {
    const FieldDescriptor* c;
    u64 at;
    // When there is no such child the output keeps its former content, here and in the other void
    // child operations, so the caller should clear a reused string.
    if (childAt(r, i, &c, &at)) stringAssignText(out, valueType(c->type).fieldName(*c));
}

void GValueType::childOffsetText(GString& out, const FieldDescriptor& r, u64 i, bool hex, u64 parentOffset) const {
    const FieldDescriptor* c;
    u64 at;
    // Offsets add up level by level: a member at 8 in a structure at 256 shows as 00000108H in
    // hex.
    if (childAt(r, i, &c, &at)) valueType(c->type).offsetText(out, *c, hex, parentOffset + at);
}

void GValueType::childSizeText(GString& out, const FieldDescriptor& r, u64 i, bool hex) const {
    const FieldDescriptor* c;
    u64 at;
    if (childAt(r, i, &c, &at)) valueType(c->type).sizeText(out, *c, hex);
}

void GValueType::childTypeName(GString& out, const FieldDescriptor& r, u64 i, bool hex) const {
    const FieldDescriptor* c;
    u64 at;
    if (childAt(r, i, &c, &at)) valueType(c->type).typeName(out, *c, hex);
}

bool GValueType::childRawText(GString& out, const FieldDescriptor& r, u64 i, const u8* bytes) const {
    const FieldDescriptor* c;
    u64 at;
    // bytes belongs to the parent and is advanced to the child's start. False means either no such
    // child or a child type without this text, such as a nested composite.
    return childAt(r, i, &c, &at) && valueType(c->type).rawText(out, *c, bytes + at);
}

bool GValueType::childValueText(GString& out, const FieldDescriptor& r, u64 i, const u8* bytes) const {
    const FieldDescriptor* c;
    u64 at;
    return childAt(r, i, &c, &at) && valueType(c->type).valueText(out, *c, bytes + at);
}

const GValueType* GValueType::childSpan(const FieldDescriptor& r, u64 i, u64 parentOffset, u64* offset,
                                        u64* size) const {
    const FieldDescriptor* c;
    u64 at;
    // On null neither offset nor size is written, so test the result before using them.
    if (!childAt(r, i, &c, &at)) return nullptr;
    *offset = parentOffset + at;
    *size = c->size;
    return &valueType(c->type);
}
