/*
 * Finds the program's special folders, edits and normalises path strings, names and clears
 * temporary files, reads and writes whole files and lists directories. The program's named folders
 * are worked out on first use and kept under g_folderLock, so later calls return the stored text.
 * The work folder for temporary files ends a chain: a file in the data folder may name it, and the
 * data folder's own name is built from the product name. resetWorkTempFolder reads it afresh,
 * creates it and clears leftovers, so it belongs before the first temporary file of a run.
 */
#include "core/paths.h"

#include <windows.h>
#include <shlobj.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "core/error.h"
#include "core/format.h"

namespace {
// Guards the names and cached folders below. It is not recursive, so code that runs inside cached
// must read g_productName itself; a call to productName or another cached folder there would lock
// it twice.
std::mutex g_folderLock;
GString g_productName("Ravo");
bool g_productNameSet = false;
GString g_versionText;

// known is kept apart from path because an empty path is a result too: a folder that could not be
// found is not looked up again.
struct CachedFolder {
    GString path;
    bool known = false;
};
CachedFolder g_exe, g_system, g_temp, g_data, g_windows, g_music, g_workTemp;
// The folder "tempdir.dir" names when the last reset could not have it, else empty.
GString g_unusedWorkTemp;

std::atomic<u32> g_tempCounter{0};

bool isSeparator(char c) { return c == '\\' || c == '/'; }


// Works a folder out once under the lock.
template <class F>
GString cached(CachedFolder& folder, F compute) {
    std::lock_guard<std::mutex> hold(g_folderLock);
    if (!folder.known) {
        folder.path = compute();
        folder.known = true;
    }
    return folder.path;
}

GString computeProgramFolder() {
    char buffer[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    // A result as long as the buffer means the path was cut, so it is not used.
    if (n == 0 || n >= sizeof buffer) return GString("");
    GString path(buffer);
    // As a side effect the executable names the product, unless setProductName came first:
    // C:\App\Tool.exe gives the product "Tool" and the folder C:\App.
    if (!g_productNameSet) {
        GString bare(pathNamePart(path));
        pathRemoveExtension(bare);
        g_productName = bare;
    }
    pathRemoveLastComponent(path);
    pathStripTrailingSeparator(path);
    return path;
}
}  // namespace

void setProductName(const char* name) {
    std::lock_guard<std::mutex> hold(g_folderLock);
    stringAssignText(g_productName, name);
    g_productNameSet = true;
    // Both folders depend on the product name, the work folder through the data folder, so they
    // are worked out again when next asked for.
    g_data.known = false;
    g_workTemp.known = false;
}

GString productName() {
    std::lock_guard<std::mutex> hold(g_folderLock);
    return g_productName;
}

void setVersionText(const char* text) {
    std::lock_guard<std::mutex> hold(g_folderLock);
    stringAssignText(g_versionText, text);
}

GString versionText() {
    std::lock_guard<std::mutex> hold(g_folderLock);
    return g_versionText;
}

GString programFolder() { return cached(g_exe, computeProgramFolder); }
GString specialFolder(int code) {
    char buffer[MAX_PATH];
    if (FAILED(SHGetFolderPathA(nullptr, code, nullptr, 0, buffer))) return GString("");
    return GString(buffer);
}

GString systemFolder() { return cached(g_system, [] { return specialFolder(0x25); }); }
GString windowsFolder() { return cached(g_windows, [] { return specialFolder(0x24); }); }
GString musicFolder() { return cached(g_music, [] { return specialFolder(13); }); }

GString tempFolder() {
    return cached(g_temp, [] {
        char buffer[MAX_PATH + 1];
        DWORD n = GetTempPathA(sizeof buffer, buffer);
        GString path(n && n < sizeof buffer ? buffer : "");
        pathStripTrailingSeparator(path);
        return path;
    });
}

GString dataFolder() {
    return cached(g_data, [] {
        GString folder = specialFolder(26);
        GString out;
        if (folder.length) stringConstruct(out, folder.c_str(), '\\', g_productName.c_str());
        return out;
    });
}

void expandPathMacros(GString& path) {
    if (path.length && memchr(path.data, '$', path.length)) {
        static const struct {
            const char* macro;
            GString (*folder)();
        } macros[] = {{"$e", programFolder}, {"$s", systemFolder}, {"$t", tempFolder},
                      {"$d", dataFolder},    {"$w", windowsFolder}, {"$m", musicFolder}};
        for (const auto& m : macros)
            if (stringFind(path, m.macro, 0) >= 0) stringReplaceAll(path, m.macro, m.folder().c_str());
    }
    for (u32 i = 0; i < path.length; ++i)
        if (path.data[i] == '/') path.data[i] = '\\';
}

void pathJoin(GString& path, const char* part) {
    if (!part) part = "";
    // The separator goes in only when neither side brings one: "C:\a" and "C:\a\" both give
    // "C:\a\b" for "b".
    if (path.last() != '\\' && part[0] != '\\' && part[0] != '/') stringAppendChar(path, '\\');
    stringAppend(path, part);
}

// Points into text at the last component, which runs to the end with any separators that follow
// it: "C:\a\b\" gives "b\" and "C:tool" gives "tool".
const char* pathNamePart(const char* text, u32 length) {
    u32 end = length;
    while (end > 0 && isSeparator(text[end - 1])) --end;
    u32 start = end;
    while (start > 0 && !isSeparator(text[start - 1]) && text[start - 1] != ':') --start;
    return text + start;
}

bool pathRemoveLastComponent(GString& path) {
    if (!path.length) return false;
    const char* part = pathNamePart(path);
    u32 start = (u32)(part - path.data);
    u32 end = path.length;
    while (end > start && isSeparator(path.data[end - 1])) --end;
    if (end == start) return false;
    // stringTruncate takes the number of characters to drop from the end. The separator before the
    // component stays, so "C:\a\b" becomes "C:\a\".
    stringTruncate(path, path.length - start);
    return true;
}

bool pathStripTrailingSeparator(GString& path) {
    if (path.length < 2 || !isSeparator(path.last())) return false;
    char before = path.data[path.length - 2];
    // The backslash of "C:\" is kept, because "C:" means the current folder of that drive, and so
    // is one that follows another separator.
    if (before == ':' || isSeparator(before)) return false;
    stringTruncate(path, 1);
    return true;
}

// A separator or colon after a dot cancels it, so "C:\a.b\c" has no extension. Without one, and
// for "name.", the result points at the closing NUL.
const char* pathExtensionPtr(const char* path) {
    if (!path) return "";
    const char* dot = nullptr;
    const char* p = path;
    for (; *p; ++p) {
        if (*p == '.') dot = p;
        else if (isSeparator(*p) || *p == ':') dot = nullptr;
    }
    return dot ? dot + 1 : p;
}

void pathRemoveExtension(GString& path) {
    const char* ext = pathExtensionPtr(path.c_str());
    if (!path.data || ext == path.data + path.length) return;
    // One more than the extension takes the dot along: "a.txt" loses 3 + 1 characters.
    stringTruncate(path, (u32)(path.data + path.length - ext) + 1);
}

void pathSetExtension(GString& path, const char* extension) {
    if (!extension) extension = "";
    // Puts one dot between the two: "a" with "txt" and "a." with ".txt" both give "a.txt". An
    // extension already there is not replaced; "a.txt" with "bak" gives "a.txt.bak".
    bool pathDot = path.last() == '.', extDot = extension[0] == '.';
    if (pathDot && extDot) ++extension;
    else if (!pathDot && !extDot) stringAppendChar(path, '.');
    stringAppend(path, extension);
}

void pathReplaceExtension(GString& path, const char* extension) {
    pathRemoveExtension(path);
    pathSetExtension(path, extension);
}

void setFolderName(GString& path, const char* name) {
    pathRemoveLastComponent(path);
    stringAppend(path, name);
}

void makeLongFileName(GString& out, const char* filePath, const char* pattern) {
    // The first "%" stands for the bare name of filePath and later ones are copied as they are.
    // "C:\a\song.wav" with "%_old.wav" gives "song_old.wav", without a folder.
    const char* percent = pattern ? strchr(pattern, '%') : nullptr;
    if (!percent) {
        stringAssignText(out, pattern);
        return;
    }
    GString bare(pathNamePart(filePath, (u32)strlen(filePath)));
    pathRemoveExtension(bare);
    stringAssign(out, pattern, (u32)(percent - pattern));
    stringAppend(out, bare.c_str());
    stringAppend(out, percent + 1);
}

// The system's long form of an existing path. Only short parts (with a '~') change beyond their
// case: where the call cuts a folder named like a device ("aux.old" to "aux"), there is none.
static bool longForm(const char* path, GString& out) {
    char buffer[MAX_PATH];
    DWORD n = GetLongPathNameA(path, buffer, sizeof buffer);
    if (n == 0 || n >= sizeof buffer) return false;
    if (_stricmp(buffer, path) != 0 && !strchr(path, '~')) return false;
    stringAssignText(out, buffer);
    return true;
}

static bool isFolder(const GString& path) {
    GString inside(path);
    // Asked inside it: a last part named like a device is the device.
    if (inside.last() != '\\') stringAppendChar(inside, '\\');
    const DWORD a = GetFileAttributesA(inside.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Callers must look at path as well as the result. True means the whole path exists and now has
// its long form. False with text left is a full path that could not be expanded as a whole, such
// as a file not yet created; false with an empty path means it could not be resolved or its folder
// is missing.
bool normalizePath(GString& path) {
    if (!path.length) return false;
    pathStripTrailingSeparator(path);
    // A bare "C:" would resolve to the current folder of that drive; with the backslash it is the
    // root.
    if (path.length == 2 && path.data[1] == ':') stringAppendChar(path, '\\');
    if (path.length >= 2 && path.data[1] == ':') path.data[0] = toUpperChar(path.data[0]);
    u32 begin = 0, end = path.length;
    while (begin < end && (path.data[begin] == ' ' || path.data[begin] == '"')) ++begin;
    while (end > begin && (path.data[end - 1] == ' ' || path.data[end - 1] == '"')) --end;
    GString trimmed;
    stringAssign(trimmed, path.data + begin, end - begin);

    char full[MAX_PATH];
    DWORD n = trimmed.length ? GetFullPathNameA(trimmed.c_str(), sizeof full, full, nullptr) : 0;
    if (n == 0 || n >= sizeof full) {
        stringClear(path);
        return false;
    }
    if (longForm(full, path)) return true;
    const char* last = strrchr(full, '\\');
    if (!last) {
        stringAssignText(path, full);
        return false;
    }
    GString parent;
    // A backslash at index 2 or less is kept as part of the parent, so "C:\x" has the parent "C:\"
    // while "C:\a\x" has "C:\a".
    stringAssign(parent, full, (u32)(last - full) + (last - full <= 2 ? 1 : 0));
    GString parentLong;
    if (!longForm(parent.c_str(), parentLong)) {
        // A folder the call cannot expand keeps its name as given.
        if (!isFolder(parent)) {
            stringClear(path);
            return false;
        }
        parentLong = parent;
    }
    if (parentLong.last() != '\\') stringAppendChar(parentLong, '\\');
    stringAppend(parentLong, last + 1);
    stringMove(path, parentLong);
    return false;
}

static bool startsWithFolder(const GString& path, const GString& folder) {
    // A folder that could not be found is empty and counts as no match; an empty prefix would fit
    // any path.
    return folder.length && stringMatchesAt(path, folder.c_str(), (int)folder.length, 0);
}

bool isProtectedFolder(const char* folder) {
    GString path(folder);
    normalizePath(path);
    if (!path.length || !pathIsDirectory(path.c_str())) return false;
    // Normalising leaves a backslash at the end of a root such as "C:\", which is protected
    // whatever it holds.
    if (path.length >= 2 && path.last() == '\\') {
        char before = path.data[path.length - 2];
        if (before == ':' || isSeparator(before)) return true;
    }
    if (!startsWithFolder(path, windowsFolder())) return false;
    // The data, music and temp folders stay allowed even where they lie inside the Windows folder.
    return !startsWithFolder(path, dataFolder()) && !startsWithFolder(path, musicFolder()) &&
           !startsWithFolder(path, tempFolder());
}

// ---- temporary names ----

u32 nextTempCounter() { return g_tempCounter++; }

// Tries numbers until nothing on disk has the name. The file is not created here; the counter
// moves on with each try, so the next call starts from another number.
static void makeFreeName(const char* folderPath, GString& out, const char* format, const char* prefix) {
    for (;;) {
        stringAssignText(out, folderPath);
        char name[64];
        snprintf(name, sizeof name, format, prefix, nextTempCounter());
        if (out.length) pathJoin(out, name);
        else stringAssignText(out, name);
        if (!pathExists(out.c_str())) return;
    }
}

void makeTempFileName(const char* path, GString& out, const char* prefix) {
    GString folder(path);
    if (!pathRemoveLastComponent(folder)) stringClear(folder);
    makeFreeName(folder.c_str(), out, "%s%04u.tmp", prefix);
}

void tempConvertName(const char* folder, GString& out) { makeFreeName(folder, out, "%stemp_convert_%u", ""); }

static bool digitsFrom(const char* text, const char* end) {
    if (text == end) return false;
    for (; text != end; ++text)
        if (*text < '0' || *text > '9') return false;
    return true;
}

bool isProgramTempFileName(const char* name) {
    if (!name) return false;
    const char* end = name + strlen(name);
    static const char* const kPrefix = "temp_convert_";
    if (strncmp(name, kPrefix, strlen(kPrefix)) == 0) return digitsFrom(name + strlen(kPrefix), end);
    if (end - name < 4 || strcmp(end - 4, ".tmp") != 0) return false;
    // Prefix, digits and ".tmp" must fill the whole name: "undo0007.tmp" passes, "undo.tmp" and
    // "undo_a.tmp" do not. A prefix given to makeTempFileName but absent here leaves files that
    // removeProgramTempFiles does not delete.
    for (const char* prefix : {"undo", "cache", "clip", "temp", "renren"})
        if (strncmp(name, prefix, strlen(prefix)) == 0) return digitsFrom(name + strlen(prefix), end - 4);
    return false;
}

void removeProgramTempFiles(const char* folder) {
    if (!folder || !*folder) return;
    GString pattern(folder);
    pathJoin(pattern, "*");
    DirIterator it(pattern.c_str(), 0xFFFFFFFF, FILE_ATTRIBUTE_DIRECTORY);
    GString entry;
    while (it.next()) {
        if (!isProgramTempFileName(it.entry().name)) continue;
        it.currentPath(entry);
        deleteFile(entry.c_str());
    }
}

// ---- whole files ----

CachedFile::CachedFile(const char* path, ErrorHandler* handler) : file(handler) { assignHeapText(&file.name, path); }

bool readWholeFile(const char* path, GString& out, ErrorHandler* handler) {
    GFile f(handler);
    if (!fileOpen(f, path, FileMode::Read)) return false;
    i64 size = fileSize(f);
    if (size < 0 || size >= 0x7FFFFFFF) return false;
    GString content;
    char* bytes = stringGrow(content, (u32)size + 1);
    content.length = (u32)size;
    if (!fileRead(f, bytes, (u32)size)) return false;
    bytes[size] = 0;
    // out changes only once everything is read, so a failed read leaves the caller's text alone.
    stringMove(out, content);
    return fileClose(f);
}

bool readCachedFile(CachedFile& cached) {
    GString path(cached.file.name);
    return readWholeFile(path.c_str(), cached.content, cached.file.handler);
}

bool writeFileIfChanged(CachedFile& cached, const char* text, u32 n) {
    // Compares with the content remembered from the last read or write, not with the disk. The n
    // == 0 test keeps memcmp away from null pointers.
    if (n == cached.content.length && (n == 0 || memcmp(cached.content.data, text, n) == 0)) return true;
    fileClose(cached.file);
    GFile fresh(cached.file.handler);
    if (!fileOpen(fresh, cached.file.name, FileMode::WriteReplace) || !fileWrite(fresh, text, n)) return false;
    if (!fileCommit(fresh, cached.file.name)) return false;
    // Remembered only after the commit, so a failed write is tried again by the next call with the
    // same text.
    stringAssign(cached.content, text, n);
    return true;
}

static GString dataFilePath(const char* name) {
    GString path = dataFolder();
    pathJoin(path, name);
    return path;
}

bool readDataFile(const char* name, GString& out) { return readWholeFile(dataFilePath(name).c_str(), out); }

bool writeDataFile(const char* name, const char* text) {
    CachedFile fresh(dataFilePath(name).c_str());
    return writeFileIfChanged(fresh, text, text ? (u32)strlen(text) : 0);
}

bool ensureDataFolder() { return createDirectory(dataFolder().c_str()); }

// ---- directory listing ----

DirIterator::DirIterator(const char* pattern, u32 required, u32 excluded)
    : required(required), excluded(excluded), pattern(pattern) {}

DirIterator::~DirIterator() { close(); }

static u64 toU64(const FILETIME& t) { return ((u64)t.dwHighDateTime << 32) | t.dwLowDateTime; }

bool DirIterator::next() {
    WIN32_FIND_DATAA data;
    for (;;) {
        if (finished) return false;
        if (handle == INVALID_HANDLE_VALUE) {
            handle = FindFirstFileA(pattern.c_str(), &data);
            if (handle == INVALID_HANDLE_VALUE) {
                finished = true;
                return false;
            }
        } else if (!FindNextFileA(handle, &data)) {
            close();
            // close resets the handle, and without this flag the next call would begin the search
            // anew.
            finished = true;
            return false;
        }
        if (!strcmp(data.cFileName, ".") || !strcmp(data.cFileName, "..")) continue;
        if (!(data.dwFileAttributes & required) || (data.dwFileAttributes & excluded)) continue;
        current.attributes = data.dwFileAttributes;
        current.creationTime = toU64(data.ftCreationTime);
        current.accessTime = toU64(data.ftLastAccessTime);
        current.writeTime = toU64(data.ftLastWriteTime);
        current.size = ((u64)data.nFileSizeHigh << 32) | data.nFileSizeLow;
        memcpy(current.name, data.cFileName, sizeof current.name);
        return true;
    }
}

void DirIterator::close() {
    if (handle != INVALID_HANDLE_VALUE) {
        FindClose(handle);
        handle = INVALID_HANDLE_VALUE;
    }
}

void DirIterator::currentPath(GString& out) const {
    out = pattern;
    if (!pathRemoveLastComponent(out)) stringClear(out);
    pathStripTrailingSeparator(out);
    stringConstruct(out, out.c_str(), '\\', current.name);
}

// ---- work folder for temporary files ----

namespace {
GString defaultWorkTempFolder() {
    GString folder, data = dataFolder();
    stringConstruct(folder, data.c_str(), '\\', "temp");
    return folder;
}
}  // namespace

GString workTempFolder() {
    {
        std::lock_guard<std::mutex> hold(g_folderLock);
        if (g_workTemp.known) return g_workTemp.path;
    }
    GString folder;
    // Read without the lock, since readDataFile reaches dataFolder, which takes it.
    if (!readDataFile("tempdir.dir", folder) || !folder.length) folder = defaultWorkTempFolder();
    std::lock_guard<std::mutex> hold(g_folderLock);
    // Another thread may have settled the folder meanwhile; its answer stands, so both callers get
    // the same folder.
    if (!g_workTemp.known) {
        g_workTemp.path = folder;
        g_workTemp.known = true;
    }
    return g_workTemp.path;
}

bool setWorkTempFolder(const char* folder) {
    GString path(folder);
    normalizePath(path);
    ensureDataFolder();
    // Only the file changes here; a folder already cached stays in use until resetWorkTempFolder
    // reads the file again.
    return writeDataFile("tempdir.dir", path.c_str());
}

bool isCurrentWorkTempFolder(const char* folder) {
    GString path(folder);
    normalizePath(path);
    GString current = workTempFolder();
    normalizePath(current);
    return stringCompare(path, current.c_str()) == 0;
}

// Decides whether the folder may serve for temporary files, and creates it as part of a yes when
// only its parent exists. The folder already in use passes before the other tests.
bool validateWorkTempFolder(const char* folder) {
    GString path(folder);
    normalizePath(path);
    if (!path.length) return false;
    if (isCurrentWorkTempFolder(path.c_str())) return true;
    GString temp = tempFolder();
    normalizePath(temp);
    if (stringEquals(path, temp.c_str())) return false;
    if (pathIsDirectory(path.c_str())) return !isProtectedFolder(path.c_str());
    if (pathExists(path.c_str())) return false;
    GString parent(path);
    if (!pathRemoveLastComponent(parent)) return false;
    pathStripTrailingSeparator(parent);
    // Only the last component may be missing: with "C:\a" present "C:\a\b" is created, but
    // "C:\a\b\c" is refused.
    if (!pathIsDirectory(parent.c_str()) || isProtectedFolder(parent.c_str())) return false;
    return createDirectory(path.c_str());
}

void emptyFolder(const char* folder) {
    // The loop below deletes without looking at names, so a path as short as a drive root is
    // refused: "C:\" has 3 characters.
    if (!folder || strlen(folder) <= 3) return;
    GString pattern(folder);
    pathJoin(pattern, "*");
    DirIterator it(pattern.c_str(), 0xFFFFFFFF, 0x17);
    GString entry;
    while (it.next()) {
        it.currentPath(entry);
        deleteFile(entry.c_str());
    }
}

void resetWorkTempFolder() {
    {
        std::lock_guard<std::mutex> hold(g_folderLock);
        g_workTemp.known = false;
        stringClear(g_unusedWorkTemp);
    }
    GString folder = workTempFolder();
    ensureDataFolder();
    if (!createDirectory(folder.c_str())) {
        // A named folder that cannot be had (its drive or parent gone, refused): the default serves
        // this run; "tempdir.dir" stays for when the folder comes back.
        GString fallback = defaultWorkTempFolder();
        // When the default itself failed there is nothing else to fall back to, and no unused
        // folder is recorded.
        if (!stringEquals(folder, fallback.c_str())) {
            std::lock_guard<std::mutex> hold(g_folderLock);
            g_unusedWorkTemp = folder;
            g_workTemp.path = fallback;
            g_workTemp.known = true;
        }
        folder = fallback;
        createDirectory(folder.c_str());
    }
    // Deletes by name pattern, so matching temporary files made earlier in this run would go too.
    removeProgramTempFiles(folder.c_str());
}

GString unusedWorkTempFolder() {
    std::lock_guard<std::mutex> hold(g_folderLock);
    return g_unusedWorkTemp;
}

void removeWorkTempFolder() {
    GString folder = workTempFolder();
    removeProgramTempFiles(folder.c_str());
    // Only an empty folder goes: the user may have pointed it at a folder of their own files.
    removeDirectory(folder.c_str());
}
