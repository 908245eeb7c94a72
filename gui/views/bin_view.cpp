// GBinView and its byte source model. Every cell answers from its own row: at most a locate or a
// block search and one read of 16 bytes, never a walk over the source.
#include "gui/views/bin_view.h"

#include <algorithm>
#include <cstring>

#include "core/wide_text.h"
#include "gui/kernel/gui_texts.h"
#include "gui/layout/layout_cell.h"
#include "gui/paint/gui_settings.h"
#include "gui/views/source_table_model.h"
#include "gui/views/value_type.h"

// The table is indexed by view mode and must stay in step with the switch in viewAsTexts: mode 8
// is a 4-byte float, mode 9 an 8-byte one. Mode 10 and unknown modes count single bytes and are
// shown as text.
u32 viewAsElementSize(u32 viewMode) {
    static const u8 sizes[] = {1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 1};
    return viewMode < 11 ? sizes[viewMode] : 1;
}

namespace {
// Whether the byte, alone, is a character of the code page the texts are drawn in: one it maps to
// that is neither a control nor private (those show as missing-glyph boxes).
bool byteIsCharacter(u32 codePage, u8 byte) {
    const char in = (char)byte;
    wchar_t w = 0;
    // The flag makes a lead byte of a double-byte code page fail when it stands alone, so it is
    // shown as a blank.
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &in, 1, &w, 1) != 1) return false;
    const bool control = w < 0x20 || (w >= 0x7F && w <= 0x9F);
    return !control && !(w >= 0xE000 && w <= 0xF8FF);
}
}  // namespace

// Each thread keeps its own table, so no lock is needed. It is rebuilt when the code page changes;
// the initial ~0 forces the first build.
char shownByte(u8 byte) {
    thread_local u32 tableCodePage = ~0u;
    thread_local char shown[256];
    const u32 codePage = processCodePage();
    if (codePage != tableCodePage) {
        for (u32 b = 0; b < 256; ++b) shown[b] = byteIsCharacter(codePage, (u8)b) ? (char)b : ' ';
        tableCodePage = codePage;
    }
    return shown[byte];
}

bool viewAsTexts(u32 viewMode, const u8* bytes, u32 available, GString* hex, GString* value) {
    u32 size = viewAsElementSize(viewMode);
    // Near the end of the source fewer bytes may remain than an element needs: with 10 bytes, row
    // 8 has 2 left, too few for a 4-byte mode.
    if (available < size) return false;
    u64 v = 0;
    // The lowest address is the lowest byte: 34 12 in mode 3 gives 0x1234, hex text 1234 and value
    // 4660.
    for (u32 i = 0; i < size; ++i) v |= (u64)bytes[i] << (8 * i);
    if (hex) {
        // Indexed by element size, so only entries 1, 2, 4 and 8 are used.
        static const char* formats[] = {"", "%02llX", "%04llX", "", "%08llX", "", "", "", "%016llX"};
        stringFormat(*hex, formats[size], (unsigned long long)v);
    }
    if (!value) return true;
    switch (viewMode) {
    case 0: stringFormat(*value, "%d", (int)(i8)v); break;
    case 1: stringFormat(*value, "%u", (unsigned)v); break;
    case 2: stringFormat(*value, "%d", (int)(i16)v); break;
    case 3: stringFormat(*value, "%u", (unsigned)v); break;
    case 4: stringFormat(*value, "%d", (int)(i32)v); break;
    case 5: stringFormat(*value, "%u", (unsigned)v); break;
    case 6: stringFormat(*value, "%lld", (long long)v); break;
    case 7: stringFormat(*value, "%llu", (unsigned long long)v); break;
    case 8: {
        f32 f;
        u32 bits = (u32)v;
        memcpy(&f, &bits, 4);
        stringFormat(*value, "%.6G", (f64)f);
        break;
    }
    case 9: {
        f64 d;
        memcpy(&d, &v, 8);
        stringFormat(*value, "%.15G", d);
        break;
    }
    default: {
        char text[17];
        u32 n = 0;
        // Text ends at the first zero byte or after 16 bytes, which leaves room for the
        // terminator.
        for (; n < std::min<u32>(available, 16) && bytes[n]; ++n) text[n] = shownByte(bytes[n]);
        text[n] = 0;
        stringAssignText(*value, text);
        break;
    }
    }
    return true;
}

namespace {
// The bytes [first, end) of a span, in source offsets.
struct Span {
    u64 first, end;
};

// One row stands for one byte, so a row number is an offset into the source. The columns are the
// field or block name, the address, the hex text and the value.
class ByteSourceModel : public SourceTableModel {
public:
    u64 rowCount() override { return length; }
    i32 columnCount() override { return 4; }
    const char* cellText(GString& scratch, u64 row, i32 column) override;
    void cellSpan(u64 row, i32 column, u64* rows, i32* columns, u64* rowOffset, i32* columnOffset) override;
    // The bytes at the row, at most 16: their count, 0 when the read fails.
    u32 bytesAt(u64 row, const u8** bytes) {
        // Refusing rows past the end also keeps the unsigned subtraction below from wrapping.
        if (!source || row >= length) return 0;
        u32 n = (u32)std::min<u64>(length - row, 16);
        *bytes = source->readAt(row, n);
        return *bytes ? n : 0;
    }
    // The name and span of the cell of column 0 at the row; false when it is a single row without
    // a name.
    bool fieldAt(u64 row, GString* name, Span* span);

    u64 length = 0;
    // When set, this takes precedence over the blocks.
    const FieldDescriptor* rootField = nullptr;
    BlockBase* blocks = nullptr;
    // Subtracted from the row for the address column only; reads and spans ignore it.
    i64 origin = 0;

private:
    bool locatedField(const FieldDescriptor& root, u64 offset, GString* name, Span* span);
};

// The cursor tells how far the offset lies inside the field: offset 10, 2 bytes into a 4-byte
// field, gives [8, 12). A field of size 0 still gets one row. The span may be set even when the
// answer is false, which fieldAt relies on.
bool ByteSourceModel::locatedField(const FieldDescriptor& root, u64 offset, GString* name, Span* span) {
    FieldCursor cursor;
    if (!locateField(root, offset, cursor) || !cursor.parent) return false;
    span->first = offset - cursor.offset;
    span->end = span->first + std::max<u64>(cursor.size, 1);
    if (name && cursor.record)
        valueType(cursor.parent->type).childName(*name, *cursor.parent, cursor.index, (guiSettings.viewFlags & 4) != 0);
    return cursor.record != nullptr;
}

bool ByteSourceModel::fieldAt(u64 row, GString* name, Span* span) {
    span->first = row;
    span->end = row + 1;
    if (rootField) return locatedField(*rootField, row, name, span) || span->end - span->first > 1;
    if (!blocks) return false;
    // Blocks use absolute positions and rows start at the first block, so top is added here and
    // taken off again for the span.
    u64 top = blocks->start, at = row + top;
    BlockBase* block = findBlockAt(blocks, at);
    if (!block) return false;
    if (name) block->displayName(*name);
    // The clamp keeps a header longer than its block from pushing the content start past the
    // block's end.
    u64 content = block->start + std::min<u64>(block->headerLength(), block->size);
    u64 ownEnd = block->childCount() ? block->child(0)->start : block->start + block->size;
    const FieldDescriptor* fields = block->fields();
    if (fields) {
        // The fields cover the content; only the header is the block's own cell.
        ownEnd = std::min(ownEnd, content);
        if (at >= content) {
            FieldDescriptor root{"", 0, block->start + block->size - content, FieldType::Structure, fields};
            GString field;
            Span s;
            bool named = locatedField(root, at - content, name ? &field : nullptr, &s);
            if (named) {
                // A field never reaches into a child block.
                u64 lo = content + s.first, hi = content + s.end;
                // The loop relies on children in ascending order. With a field at [112, 128) and a
                // child at [120, 124), position 115 gives [112, 120) and position 125 gives [124,
                // 128).
                for (u32 i = 0; i < block->childCount(); ++i) {
                    const BlockBase* c = block->child(i);
                    if (c->start + c->size <= at) lo = std::max(lo, c->start + c->size);
                    else if (c->start > at) {
                        hi = std::min(hi, c->start);
                        break;
                    }
                }
                span->first = lo - top;
                span->end = hi - top;
                if (name) stringAppendFormat(*name, ": %s", field.c_str());
            }
            return true;
        }
    }
    // A position behind the first child but in no child keeps its single row under the block's
    // name.
    if (at < ownEnd) {
        span->first = block->start - top;
        span->end = ownEnd - top;
    }
    return true;
}

const char* ByteSourceModel::cellText(GString& scratch, u64 row, i32 column) {
    stringClear(scratch);
    if (row >= length) return nullptr;
    switch (column) {
    case 0: {
        Span span;
        fieldAt(row, &scratch, &span);
        return scratch.c_str();
    }
    case 1:
        // Signed, so rows before the origin count below zero: row 16 with origin 32 shows -16 in
        // decimal.
        stringFormat(scratch, (guiSettings.viewFlags & 1) ? "%08llXH" : "%lld", (long long)((i64)row - origin));
        return scratch.c_str();
    case 2:
    case 3: {
        const u8* bytes = nullptr;
        u32 n = bytesAt(row, &bytes);
        if (!n) return nullptr;
        if (!viewAsTexts(guiSettings.viewMode, bytes, n, column == 2 ? &scratch : nullptr,
                         column == 3 ? &scratch : nullptr))
            return guiText(GuiText::BinViewShortData);
        return scratch.c_str();
    }
    default:
        return nullptr;
    }
}

// Merges the rows of one field in column 0: for the span [8, 12), row 10 reports 4 rows and offset
// 2. Other columns stay single cells.
void ByteSourceModel::cellSpan(u64 row, i32 column, u64* rows, i32* columns, u64* rowOffset, i32* columnOffset) {
    *rows = 1;
    *columns = 1;
    *rowOffset = 0;
    *columnOffset = 0;
    if (column != 0 || row >= length) return;
    Span span;
    fieldAt(row, nullptr, &span);
    // A view length shorter than the source can cut a field, and the merged cell must not pass the
    // last row.
    span.end = std::min(span.end, length);
    if (span.first > row || span.end <= row) return;
    *rows = span.end - span.first;
    *rowOffset = row - span.first;
}

// The cast is unchecked: the view must have been given a ByteSourceModel, as createBinView does.
ByteSourceModel* modelOf(const GTable* view) { return static_cast<ByteSourceModel*>(view->model()); }
}  // namespace

void GBinView::setSource(BlockBase* blocks, BlockDataSource* source, bool owned, i64 length) {
    ByteSourceModel* m = modelOf(this);
    // Passing the current source again must not drop it, since it is used further down.
    if (m->source != source) m->dropSource();
    m->source = source;
    m->owned = source && owned;
    m->blocks = blocks;
    if (source) {
        source->reset();
        // A negative length means the whole source; a larger one is cut to the source's size.
        m->length = length < 0 ? source->size() : std::min<u64>((u64)length, source->size());
    } else {
        m->length = 0;
    }
    reload(0);
    invalidate();
}

void GBinView::setRootField(const FieldDescriptor* root) {
    modelOf(this)->rootField = root;
    invalidate();
}

void GBinView::setOrigin(i64 origin) {
    modelOf(this)->origin = origin;
    invalidate();
}

i64 GBinView::origin() const { return modelOf(this)->origin; }

i64 GBinView::caretPosition() { return selection()->caret(); }

BlockDataSource* GBinView::source() const { return modelOf(this)->source; }

void GBinView::setBaseOffset(i64 offset) {
    // An unchanged offset sends nothing, so a listener that sets the same value back does not
    // start a loop. setOrigin itself does not notify.
    if (offset == origin()) return;
    setOrigin(offset);
    GControlNotification n;
    n.source = this;
    n.code = ViewBaseOffsetChanged;
    n.value = 0;
    notifyUp(this, &n);
}

GBinView* createBinView(GLayoutItem* parent, GWindow* owner, const char* alignment) {
    GTableDesc desc;
    desc.columnCount = 4;
    desc.columnSpec = guiText(GuiText::BinViewColumns);
    desc.flags |= TableMultiSelect;
    desc.model = new ByteSourceModel;
    GBinView* view = new GBinView(owner);
    // On failure both the model and the view are deleted here and the parent has not been touched.
    if (!view->create(desc)) {
        delete desc.model;
        delete view;
        return nullptr;
    }
    if (parent) parent->addChild(view);
    setAlignmentCode(view, alignment);
    return view;
}
