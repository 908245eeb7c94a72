/*
 * Stores the menu and tool-bar specs of the window kinds in a bag or file, reads them back, and
 * takes snapshots that can undo edits in memory. Each kind is written as its name and a block of
 * entries, ended by an empty name. Reading parses a kind's block completely before applying it to
 * the live records. A snapshot copies the state of the specs and, while open, collects deleted
 * user-made records through retiredSpecs, so that restore can link the same objects again.
 */
#include "gui/menus/command_bars.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/bag_file.h"
#include "core/exceptions.h"
#include "core/gstring.h"
#include "gui/menus/action_table.h"

namespace {
const u32 commandBarsTag = bagFileTag("ACTD");

// The order of the fields, with p1 after p4, is the format and must match parseEntry. The id list
// follows only when customised is set.
void writeSpec(GBag& bag, const GToolBarSpec* spec) {
    GBag entry;
    bagWriteString(entry, spec->userTitle ? spec->userTitle : "");
    bagWriteI32(entry, spec->p2);
    bagWriteI32(entry, spec->p3);
    bagWriteI32(entry, spec->p4);
    bagWriteI32(entry, spec->p1);
    bagWriteU8(entry, spec->customised);
    bagWriteU32(entry, spec->entryKind);
    bagWriteU8(entry, spec->shown);
    if (spec->customised) {
        bagWriteU32(entry, spec->userIds.count);
        for (u32 i = 0; i < spec->userIds.count; ++i) {
            // Actions are stored by key name, not by id. A separator, -1, lies outside the table's
            // 100 to 999, so it has no record and is written as "".
            const GActionItem* action = actionById(spec->userIds[i]);
            bagWriteString(entry, action && action->keyName ? action->keyName : "");
        }
    }
    bagWriteString(bag, spec->name);
    bagWriteBlock(bag, entry);
}

// One entry as read, before it is applied.
struct ParsedEntry {
    GString name;
    GString userTitle;
    i32 p1 = 0, p2 = 0, p3 = 0, p4 = 0;
    u8 customised = 0;
    u32 entryKind = 0;
    u8 shown = 0;
    std::vector<i32> ids;
};

struct ParsedKind {
    std::vector<ParsedEntry> entries;
    bool hasExtra = false;
    GBag extra;
};

void parseEntry(GBag& block, ParsedEntry& entry) {
    stringAssignText(entry.userTitle, bagReadText(block));
    bagReadI32(block, &entry.p2);
    bagReadI32(block, &entry.p3);
    bagReadI32(block, &entry.p4);
    bagReadI32(block, &entry.p1);
    bagReadU8(block, &entry.customised);
    bagReadU32(block, &entry.entryKind);
    bagReadU8(block, &entry.shown);
    if (!entry.customised) return;
    u32 count = bagGetU32(block);
    for (u32 i = 0; i < count; ++i) {
        const char* name = bagReadText(block);
        // An empty name is a separator and stays in the list as -1. An unknown name gives -1 as
        // well but is dropped, so it does not turn into a separator.
        i32 id = *name ? actionIdByName(name) : -1;
        if (id == -1 && *name) continue;  // an action that is gone
        if (id != -1 && !actionById(id)) continue;
        entry.ids.push_back(id);
    }
}

// Throws GBagException when the block is damaged.
void parseKind(GBag& block, WindowKind* kind, ParsedKind& parsed) {
    for (;;) {
        const char* name = bagReadText(block);
        if (!*name) break;
        GBag entryBlock;
        // Each entry has a block of its own, so whatever parseEntry leaves unread does not shift
        // the next entry.
        bagReadBlock(block, entryBlock);
        parsed.entries.emplace_back();
        ParsedEntry& entry = parsed.entries.back();
        stringAssignText(entry.name, name);
        parseEntry(entryBlock, entry);
    }
    // Written under the same condition, after the empty name that ends the entries.
    if (kind->extra) {
        bagReadBlock(block, parsed.extra);
        parsed.hasExtra = true;
    }
}

void applyKind(WindowKind* kind, ParsedKind& parsed) {
    // User-made records are built anew from the entries, so ones the file does not mention
    // disappear. Built-in records without an entry keep their present state.
    deleteUserSpecs(kind);
    for (ParsedEntry& entry : parsed.entries) {
        GToolBarSpec* spec = findSpec(kind, entry.name.c_str());
        // A name without a record makes a user-made one, unless it begins with character code 13;
        // such an entry is skipped. The kind given here is replaced by the stored entryKind below.
        if (!spec && entry.name.data[0] != 13) spec = addUserToolBarSpec(kind, SpecMenu, entry.name.c_str());
        if (!spec) continue;
        arrayFree(spec->userIds);
        // A user-made record already has its title from its name, and both share one text, so only
        // built-in ones take the stored title. An empty one becomes null, which brings back the
        // localised title.
        if (!spec->userMade()) assignHeapText(&spec->userTitle, entry.userTitle.length ? entry.userTitle.data : nullptr);
        spec->p2 = entry.p2;
        spec->p3 = entry.p3;
        spec->p4 = entry.p4;
        spec->p1 = entry.p1;
        spec->customised = entry.customised;
        spec->entryKind = entry.entryKind;
        spec->shown = entry.shown;
        for (i32 id : entry.ids) *spec->userIds.append(1) = id;
    }
    if (parsed.hasExtra) {
        bagAssign(*kind->extra, parsed.extra);
    }
}
}  // namespace

void writeCommandBars(GBag& bag) {
    for (WindowKind* kind = firstWindowKind(); kind; kind = kind->next) {
        GBag block;
        for (const GToolBarSpec* spec = kind->firstSpec; spec; spec = spec->next)
            if (spec->entryKind != SpecInternal) writeSpec(block, spec);
        bagWriteString(block, "");
        if (kind->extra) bagWriteBlock(block, kind->extra->data, kind->extra->size);
        bagWriteString(bag, kind->name);
        bagWriteBlock(bag, block);
    }
    bagWriteString(bag, "");
}

bool readCommandBars(GBag& bag) {
    try {
        for (;;) {
            const char* name = bagReadText(bag);
            if (!*name) return true;
            WindowKind* kind = findWindowKindByName(name);
            GBag block;
            // Read before the kind is checked, so that the block of an unknown kind is stepped
            // over and reading goes on with the next name.
            bagReadBlock(bag, block);
            if (!kind) continue;
            ParsedKind parsed;
            // If the block is damaged, the exception leaves before applyKind, so this kind stays
            // as it was; kinds read earlier in the loop keep their new state.
            parseKind(block, kind, parsed);
            applyKind(kind, parsed);
        }
    } catch (const GBagException&) {
        return false;
    }
}

bool saveCommandBars(const char* path, ErrorHandler* handler) {
    GBag bag;
    writeCommandBars(bag);
    return saveBagFile(path, bag, commandBarsTag, CommandBarsVersion, handler);
}

bool loadCommandBars(const char* path, ErrorHandler* handler) {
    GBag bag;
    // A file that cannot be loaded leaves all specs untouched.
    if (!loadBagFile(path, bag, commandBarsTag, CommandBarsVersion, handler)) return false;
    return readCommandBars(bag);
}

void CommandBarsSnapshot::take() {
    saved.clear();
    for (WindowKind* kind = firstWindowKind(); kind; kind = kind->next)
        for (GToolBarSpec* spec = kind->firstSpec; spec; spec = spec->next) {
            // Whether there was a title is kept apart from its text, so that restore can tell null
            // from an empty title.
            Saved s{spec, kind, spec->p1, spec->p2, spec->p3, spec->p4, spec->userTitle != nullptr,
                    GString(spec->userTitle), spec->customised, spec->shown, spec->entryKind, {}};
            s.userIds.assign(spec->userIds.data, spec->userIds.data + spec->userIds.count);
            saved.push_back(std::move(s));
        }
    // Taking again renews the saved state but must not hook in twice: outer would then point at
    // this snapshot's own list.
    if (!taken) {
        outer = retiredSpecs;
        retiredSpecs = &retired;
    }
    taken = true;
}

bool CommandBarsSnapshot::holds(const GToolBarSpec* spec) const {
    return std::any_of(saved.begin(), saved.end(), [&](const Saved& s) { return s.spec == spec; });
}

// Brings the lists back to the saved state by emptying them of the saved records and linking these
// again. The snapshot stays open afterwards, so it can be restored more than once.
void CommandBarsSnapshot::restore() {
    if (!taken) return;
    // What is deleted here goes for good.
    std::vector<GToolBarSpec*>* keeper = retiredSpecs;
    retiredSpecs = nullptr;
    for (WindowKind* kind = firstWindowKind(); kind; kind = kind->next)
        for (GToolBarSpec* spec = kind->firstSpec; spec;) {
            // Both branches can clear or free the record's next.
            GToolBarSpec* following = spec->next;
            if (holds(spec))
                unlinkSpec(spec);
            else
                deleteUserSpec(spec);
            spec = following;
        }
    // Records made and deleted since take are freed here. They are in no list any more, so the
    // unlinking inside deleteUserSpec does nothing.
    for (GToolBarSpec* spec : retired)
        if (!holds(spec)) deleteUserSpec(spec);
    // The retired records that are held go back into their kinds below; left in this list, they
    // would be freed by the destructor while in use.
    retired.clear();
    retiredSpecs = keeper;
    for (const Saved& s : saved) {
        GToolBarSpec& spec = *s.spec;
        // The records were saved in list order, so appending them one by one gives each kind its
        // old order.
        linkSpec(s.kind, &spec);
        spec.p1 = s.p1, spec.p2 = s.p2, spec.p3 = s.p3, spec.p4 = s.p4;
        spec.customised = s.customised;
        spec.shown = s.shown;
        spec.entryKind = s.entryKind;
        arrayFree(spec.userIds);
        for (i32 id : s.userIds) *spec.userIds.append(1) = id;
        const char* title = s.titled ? s.userTitle.c_str() : nullptr;
        // Set only when it differs, with null and empty counted as different, because setUserTitle
        // replaces the text and renames user-made records in the bars.
        if (!title != !spec.userTitle || (title && strcmp(title, spec.userTitle) != 0)) spec.setUserTitle(title);
    }
}

CommandBarsSnapshot::~CommandBarsSnapshot() {
    if (!taken) return;
    // Must come before the loop: with retiredSpecs still at this list, deleteUserSpec would append
    // to the vector being walked. Nested snapshots have to end in the reverse order of their take.
    retiredSpecs = outer;
    for (GToolBarSpec* spec : retired) {
        // An outer snapshot may hold these records and need them for its own restore, so it takes
        // them over; without one they are freed.
        if (outer)
            outer->push_back(spec);
        else
            deleteUserSpec(spec);
    }
}
