/*
 * Builds the texts of actions for menus and tool tips and works out their enabled, checked and
 * image state for an asking window. The window's kind decides which key bindings are named. States
 * come from queries routed up from the window, and an unanswered query has its own fallback in
 * each function. Popups may take their state or image from their sub-items, with a depth limit
 * against items that contain each other.
 */
#include "gui/menus/action_texts.h"

#include <windows.h>

#include "gui/input/key_names.h"
#include "gui/kernel/window.h"
#include "gui/layout/layout_cell.h"
#include "gui/menus/action_rows.h"
#include "gui/menus/action_table.h"
#include "gui/paint/image_list_cache.h"

namespace {
void appendKeyText(GString& out, const GKeyBinding& binding) { keyToText(out, (i32)binding.virtualKey, binding.modifiers); }
}  // namespace

bool routeStateQuery(GWindow* asking, u32 kind, GStateQuery* query) {
    return asking && routeCommandUp(asking->item(), kind, query);
}

u32 appendShortcutTexts(GWindow* asking, GString& out, const GActionItem* action) {
    WindowKind* kind = asking ? windowKindOf(asking) : nullptr;
    // Without a window or a known kind the context is -1, so only the bindings valid everywhere
    // pass. For bindings with contexts -1, 1003 and 1004, a window of kind 1003 gets the first
    // two, and the result is 2.
    i32 context = kind ? (i32)kind->typeId : -1;
    u32 n = 0;
    for (u32 i = 0; i < action->bindingCount; ++i) {
        const GKeyBinding& binding = action->firstBinding[i];
        if (binding.context != -1 && binding.context != context) continue;
        // Tests the count before raising it, so the first name gets no separator.
        if (n++) stringAppend(out, ", ");
        appendKeyText(out, binding);
    }
    return n;
}

GString actionMenuText(const GActionItem* action, GWindow* asking) {
    GString text(action->titleText());
    if (action->bindingCount) {
        GString keys;
        // The names are collected apart, since bindings may exist without one applying to this
        // window; the TAB is then left out.
        if (appendShortcutTexts(asking, keys, action)) {
            stringAppendChar(text, '\t');
            stringAppend(text, keys.c_str());
        }
    }
    return text;
}

namespace {
// A doubled "&&" disappears entirely too; it does not become a single "&".
void appendWithoutAmpersands(GString& out, const char* text) {
    for (; *text; ++text)
        if (*text != '&') stringAppendChar(out, *text);
}
}  // namespace

void actionToolTipText(GString& out, const GActionItem* action, GWindow* asking) {
    stringAssignText(out, "");
    GString keys;
    if (appendShortcutTexts(asking, keys, action)) {
        stringAppendChar(out, '(');
        appendWithoutAmpersands(out, keys.c_str());
        stringAppend(out, ") ");
    }
    appendWithoutAmpersands(out, actionTipText(action));
}

void actionTitleWithDescription(GString& out, const GActionItem* action) {
    stringAssignText(out, "");
    appendWithoutAmpersands(out, action->titleText());
    if (const char* description = action->descriptionText()) {
        stringAppend(out, " (");
        stringAppend(out, description);
        stringAppendChar(out, ')');
    }
}

GString actionTitleWithKey(const GActionItem* action, const GKeyBinding* binding) {
    GString out("");
    appendWithoutAmpersands(out, action->titleText());
    if (binding) {
        stringAppend(out, " (");
        appendKeyText(out, *binding);
        stringAppendChar(out, ')');
    }
    return out;
}

GString actionTitleWithShortcut(const GActionItem* action) {
    return actionTitleWithKey(action, action->bindingCount ? &action->firstBinding[0] : nullptr);
}

namespace {
// Without a window everything counts as enabled. If nobody answers the query, a popup is enabled
// when at least one of its sub-items is, and a plain action is disabled.
bool enabledFor(const GActionItem* action, GWindow* asking, u32 depth) {
    if (!asking) return true;
    GStateQuery query;
    query.command = action->id;
    // An answer of 0 means enabled, and any answer settles the matter, for popups too, before the
    // sub-items are looked at.
    if (routeStateQuery(asking, QueryEnabled, &query)) return query.answer == 0;
    if (!(action->flags & ActionPopup) || depth > 16) return false;
    for (i32 i = 0; i < action->subItemCount; ++i) {
        const GActionItem* sub = actionById(action->subItems[i]);
        if (sub && enabledFor(sub, asking, depth + 1)) return true;
    }
    return false;
}

void* imageListOf(GActionItem* action, GWindow* asking, u32 depth) {
    if (action->subItemCount > 0 && asking && depth < 16) {
        GStateQuery query;
        query.command = action->id;
        if (routeStateQuery(asking, QueryValue, &query)) {
            if (GActionItem* representative = actionById(query.answer)) {
                // The query is asked on each call, so the image follows the sub-action that the
                // window currently names.
                action->image = imageListOf(representative, asking, depth + 1);
                return action->image;
            }
        }
    }
    // The flag is set even when bitmapId is 0, in which case an image put there by other code,
    // such as a swatch, is kept. The list is requested only once per record.
    if (!(action->flags & ActionImageCached)) {
        if (action->bitmapId >= 1) action->image = getImageList(action->bitmapId);
        action->flags |= ActionImageCached;
    }
    return action->image;
}
}  // namespace

bool isActionEnabledFor(const GActionItem* action, GWindow* asking) { return enabledFor(action, asking, 0); }

// Here 1 means checked, unlike the enabled query, where 0 is the positive answer. No window or no
// answer means unchecked.
bool isActionCheckedFor(const GActionItem* action, GWindow* asking) {
    if (!asking) return false;
    GStateQuery query;
    query.command = action->id;
    return routeStateQuery(asking, QueryChecked, &query) && query.answer == 1;
}

void* actionImageList(GActionItem* action, GWindow* asking) { return imageListOf(action, asking, 0); }
