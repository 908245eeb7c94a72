/*
 * Registers the action records of the row menu before the program's main code runs, then shows
 * that menu and runs what is chosen. Keyboard use enters at showCaretRowMenu, which works out a
 * point beside the caret cell and passes it to showRowMenu. That method moves the caret, asks the
 * provider in force to fill a popup, tracks it, and hands a positive choice back to the same
 * provider. The shared default provider fills from a fixed id list and routes the command upward,
 * starting at the table.
 */
#include "gui/views/table_menu.h"

#include <windows.h>

#include <algorithm>

#include "gui/kernel/gui_texts.h"
#include "gui/kernel/item_base.h"
#include "gui/kernel/life_record.h"
#include "gui/menus/action_table.h"
#include "gui/menus/action_texts.h"
#include "gui/menus/menu_tracking.h"
#include "gui/menus/popup_menu.h"
#include "gui/views/table.h"

namespace {
struct TableActionName {
    u32 id;
    const char* name;
    GuiText title;
};
const TableActionName kTableActions[] = {
    {TableCopy, "GTable_COPY", GuiText::TableCopy},
    {TableFormatMenu, "GTable_FORMAT", GuiText::TableFormat},
    {TableFitAllByContent, "GTable_FORMAT_ALL_BY_CONTENT", GuiText::TableFormatAllByContent},
    {TableFitAllByContentAndHeader, "GTable_FORMAT_ALL_BY_CONTENT_AND_HEADER", GuiText::TableFormatAllByContentAndHeader},
    {TableFitCurrentByContent, "GTable_FORMAT_CURRENT_BY_CONTENT", GuiText::TableFormatCurrentByContent},
    {TableFitCurrentByContentAndHeader, "GTable_FORMAT_CURRENT_BY_CONTENT_AND_HEADER",
     GuiText::TableFormatCurrentByContentAndHeader},
    {TableFormatAuto, "GTable_FORMAT_AUTO", GuiText::TableFormatAuto},
    {TableViewOffsetAsHex, "GTable_VIEW_OFFSET_AS_HEX", GuiText::TableViewOffsetAsHex},
    {TableViewOffsetAsHex + 1, "GTable_VIEW_SIZE_AS_HEX", GuiText::TableViewSizeAsHex},
    {TableViewCountAsHex, "GTable_VIEW_COUNT_AS_HEX", GuiText::TableViewCountAsHex},
    {TableSetBaseOffset, "GTable_SET_BASE_OFFSET", GuiText::TableSetBaseOffset},
    {TableZeroBaseOffset, "GTable_ZERO_BASE_OFFSET", GuiText::TableZeroBaseOffset},
    {TableViewAsMenu, "GTable_VIEW_AS_MENU", GuiText::TableViewAs},
    {TableViewAsFirst, "GTable_VIEW_AS_SBYTE", GuiText::TableViewAsSByte},
    {TableViewAsFirst + 1, "GTable_VIEW_AS_UBYTE", GuiText::TableViewAsUByte},
    {TableViewAsFirst + 2, "GTable_VIEW_AS_SWORD", GuiText::TableViewAsSWord},
    {TableViewAsFirst + 3, "GTable_VIEW_AS_UWORD", GuiText::TableViewAsUWord},
    {TableViewAsFirst + 4, "GTable_VIEW_AS_SDWORD", GuiText::TableViewAsSDWord},
    {TableViewAsFirst + 5, "GTable_VIEW_AS_UDWORD", GuiText::TableViewAsUDWord},
    {TableViewAsFirst + 6, "GTable_VIEW_AS_SQWORD", GuiText::TableViewAsSQWord},
    {TableViewAsFirst + 7, "GTable_VIEW_AS_UQWORD", GuiText::TableViewAsUQWord},
    {TableViewAsFirst + 8, "GTable_VIEW_AS_FLOAT", GuiText::TableViewAsFloat},
    {TableViewAsFirst + 9, "GTable_VIEW_AS_DOUBLE", GuiText::TableViewAsDouble},
    {TableViewAsLast, "GTable_VIEW_AS_ASCII", GuiText::TableViewAsAscii},
};
const i32 kTableActionCount = (i32)(sizeof kTableActions / sizeof kTableActions[0]);

const i32 kFormatItems[] = {TableFitAllByContent, TableFitAllByContentAndHeader, TableFitCurrentByContent,
                            TableFitCurrentByContentAndHeader};
// Used as action ids under TableViewAsMenu, so each number has to be the id of a registered
// action.
const i32 kViewAsItems[] = {155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165};
// The row menu: -1 is a separator.
const i32 kRowMenuItems[] = {TableCopy,        TableFormatMenu,     TableFormatAuto, -1, TableViewOffsetAsHex,
                             TableViewOffsetAsHex + 1, TableViewCountAsHex, -1, TableSetBaseOffset,
                             TableZeroBaseOffset, -1, TableViewAsMenu};

// registerAction gets the address of each element, so the records need static storage. They also
// have to be defined before tableActionRegistrar: objects in one source file are initialised in
// order of definition.
GActionItem tableActions[kTableActionCount];

struct TableActionRegistrar {
    TableActionRegistrar() {
        for (i32 i = 0; i < kTableActionCount; ++i) {
            GActionItem& a = tableActions[i];
            a.id = kTableActions[i].id;
            a.keyName = kTableActions[i].name;
            // Stores the address of the slot in kxguiTexts, not the text, so a reader of the title
            // sees what the slot holds at that moment.
            a.title = const_cast<char**>(&kxguiTexts[(u32)kTableActions[i].title]);
            // Only the two popup entries take a group description and a list of child ids; the
            // others keep the defaults of GActionItem.
            if (a.id == TableFormatMenu) {
                a.description = const_cast<char**>(&kxguiTexts[(u32)GuiText::TableFormatGroup]);
                a.flags = ActionPopup;
                a.subItems = kFormatItems;
                a.subItemCount = (i32)(sizeof kFormatItems / sizeof kFormatItems[0]);
            } else if (a.id == TableViewAsMenu) {
                a.description = const_cast<char**>(&kxguiTexts[(u32)GuiText::TableViewAsGroup]);
                a.flags = ActionPopup;
                a.subItems = kViewAsItems;
                a.subItemCount = (i32)(sizeof kViewAsItems / sizeof kViewAsItems[0]);
            }
            registerAction(&a);
        }
    }
} tableActionRegistrar;
}  // namespace

void GTableMenuProvider::fillMenu(GTable& table, GMenu& menu, i64, i32) {
    fillMenuFromIds(&table, menu, kRowMenuItems, (i32)(sizeof kRowMenuItems / sizeof kRowMenuItems[0]), MenuContext);
}

// The query carries the command alone. Row and column are dropped, but showRowMenu has already put
// the caret on that row.
void GTableMenuProvider::runCommand(GTable& table, i32 command, i64, i32) {
    GStateQuery query;
    query.command = (u32)command;
    routeStateQuery(&table, QueryExecute, &query);
}

GTableMenuProvider* defaultTableMenuProvider() {
    static GTableMenuProvider provider;
    return &provider;
}

GTableMenuProvider* GTable::rowMenuProvider() const {
    return menuProvider ? menuProvider : defaultTableMenuProvider();
}

// Passing the current provider again must return early, or an owned one would be deleted and then
// kept. Null drops back to the shared default, which is marked as not owned and so is not deleted
// here, but still gets its attach call.
void GTable::setMenuProvider(GTableMenuProvider* provider) {
    if (provider == menuProvider) return;
    if (ownsMenuProvider) delete menuProvider;
    menuProvider = provider;
    ownsMenuProvider = provider != nullptr;
    rowMenuProvider()->attach(this);
}

void GTable::showRowMenu(u64 row, i32 column, i32 x, i32 y) {
    if (row >= rows) return;
    // Selection changes, filling the menu and tracking it can all run code that destroys the
    // table, so the guard is asked after these steps before any member is touched again.
    LifeGuard guard(lifeRecord());
    // The row takes the click as the caret; a selected row keeps the selection around it.
    if (!selectionModel->isSelected((i64)row)) {
        selectionModel->onClick((i64)row, column, *this);
    } else {
        selectionModel->setCaret((i64)row);
        selectionModel->setColumn(column);
        markDirty(TableCaretMoved);
    }
    if (!guard.alive()) return;
    scrollToRow((i64)row);
    invalidate();
    GTableMenuProvider* provider = rowMenuProvider();
    GPopupMenu menu;
    provider->fillMenu(*this, menu, (i64)row, column);
    if (!guard.alive()) return;
    // Zero or a negative result runs nothing.
    i32 chosen = trackPopupMenu(this, menu, x, y, 0);
    if (chosen > 0 && guard.alive()) provider->runCommand(*this, chosen, (i64)row, column);
}

void GTable::showCaretRowMenu() {
    i64 caret = selectionModel->caret();
    if (caret < 0 || (u64)caret >= rows) return;
    i32 column = selectionModel->column();
    // The caret column may be unset, out of range or hidden. The first visible column in display
    // order then stands in, and with none visible there is no menu.
    if (column < 0 || column >= columnCount || !columns[column].visible) {
        column = -1;
        for (i32 p = 0; p < columns.count() && column < 0; ++p)
            if (columns[columns.atPosition(p)].visible) column = columns.atPosition(p);
        if (column < 0) return;
    }
    scrollToRow(caret);
    // Below the caret cell's left end, kept inside the window.
    RECT cell = cellRect((u64)caret, column);
    RECT client;
    GetClientRect(hwnd, &client);
    // With a client width of 200, a cell starting at -30 gives x = 0 and one starting at 500 gives
    // 199. Likewise y stays below the header and above the window's bottom edge.
    i32 x = std::min(std::max<i32>(cell.left + 4, 0), (i32)client.right - 1);
    i32 y = std::min(std::max<i32>(cell.bottom, headerHeightPixels()), (i32)client.bottom - 1);
    showRowMenu((u64)caret, column, x, y);
}
