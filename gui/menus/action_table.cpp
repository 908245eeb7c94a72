/*
 * Finds actions by id or key name, and keeps the window kinds with the menu and tool-bar specs
 * linked under each. An id indexes the table directly, where a newer record covers an older one;
 * names go through a sorted index that is rebuilt at the first lookup after a change. Specs hang
 * in a two-way list whose order is that of linking, while collectSpecs sorts by placement.
 * Deleting a user-made spec frees it at once, or parks it in retiredSpecs while that is set.
 */
#include "gui/menus/action_table.h"

#include "gui/frame/app_window.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/gstring.h"
#include "gui/controls/tool_bar.h"
#include "gui/kernel/window.h"

GActionItem* actionTable[ActionTableSize];

namespace {
WindowKind* g_kinds = nullptr;

struct NameEntry {
    const char* name;
    i32 id;
};
// Borrows the keyName pointers of the records on top of their slots, so those texts must live as
// long as the record is registered; covered records are not found by name.
std::vector<NameEntry> g_names;
bool g_namesStale = true;

void buildNameIndex() {
    g_names.clear();
    for (GActionItem* action : actionTable)
        if (action && action->keyName && *action->keyName) g_names.push_back({action->keyName, (i32)action->id});
    // The lookup is a binary search with the same strcmp order. Key names should be unique, since
    // std::sort leaves equal ones in no set order.
    std::sort(g_names.begin(), g_names.end(),
              [](const NameEntry& a, const NameEntry& b) { return strcmp(a.name, b.name) < 0; });
    g_namesStale = false;
}
}  // namespace

GActionItem* actionById(i32 id) {
    if (id < (i32)FirstActionId || id > (i32)LastActionId) return nullptr;
    return actionTable[id - FirstActionId];
}

void registerAction(GActionItem* action) {
    if (action->id < FirstActionId || action->id > LastActionId) return;
    GActionItem*& slot = actionTable[action->id - FirstActionId];
    if (slot == action) return;
    unregisterAction(action);  // a record registered again moves to the top
    // The slot is a reference, so it now shows what unregisterAction left. With B over A,
    // registering A again takes A out from below and then puts it over B.
    action->covered = slot;
    slot = action;
    g_namesStale = true;
}

void unregisterAction(GActionItem* action) {
    if (action->id < FirstActionId || action->id > LastActionId) return;
    // Walking the address of each link treats the slot and the covered fields alike, so a record
    // can leave from the top or from the middle of the chain. The id must not change while the
    // record is registered, because it selects the chain searched.
    for (GActionItem** at = &actionTable[action->id - FirstActionId]; *at; at = &(*at)->covered) {
        if (*at != action) continue;
        *at = action->covered;
        action->covered = nullptr;
        g_namesStale = true;
        return;
    }
}

// Needed after changing the keyName of a registered record or writing to actionTable directly;
// only registering and unregistering mark the index themselves.
void markActionNamesStale() { g_namesStale = true; }

i32 actionIdByName(const char* keyName) {
    if (!keyName || !*keyName) return -1;
    if (g_namesStale) buildNameIndex();
    auto at = std::lower_bound(g_names.begin(), g_names.end(), keyName,
                               [](const NameEntry& e, const char* key) { return strcmp(e.name, key) < 0; });
    // lower_bound gives the first name not less than the key, which may be a different name or the
    // end.
    if (at == g_names.end() || strcmp(at->name, keyName) != 0) return -1;
    return at->id;
}

// ---- window kinds ----

WindowKind* firstWindowKind() { return g_kinds; }

// The kind must not be in the list yet: registering the head twice would make it its own
// successor, and walks over the list would not end.
void registerWindowKind(WindowKind* kind) {
    kind->next = g_kinds;
    g_kinds = kind;
}

void unregisterWindowKind(WindowKind* kind) {
    for (WindowKind** at = &g_kinds; *at; at = &(*at)->next)
        if (*at == kind) {
            *at = kind->next;
            kind->next = nullptr;
            return;
        }
}

WindowKind* findWindowKindByName(const char* name) {
    if (!name) return nullptr;
    for (WindowKind* kind = g_kinds; kind; kind = kind->next)
        if (kind->name && strcmp(kind->name, name) == 0) return kind;
    return nullptr;
}

i32 windowKindIdByName(const char* name) {
    if (!name || !*name) return -1;
    WindowKind* kind = findWindowKindByName(name);
    // An unknown name gives -2 because -1 already stands for an empty name and, as a binding's
    // context, for everywhere.
    return kind ? (i32)kind->typeId : -2;
}

// Climbs the owners to the first window whose item is a parent window, then looks for its kind.
// Running out of owners gives null.
WindowKind* windowKindOf(GWindow* window) {
    while (window && !window->item()->asParentWindow()) window = window->ownerWindow();
    if (!window) return nullptr;
    // The kind of the page shown, where the window is a real application window.
    if (auto* app = dynamic_cast<GAppWindow*>(window)) {
        if (app->currentKind) return app->currentKind;
    }
    // Exact type ids are tried over the whole list before isKindOf, so a looser match that was
    // registered later cannot win over the window's own kind.
    for (WindowKind* kind = g_kinds; kind; kind = kind->next)
        if (kind->typeId == window->typeId()) return kind;
    for (WindowKind* kind = g_kinds; kind; kind = kind->next)
        if (window->isKindOf(kind->typeId)) return kind;
    return nullptr;
}

// ---- menu and tool-bar definitions ----

const char* WindowKind::displayName() const {
    if (title && *title && **title) return *title;
    return name ? name : "";
}

namespace {
// Searches depth first through the sub-items. The depth limit ends the search when an item lists
// itself, directly or through others; separators have no record and are passed over.
bool idsOffer(const i32* ids, i32 count, i32 action, i32 depth) {
    for (i32 i = 0; i < count; ++i) {
        if (ids[i] == action) return true;
        GActionItem* item = actionById(ids[i]);
        if (item && item->subItems && depth < 16 && idsOffer(item->subItems, item->subItemCount, action, depth + 1))
            return true;
    }
    return false;
}
}  // namespace

bool WindowKind::offersAction(i32 action) const {
    for (GToolBarSpec* spec = firstSpec; spec; spec = spec->next)
        if (idsOffer(spec->activeIds(), spec->activeCount(), action, 0)) return true;
    return false;
}

// Falls back from the user's title to the localised one, then to the name. An empty user title
// counts as none, but an empty localised text is returned as it is.
const char* GToolBarSpec::displayTitle() const {
    if (userTitle && *userTitle) return userTitle;
    return title && *title ? *title : (name ? name : "");
}

// With customised cleared, activeIds gives the default list again; a user-made record has none and
// ends up empty. The placement p1 to p4 is left to resetAllToolBarSpecs.
void GToolBarSpec::resetUser() {
    customised = 0;
    arrayFree(userIds);
    if (!userMade()) freeHeapText(&userTitle);  // a user-made record's title is its name
    shown = defaultShown;
}

// The old text is freed before the new one is copied, so text must not be this record's own
// userTitle. For a user-made record, name pointed at the freed text and has to be set again before
// the bars are told.
void GToolBarSpec::setUserTitle(const char* text) {
    freeHeapText(&userTitle);
    userTitle = text ? copyHeapText(text) : nullptr;
    if (!userMade()) return;
    name = userTitle;
    renameToolBarSpec(this);
}

void linkSpec(WindowKind* kind, GToolBarSpec* spec) {
    spec->kind = kind;
    spec->next = nullptr;
    spec->previous = kind->lastSpec;
    if (kind->lastSpec)
        kind->lastSpec->next = spec;
    else
        kind->firstSpec = spec;
    kind->lastSpec = spec;
}

void unlinkSpec(GToolBarSpec* spec) {
    WindowKind* kind = spec->kind;
    // A null kind marks a record that is in no list, so unlinking twice does nothing.
    // deleteUserSpec relies on this for records that were retired earlier.
    if (!kind) return;
    if (spec->previous)
        spec->previous->next = spec->next;
    else
        kind->firstSpec = spec->next;
    if (spec->next)
        spec->next->previous = spec->previous;
    else
        kind->lastSpec = spec->previous;
    spec->previous = spec->next = nullptr;
    spec->kind = nullptr;
}

GToolBarSpec* findSpec(WindowKind* kind, const char* name) {
    if (!kind || !name) return nullptr;
    for (GToolBarSpec* spec = kind->firstSpec; spec; spec = spec->next)
        if (spec->name && strcmp(spec->name, name) == 0) return spec;
    return nullptr;
}

GToolBarSpec* addUserToolBarSpec(WindowKind* kind, u32 entryKind, const char* name) {
    // defaultIds stays null, which is what userMade() tests.
    GToolBarSpec* spec = new GToolBarSpec;
    spec->userTitle = copyHeapText(name ? name : "");
    spec->name = spec->userTitle;
    spec->entryKind = entryKind;
    linkSpec(kind, spec);
    return spec;
}

// While a CommandBarsSnapshot is open this points at its list of retired records; null means that
// deletion frees at once.
std::vector<GToolBarSpec*>* retiredSpecs = nullptr;

void deleteUserSpec(GToolBarSpec* spec) {
    if (!spec->userMade()) return;
    if (retiredSpecs) {
        unlinkSpec(spec);
        retiredSpecs->push_back(spec);
        return;
    }
    // Comes first, while the record's links, name and title are still valid.
    forgetToolBarSpec(spec);
    unlinkSpec(spec);
    arrayFree(spec->userIds);
    freeHeapText(&spec->userTitle);
    delete spec;
}

void deleteUserSpecs(WindowKind* kind) {
    for (GToolBarSpec* spec = kind->firstSpec; spec;) {
        // Read beforehand, because deletion frees the record or at least clears its next.
        GToolBarSpec* following = spec->next;
        deleteUserSpec(spec);
        spec = following;
    }
}

void resetAllToolBarSpecs() {
    for (WindowKind* kind = g_kinds; kind; kind = kind->next) {
        deleteUserSpecs(kind);
        for (GToolBarSpec* spec = kind->firstSpec; spec; spec = spec->next) {
            spec->resetUser();
            spec->p1 = spec->d1;
            spec->p2 = spec->d2;
            spec->p3 = spec->d3;
            spec->p4 = spec->d4;
        }
    }
}

PointerArray collectSpecs(WindowKind* kind, u32 entryKind, bool shownOnly) {
    PointerArray found;
    if (!kind) return found;
    for (GToolBarSpec* spec = kind->firstSpec; spec; spec = spec->next) {
        if (spec->entryKind != entryKind) continue;
        // A customised record with an empty user list counts as empty here, even when its default
        // list has items.
        if (shownOnly && (!spec->shown || spec->activeCount() <= 0)) continue;
        appendSlot(found, spec);
    }
    std::stable_sort(reinterpret_cast<GToolBarSpec**>(found.data), reinterpret_cast<GToolBarSpec**>(found.data) + found.count,
                     [](const GToolBarSpec* a, const GToolBarSpec* b) {
                         // Strip key, then row, then index in the row: (p1, p3, p2) of (0,1,0),
                         // (0,0,1), (0,0,0) come out in reverse. Ties keep the order of the kind's
                         // list, as the sort is stable.
                         if (a->p1 != b->p1) return a->p1 < b->p1;
                         if (a->p3 != b->p3) return a->p3 < b->p3;
                         return a->p2 < b->p2;
                     });
    return found;
}

// Applies the same test as collectSpecs with shownOnly for menus, without building or sorting a
// list.
u32 countShownMenus(WindowKind* kind) {
    u32 n = 0;
    if (!kind) return 0;
    for (GToolBarSpec* spec = kind->firstSpec; spec; spec = spec->next)
        if (spec->entryKind == SpecMenu && spec->shown && spec->activeCount() > 0) ++n;
    return n;
}
