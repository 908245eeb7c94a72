/*
 * Ties an object to its life record and turns a state query into the matching command call, where
 * true means that this item settled the query.
 */
#include "gui/kernel/item_base.h"

GItemBase::GItemBase() { life = new GLifeRecord(this); }

GItemBase::~GItemBase() {
    // The record can outlive the object, so its holders must find null here from now on.
    if (life) life->object = nullptr;
    TaskQueue::clear(pendingTasks);
}

bool GItemBase::answerStateQuery(u32 kind, GStateQuery* query) {
    switch (kind) {
    case QueryEnabled:
        query->answer = commandState(query->command);
        return query->answer != CommandUnknown;
    case QueryExecute: {
        i32 state = commandState(query->command);
        if (state == CommandEnabled) return executeCommand(query->command, query);
        return state == CommandDisabled;  // a disabled command is consumed unexecuted
    }
    case QueryChecked:
        query->answer = commandChecked(query->command);
        return query->answer != CommandUnknown;
    case QueryValue:
        query->answer = commandValue(query->command);
        // -1 stands for no value, so no command can report it as one.
        return query->answer != -1;
    default:
        return false;
    }
}
