/*
 * Shows a file's blocks as a tree table whose columns take their number format and base offset
 * from blockColumns. createFileBlockTree builds the tree and adds it to a layout parent if there
 * is one.
 */
#include "gui/views/file_block_tree.h"

#include "gui/kernel/gui_texts.h"
#include "gui/layout/layout_cell.h"
#include "gui/paint/gui_settings.h"

i64 GFileBlockTree::caretBlockOffset() {
    BlockBase* node = caretNode();
    return node ? (i64)node->start : 0;
}

void* GFileBlockTree::columnContext() {
    // Copied on each call, so changed settings apply the next time the context is fetched.
    blockColumns.viewFlags = guiSettings.viewFlags;
    return &blockColumns;
}

void GFileBlockTree::getPreferredSize(i32* width, i32* height) {
    GTreeTable::getPreferredSize(width, height);
    // Visible columns from position 3 on are taken off the full width: widths of 60 and 80 lessen
    // it by 61 + 81 = 142.
    for (i32 position = 3; position < columns.count(); ++position) {
        const GTableColumn& column = columns[columns.atPosition(position)];
        if (column.visible) *width -= column.width + 1;
    }
}

void GFileBlockTree::setBaseOffset(i64 offset) {
    blockColumns.origin = offset;
    invalidate();
}

GFileBlockTree* createFileBlockTree(GLayoutItem* parent, GWindow* owner) {
    GTableDesc desc;
    desc.flags = 0x50BA0;
    desc.columnCount = BlockColumnCount;
    desc.columnSpec = guiText(GuiText::BlockTreeColumns);
    GFileBlockTree* tree = new GFileBlockTree(owner);
    if (!tree->createTree(desc)) {
        delete tree;
        return nullptr;
    }
    if (parent) parent->addChild(tree);
    setAlignmentCode(tree, "UC");
    return tree;
}
