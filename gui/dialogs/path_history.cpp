/*
 * Stores the state of the registered file dialogs and folder lists in two bag files and restores
 * it. Records carry no names: the n-th record belongs to the n-th table entry, so both tables must
 * keep their order between a save and a load. Dialog records are parsed into temporary
 * DialogRecord objects and applied afterwards, while folder lists are read straight into their
 * objects. PathHistoryStep ties this to program start and stop, and the tables have to be
 * registered before its start runs, since a null table counts as empty.
 */
#include "gui/dialogs/path_history.h"

#include <cstring>
#include <vector>

#include "core/bag_file.h"
#include "core/exceptions.h"
#include "core/gfile.h"
#include "core/paths.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/folder_list.h"

namespace {
// Pointers to the program's own tables, which must outlive their use here; they are not copied.
GFileDialog* const* g_dialogs = nullptr;
GFolderList* const* g_lists = nullptr;

// Drops the text of an error, so a failed load or save shows in the result alone.
class QuietHandler : public ErrorHandler {
public:
    bool report(const char*, int) override { return false; }
};

// A position past the end gives 0; a plain subtraction would wrap to a huge count and defeat the
// checks built on it.
u32 bytesLeft(const GBag& bag) { return bag.size > bag.pos ? bag.size - bag.pos : 0; }

// One dialog's stored state, held apart from the dialog until the reading is over.
struct DialogRecord {
    u32 filterIndex = 0;
    GString folder;
    u32 bufferSize = 0;
    std::vector<char> names;
    std::vector<u32> offsets;
};

// One record; false when a size or offset is out of bounds.
bool readDialogRecord(GBag& bag, DialogRecord& r) {
    bagReadU32(bag, &r.filterIndex);
    stringAssignText(r.folder, bagReadText(bag));
    bagReadU32(bag, &r.bufferSize);
    // Bounds the size before anything is allocated from it, since it comes from the file.
    if (r.bufferSize > MultiNameChars) return false;
    u32 nameBytes = 0;
    if (r.bufferSize) {
        bagReadU32(bag, &nameBytes);
        // The same size that applyDialogRecord gives to setNameBuffer, so names that pass this
        // check fit its memcpy.
        u32 capacity = (r.bufferSize > FileNameChars ? r.bufferSize : FileNameChars) + 1;
        if (nameBytes > capacity) return false;
        // Checked before the resize, so a cut bag does not cause a large allocation.
        if (nameBytes > bytesLeft(bag)) throw GBagException();
        r.names.resize(nameBytes);
        if (nameBytes) bagReadBytes(bag, r.names.data(), nameBytes);
        // The bytes end with the zero after the last name, so every name read later ends in them.
        if (nameBytes && r.names.back() != 0) return false;
    }
    u32 count = bagGetU32(bag);
    // Each offset takes four bytes: with 10 bytes left at most 2 offsets can follow, and a count
    // of 3 throws. Dividing the rest instead of multiplying the count avoids an overflow.
    if (count > bytesLeft(bag) / 4) throw GBagException();
    r.offsets.resize(count);
    for (u32& offset : r.offsets) {
        bagReadU32(bag, &offset);
        // An offset has to fall inside the stored bytes. Together with the closing zero this makes
        // strlen from there stop within them. With no name bytes the first offset is refused.
        if (offset >= nameBytes) return false;
    }
    return true;
}

void applyDialogRecord(GFileDialog* d, const DialogRecord& r) {
    d->ofn.nFilterIndex = r.filterIndex;
    // An empty stored folder leaves the dialog's present one in place.
    if (!r.folder.empty()) d->setFolder(r.folder.c_str());
    if (r.bufferSize) {
        // The buffer is set up before the names are copied in, and the offsets come last because
        // they index that buffer.
        d->setNameBuffer((r.bufferSize > FileNameChars ? r.bufferSize : FileNameChars) + 1, nullptr);
        if (!r.names.empty()) memcpy(d->nameBuffer, r.names.data(), r.names.size());
    }
    d->setOffsets(r.offsets.data(), (u32)r.offsets.size());
}

// The length goes first and no closing zero is written; null and empty text both become a length
// of 0.
void writeCounted(GBag& bag, const char* text) {
    u32 n = text ? (u32)strlen(text) : 0;
    bagWriteU32(bag, n);
    if (n) bagWriteBytes(bag, text, n);
}

void writeList(GBag& bag, const StringList& list) {
    bagWriteU32(bag, list.count);
    for (u32 i = 0; i < list.count; ++i) writeCounted(bag, stringListAt(list, i));
}

void readCounted(GBag& bag, GString& out) {
    u32 n = bagGetU32(bag);
    // The bytes are taken directly from the bag's memory below, so this check is what keeps the
    // read inside it; pos is then moved on by hand.
    if (n > bytesLeft(bag)) throw GBagException();
    stringAssign(out, reinterpret_cast<const char*>(bag.data + bag.pos), n);
    bag.pos += n;
}

void readList(GBag& bag, StringList& list) {
    u32 count = bagGetU32(bag);
    // Even an empty string takes four bytes for its length, so a larger count cannot be genuine.
    // The check comes before the clear, so the old list survives a bad count.
    if (count > bytesLeft(bag) / 4) throw GBagException();
    stringListClear(list);
    GString text;
    for (u32 i = 0; i < count; ++i) {
        readCounted(bag, text);
        stringListAppend(list, text.c_str());
    }
}
}  // namespace

void registerFileDialogs(GFileDialog* const* dialogs) { g_dialogs = dialogs; }
void registerFolderLists(GFolderList* const* lists) { g_lists = lists; }
GFileDialog* const* registeredFileDialogs() { return g_dialogs; }
GFolderList* const* registeredFolderLists() { return g_lists; }

void writeFileDialogHistory(GBag& bag, GFileDialog* const* dialogs) {
    for (; dialogs && *dialogs; ++dialogs) {
        const GFileDialog* d = *dialogs;
        bagWriteU32(bag, d->ofn.nFilterIndex);
        bagWriteString(bag, d->folderText.c_str());
        bagWriteU32(bag, d->ofn.nMaxFile);
        // Finds the end of the used part of the name buffer, the closing zero included. For names
        // "a.txt" and "b.txt" at offsets 0 and 6 it becomes 6, then 12. Taking the largest end
        // means the offsets need not be in order.
        u32 end = 0;
        for (u32 i = 0; i < d->nameOffsets.count; ++i) {
            u32 at = d->nameOffsets.data[i];
            u32 after = at + (u32)strlen(d->nameBuffer + at) + 1;
            if (after > end) end = after;
        }
        bagWriteU32(bag, end);
        if (end) bagWriteBytes(bag, d->nameBuffer, end);
        bagWriteU32(bag, d->nameOffsets.count);
        for (u32 i = 0; i < d->nameOffsets.count; ++i) bagWriteU32(bag, d->nameOffsets.data[i]);
    }
}

bool readFileDialogHistory(GBag& bag, GFileDialog* const* dialogs) {
    std::vector<DialogRecord> records;
    try {
        for (GFileDialog* const* d = dialogs; d && *d; ++d) {
            records.emplace_back();
            // Leaves before anything is applied, so one bad record also discards the good ones
            // before it.
            if (!readDialogRecord(bag, records.back())) return false;
        }
    } catch (const GBagException&) {
        // The throw came from the record added last, which is half read; the complete ones before
        // it are applied and the exception goes on to the caller.
        records.pop_back();
        for (size_t i = 0; i < records.size(); ++i) applyDialogRecord(dialogs[i], records[i]);
        throw;
    }
    for (size_t i = 0; i < records.size(); ++i) applyDialogRecord(dialogs[i], records[i]);
    return true;
}

void writeFolderLists(GBag& bag, GFolderList* const* lists) {
    for (GFolderList* const* l = lists; l && *l; ++l) {
        writeCounted(bag, (*l)->folder.c_str());
        writeCounted(bag, (*l)->pattern.c_str());
        writeList(bag, (*l)->recentFolders);
        writeList(bag, (*l)->recentNames);
    }
    // The favourites are shared by the folder lists, so they are stored once, after the last list;
    // readFolderLists relies on the same order.
    writeList(bag, favouriteFolders());
    writeList(bag, favouriteFiles());
}

void readFolderLists(GBag& bag, GFolderList* const* lists) {
    for (GFolderList* const* l = lists; l && *l; ++l) {
        // Fields are overwritten as they are read. An exception therefore leaves earlier fields
        // with new values and later ones with old values, which PathHistoryStep::start clears up
        // by a reset.
        readCounted(bag, (*l)->folder);
        readCounted(bag, (*l)->pattern);
        readList(bag, (*l)->recentFolders);
        readList(bag, (*l)->recentNames);
    }
    readList(bag, favouriteFolders());
    readList(bag, favouriteFiles());
}

bool saveFileDialogHistory(const char* path, GFileDialog* const* dialogs) {
    QuietHandler quiet;
    GBag bag;
    writeFileDialogHistory(bag, dialogs);
    return saveBagFile(path, bag, bagFileTag("GF__"), FileDialogHistoryVersion, &quiet);
}

bool loadFileDialogHistory(const char* path, GFileDialog* const* dialogs) {
    QuietHandler quiet;
    GBag bag;
    if (!pathExists(path) || !loadBagFile(path, bag, bagFileTag("GF__"), FileDialogHistoryVersion, &quiet)) return false;
    return readFileDialogHistory(bag, dialogs);
}

bool saveFolderLists(const char* path, GFolderList* const* lists) {
    QuietHandler quiet;
    GBag bag;
    writeFolderLists(bag, lists);
    return saveBagFile(path, bag, bagFileTag("QS__"), FolderListsVersion, &quiet);
}

bool loadFolderLists(const char* path, GFolderList* const* lists) {
    QuietHandler quiet;
    GBag bag;
    if (!pathExists(path) || !loadBagFile(path, bag, bagFileTag("QS__"), FolderListsVersion, &quiet)) return false;
    readFolderLists(bag, lists);
    return true;
}

bool PathHistoryStep::start(ErrorHandler*, bool reset) {
    GString file(path);
    expandPathMacros(file);
    if (!reset) {
        try {
            // The result is not used: a load that returns false, as for a missing file, leaves the
            // objects as they are and the step succeeds. An exception from a cut bag leads on to
            // the reset below.
            if (folderLists)
                loadFolderLists(file.c_str(), registeredFolderLists());
            else
                loadFileDialogHistory(file.c_str(), registeredFileDialogs());
            return true;
        } catch (const GBagException&) {
        }
    }
    if (folderLists)
        resetFolderLists(registeredFolderLists());
    else
        resetFileDialogs(registeredFileDialogs());
    return true;
}

void PathHistoryStep::stop() {
    // Comes before the save, so that a path leading into the data folder finds it there.
    ensureDataFolder();
    GString file(path);
    expandPathMacros(file);
    if (folderLists)
        saveFolderLists(file.c_str(), registeredFolderLists());
    else
        saveFileDialogHistory(file.c_str(), registeredFileDialogs());
}
