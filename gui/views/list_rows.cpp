/*
 * Implements row records, the growing pointer array that owns them, and the one-column table model
 * on top. Texts are copied into new rows, and the row pointers are then put into the array, which
 * deletes them on remove and clear. Model methods check or clamp row numbers against the count
 * before they reach the array. None of them notifies a view, so a caller that changes rows
 * directly has to reload its table.
 */
#include "gui/views/list_rows.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/arrays.h"
#include "core/bag.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "gui/kernel/child_window.h"

ListRow::ListRow(const char* source, u32 value, u32 secondValue)
    : text(copyHeapText(source)), value(value), secondValue(secondValue) {}

ListRow::~ListRow() {
    freeHeapText(&text);
    delete object;
}

u32 rowArrayCapacity(u32 n) {
    // Rounds up to a whole step: 17 gives 32, and 257 uses step 256 and gives 512. Larger arrays
    // grow in larger steps and so are reallocated less often.
    u32 step = n <= 256 ? 16 : n <= 4096 ? 256 : 4096;
    return (n + step - 1) / step * step;
}

void ListRowArray::reserve(u32 n) {
    if (n <= capacity) return;
    capacity = rowArrayCapacity(n);
    data = reinterpret_cast<ListRow**>(ptrArrayRealloc(capacity, reinterpret_cast<void**>(data), count));
}

void ListRowArray::insert(u32 at, ListRow* const* rows, u32 n) {
    if (!n) return;
    // Room is made before anything moves, and this may replace the buffer, so the given pointers
    // must not lie inside this array. The tail is then shifted with memmove because its old and
    // new places can overlap.
    reserve(count + n);
    at = std::min(at, count);
    memmove(data + at + n, data + at, (count - at) * sizeof(ListRow*));
    memcpy(data + at, rows, n * sizeof(ListRow*));
    count += n;
}

void ListRowArray::remove(u32 first, u32 end) {
    end = std::min(end, count);
    // Also catches a first beyond the count, where the subtraction below would wrap.
    if (first >= end) return;
    for (u32 i = first; i < end; ++i) delete data[i];
    memmove(data + first, data + end, (count - end) * sizeof(ListRow*));
    count -= end - first;
}

void ListRowArray::clear() {
    for (u32 i = 0; i < count; ++i) delete data[i];
    arrayFree(*this);
}

void addTextRow(ListRowArray& rows, const char* text) { rows.append(new ListRow(text, 0, 0xFFFFFFFF)); }

void ChoiceList::add(ListRowArray& rows, const char* text, u32 value, u32 secondValue, void* image) {
    ListRow* row = new ListRow(text, value, secondValue);
    if (image) row->object = new ListRowImage(image);
    rows.append(row);
}

const char* ListRowModel::cellText(GString&, u64 row, i32) {
    return row < rows.count ? rows.data[row]->text : nullptr;
}

void ListRowModel::setCellText(u64 row, i32, const char* text) {
    if (row < rows.count) assignHeapText(&rows.data[row]->text, text);
}

i64 ListRowModel::findRowByText(const char* text, i32) {
    for (u32 i = 0; i < rows.count; ++i) {
        const char* cell = rows.data[i]->text;
        // A null text matches only a null text, not an empty one; strcmp is reached only when both
        // exist.
        if (cell == text || (cell && text && strcmp(cell, text) == 0) || (!cell && !text)) return i;
    }
    return -1;
}

void ListRowModel::removeRows(u64 first, u64 end) {
    if (first >= rows.count) return;
    rows.remove((u32)first, (u32)std::min<u64>(end, rows.count));
}

u64 ListRowModel::insertRowRecords(u64 at, ListRow* const* given, u32 n) {
    // The qualified call uses this class's insertRows even when a derived model overrides it.
    if (!given) return ListRowModel::insertRows(at, nullptr, (i32)n);
    rows.insert((u32)std::min<u64>(at, rows.count), given, n);
    return n;
}

u64 ListRowModel::appendRows(const char* const* texts, i32 n) { return insertRows(rows.count, texts, n); }

u64 ListRowModel::insertRows(u64 at, const char* const* texts, i32 n) {
    if (n <= 0) return 0;
    std::vector<ListRow*> made(n);
    // Rows made without texts are all zero, so their secondValue is 0 and not 0xFFFFFFFF.
    for (i32 i = 0; i < n; ++i) made[i] = texts ? new ListRow(texts[i], 0, 0xFFFFFFFF) : new ListRow;
    rows.insert((u32)std::min<u64>(at, rows.count), made.data(), (u32)n);
    return (u64)n;
}

void ListRowModel::sortByColumn(i32, bool ascending) {
    // Equal texts give false in both directions, as std::sort requires; their order among
    // themselves is not kept.
    std::sort(rows.data, rows.data + rows.count, [ascending](const ListRow* a, const ListRow* b) {
        int order = compareTextNoCase(a->text, b->text);
        return ascending ? order < 0 : order > 0;
    });
}

void ListRowModel::swapRows(u64 a, u64 b) {
    if (a < rows.count && b < rows.count) std::swap(rows.data[a], rows.data[b]);
}

void fillRowsFromTextList(ListRowModel& model, GBag& bag, GChildWindow* window) {
    RedrawLockScope lock(window);
    model.clearRows();
    while (bag.pos < bag.size) {
        const char* begin = (const char*)bag.data + bag.pos;
        // The search stops at the bag's end. On a missing zero byte the position stays at the
        // start of the unfinished text.
        const void* end = memchr(begin, 0, bag.size - bag.pos);
        if (!end) throw GBagException();
        u32 length = (u32)((const char*)end - begin);
        // The position moves past the zero byte even for an empty text, or the loop would never
        // end. For the bytes a b 0 0 c 0 it goes 0, 3, 4, 6 and two rows are made.
        bag.pos += length + 1;
        if (length) model.rows.append(new ListRow(begin, 0, 0xFFFFFFFF));
    }
}
