/*
 * Stores table rows as an array of pointers and, on top of that, a grid whose rows are compact
 * blocks of text. The array half handles position, growth and order, and leaves making and freeing
 * a row to makeRow and deleteRow. A grid block holds the texts it was made with; later texts,
 * values and attachments go to a side map keyed by the block's address, so a block must never move
 * while its row exists. Small blocks are carved from shared shelves that count their live rows,
 * larger ones are allocated alone.
 */
#include "gui/views/cell_grid_model.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/format.h"
#include "core/gstring.h"

// ---- row array ----

void GRowArrayModel::clearRows() {
    for (u32 i = 0; i < rows.count; ++i) deleteRow(rows.data[i]);
    arrayFree(rows);
}

// end is exclusive and is cut to the row count. The capacity stays for later insertions.
void GRowArrayModel::removeRows(u64 first, u64 end) {
    if (end > rows.count) end = rows.count;
    if (first >= end) return;
    for (u64 i = first; i < end; ++i) deleteRow(rows.data[i]);
    memmove(rows.data + first, rows.data + end, sizeof(void*) * (rows.count - end));
    rows.count -= (u32)(end - first);
}

// Answers the index actually used, as a position past the end is moved to it. The new slots are
// counted at once but hold null, so the caller has to fill or remove them.
u32 GRowArrayModel::openSlots(u64 at, u32 n) {
    u32 index = at > rows.count ? rows.count : (u32)at;
    if (rows.count + n > rows.capacity) {
        // Doubled: every move of a large array writes fresh memory.
        const u64 wanted = std::max<u64>((u64)rows.count + n, 2ull * rows.capacity);
        // With 100 rows in a capacity of 100, one more row asks for 200. The upper limit keeps the
        // doubled number from wrapping in the cast to 32 bits.
        u32 capacity = growCapacity((u32)std::min<u64>(wanted, 0xFFFFF000u));
        rows.data = ptrArrayRealloc(capacity, rows.data, rows.count);
        rows.capacity = capacity;
    }
    if (index < rows.count) memmove(rows.data + index + n, rows.data + index, sizeof(void*) * (rows.count - index));
    for (u32 i = 0; i < n; ++i) rows.data[index + i] = nullptr;
    rows.count += n;
    return index;
}

u64 GRowArrayModel::insertRows(u64 at, const char* const* texts, i32 n) {
    if (n <= 0) return 0;
    i32 step = columnCount();
    u32 index = openSlots(at, (u32)n);
    for (i32 i = 0; i < n; ++i) {
        try {
            // The texts lie row after row: with 3 columns, row 2 starts at texts[6].
            rows.data[index + i] = makeRow(texts ? texts + (size_t)i * step : nullptr);
        } catch (...) {
            // The rows not made close up again.
            memmove(rows.data + index + i, rows.data + index + n, sizeof(void*) * (rows.count - index - n));
            // If the third of 5 rows fails (i = 2), the count drops by 3 and the first two rows
            // stay.
            rows.count -= (u32)(n - i);
            throw;
        }
    }
    return (u64)n;
}

// The model takes the rows over and later frees them through deleteRow, so they must have been
// made the way its makeRow does.
void GRowArrayModel::insertRowPointers(u64 at, void* const* made, i32 n) {
    if (n <= 0) return;
    u32 index = openSlots(at, (u32)n);
    memcpy(rows.data + index, made, sizeof(void*) * n);
}

// order[i] is the old index of the row that comes to place i: {2, 0, 1} turns A, B, C into C, A,
// B. It must name each of the first n rows once; a repeated index would have a row freed twice.
void GRowArrayModel::reorder(const u64* order, u32 n) {
    std::vector<void*> placed(n);
    for (u32 i = 0; i < n; ++i) placed[i] = rows.data[order[i]];
    memcpy(rows.data, placed.data(), sizeof(void*) * n);
}

void GRowArrayModel::sortByColumn(i32 column, bool ascending) {
    if (rows.count < 2) return;
    SortedRows sorted = sortModelRowsByText(*this, column, ascending, (i32)rows.count);
    std::vector<u64> order(sorted.count);
    for (u32 i = 0; i < sorted.count; ++i) order[i] = sorted[i].row;
    reorder(order.data(), sorted.count);
}

void GRowArrayModel::swapRows(u64 a, u64 b) {
    if (a >= rows.count || b >= rows.count) return;
    std::swap(rows.data[a], rows.data[b]);
}

// ---- cell grid ----

const char* GCellGridModel::madeText(const RowBlock* row, i32 column) {
    // After the header each column has a flag byte, followed by a terminated text when the flag is
    // 1. "ab", null, "c" is stored as 1 a b 0, 0, 1 c 0, so reaching a column means stepping over
    // those before it.
    const char* p = reinterpret_cast<const char*>(row + 1);
    for (i32 c = 0; c < column; ++c)
        if (*p++) p += strlen(p) + 1;
    return *p ? p + 1 : nullptr;
}

const char* GCellGridModel::textOf(const RowBlock* row, i32 column) const {
    if (row->hasExtras) {
        const CellExtras& e = extras.find(row)->second[(size_t)column];
        // textSet and not the pointer decides, so a cell set to null reads as null and does not
        // fall back to its first text.
        if (e.textSet) return e.text;
    }
    return madeText(row, column);
}

GCellGridModel::RowBlock* GCellGridModel::rowAt(u64 row, i32 column) {
    if (row >= rowCount() || column < 0 || column >= columns) return nullptr;
    return static_cast<RowBlock*>(this->row(row));
}

GCellGridModel::CellExtras* GCellGridModel::extrasOf(RowBlock* row, i32 column) {
    return row->hasExtras ? &extras.find(row)->second[(size_t)column] : nullptr;
}

GCellGridModel::CellExtras* GCellGridModel::makeExtras(RowBlock* row, i32 column) {
    if (!row->hasExtras) {
        // The flag is raised only after the vector has its full size, because lookups trust it and
        // do not check the map's answer.
        extras[row].resize((size_t)columns);
        row->hasExtras = 1;
    }
    return extrasOf(row, column);
}

const char* GCellGridModel::cellText(GString&, u64 row, i32 column) {
    RowBlock* r = rowAt(row, column);
    return r ? textOf(r, column) : nullptr;
}

void GCellGridModel::setCellText(u64 row, i32 column, const char* text) {
    RowBlock* r = rowAt(row, column);
    if (!r) return;
    CellExtras* e = makeExtras(r, column);
    // Copied before the old text is freed, since the caller may pass the cell's own current text.
    char* copy = copyHeapText(text);
    delete[] e->text;
    e->text = copy;
    e->textSet = true;
}

i32 GCellGridModel::cellValue(u64 row, i32 column) {
    RowBlock* r = rowAt(row, column);
    CellExtras* e = r ? extrasOf(r, column) : nullptr;
    return e ? e->value : 0;
}

void GCellGridModel::setCellValue(u64 row, i32 column, i32 value) {
    if (RowBlock* r = rowAt(row, column)) makeExtras(r, column)->value = value;
}

GCommonObject* GCellGridModel::attachment(u64 row, i32 column) {
    RowBlock* r = rowAt(row, column);
    CellExtras* e = r ? extrasOf(r, column) : nullptr;
    return e ? e->attachment : nullptr;
}

void GCellGridModel::setAttachment(u64 row, i32 column, GCommonObject* object) {
    RowBlock* r = rowAt(row, column);
    // Setting the same object again must stop here, or it would be deleted and then kept.
    if (!r || attachment(row, column) == object) return;
    CellExtras* e = makeExtras(r, column);
    delete e->attachment;
    e->attachment = object;
}

i64 GCellGridModel::findRowByText(const char* text, i32 column) {
    if (!text || column < 0 || column >= columns) return -1;
    u64 n = rowCount();
    for (u64 r = 0; r < n; ++r) {
        const char* cellText = textOf(static_cast<RowBlock*>(row(r)), column);
        if (cellText && (cellText == text || strcmp(cellText, text) == 0)) return (i64)r;
    }
    return -1;
}

void GCellGridModel::sortByColumn(i32 column, bool ascending) {
    if (rowCount() < 2 || column < 0 || column >= columns) return;
    auto text = [this, column](void* r) {
        const char* t = textOf(static_cast<RowBlock*>(r), column);
        return t ? t : "";
    };
    // Equal rows must compare false in both directions, as std::sort requires, and may change
    // places. Only the pointers move, so the side map stays valid.
    std::sort(rowSlots(), rowSlots() + rowCount(), [&](void* a, void* b) {
        int c = compareTextNoCase(text(a), text(b));
        return ascending ? c < 0 : c > 0;
    });
}

namespace {
const u32 kShelfBytes = 1 << 16;
}

GCellGridModel::~GCellGridModel() {
    // The rows go first, while this class's deleteRow can still be called and the shelf they count
    // on exists. The current shelf is kept even when empty, so it is freed here.
    clearRows();
    delete[] reinterpret_cast<char*>(shelf);
}

void* GCellGridModel::makeRow(const char* const* texts) {
    // The lengths of the first few texts, measured once.
    const i32 kept = 8;
    size_t lengths[kept];
    size_t size = sizeof(RowBlock) + (size_t)columns;
    if (texts)
        for (i32 c = 0; c < columns; ++c) {
            const size_t n = texts[c] ? strlen(texts[c]) + 1 : 0;
            if (c < kept) lengths[c] = n;
            size += n;
        }
    // Rounded up so that the next block on the shelf starts aligned.
    size = (size + alignof(RowBlock) - 1) & ~(alignof(RowBlock) - 1);
    char* block;
    u32 offset = 0;
    // Blocks over 16384 bytes get their own allocation and keep offset 0, which no shelf block can
    // have because the shelf header lies there. Offsets inside a shelf stay below 65536 and fit
    // the 16-bit field.
    if (size <= kShelfBytes / 4) {
        if (!shelf || shelf->used + size > kShelfBytes) {
            Shelf* fresh = reinterpret_cast<Shelf*>(new char[kShelfBytes]);
            *fresh = Shelf{0, (u32)sizeof(Shelf), 0};
            // The full one stays while rows of it do.
            if (shelf && shelf->rows == 0) delete[] reinterpret_cast<char*>(shelf);
            shelf = fresh;
        }
        offset = shelf->used;
        block = reinterpret_cast<char*>(shelf) + offset;
        shelf->used += (u32)size;
        ++shelf->rows;
    } else {
        block = new char[size];
    }
    RowBlock* row = new (block) RowBlock{(u16)offset, 0};
    char* next = reinterpret_cast<char*>(row + 1);
    for (i32 c = 0; c < columns; ++c) {
        const char* t = texts ? texts[c] : nullptr;
        *next++ = t != nullptr;
        if (!t) continue;
        const size_t n = c < kept ? lengths[c] : strlen(t) + 1;
        memcpy(next, t, n);
        next += n;
    }
    return row;
}

void GCellGridModel::deleteRow(void* row) {
    RowBlock* block = static_cast<RowBlock*>(row);
    if (block->hasExtras) {
        // The map entry has to go with the block: a later row may get the same address.
        auto found = extras.find(block);
        for (CellExtras& e : found->second) {
            delete e.attachment;
            delete[] e.text;
        }
        extras.erase(found);
    }
    if (!block->shelfOffset) {
        delete[] reinterpret_cast<char*>(block);
        return;
    }
    // The stored offset leads back from the block to its shelf, whose last row decides what
    // becomes of the memory.
    Shelf* from = reinterpret_cast<Shelf*>(reinterpret_cast<char*>(block) - block->shelfOffset);
    if (--from->rows > 0) return;
    if (from == shelf) from->used = (u32)sizeof(Shelf);  // carved again from the start
    else delete[] reinterpret_cast<char*>(from);
}
