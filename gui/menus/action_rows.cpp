/*
 * Fills caller-owned action records from rows of data and keeps one tip slot per action id.
 * Records and tips hold addresses of the module's slots, not the texts, so a text replaced in a
 * slot shows at the next read; storage and slots must outlive their use.
 */
#include "gui/menus/action_rows.h"

void registerActionRows(const ActionRow* rows, i32 count, GActionItem* storage, const char** slots) {
    for (i32 i = 0; i < count; ++i) {
        const ActionRow& row = rows[i];
        GActionItem& a = storage[i];
        a.id = row.id;
        a.keyName = row.name;
        a.title = const_cast<char**>(&slots[row.title]);
        a.description = row.group >= 0 ? const_cast<char**>(&slots[row.group]) : nullptr;
        a.bitmapId = row.image;
        a.flags = row.flags;
        a.subItems = row.items;
        a.subItemCount = row.itemCount;
        registerAction(&a);
    }
}

namespace {
const char** g_tips[ActionTableSize];
}

void registerActionTips(const ActionTipRow* rows, i32 count, const char** slots) {
    // Ids outside 100 to 999 are skipped; id 103 lands in g_tips[3].
    for (i32 i = 0; i < count; ++i)
        if (rows[i].id >= FirstActionId && rows[i].id <= LastActionId) g_tips[rows[i].id - FirstActionId] = &slots[rows[i].tip];
}

const char* actionTipText(const GActionItem* action) {
    const char** tip = action->id >= FirstActionId && action->id <= LastActionId ? g_tips[action->id - FirstActionId] : nullptr;
    return tip && *tip && **tip ? *tip : action->titleText();
}
