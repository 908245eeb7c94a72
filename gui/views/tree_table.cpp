/*
 * Shows a tree of BlockBase nodes as a flat table. rowNodes lists the shown nodes, parents ahead
 * of their children, and TreeRowModel answers the table's questions from it. Expanding, collapsing
 * and revealing insert or erase runs of that list and set the nodes' state to match, then
 * rowsChanged reloads the table and refits the indent. Keys and mouse clicks lead to toggleRow and
 * its two halves, while painting adds glyphs in front of the first column's text.
 */
#include "gui/views/tree_table.h"

#include <algorithm>
#include <cstring>

#include "core/exceptions.h"
#include "gui/input/cursor.h"
#include "gui/input/input_event.h"
#include "gui/layout/layout_cell.h"
#include "gui/paint/colors.h"
#include "gui/paint/drawing.h"
#include "gui/paint/saved_dc.h"
#include "gui/views/cell_format.h"
#include "gui/views/tree_glyphs.h"

namespace {
// The rows of a tree table, answered by their nodes.
class TreeRowModel : public GTableModel {
public:
    TreeRowModel(GTreeTable* tree, i32 columns) : tree(tree), columns(columns) {}
    u64 rowCount() override { return tree->rowNodes.size(); }
    i32 columnCount() override { return columns; }
    const char* cellText(GString& scratch, u64 row, i32 column) override {
        return tree->rowNodes[row]->columnText(scratch, column, tree->columnContext());
    }
    i32 cellValue(u64 row, i32 column) override { return (i32)tree->rowNodes[row]->columnValue(column); }
    void* cellImage(u64 row, i32 column) override { return column == 0 ? tree->rowNodes[row]->image() : nullptr; }
    // The row is checked here because a format can be asked for in an empty tree. The text, value
    // and image getters index directly and need a valid row.
    GCellFormat* cellFormat(u64 row, i32 column) override {
        void* object = row < tree->rowNodes.size() ? tree->rowNodes[row]->cellObject(column) : nullptr;
        return object ? static_cast<GCellFormat*>(object) : defaultCellFormat();
    }
    void clearRows() override { tree->rowNodes.clear(); }
    // Takes rows out of the list without deleting their nodes. The end is clamped: with 5 rows,
    // removing [3, 10) drops rows 3 and 4.
    void removeRows(u64 first, u64 end) override {
        auto& rows = tree->rowNodes;
        end = std::min<u64>(end, rows.size());
        if (first < end) rows.erase(rows.begin() + (std::ptrdiff_t)first, rows.begin() + (std::ptrdiff_t)end);
    }
    // Rows stand for nodes, so rows given as texts are not taken and the answer is 0 added.
    u64 appendRows(const char* const*, i32) override { return 0; }
    u64 insertRows(u64, const char* const*, i32) override { return 0; }
    void swapRows(u64 a, u64 b) override {
        auto& rows = tree->rowNodes;
        if (a < rows.size() && b < rows.size()) std::swap(rows[a], rows[b]);
    }
    // A tree of more rows than a sort takes keeps its order.
    void sortByColumn(i32 column, bool ascending) override {
        auto& rows = tree->rowNodes;
        if (rows.empty() || rows.size() > MaxSortedRows) return;
        SortedRows sorted = sortModelRowsByText(*this, column, ascending, (i32)rows.size());
        // The sorted entries hold old row numbers, so the new order is built beside the list;
        // writing in place would overwrite rows still to be read.
        std::vector<BlockBase*> order(rows.size());
        for (u32 i = 0; i < sorted.count; ++i) order[i] = rows[sorted[i].row];
        rows.swap(order);
    }

private:
    GTreeTable* tree;
    i32 columns;
};

// What paintTreeGlyphs asks of a node, over the chain from a row's node to its root.
class GlyphNode : public TreeGlyphNode {
public:
    GlyphNode(const BlockBase* node, const GlyphNode* up) : node(node), up(up) {}
    TreeGlyphNode* glyphParent() const override { return const_cast<GlyphNode*>(up); }
    bool hasChildren() const override { return node->hasChildren(); }
    bool isExpanded() const override { return node->state != 0; }
    bool isLastChild() const override {
        // A root has no parent and is therefore never a last child.
        return node->parent && node->parent->child(node->parent->childCount() - 1) == node;
    }

private:
    const BlockBase* node;
    const GlyphNode* up;
};

void writeLabel(GBag& bag, const BlockBase* node) {
    GString label;
    node->displayName(label);
    // The extra byte is the terminating zero, by which readLabel finds the end.
    bagWriteBytes(bag, label.c_str(), label.length + 1);
}

void readLabel(GBag& bag, GString& out) {
    stringClear(out);
    for (u8 c; bagReadU8(bag, &c), c != 0;) stringAppendChar(out, (char)c);
}
}  // namespace

// Appends the node and its shown descendants and returns how many rows that made. A positive depth
// opens that many levels, 0 closes the node, and a negative depth follows the states as they are.
// With depth 1, a node with three leaf children is opened and gives 4 rows, the children being
// closed.
u32 walkTreeRows(BlockBase* node, i32 depth, std::vector<BlockBase*>& rows) {
    rows.push_back(node);
    u32 n = 1;
    if (depth > 0) {
        if (node->hasChildren()) node->state = 1;
        for (u32 i = 0; i < node->childCount(); ++i) n += walkTreeRows(node->child(i), depth - 1, rows);
    } else if (depth == 0) {
        node->state = 0;
    } else if (node->state) {
        // Every child is a row; only the expanded ones show their own.
        for (u32 i = 0; i < node->childCount(); ++i) n += walkTreeRows(node->child(i), depth, rows);
    }
    return n;
}

GTreeTable::~GTreeTable() {
    for (GTreeRoot* holder : roots) {
        // The holder is always the tree's own copy, but the node may belong to someone else.
        if (holder->owned) delete holder->node;
        delete holder;
    }
}

bool GTreeTable::createTree(GTableDesc& desc) {
    delete desc.model;
    desc.model = new TreeRowModel(this, (i32)desc.columnCount);
    // With the flag cleared the table owns the new model, which nobody else keeps.
    desc.flags &= ~(u32)TableModelNotOwned;
    textColour = toolkitColors.text;
    // One column without a header reads as a list on the face.
    if (desc.columnCount == 1 && !(desc.flags & TableHeader)) rowBackground = &toolkitColors.background;
    return create(desc);
}

void GTreeTable::addRoot(GTreeRoot& holder) {
    RedrawLockScope lock(this);
    GTreeRoot* kept = new GTreeRoot(holder);
    // Done after the copy, so that ownership of the node passes to the kept holder and the
    // caller's holder no longer claims it.
    holder.owned = false;
    roots.push_back(kept);
    rowNodes.push_back(kept->node);
    i64 caret = selection()->caret();
    rowsChanged(caret > 0 ? (u64)caret : 0);
    // rowsChanged leaves early for auto-fit tables, so the widths are fitted here.
    if (tableFlags & TableAutoFit) fitColumnWidths(-1, false);
}

void GTreeTable::clearTree() {
    RedrawLockScope lock(this);
    // The rows go and the table reloads before the nodes are deleted, so the reload cannot reach a
    // freed node.
    rowNodes.clear();
    rowsChanged(0);
    for (GTreeRoot* holder : roots) {
        if (holder->owned) delete holder->node;
        delete holder;
    }
    roots.clear();
}

// Lays out all roots again with the meaning of depth that walkTreeRows gives it, and puts the
// caret on row 0.
void GTreeTable::rebuildRows(i32 depth) {
    std::vector<BlockBase*> rows;
    for (GTreeRoot* holder : roots) walkTreeRows(holder->node, depth, rows);
    rowNodes.swap(rows);
    rowsChanged(0);
}

// Has to follow each change to rowNodes. The caret row is clamped to the last row, or to 0 when
// there are none. If the deepest shown node has depth 2, the indent becomes 3 * TreeLevelWidth +
// 2.
void GTreeTable::rowsChanged(u64 caretRow) {
    reload(std::min<u64>(caretRow, rowNodes.empty() ? 0 : rowNodes.size() - 1));
    // The indent column: the deepest level shown.
    if (tableFlags & TableAutoFit) return;
    u32 levels = 1;
    for (const BlockBase* node : rowNodes) levels = std::max(levels, node->depth() + 1);
    i32 width = (i32)levels * TreeLevelWidth + 2;
    if (width == indent) {
        // New rows at the levels shown: the first column only widens for their texts.
        if (!(tableFlags & TableFitFirstColumn) || columns.count() == 0) return;
        const i32 before = columns[0].width;
        fitColumnWidths(0, false);
        // Undoes a narrowing: a column 120 wide that fits to 90 goes back to 120, and the scroll
        // bars are worked out again for it. One that fits to 150 stays there and is repainted.
        if (columns[0].width < before) {
            columns[0].width = before;
            updateScrollBars(nullptr, nullptr, true, true);
        }
        if (columns[0].width != before) invalidate();
        return;
    }
    indent = width;
    if (tableFlags & TableFitFirstColumn) {
        fitColumnWidths(0, false);
        invalidate();
    }
}

// Finds the caret's node again after rows have shifted. If it was collapsed away, the caret falls
// to the given row, the node that was opened or closed.
u64 GTreeTable::caretRowOf(const BlockBase* caret, i64 row) const {
    i64 at = caret ? rowOf(caret) : -1;
    return (u64)(at >= 0 ? at : row);
}

// Relies on children following their parent: for depths 1, 2, 3, 2, 1 the first row has 3.
u32 GTreeTable::visibleRowsOf(u64 row) const {
    // The rows below that are deeper than the node are its visible descendants.
    u32 depth = rowNodes[row]->depth(), n = 0;
    for (u64 r = row + 1; r < rowNodes.size() && rowNodes[r]->depth() > depth; ++r) ++n;
    return n;
}

bool GTreeTable::expandRow(i64 row) {
    if (row < 0 || (u64)row >= rowNodes.size()) return false;
    BlockBase* node = rowNodes[(size_t)row];
    if (node->state || !node->hasChildren()) return false;
    // Taken before the insertion, which shifts the rows the caret number refers to.
    BlockBase* caret = caretNode();
    node->state = 1;
    // Only the direct children become rows, so each must count as closed; a leftover open state
    // would claim rows that are not in the list.
    for (u32 i = 0; i < node->childCount(); ++i) node->child(i)->state = 0;
    rowNodes.insert(rowNodes.begin() + row + 1, (BlockBase**)node->children.data,
                    (BlockBase**)node->children.data + node->childCount());
    rowsChanged(caretRowOf(caret, row));
    return true;
}

bool GTreeTable::collapseRow(i64 row) {
    if (row < 0 || (u64)row >= rowNodes.size()) return false;
    u32 n = visibleRowsOf((u64)row);
    // Covers leaves and nodes already closed.
    if (n == 0) return false;
    BlockBase* caret = caretNode();
    rowNodes.erase(rowNodes.begin() + row + 1, rowNodes.begin() + row + 1 + n);
    rowNodes[(size_t)row]->state = 0;
    rowsChanged(caretRowOf(caret, row));
    return true;
}

bool GTreeTable::toggleRow(i64 row) {
    if (row < 0 || (u64)row >= rowNodes.size()) return false;
    return rowNodes[(size_t)row]->state ? collapseRow(row) : expandRow(row);
}

BlockBase* GTreeTable::caretNode() {
    i64 caret = selection()->caret();
    return caret >= 0 ? rowNode((u64)caret) : nullptr;
}

i64 GTreeTable::rowOf(const BlockBase* node, u64 from) const {
    for (u64 r = from; r < rowNodes.size(); ++r)
        if (rowNodes[r] == node) return (i64)r;
    return -1;
}

// Makes a node a row by opening its ancestors, then moves the caret to it and scrolls there. A
// node whose root is not among the rows is refused.
bool GTreeTable::revealNode(BlockBase* node) {
    if (!node) return false;
    i64 row = rowOf(node);
    if (row < 0) {
        std::vector<BlockBase*> path;
        for (BlockBase* n = node; n; n = n->parent) path.push_back(n);
        row = rowOf(path.back());
        if (row < 0) return false;
        // Goes from the root down. At each turn row is the place of path[i], so its children can
        // be inserted right after it and path[i - 1] looked up from there. For a grandchild of a
        // root, i runs 2, 1.
        for (size_t i = path.size() - 1; i > 0; --i) {
            BlockBase* above = path[i];
            if (!above->state) {
                above->state = 1;
                for (u32 c = 0; c < above->childCount(); ++c) above->child(c)->state = 0;
                rowNodes.insert(rowNodes.begin() + row + 1, (BlockBase**)above->children.data,
                                (BlockBase**)above->children.data + above->childCount());
            }
            row = rowOf(path[i - 1], (u64)row + 1);
            if (row < 0) return false;
        }
        rowsChanged((u64)row);
    }
    setCaretRow((u64)row);
    scrollRowIntoView((u64)row);
    return true;
}

// Writes the path root first, as index and label pairs closed by -1. The third child of the first
// root gives 0, root label, 2, child label, -1; with no caret only the -1 is written.
void GTreeTable::saveCaretPath(GBag& bag) {
    std::vector<BlockBase*> path;
    for (BlockBase* n = caretNode(); n; n = n->parent) path.push_back(n);
    for (size_t i = path.size(); i-- > 0;) {
        BlockBase* n = path[i];
        i32 index = -1;
        if (n->parent) {
            for (u32 c = 0; c < n->parent->childCount(); ++c)
                if (n->parent->child(c) == n) index = (i32)c;
        } else {
            for (size_t r = 0; r < roots.size(); ++r)
                if (roots[r]->node == n) index = (i32)r;
        }
        bagWriteI32(bag, index);
        writeLabel(bag, n);
    }
    bagWriteI32(bag, -1);
}

// Follows a path written by saveCaretPath, starting among the roots while node is null. Both index
// and label must agree at every step, and a partial match reveals nothing. An empty path or a bag
// exception gives false.
bool GTreeTable::restoreCaretPath(GBag& bag) {
    BlockBase* node = nullptr;
    bool matches = true;
    GString label, own;
    try {
        // The whole path is read, whatever matches: what follows it in the bag is someone else's.
        for (;;) {
            i32 index;
            bagReadI32(bag, &index);
            if (index < 0) break;
            readLabel(bag, label);
            if (!matches) continue;
            u32 count = node ? node->childCount() : (u32)roots.size();
            BlockBase* next = (u32)index < count ? (node ? node->child((u32)index) : roots[(size_t)index]->node) : nullptr;
            if (next) next->displayName(own);
            matches = next && strcmp(own.c_str(), label.c_str()) == 0;
            if (matches) node = next;
        }
    } catch (const GBagException&) {
        return false;
    }
    return matches && node && revealNode(node);
}

// With a fixed indent all first-column texts line up behind the deepest level shown. Otherwise the
// text starts 15 pixels into its level, 4 past the box, which spans 2 to 11.
i32 GTreeTable::textIndent(const BlockBase* node) const {
    if (tableFlags & TableFixedIndent) return indent;
    return (i32)node->depth() * TreeLevelWidth + 15;
}

bool GTreeTable::expanderRect(u64 row, RECT* box) {
    BlockBase* node = rowNode(row);
    if (!node || !node->hasChildren()) return false;
    RECT cell = cellRect(row, 0);
    // Must give the same box that paintTreeGlyphs draws, or clicks would miss it.
    i32 x = cell.left + (i32)node->depth() * TreeLevelWidth + 2, y = (cell.top + cell.bottom) / 2 - 1;
    *box = RECT{x, y - 4, x + 9, y + 5};
    return true;
}

void GTreeTable::paint(HDC dc, const RECT& update, bool erase) {
    COLORREF normal = textColour;
    bool disabled = !IsWindowEnabled(hwnd);
    // Cell painting reads textColour, so the grey of a disabled window is swapped in for this call
    // and taken out after it.
    if (disabled) textColour = toolkitColors.darkShade;
    GTable::paint(dc, update, erase);
    textColour = normal;
}

void GTreeTable::paintCell(GSavedDC& dc, const RECT& cell, u64 row, i32 column, bool selected) {
    BlockBase* node = rowNode(row);
    if (column != 0 || !node) return GTable::paintCell(dc, cell, row, column, selected);
    i32 textStart = cell.left + textIndent(node);
    // The glyphs of the node's chain, root last.
    std::vector<GlyphNode> chain;
    u32 depth = node->depth();
    // Each GlyphNode points to the one before it inside this vector, so it must not reallocate
    // while being filled. A node at depth 2 needs 3 entries.
    chain.reserve(depth + 1);
    std::vector<const BlockBase*> up;
    for (const BlockBase* n = node; n; n = n->parent) up.push_back(n);
    // up runs from the node to its root and is read backwards, so a parent is in place before its
    // child and chain.back() is the row's own node.
    for (size_t i = up.size(); i-- > 0;) chain.emplace_back(up[i], chain.empty() ? nullptr : &chain.back());
    RECT gutter{cell.left, cell.top, std::min<LONG>(textStart, cell.right), cell.bottom};
    const COLORREF fill = rowFillColour();
    dc.selectSolidBrush(fill);
    dc.selectPen(textColour);
    paintTreeGlyphs(dc, &chain.back(), gutter, fill, toolkitColors.darkShade);
    if (textStart < cell.right) GTable::paintCell(dc, RECT{textStart, cell.top, cell.right, cell.bottom}, row, 0, selected);
    // The bottom line closes the levels that end at this row.
    dc.selectPen(separatorColour ? *separatorColour : toolkitColors.text);
    i32 from = textStart;
    if (row + 1 >= rowNodes.size()) {
        from = cell.left;
    } else {
        u32 next = rowNodes[row + 1]->depth();
        // If depth 3 is followed by depth 1, the line starts 2 * TreeLevelWidth + 1 pixels left of
        // the text, under the two levels that end. Before a sibling or a child it starts at the
        // text.
        if (next < depth) from -= (i32)(depth - next) * TreeLevelWidth + 1;
    }
    drawHLine(dc, std::max<i32>(from, cell.left), cell.right - 1, cell.bottom - 1);
    drawLine(dc, textStart - 1, cell.top, cell.bottom - 1);
    drawLine(dc, cell.right - 1, cell.top, cell.bottom - 1);
}

// Adds the indent to first-column widths, so that fitting leaves room for the glyphs.
i32 GTreeTable::measureCell(GSavedDC& dc, u64 row, i32 column) {
    i32 width = GTable::measureCell(dc, row, column);
    BlockBase* node = rowNode(row);
    return column == 0 && node ? width + textIndent(node) : width;
}

i32 GTreeTable::handleKey(GInputEvent* event) {
    if (!event->mouse && event->kind == KeyDown && !event->modifiers &&
        (event->key == VK_RETURN || event->key == VK_ADD || event->key == VK_SUBTRACT)) {
        i64 caret = selection()->caret();
        // Plus first tries to expand and Minus to collapse. If that changes nothing, the row is
        // toggled, as for Return, so Plus on an open row closes it. On a leaf nothing changes and
        // the key goes to the base table.
        bool changed = event->key == VK_ADD ? expandRow(caret) : event->key == VK_SUBTRACT && collapseRow(caret);
        if (!changed) changed = toggleRow(caret);
        if (changed) {
            invalidate();
            return 2;
        }
    }
    return GTable::handleKey(event);
}

bool GTreeTable::handleMessage(u32 message, uintptr_t wParam, intptr_t lParam, intptr_t* result) {
    // Sign-extended, since mouse positions can be negative.
    i32 x = (i16)LOWORD(lParam), y = (i16)HIWORD(lParam);
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
        i64 row;
        i32 column;
        RECT box;
        if (cellAt(x, y, &row, &column) && column == 0 &&
            model()->cellFormat((u64)row, 0) == defaultCellFormat() && expanderRect((u64)row, &box)) {
            bool inBox = PtInRect(&box, POINT{x, y}) != FALSE;
            // A click in the box toggles and ends there. A double click elsewhere in the cell
            // toggles too, but still reaches the base table.
            if (inBox || message == WM_LBUTTONDBLCLK) {
                takeFocus();
                toggleRow(row);
                invalidate();
                if (inBox) {
                    *result = 0;
                    return true;
                }
            }
        }
    } else if (message == WM_MOUSEMOVE) {
        i64 row = rowAt(y);
        RECT box;
        if (row >= 0 && expanderRect((u64)row, &box) && PtInRect(&box, POINT{x, y})) {
            setCursorById(IDC_HAND);
            *result = 0;
            return true;
        }
        if (row < 0) setCursorById(IDC_ARROW);
    }
    return GTable::handleMessage(message, wParam, lParam, result);
}

// Returns null when creation fails, with the half-made tree deleted. The parent is optional.
GTreeTable* createTreeTable(GLayoutItem* parent, GWindow* owner, GTableDesc& desc) {
    GTreeTable* tree = new GTreeTable(owner);
    if (!tree->createTree(desc)) {
        delete tree;
        return nullptr;
    }
    if (parent) parent->addChild(tree);
    setAlignmentCode(tree, "UC");
    return tree;
}

GTreeView* createTreeView(GLayoutItem* parent, GWindow* owner, const char* alignment, i32 minRowTextHeight) {
    GTableDesc desc;
    desc.flags &= ~(u32)TableHeader;
    desc.minRowTextHeight = minRowTextHeight;
    GTreeView* view = new GTreeView(owner);
    if (!view->createTree(desc)) {
        delete view;
        return nullptr;
    }
    if (parent) parent->addChild(view);
    // Needs two leading characters, neither of them '*'; otherwise the view keeps its own
    // alignment. The tests run left to right, so a one-character string is not read past its end.
    if (alignment && alignment[0] && alignment[1] && alignment[0] != '*' && alignment[1] != '*')
        setAlignmentCode(view, alignment);
    return view;
}
