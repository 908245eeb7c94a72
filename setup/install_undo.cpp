/*
 * Records pieces of registry and file state before a run changes them, and puts them back in
 * reverse order when asked. The keep methods go through add or addKey, which refuse a place
 * already kept, so the first state seen wins, and then fill in the new Entry. A keep call must
 * come before the change it covers, because it reads the state at that moment.
 * InstallUndo::restore walks the entries backwards, lets Entry::restore repair each place, and
 * asks place() to name those that failed. Copies set aside live on disk: restore moves them back,
 * clear deletes them.
 */
#include "setup/install_undo.h"

#include <algorithm>
#include <cstring>

#include "app/installer_texts.h"
#include "core/gfile.h"
#include "core/paths.h"
#include "core/wide_text.h"
#include "setup/registry_key.h"

namespace {
typedef InstallUndo::Tree::Value KeptValue;

// Reads a value of an open key with its type and bytes; ERROR_FILE_NOT_FOUND when it is missing.
LONG readValue(HKEY key, const std::wstring& name, KeptValue& out) {
    DWORD room = 256;
    for (;;) {
        std::string data(room, '\0');
        DWORD type = 0, size = room;
        LONG r = RegQueryValueExW(key, name.c_str(), nullptr, &type, (BYTE*)&data[0], &size);
        // A value of 1000 bytes fails the first call with size set to 1000, and the second round
        // reads it into a buffer of that size. The test size > room keeps the loop from repeating
        // with a buffer that would not grow.
        if (r == ERROR_MORE_DATA && size > room) {
            // Grown since asked: again with room for it.
            room = size;
            continue;
        }
        if (r != ERROR_SUCCESS) return r;
        data.resize(size);
        out.name = name;
        out.type = type;
        out.data = std::move(data);
        return ERROR_SUCCESS;
    }
}

// Gives a value of an open key its kept type and bytes; one that holds them already is left alone.
bool putValue(HKEY key, const KeptValue& kept) {
    KeptValue now;
    if (readValue(key, kept.name, now) == ERROR_SUCCESS && now == kept) return true;
    return RegSetValueExW(key, kept.name.c_str(), 0, kept.type, (const BYTE*)kept.data.data(),
                          (DWORD)kept.data.size()) == ERROR_SUCCESS;
}

// The byte form of a registry name, for the user.
std::string bytesOf(const std::wstring& name) {
    GString text;
    stringAssignCopy(text, name.c_str(), (i32)name.size());
    return text.c_str();
}
}  // namespace

// Reads one key and calls itself for each subkey with the open key as the new root. A missing key
// gives present false with complete still true; a key that is there but cannot be opened gives
// present true and complete false, which makes keepTree refuse.
InstallUndo::Tree InstallUndo::Tree::read(HKEY root, const std::wstring& subkey) {
    Tree tree;
    HKEY key;
    LONG opened = RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ, &key);
    if (opened == ERROR_FILE_NOT_FOUND) return tree;
    tree.present = true;
    if (opened != ERROR_SUCCESS) {
        tree.complete = false;
        return tree;
    }
    // Value names run to 16383 characters, key names to 255.
    std::vector<wchar_t> name(16384);
    for (DWORD i = 0;; ++i) {
        DWORD n = (DWORD)name.size();
        LONG r = RegEnumValueW(key, i, name.data(), &n, nullptr, nullptr, nullptr, nullptr);
        if (r == ERROR_NO_MORE_ITEMS) break;
        KeptValue value;
        // A value whose bytes cannot be read is skipped and the others are still gathered, but a
        // failed enumeration ends the loop, since the next index could fail the same way without
        // end.
        if (r != ERROR_SUCCESS || readValue(key, std::wstring(name.data(), n), value) != ERROR_SUCCESS) {
            tree.complete = false;
            if (r != ERROR_SUCCESS) break;
            continue;
        }
        tree.values.push_back(std::move(value));
    }
    for (DWORD i = 0;; ++i) {
        DWORD n = (DWORD)name.size();
        LONG r = RegEnumKeyExW(key, i, name.data(), &n, nullptr, nullptr, nullptr, nullptr);
        if (r != ERROR_SUCCESS) {
            tree.complete = tree.complete && r == ERROR_NO_MORE_ITEMS;
            break;
        }
        std::wstring child(name.data(), n);
        tree.subkeys.emplace_back(child, read(key, child));
        tree.complete = tree.complete && tree.subkeys.back().second.complete;
    }
    RegCloseKey(key);
    // The registry promises no order of enumeration, and operator== compares the vectors element
    // by element, so both are sorted by name to let equal trees compare equal.
    std::sort(tree.values.begin(), tree.values.end(), [](const Value& a, const Value& b) { return a.name < b.name; });
    std::sort(tree.subkeys.begin(), tree.subkeys.end(),
              [](const std::pair<std::wstring, Tree>& a, const std::pair<std::wstring, Tree>& b) {
                  return a.first < b.first;
              });
    return tree;
}

bool InstallUndo::Tree::writeBack(HKEY root, const std::wstring& subkey) const {
    HKEY key;
    if (RegCreateKeyExW(root, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    bool ok = true;
    // The call stands before `&& ok` so that a failure does not stop the rest from being written.
    for (const Value& v : values) ok = putValue(key, v) && ok;
    for (const auto& sub : subkeys) ok = sub.second.writeBack(key, sub.first) && ok;
    RegCloseKey(key);
    return ok;
}

namespace {
bool writeFileBytes(const char* path, const GString& bytes) {
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD n = 0;
    bool ok = WriteFile(file, bytes.c_str(), bytes.length, &n, nullptr) && n == bytes.length;
    return CloseHandle(file) && ok;
}

bool sameBytes(const GString& a, const GString& b) {
    return a.length == b.length && memcmp(a.c_str(), b.c_str(), a.length) == 0;
}

// Whether both files can be read and hold the same bytes.
bool sameFileBytes(const char* a, const char* b) {
    HANDLE files[2];
    files[0] = CreateFileA(a, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    files[1] = CreateFileA(b, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    bool same = files[0] != INVALID_HANDLE_VALUE && files[1] != INVALID_HANDLE_VALUE;
    LARGE_INTEGER size[2];
    same = same && GetFileSizeEx(files[0], &size[0]) && GetFileSizeEx(files[1], &size[1]) &&
           size[0].QuadPart == size[1].QuadPart;
    std::string buffers[2] = {std::string(1 << 16, '\0'), std::string(1 << 16, '\0')};
    while (same) {
        DWORD n[2] = {0, 0};
        same = ReadFile(files[0], &buffers[0][0], (DWORD)buffers[0].size(), &n[0], nullptr) &&
               ReadFile(files[1], &buffers[1][0], (DWORD)buffers[1].size(), &n[1], nullptr) && n[0] == n[1] &&
               memcmp(buffers[0].data(), buffers[1].data(), n[0]) == 0;
        // Zero bytes read means that both files ended, unless `same` has just turned false. Two
        // equal files of 100000 bytes take rounds of 65536 and 34464 bytes, and a third round with
        // 0 ends the loop with `same` still true.
        if (!n[0]) break;
    }
    for (HANDLE file : files)
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return same;
}
}  // namespace

// One kept place. The registry kinds use root and subkey, the others path. KeyValue adds value and
// found, KeyTree tree, File present, readable and bytes, Folder present, and Aside the copy's path
// and attributes.
struct InstallUndo::Entry {
    enum Kind { KeyValue, NewKey, KeyTree, File, Folder, Aside } kind;
    explicit Entry(Kind kind) : kind(kind) {}
    HKEY root = nullptr;
    std::string path;     // a file's or folder's
    std::wstring subkey;  // a registry entry's key
    KeptValue value;      // the value's name, and its type and bytes when found
    LONG found = ERROR_FILE_NOT_FOUND;  // how the value was read: ERROR_SUCCESS when it was there
    Tree tree;
    bool present = false;
    bool readable = false;
    GString bytes;
    std::string aside;  // the copy's path
    DWORD attributes = 0;

    // What the entry keeps, for the user: the file or folder, the key with its root, the value
    // after its key, or the file with its copy set aside (which keeps its old bytes while it could
    // not be put back).
    std::string place() const {
        if (kind == KeyValue || kind == NewKey || kind == KeyTree) {
            std::string text = RegistryKey::pathOf(root, bytesOf(subkey).c_str()).c_str();
            if (kind == KeyValue) text += ": " + (value.name.empty() ? std::string("(default)") : bytesOf(value.name));
            return text;
        }
        if (kind != Aside) return path;
        GString text;
        stringFormat(text, installerText(InstallerText::UndoPreviousCopy), path.c_str(), aside.c_str());
        return text.c_str();
    }
    bool restore() const {
        switch (kind) {
        case KeyValue: {
            // A value that could not be read is left as it is.
            if (found != ERROR_SUCCESS && found != ERROR_FILE_NOT_FOUND) return false;
            HKEY key;
            LONG r = RegOpenKeyExW(root, subkey.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key);
            if (found == ERROR_FILE_NOT_FOUND) {
                if (r == ERROR_FILE_NOT_FOUND) return true;
                if (r != ERROR_SUCCESS) return false;
                r = RegDeleteValueW(key, value.name.c_str());
                RegCloseKey(key);
                return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
            }
            if (r == ERROR_FILE_NOT_FOUND)
                r = RegCreateKeyExW(root, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr);
            if (r != ERROR_SUCCESS) return false;
            bool ok = putValue(key, value);
            RegCloseKey(key);
            return ok;
        }
        case NewKey:
            return deleteKeyTree(root, subkey) == ERROR_SUCCESS;
        case KeyTree:
            return tree.writeBack(root, subkey);
        case File: {
            GString now;
            bool there = pathIsFile(path.c_str()) && readWholeFile(path.c_str(), now);
            // A file that was missing and still is compares as two empty texts, so it counts as
            // restored.
            if (there == present && sameBytes(now, bytes)) return true;
            if (!present) return DeleteFileA(path.c_str()) != 0;
            if (!readable) return false;
            return writeFileBytes(path.c_str(), bytes);
        }
        case Folder:
            // RemoveDirectoryA refuses a folder that is not empty, so files others put there stay
            // and the folder is reported as not restored.
            return present || !pathIsDirectory(path.c_str()) || RemoveDirectoryA(path.c_str());
        case Aside:
            // A file left as it was keeps its own times; the copy goes.
            if (pathIsFile(path.c_str()) && sameFileBytes(path.c_str(), aside.c_str()))
                return DeleteFileA(aside.c_str()) != 0;
            return MoveFileExA(aside.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) &&
                   SetFileAttributesA(path.c_str(), attributes);
        }
        return false;
    }
};

// Defined here because the vector holds unique_ptr<Entry>, whose deleter needs the complete Entry,
// and the header only declares it.
InstallUndo::InstallUndo() = default;
InstallUndo::~InstallUndo() = default;

// Returns null for an empty path as well as for a place kept before. Keeping a place twice would
// record the run's own output as the old state, so the first entry stays.
InstallUndo::Entry* InstallUndo::add(int kind, HKEY root, const char* path) {
    if (!path || !*path) return nullptr;
    for (const auto& e : entries)
        if (e->kind == kind && e->root == root && _stricmp(e->path.c_str(), path) == 0) return nullptr;
    entries.emplace_back(new Entry((Entry::Kind)kind));
    entries.back()->root = root;
    entries.back()->path = path;
    return entries.back().get();
}

InstallUndo::Entry* InstallUndo::addKey(int kind, HKEY root, const std::wstring& subkey, const std::wstring& name) {
    if (!root || subkey.empty()) return nullptr;
    for (const auto& e : entries)
        if (e->kind == kind && e->root == root && _wcsicmp(e->subkey.c_str(), subkey.c_str()) == 0 &&
            _wcsicmp(e->value.name.c_str(), name.c_str()) == 0)
            return nullptr;
    entries.emplace_back(new Entry((Entry::Kind)kind));
    entries.back()->root = root;
    entries.back()->subkey = subkey;
    entries.back()->value.name = name;
    return entries.back().get();
}

void InstallUndo::keepValue(HKEY root, const std::wstring& subkey, const std::wstring& name) {
    Entry* entry = addKey(Entry::KeyValue, root, subkey, name);
    if (!entry) return;
    HKEY key;
    // A missing key is recorded as ERROR_FILE_NOT_FOUND just like a missing value, since the undo
    // treats both alike. Another error, such as ERROR_ACCESS_DENIED, makes the restore of this
    // entry fail rather than delete a value that may have been there.
    entry->found = RegOpenKeyExW(root, subkey.c_str(), 0, KEY_QUERY_VALUE, &key);
    if (entry->found != ERROR_SUCCESS) return;
    entry->found = readValue(key, name, entry->value);
    RegCloseKey(key);
}

void InstallUndo::keepNewKeys(HKEY root, const std::wstring& subkey) {
    if (!root) return;
    // The first key along the path that is missing; the keys below it are new as well.
    for (size_t end = 0;; ++end) {
        // With subkey `Software\A\B` and only Software present, the first round probes `Software`
        // and the second `Software\A`, which is missing and becomes the entry; B needs none. At
        // the last component find returns npos, substr takes the whole text, and the loop ends
        // before ++end could wrap.
        end = subkey.find(L'\\', end);
        std::wstring part = subkey.substr(0, end);
        HKEY probe;
        LONG r = RegOpenKeyExW(root, part.c_str(), 0, KEY_QUERY_VALUE, &probe);
        if (r != ERROR_SUCCESS) {
            // Any other error shows only that the key could not be opened, not that it is new, so
            // no entry is made that would later delete it.
            if (r == ERROR_FILE_NOT_FOUND) addKey(Entry::NewKey, root, part);
            return;
        }
        RegCloseKey(probe);
        if (end == std::wstring::npos) return;
    }
}

bool InstallUndo::keepTree(HKEY root, const std::wstring& subkey) {
    Tree tree = Tree::read(root, subkey);
    // The tree is read in full before an entry is made, so a partial one is never kept. A missing
    // key returns true without an entry, as deleting it loses nothing.
    if (!tree.complete) return false;
    if (!tree.present) return true;
    if (Entry* entry = addKey(Entry::KeyTree, root, subkey)) entry->tree = std::move(tree);
    return true;
}


void InstallUndo::keepFile(const char* path) {
    if (Entry* entry = add(Entry::File, nullptr, path)) {
        // present and readable are separate so that a file that exists but could not be read is
        // not taken for a missing one and deleted by the undo.
        entry->present = pathIsFile(path);
        entry->readable = entry->present && readWholeFile(path, entry->bytes);
    }
}

bool InstallUndo::keepFileAside(const char* path) {
    DWORD attributes = path ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    Entry* entry = add(Entry::Aside, nullptr, path);
    if (!entry) return true;
    std::string folder(path);
    size_t slash = folder.find_last_of("\\/");
    // The separator stays in the folder text: `C:\a.exe` gives `C:\` and not `C:`, which would
    // mean the current folder of that drive.
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash + 1);
    char copy[MAX_PATH] = {};
    // A new empty file of a name no other file has, then the copy over it; the copy is writable
    // so that it can always be deleted, and the attributes come back with it.
    bool ok = GetTempFileNameA(folder.c_str(), "~rv", 0, copy) != 0;
    ok = ok && CopyFileA(path, copy, FALSE) && SetFileAttributesA(copy, FILE_ATTRIBUTE_NORMAL);
    if (!ok) {
        // The error is saved because DeleteFileA may overwrite it, and the caller can then ask
        // GetLastError why the copy failed. The new entry is the last one, so pop_back removes it
        // and a later try is not taken for a duplicate.
        DWORD error = GetLastError();
        if (*copy) DeleteFileA(copy);
        entries.pop_back();
        SetLastError(error);
        return false;
    }
    entry->aside = copy;
    entry->attributes = attributes;
    return true;
}

void InstallUndo::keepFolder(const char* path) {
    if (Entry* entry = add(Entry::Folder, nullptr, path)) entry->present = pathIsDirectory(path);
}

bool InstallUndo::restore(std::vector<std::string>* notRestored) {
    bool ok = true;
    // Backwards, so that things made inside a new key or folder are undone before the container
    // itself.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if ((*it)->restore()) continue;
        ok = false;
        if (notRestored) notRestored->push_back((*it)->place());
    }
    // Failed entries go too, so a second call has nothing to retry, and a copy that could not be
    // moved back stays on disk.
    entries.clear();
    return ok;
}

void InstallUndo::clear() {
    for (const auto& e : entries)
        if (e->kind == Entry::Aside) DeleteFileA(e->aside.c_str());
    entries.clear();
}

bool InstallUndo::empty() const { return entries.empty(); }
