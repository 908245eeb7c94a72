/*
 * Runs the path helpers against the real Windows file system: macro expansion, cutting and
 * joining, normalising, temporary names, folder listing, cached writes and the choice of the work
 * folder. Most of these functions edit a GString in place, so small wrappers and local copies turn
 * the results into values that can be compared. Files are made in a temporary folder for each
 * test, but the data folder is shared. There the file "tempdir.dir" names the work folder, and
 * each change to it is followed by a reset before the work folder is asked for again.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/gfile.h"
#include "core/paths.h"
#include "tests/support/test_support.h"

namespace {
// Expansion works in place on the GString, so the result is copied into a std::string before that
// local goes away.
std::string expanded(const char* path) {
    GString s(path);
    expandPathMacros(s);
    return s.c_str();
}

// Returns the text as normalizePath left it, even when the answer was false, since a missing path
// may still have a normalised form. The answer itself goes to exists if the caller wants it.
std::string normalized(const char* path, bool* exists = nullptr) {
    GString s(path);
    bool result = normalizePath(s);
    if (exists) *exists = result;
    return s.c_str();
}
}  // namespace

TEST(Paths, FolderMacros) {
    const std::string data = dataFolder().c_str();
    ASSERT_FALSE(data.empty());
    // The name with its backslash is ten characters long, so exactly the last component is
    // compared.
    EXPECT_EQ(data.substr(data.size() - 10), "\\RavoTests");
    // Expansion also turns forward slashes into backslashes, with or without a macro in the text.
    EXPECT_EQ(expanded("$d/x.ini"), data + "\\x.ini");
    EXPECT_EQ(expanded("a/b/c.txt"), "a\\b\\c.txt");
    EXPECT_EQ(expanded("$t"), std::string(tempFolder().c_str()));
    // There is no trailing separator, so whoever appends a name must add one.
    EXPECT_NE(tempFolder().last(), '\\');
    EXPECT_EQ(expanded("$e\\Data"), std::string(programFolder().c_str()) + "\\Data");
    EXPECT_FALSE(systemFolder().empty());
    EXPECT_FALSE(windowsFolder().empty());
    // "$x" is not a known macro and stays in the text as it is.
    EXPECT_EQ(expanded("$w|$s|$m|$x"), std::string(windowsFolder().c_str()) + "|" + systemFolder().c_str() + "|" +
                                           musicFolder().c_str() + "|$x");
}

TEST(Paths, CuttingAndExtensions) {
    struct NameCase {
        const char* path;
        const char* name;
    } names[] = {{"C:\\a\\b.wav", "b.wav"}, {"C:\\a\\b\\", "b\\"}, {"c:x", "x"}, {"x/y", "y"}, {"plain", "plain"}};
    // A colon separates like a slash does, so "c:x" gives "x". A separator at the very end does
    // not start a new, empty name: "C:\a\b\" gives "b\".
    for (const NameCase& c : names) EXPECT_STREQ(pathNamePart(c.path, (u32)strlen(c.path)), c.name) << c.path;

    struct CutCase {
        const char* path;
        bool cut;
        const char* result;
    } cuts[] = {{"C:\\a\\b.wav", true, "C:\\a\\"}, {"C:\\a", true, "C:\\"}, {"C:\\", false, "C:\\"},
                {"file", true, ""},                 {"", false, ""}};
    // The cut keeps the separator before the removed part, so "C:\a" becomes "C:\". A bare name is
    // cut to nothing and still counts as a cut, while a drive root or an empty text has nothing to
    // give up.
    for (const CutCase& c : cuts) {
        GString s(c.path);
        EXPECT_EQ(pathRemoveLastComponent(s), c.cut) << c.path;
        EXPECT_STREQ(s.c_str(), c.result) << c.path;
    }

    struct StripCase {
        const char* path;
        bool stripped;
        const char* result;
    } strips[] = {{"C:\\dir\\", true, "C:\\dir"}, {"C:\\", false, "C:\\"}, {"a\\\\", false, "a\\\\"}, {"a/", true, "a"}};
    // The root keeps its separator, because "C:" alone would mean something else. A path ending in
    // two separators is left alone and not shortened by one.
    for (const StripCase& c : strips) {
        GString s(c.path);
        EXPECT_EQ(pathStripTrailingSeparator(s), c.stripped) << c.path;
        EXPECT_STREQ(s.c_str(), c.result);
    }

    // Only a dot in the last component counts, so the one in the folder "a.b" gives no extension,
    // and with several dots the last one decides.
    EXPECT_STREQ(pathExtensionPtr("C:\\a.b\\song.wav"), "wav");
    EXPECT_STREQ(pathExtensionPtr("C:\\a.b\\song"), "");
    EXPECT_STREQ(pathExtensionPtr("x.tar.gz"), "gz");

    GString s("C:\\a.b\\song.wav");
    pathRemoveExtension(s);
    EXPECT_STREQ(s.c_str(), "C:\\a.b\\song");
    // The second removal changes nothing, since the only dot left belongs to the folder.
    pathRemoveExtension(s);
    EXPECT_STREQ(s.c_str(), "C:\\a.b\\song");
    pathSetExtension(s, "ravo");
    EXPECT_STREQ(s.c_str(), "C:\\a.b\\song.ravo");
    pathReplaceExtension(s, ".wav");
    EXPECT_STREQ(s.c_str(), "C:\\a.b\\song.wav");
    GString dotted("name.");
    // The dot is not doubled when both the name and the new extension bring one, and the call
    // above shows that an extension without a dot gets one.
    pathSetExtension(dotted, ".ext");
    EXPECT_STREQ(dotted.c_str(), "name.ext");

    GString folder("C:\\music\\old");
    setFolderName(folder, "new");
    EXPECT_STREQ(folder.c_str(), "C:\\music\\new");

    GString pathPart("C:\\tmp\\");
    // No separator is added where one is already there, whether it ends the folder or starts the
    // name. "/y" keeps its forward slash, as joining does not normalise.
    pathJoin(pathPart, "x");
    EXPECT_STREQ(pathPart.c_str(), "C:\\tmp\\x");
    pathJoin(pathPart, "/y");
    EXPECT_STREQ(pathPart.c_str(), "C:\\tmp\\x/y");

    GString out;
    // The percent sign stands for the source's name without folder and extension, so "%_mix.ravo"
    // becomes "track_mix.ravo". A pattern without it is taken as it is, and the source's folder is
    // not carried over.
    makeLongFileName(out, "C:\\music\\track.wav", "%_mix.ravo");
    EXPECT_STREQ(out.c_str(), "track_mix.ravo");
    makeLongFileName(out, "C:\\music\\track.wav", "fixed.ravo");
    EXPECT_STREQ(out.c_str(), "fixed.ravo");
    makeLongFileName(out, "C:\\music\\track.wav", "");
    EXPECT_STREQ(out.c_str(), "");
}

TEST(Paths, Normalize) {
    TempDir dir;
    bool exists = false;
    // A bare drive becomes its root, and below the drive letter is made a capital.
    EXPECT_EQ(normalized("C:", &exists), "C:\\");
    EXPECT_TRUE(exists);
    EXPECT_EQ(normalized("c:\\windows\\", &exists), "C:\\windows");
    EXPECT_TRUE(exists);
    EXPECT_EQ(normalized("", &exists), "");
    EXPECT_FALSE(exists);

    // A missing last component keeps the normalised form but answers false.
    const std::string missing = dir.file("not-there");
    // Blanks and quotes around the path are stripped before it is looked up.
    EXPECT_EQ(normalized((" \"" + missing + "\" ").c_str(), &exists), missing);
    EXPECT_FALSE(exists);
    // "sub" does not exist, yet "sub\..\x" resolves to "x": the dots are worked out on the text
    // and not by walking the folders.
    EXPECT_EQ(normalized((dir.path() + "/sub/../x/").c_str(), &exists), dir.file("x"));
    EXPECT_FALSE(exists);
    // Neither the component nor its parent exist.
    EXPECT_EQ(normalized(dir.file("a\\b").c_str(), &exists), "");
    EXPECT_FALSE(exists);
    // Existing paths come back in their long form.
    dir.write("Long File Name.txt", "x");
    EXPECT_EQ(normalized((dir.path() + "\\.\\Long File Name.txt").c_str(), &exists), dir.file("Long File Name.txt"));
    EXPECT_TRUE(exists);
    // A folder named like a device keeps its name, whatever the system's long form makes of it.
    // Made from inside: as a name's last part it is the device.
    ASSERT_TRUE(CreateDirectoryA(dir.file("aux.old\\").c_str(), nullptr));
    dir.write("aux.old\\a.wav", "x");
    EXPECT_EQ(normalized(dir.file("aux.old\\a.wav").c_str()), dir.file("aux.old\\a.wav"));
    EXPECT_EQ(normalized(dir.file("aux.old\\b.wav").c_str()), dir.file("aux.old\\b.wav"));
    // The file goes first because RemoveDirectoryA takes only an empty folder. The folder's name
    // keeps its trailing separator, as when it was made.
    EXPECT_TRUE(DeleteFileA(dir.file("aux.old\\a.wav").c_str()));
    EXPECT_TRUE(RemoveDirectoryA(dir.file("aux.old\\").c_str()));
}

TEST(Paths, TemporaryNames) {
    TempDir dir;
    const std::string inFolder = dir.file("song.wav");
    GString a, b;
    // Only the folder of the given path is used; "song.wav" itself does not show up in the name.
    makeTempFileName(inFolder.c_str(), a, "temp");
    makeTempFileName(inFolder.c_str(), b, "temp");
    const std::string first = pathNamePart(a), second = pathNamePart(b);
    // Four letters of prefix, four digits and ".tmp" make twelve characters.
    ASSERT_EQ(first.size(), 12u);
    EXPECT_EQ(first.substr(0, 4), "temp");
    // Both names draw on one counter, so the second number directly follows the first.
    EXPECT_EQ(std::stoi(second.substr(4, 4)), std::stoi(first.substr(4, 4)) + 1);
    EXPECT_EQ(std::string(a.c_str()), dir.file(first));

    // Taken names are skipped.
    char taken[32];
    // nextTempCounter uses up a number itself, so the one after it is what the next name will try
    // first. If it returns 7, "renren0008.tmp" is put in the way and "renren0009.tmp" must come
    // out.
    u32 next = nextTempCounter() + 1;
    snprintf(taken, sizeof taken, "renren%04u.tmp", next);
    dir.write(taken, "mine");
    GString c;
    makeTempFileName(inFolder.c_str(), c, "renren");
    snprintf(taken, sizeof taken, "renren%04u.tmp", next + 1);
    EXPECT_EQ(std::string(c.c_str()), dir.file(taken));

    GString convert;
    // Here the folder itself is passed, not a file inside it.
    tempConvertName(dir.path().c_str(), convert);
    EXPECT_EQ(std::string(convert.c_str()).find(dir.path() + "\\temp_convert_"), 0u);

    // The counter is shared safely by threads: no name is handed out twice.
    std::vector<std::string> names[4];
    std::vector<std::thread> threads;
    // Each thread fills a list of its own, so the lists need no lock and the name counter is what
    // the threads contend for.
    for (auto& list : names)
        threads.emplace_back([&list, &inFolder] {
            for (int i = 0; i < 500; ++i) {
                GString n;
                makeTempFileName(inFolder.c_str(), n, "t");
                list.push_back(n.c_str());
            }
        });
    // The threads hold references to the lists, so all must have ended before the lists are read.
    for (auto& t : threads) t.join();
    std::set<std::string> unique;
    for (auto& list : names) unique.insert(list.begin(), list.end());
    // Four threads with 500 names each give 2000, and a name handed out twice would make the set
    // smaller.
    EXPECT_EQ(unique.size(), 2000u);
}

TEST(Paths, DirectoryListing) {
    TempDir dir;
    dir.write("a.wav", "1");
    dir.write("b.wav", "22");
    dir.write("c.txt", "333");
    CreateDirectoryA(dir.file("sub").c_str(), nullptr);
    SetFileAttributesA(dir.file("b.wav").c_str(), FILE_ATTRIBUTE_HIDDEN);

    // An entry is listed when it has at least one of the required attribute bits and none of the
    // excluded ones. Needing all required bits would make 0xFFFFFFFF match nothing, while here it
    // lets everything through.
    auto list = [&](const char* pattern, u32 required, u32 excluded) {
        std::set<std::string> names;
        DirIterator it(dir.file(pattern).c_str(), required, excluded);
        while (it.next()) names.insert(it.entry().name);
        EXPECT_FALSE(it.next());  // stays ended
        return names;
    };
    // The "." and ".." entries that Windows reports for a folder are not passed on.
    EXPECT_EQ(list("*", 0xFFFFFFFF, 0), (std::set<std::string>{"a.wav", "b.wav", "c.txt", "sub"}));
    // Excluding 0x17 drops both the hidden "b.wav" and the folder, while 0x10 below drops only
    // folders, so the hidden file comes back.
    EXPECT_EQ(list("*", 0xFFFFFFFF, 0x17), (std::set<std::string>{"a.wav", "c.txt"}));
    EXPECT_EQ(list("*.wav", 0xFFFFFFFF, 0x10), (std::set<std::string>{"a.wav", "b.wav"}));
    EXPECT_EQ(list("*", 0x10, 0), (std::set<std::string>{"sub"}));
    EXPECT_EQ(list("none*", 0xFFFFFFFF, 0), std::set<std::string>{});

    DirIterator it(dir.file("c.*").c_str());
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.entry().size, 3u);
    GString path;
    it.currentPath(path);
    EXPECT_EQ(std::string(path.c_str()), dir.file("c.txt"));

    // Emptying removes plain files only, and never works on a drive root.
    emptyFolder(dir.path().c_str());
    // The hidden file and the folder survive; "a.wav" and "c.txt" are gone.
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"b.wav", "sub"}));
    // This call is aimed at the machine's real drive, so the refusal of a root has to come before
    // any deletion.
    emptyFolder("C:\\");
    SetFileAttributesA(dir.file("b.wav").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(Paths, FilesWrittenOnlyWhenChanged) {
    TempDir dir;
    const std::string name = dir.file("settings.txt");
    CachedFile cached(name.c_str());
    ASSERT_TRUE(writeFileIfChanged(cached, "abc", 3));
    EXPECT_EQ(dir.read("settings.txt"), "abc");
    // The folder holds nothing but the target, so the write leaves no helper file behind.
    EXPECT_EQ(dir.list().size(), 1u);

    // Unchanged text writes nothing: a file put in its place is left alone.
    dir.write("settings.txt", "other");
    // The comparison is with the text remembered in the CachedFile and not with the disk, so the
    // foreign "other" goes unnoticed until the file is read again.
    ASSERT_TRUE(writeFileIfChanged(cached, "abc", 3));
    EXPECT_EQ(dir.read("settings.txt"), "other");

    CachedFile reread(name.c_str());
    // Reading refreshes the remembered text, so the next write is compared with "other".
    ASSERT_TRUE(readCachedFile(reread));
    EXPECT_STREQ(reread.content.c_str(), "other");
    ASSERT_TRUE(writeFileIfChanged(reread, "abcd", 4));
    EXPECT_EQ(dir.read("settings.txt"), "abcd");
    EXPECT_EQ(dir.list().size(), 1u);

    ASSERT_TRUE(ensureDataFolder());
    ASSERT_TRUE(writeDataFile("probe.txt", "in the data folder"));
    GString back;
    ASSERT_TRUE(readDataFile("probe.txt", back));
    EXPECT_STREQ(back.c_str(), "in the data folder");
    // pathJoin changes its first argument, so the path is built in a local GString.
    GString probePath = dataFolder();
    pathJoin(probePath, "probe.txt");
    deleteFile(probePath.c_str());
    EXPECT_FALSE(readDataFile("probe.txt", back));
}

TEST(Paths, WorkTempFolder) {
    ASSERT_TRUE(ensureDataFolder());
    GString marker = dataFolder();
    pathJoin(marker, "tempdir.dir");
    // Without the marker file the default applies, the folder "temp" inside the data folder.
    deleteFile(marker.c_str());
    resetWorkTempFolder();
    GString expected = dataFolder();
    pathJoin(expected, "temp");
    EXPECT_STREQ(workTempFolder().c_str(), expected.c_str());
    EXPECT_TRUE(pathIsDirectory(expected.c_str()));

    TempDir dir;
    struct Case {
        std::string folder;
        bool accepted;
    } cases[] = {
        {expected.c_str(), true},                // the current one
        {tempFolder().c_str(), false},           // the user's temporary folder
        {dir.path(), true},                      // an existing folder
        {dir.file("fresh"), true},               // created inside an existing folder
        {dir.file("no\\parent"), false},         // parent missing
        {"C:\\ravo-missing-under-root", false},  // directly under a drive root
        {"C:\\", false},
        {std::string(windowsFolder().c_str()) + "\\system32", false},
        {std::string(windowsFolder().c_str()) + "\\ravo-new", false},
    };
    // Checking is not free of side effects: an accepted folder that is missing gets created if its
    // parent exists, which the next line confirms for "fresh".
    for (const Case& c : cases) EXPECT_EQ(validateWorkTempFolder(c.folder.c_str()), c.accepted) << c.folder;
    EXPECT_TRUE(pathIsDirectory(dir.file("fresh").c_str()));
    // A refused folder must not be left behind on the drive.
    EXPECT_FALSE(pathExists("C:\\ravo-missing-under-root"));

    EXPECT_TRUE(isProtectedFolder("C:\\"));
    EXPECT_TRUE(isProtectedFolder(windowsFolder().c_str()));
    EXPECT_FALSE(isProtectedFolder(dir.path().c_str()));
    // A missing folder is not counted as protected, so this answer alone does not mean that a
    // folder can be used.
    EXPECT_FALSE(isProtectedFolder(dir.file("missing").c_str()));

    // A chosen folder takes effect through "tempdir.dir".
    ASSERT_TRUE(setWorkTempFolder(dir.path().c_str()));
    resetWorkTempFolder();
    EXPECT_EQ(std::string(workTempFolder().c_str()), dir.path());
    // A trailing separator makes no difference to the comparison.
    EXPECT_TRUE(isCurrentWorkTempFolder((dir.path() + "\\").c_str()));
    deleteFile(marker.c_str());
    resetWorkTempFolder();
    EXPECT_STREQ(workTempFolder().c_str(), expected.c_str());
    // The reset above has put the default folder back in force, so that is the one removed here.
    removeWorkTempFolder();
    EXPECT_FALSE(pathExists(expected.c_str()));
}

// A named folder that cannot be had gives way to the default one for the run; the setting stays.
TEST(Paths, ANamedWorkTempFolderThatCannotBeMadeFallsBackToTheDefault) {
    ASSERT_TRUE(ensureDataFolder());
    GString marker = dataFolder();
    pathJoin(marker, "tempdir.dir");
    // The marker outlives this test in the data folder, so its text is kept and put back at the
    // end.
    const std::string kept = readWholeFile(marker.c_str());
    GString fallback = dataFolder();
    pathJoin(fallback, "temp");

    TempDir dir;
    dir.write("a file", "not a folder");
    const struct {
        const char* what;
        std::string named;
        bool used;
    } cases[] = {
        {"on a missing drive", folderOnMissingDrive("rtemp"), false},
        {"its parent missing", dir.file("gone\\rtemp"), false},
        {"a file in its place", dir.file("a file"), false},
        {"missing, its parent there", dir.file("made"), true},
        {"there", dir.path(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeDataFile("tempdir.dir", c.named.c_str()));
        resetWorkTempFolder();
        // The work folder is asked for first, then the name that could not be used. That second
        // name is empty when the setting was followed.
        const std::string used = workTempFolder().c_str(), unused = unusedWorkTempFolder().c_str();
        EXPECT_EQ(c.used ? c.named : std::string(fallback.c_str()), used);
        EXPECT_EQ(c.used ? std::string() : c.named, unused);
        EXPECT_TRUE(pathIsDirectory(used.c_str()));
        // Falling back must not rewrite the setting, so the marker still holds the name it was
        // given.
        EXPECT_EQ(c.named, readWholeFile(marker.c_str()));
        // A work file can be made where it points.
        GString name = workTempFolder();
        // makeTempFileName takes its folder from a file path, so a placeholder name is added for
        // it to replace.
        pathJoin(name, "*");
        GString made;
        makeTempFileName(name.c_str(), made, "undo");
        GFile file;
        // The file deletes itself on closing, so the rounds leave nothing in the work folder.
        EXPECT_TRUE(fileOpen(file, made.c_str(), FileFlag::Read | FileFlag::Write | FileFlag::Create |
                                                       FileFlag::DeleteOnClose | FileFlag::Quiet));
        fileClose(file);
    }
    // An empty text is taken to mean that there was no marker before, so it is deleted instead of
    // being written empty.
    if (kept.empty())
        deleteFile(marker.c_str());
    else
        writeDataFile("tempdir.dir", kept.c_str());
    resetWorkTempFolder();
    EXPECT_TRUE(unusedWorkTempFolder().length == 0);
}

TEST(Paths, OnlyTheProgramsTemporaryNamesAreItsOwn) {
    const struct {
        const char* name;
        bool own;
    } cases[] = {
        {"undo0001.tmp", true},   {"cache12345.tmp", true}, {"clip0003.tmp", true},   {"temp0004.tmp", true},
        {"renren0005.tmp", true}, {"temp_convert_7", true}, {"undo.tmp", false},      {"undo00a1.tmp", false},
        {"Undo0001.tmp", false},  {"undo0001.TMP", false},  {"mine0001.tmp", false},  {"temp_convert_", false},
        {"temp_convert_7.wav", false}, {"song.wav", false}, {"cache0002.tmp.bak", false},
    };
    // A name counts only with a known prefix, then nothing but digits, then ".tmp", all in exact
    // case. "temp_convert_" names need digits as well but take no extension, so "temp_convert_7"
    // passes while "temp_convert_" and "temp_convert_7.wav" do not.
    for (const auto& c : cases) EXPECT_EQ(c.own, isProgramTempFileName(c.name)) << c.name;
}
