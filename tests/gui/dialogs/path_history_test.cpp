// Folder lists, the path chain and the two history files: announcements reach the listeners by kind,
// the bytes of "GF__" and "QS__", files that are bad or cut, and the start step over a cut file.
#include "gui/dialogs/path_history.h"

#include <gtest/gtest.h>

#include <string>

#include "core/bag_file.h"
#include "core/exceptions.h"
#include "core/paths.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/folder_list.h"
#include "tests/support/bag_hex.h"
#include "tests/support/test_support.h"

namespace {
// Joins the entries with "|", a null one as empty text. A trailing "|" therefore means an empty
// last entry, while an empty list and a list of one empty text both give "".
std::string join(const StringList& list) {
    std::string out;
    for (u32 i = 0; i < list.count; ++i) out += std::string(i ? "|" : "") + (stringListAt(list, i) ? stringListAt(list, i) : "");
    return out;
}

// Takes the listeners out of the path chain at the end of a test.
struct Chain {
    // The chain and the favourites are shared by the whole process, so whatever a test leaves
    // there would show up in the counts of the next. The loop takes the first node each time and
    // relies on unlink moving the list's head on.
    ~Chain() {
        while (ListenerNode* n = pathListenerList().first) ListenerChain::unlink(static_cast<GLifeRecord*>(n));
        stringListClear(favouriteFolders());
        stringListClear(favouriteFiles());
    }
};
}  // namespace

TEST(PathNotice, RecordsByKindToDialogsAndLists) {
    Chain chain;
    TempDir dir;
    dir.write("take.wav", "x");
    GFileDialog notes(nullptr, "md", "C:\\"), sounds(nullptr, "wav", "C:\\"), analyzer(nullptr, "wav", "C:\\");
    GFolderList noteList("*.md\0"), soundList("*.*\0"), analyzerList("*.*\0");
    // A slot's place decides which kinds it hears: slot 0 hears kind 2, slot 2 kind 16, and slot 5
    // has the mask 24, which is 8 + 16. Null slots are passed over.
    GFileDialog* dialogs[6] = {&notes, nullptr, &sounds, nullptr, nullptr, &analyzer};
    GFolderList* lists[6] = {&noteList, nullptr, &soundList, nullptr, nullptr, &analyzerList};
    registerRecentPathListeners(dialogs, lists);
    registerRecentPathListeners(dialogs, lists);  // the same masks: not again
    u32 count = 0;
    for (ListenerNode* n = pathListenerList().first; n; n = n->next) ++count;
    // Three dialogs and three lists, although the tables were registered twice.
    EXPECT_EQ(6u, count);
    EXPECT_EQ(&notes, static_cast<GLifeRecord*>(pathListenerList().first)->object);
    EXPECT_EQ(24u, analyzerList.kindMask);

    // A file: its path and parent; twice stays once, at the front.
    rememberDialogPath(16, dir.file("take.wav").c_str());
    rememberDialogPath(16, dir.file("other.wav").c_str());  // not there yet (a save)
    rememberDialogPath(16, dir.file("take.wav").c_str());
    // Announced as take, other, take: the repeat moves take to the front instead of adding a third
    // entry.
    EXPECT_EQ(dir.file("take.wav") + "|" + dir.file("other.wav"), join(soundList.recentNames));
    EXPECT_EQ(dir.path(), join(soundList.recentFolders));
    EXPECT_EQ(dir.path(), soundList.folder.c_str());
    EXPECT_EQ(dir.path(), sounds.folderText.c_str());
    EXPECT_EQ(join(soundList.recentNames), join(analyzerList.recentNames));  // 24 shares bit 16
    EXPECT_EQ("", join(noteList.recentNames));
    EXPECT_STREQ("C:\\", notes.folderText.c_str());

    // A folder: no name entry; kind 0 reaches nobody.
    rememberDialogPath(2, (dir.path() + "\\").c_str());
    EXPECT_EQ("", join(noteList.recentNames));
    // The folder was announced with a backslash at its end and is kept without it.
    EXPECT_EQ(dir.path(), join(noteList.recentFolders));
    EXPECT_EQ(dir.path(), notes.folderText.c_str());
    // Zero has no bit in common with any mask.
    rememberDialogPath(0, "C:\\windows");
    EXPECT_EQ(dir.path(), notes.folderText.c_str());
    RecentPath empty;
    rememberDialogPath(empty);  // nothing sent, nothing thrown
    EXPECT_EQ(1u, noteList.recentFolders.count);

    stringListAppend(favouriteFiles(), "x");
    noteList.pattern = "";
    GFolderList* table[] = {&noteList, &soundList, nullptr};
    resetFolderLists(table);
    // One sum checks three lists: the reset empties the favourites along with the lists of the
    // table.
    EXPECT_EQ(0u, soundList.recentNames.count + soundList.recentFolders.count + favouriteFiles().count);
    // The pattern comes back from the filter that the list was made with.
    EXPECT_STREQ("*.md", noteList.pattern.c_str());
}

TEST(PathHistory, FileDialogBytes) {
    GFileDialog fresh(nullptr, "md", "C:\\a"), used(nullptr, "wav", "C:\\b");
    used.ofn.nFilterIndex = 2;
    used.setFileNames("C:\\b\\x.wav;y.wav");
    GFileDialog* table[] = {&fresh, &used, nullptr};
    GBag bag;
    writeFileDialogHistory(bag, table);
    // A record is the filter index, the folder with its zero, the buffer size, the length of the
    // names, the names, and the count of offsets with the offsets. The first has size 260 and no
    // names. The second has size 65534 and 13 bytes of names: an empty first text, then x.wav at 1
    // and y.wav at 7.
    EXPECT_EQ(
        "00 00 00 00 43 3A 5C 61 00 04 01 00 00 00 00 00 00 00 00 00 00 "
        "02 00 00 00 43 3A 5C 62 00 FE FF 00 00 0D 00 00 00 00 78 2E 77 61 76 00 79 2E 77 61 76 00 "
        "02 00 00 00 01 00 00 00 07 00 00 00",
        bagHex(bag));

    TempDir dir;
    ASSERT_TRUE(saveFileDialogHistory(dir.file("gf.ini").c_str(), table));
    // Tag, version 2 and the length of the body, 0x3F = 63, which is 21 bytes for the first record
    // and 42 for the second. The last four bytes are already the first record's filter index.
    EXPECT_EQ("47 46 5F 5F 02 00 00 00 3F 00 00 00 00 00 00 00", bytesHex(dir.read("gf.ini").substr(0, 16)));
    GFileDialog a(nullptr, "md", "C:\\z"), b(nullptr, "wav", "C:\\z");
    GFileDialog* loaded[] = {&a, &b, nullptr};
    ASSERT_TRUE(loadFileDialogHistory(dir.file("gf.ini").c_str(), loaded));
    GString names;
    b.getFileNames(names);
    EXPECT_STREQ("C:\\b\\x.wav;y.wav", names.c_str());
    EXPECT_EQ(2u, b.ofn.nFilterIndex);
    EXPECT_EQ(MultiNameChars, b.ofn.nMaxFile);
    EXPECT_STREQ("C:\\a", a.folderText.c_str());
    EXPECT_EQ(0u, a.nameOffsets.count);
}

TEST(PathHistory, BadAndCutFilesKeepTheStartValues) {
    TempDir dir;
    // A buffer of 260 characters holds 261 bytes: all of them names, no zero after the last.
    std::string unended = "47 46 5F 5F 02 00 00 00 1A 01 00 00 00 00 00 00 00 04 01 00 00 05 01 00 00 ";
    // With its one offset at 0, which is in range, and a body length of 282 that is right, the
    // missing zero is all that is wrong here.
    for (int i = 0; i < 261; ++i) unended += "61 ";
    unended += "01 00 00 00 00 00 00 00";
    // Each case breaks one rule. The names length 0x106 = 262 is one more than the 261 bytes that
    // a buffer of 260 holds; the offset 2 lies just past the two bytes "a" and zero.
    struct Case {
        const char* name;
        std::string bytes;
        bool fileRead;  // the file got past its header
    } cases[] = {
        {"wrong tag", "47 46 5F 58 02 00 00 00 05 00 00 00 00 00 00 00 00", false},
        {"wrong version", "47 46 5F 5F 03 00 00 00 05 00 00 00 00 00 00 00 00", false},
        {"buffer of 10^9", "47 46 5F 5F 02 00 00 00 0D 00 00 00 00 00 00 00 00 00 CA 9A 3B 00 00 00 00", true},
        {"names past the buffer", "47 46 5F 5F 02 00 00 00 0D 00 00 00 00 00 00 00 00 04 01 00 00 06 01 00 00", true},
        {"offset past the names",
         "47 46 5F 5F 02 00 00 00 17 00 00 00 01 00 00 00 00 04 01 00 00 02 00 00 00 61 00 01 00 00 00 02 00 00 00",
         true},
        {"names without their zero", unended, true},
    };
    for (const Case& c : cases) {
        dir.write("gf.ini", bytesFromHex(c.bytes.c_str()));
        GFileDialog d(nullptr, "wav", "C:\\start");
        GFileDialog* table[] = {&d, nullptr};
        EXPECT_FALSE(loadFileDialogHistory(dir.file("gf.ini").c_str(), table)) << c.name;
        // The records carry an empty folder, so one that was taken over in spite of its error
        // would show here.
        EXPECT_STREQ("C:\\start", d.folderText.c_str()) << c.name;
        EXPECT_EQ(0u, d.ofn.nFilterIndex) << c.name;
        EXPECT_EQ(FileNameChars, d.ofn.nMaxFile) << c.name;
    }
    // A bag cut inside the second record: the first keeps what it read, the caller gets the throw.
    GFileDialog first(nullptr, "md", "C:\\one"), second(nullptr, "md", "C:\\two");
    first.ofn.nFilterIndex = 3;
    GFileDialog* table[] = {&first, &second, nullptr};
    GBag bag;
    writeFileDialogHistory(bag, table);
    // Cleared after the writing, so that the 3 found below can only come from the bag.
    first.ofn.nFilterIndex = 0;
    // The second record ends in a four-byte count of offsets, of which one byte is left; the first
    // record is whole.
    bag.size -= 3;
    bag.pos = 0;
    EXPECT_THROW(readFileDialogHistory(bag, table), GBagException);
    EXPECT_EQ(3u, first.ofn.nFilterIndex);
    // A file that is not there gives false, not a throw.
    EXPECT_FALSE(loadFileDialogHistory(dir.file("missing.ini").c_str(), table));
}

TEST(PathHistory, FolderListBytesAndChecks) {
    Chain chain;
    GFolderList md("*.md\0"), bins("*.bins\0");
    stringAssignText(md.folder, "C:\\m");
    stringListAppend(md.recentFolders, "C:\\m");
    stringListAppend(md.recentFolders, "");
    stringListAppend(md.recentNames, "C:\\m\\a.md");
    stringListAppend(favouriteFiles(), "C:\\f.wav");
    stringAssignText(bins.folder, "");
    GFolderList* table[] = {&md, &bins, nullptr};
    GBag bag;
    writeFolderLists(bag, table);
    // Texts here have a length in front and no zero behind. A list is its folder, its pattern, the
    // recent folders and the recent names, each of the last two after a count. The favourites
    // follow once, after the last list: no folders, then one file of 8 characters.
    EXPECT_EQ(
        "04 00 00 00 43 3A 5C 6D 04 00 00 00 2A 2E 6D 64 02 00 00 00 04 00 00 00 43 3A 5C 6D 00 00 00 00 "
        "01 00 00 00 09 00 00 00 43 3A 5C 6D 5C 61 2E 6D 64 "
        "00 00 00 00 06 00 00 00 2A 2E 62 69 6E 73 00 00 00 00 00 00 00 00 "
        "00 00 00 00 01 00 00 00 08 00 00 00 43 3A 5C 66 2E 77 61 76",
        bagHex(bag));

    TempDir dir;
    ASSERT_TRUE(saveFolderLists(dir.file("qs.ini").c_str(), table));
    EXPECT_EQ("51 53 5F 5F 01 00 00 00", bytesHex(dir.read("qs.ini").substr(0, 8)));
    GFolderList md2("*.md\0"), bins2("*.bins\0");
    GFolderList* loaded[] = {&md2, &bins2, nullptr};
    // Emptied so that the favourite checked below must come from the file.
    stringListClear(favouriteFiles());
    ASSERT_TRUE(loadFolderLists(dir.file("qs.ini").c_str(), loaded));
    EXPECT_EQ("C:\\m|", join(md2.recentFolders));  // order and the empty text kept
    EXPECT_EQ("C:\\m\\a.md", join(md2.recentNames));
    EXPECT_STREQ("", bins2.folder.c_str());
    EXPECT_EQ("C:\\f.wav", join(favouriteFiles()));

    // Counts and lengths larger than what is left throw before anything is allocated.
    const char* cut[] = {"FF FF FF 7F", "00 00 00 00 00 00 00 00 FF FF FF 3F", "00 00 00 00 00 00 00 00 01 00 00 00 05 00 00 00 41"};
    // In turn: a folder length of 2^31 - 1 with nothing behind it, a count of 0x3FFFFFFF recent
    // folders after an empty folder and pattern, and a text of 5 characters with one byte left.
    for (const char* hex : cut) {
        GBag b;
        bagFromHex(b, hex);
        EXPECT_THROW(readFolderLists(b, loaded), GBagException) << hex;
    }
}

TEST(PathHistory, StartStepResetsAFamilyWhoseFileIsCut) {
    Chain chain;
    TempDir dir;
    GFolderList list("*.md\0");
    GFolderList* lists[] = {&list, nullptr};
    GFileDialog d(nullptr, "md", "C:\\");
    GFileDialog* dialogs[] = {&d, nullptr};
    // The steps get only a file name and a flag, so the tables they save and load must be
    // registered first.
    registerFolderLists(lists);
    registerFileDialogs(dialogs);
    stringListAppend(list.recentNames, "C:\\kept.md");
    std::string qs = dir.file("qs.ini"), gf = dir.file("gf.ini");
    // The flag picks the family: true for the folder lists, false for the file dialogs.
    PathHistoryStep lists1(qs.c_str(), true), dialogs1(gf.c_str(), false);
    lists1.stop();
    dialogs1.stop();
    stringListClear(list.recentNames);
    EXPECT_TRUE(lists1.start(nullptr, false));
    EXPECT_EQ("C:\\kept.md", join(list.recentNames));
    // The file is whole and still holds the name; the flag alone makes the start reset the list.
    EXPECT_TRUE(lists1.start(nullptr, true));  // the reset flag
    EXPECT_EQ("", join(list.recentNames));

    // The body cut in the middle of the names list: the start goes on with a reset family.
    stringListAppend(list.recentNames, "C:\\kept.md");
    lists1.stop();
    std::string bytes = dir.read("qs.ini");
    // The body begins after the 12 bytes of tag, version and length. With no favourites it ends in
    // two four-byte zero counts, so the cut of 6 bytes falls in the first of them, when the list's
    // name has already been read: the reset has to take that back too.
    std::string body = bytes.substr(12, bytes.size() - 12 - 6);
    // The length is written to match the shorter body, so the error comes up while the lists are
    // read and not from the header.
    dir.write("qs.ini", bytes.substr(0, 8) + u32le((u32)body.size()) + body);
    stringListAppend(favouriteFiles(), "x");
    EXPECT_TRUE(lists1.start(nullptr, false));
    EXPECT_EQ(0u, list.recentNames.count + favouriteFiles().count);
    // The tables are locals of this test, so the registered pointers must not outlive it.
    registerFolderLists(nullptr);
    registerFileDialogs(nullptr);
}
