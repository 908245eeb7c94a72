#include "setup/install_undo.h"

#include <algorithm>
#include <cstring>

#include "app/installer_texts.h"
#include "core/gfile.h"
#include "core/paths.h"
#include "setup/registry_key.h"

InstallUndo::Tree InstallUndo::Tree::read(HKEY root, const char* subkey) {
    Tree tree;
    HKEY key;
    LONG opened = RegOpenKeyExA(root, subkey, 0, KEY_READ, &key);
    if (opened == ERROR_FILE_NOT_FOUND) return tree;
    tree.present = true;
    if (opened != ERROR_SUCCESS) {
        tree.complete = false;
        return tree;
    }
    DWORD nameMax = 0, dataMax = 0, keyMax = 0;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, &keyMax, nullptr, nullptr, &nameMax, &dataMax, nullptr,
                     nullptr);
    std::string name(std::max<DWORD>(nameMax, keyMax) + 2, '\0');
    std::string data(dataMax + 2, '\0');
    for (DWORD i = 0;; ++i) {
        DWORD n = (DWORD)name.size(), size = (DWORD)data.size(), type = 0;
        LONG r = RegEnumValueA(key, i, &name[0], &n, nullptr, &type, (BYTE*)&data[0], &size);
        if (r == ERROR_MORE_DATA) {
            // Grown since the count: ask again with room for it.
            name.resize(name.size() * 2 + 256);
            data.resize(data.size() * 2 + 4096);
            --i;
            continue;
        }
        if (r != ERROR_SUCCESS) {
            tree.complete = r == ERROR_NO_MORE_ITEMS;
            break;
        }
        tree.values.push_back({std::string(name.data(), n), type, std::string(data.data(), size)});
    }
    for (DWORD i = 0;; ++i) {
        char child[1024];
        DWORD n = sizeof child;
        LONG r = RegEnumKeyExA(key, i, child, &n, nullptr, nullptr, nullptr, nullptr);
        if (r != ERROR_SUCCESS) {
            tree.complete = tree.complete && r == ERROR_NO_MORE_ITEMS;
            break;
        }
        std::string childName(child, n);
        tree.subkeys.emplace_back(childName, read(key, childName.c_str()));
        tree.complete = tree.complete && tree.subkeys.back().second.complete;
    }
    RegCloseKey(key);
    std::sort(tree.values.begin(), tree.values.end(), [](const Value& a, const Value& b) { return a.name < b.name; });
    std::sort(tree.subkeys.begin(), tree.subkeys.end(),
              [](const std::pair<std::string, Tree>& a, const std::pair<std::string, Tree>& b) { return a.first < b.first; });
    return tree;
}

bool InstallUndo::Tree::writeInto(HKEY key) const {
    bool ok = true;
    for (const Value& v : values)
        ok = RegSetValueExA(key, v.name.c_str(), 0, v.type, (const BYTE*)v.data.data(), (DWORD)v.data.size()) ==
                 ERROR_SUCCESS && ok;
    for (const auto& sub : subkeys) {
        HKEY child;
        if (RegCreateKeyExA(key, sub.first.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &child,
                            nullptr) != ERROR_SUCCESS) {
            ok = false;
            continue;
        }
        ok = sub.second.writeInto(child) && ok;
        RegCloseKey(child);
    }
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
        if (!n[0]) break;
    }
    for (HANDLE file : files)
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return same;
}
}  // namespace

struct InstallUndo::Entry {
    enum Kind { Key, File, Folder, Aside } kind;
    explicit Entry(Kind kind) : kind(kind) {}
    HKEY root = nullptr;
    std::string path;
    Tree tree;
    bool present = false;
    bool readable = false;
    GString bytes;
    std::string aside;  // the copy's path
    DWORD attributes = 0;

    // What the entry keeps, for the user: the file or folder, the key with its root, or the file
    // with its copy set aside (which keeps its old bytes while it could not be put back).
    std::string place() const {
        if (kind == Key) return RegistryKey::pathOf(root, path.c_str()).c_str();
        if (kind != Aside) return path;
        GString text;
        stringFormat(text, installerText(InstallerText::UndoPreviousCopy), path.c_str(), aside.c_str());
        return text.c_str();
    }
    bool restore() const {
        switch (kind) {
        case Key: {
            if (Tree::read(root, path.c_str()) == tree) return true;
            // What could not be read is never deleted: only written back.
            RegistryKey remover;
            if (tree.complete && !remover.deleteTree(root, path.c_str())) return false;
            if (!tree.present) return true;
            HKEY key;
            if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                                nullptr) != ERROR_SUCCESS)
                return false;
            bool ok = tree.writeInto(key);
            RegCloseKey(key);
            return ok;
        }
        case File: {
            GString now;
            bool there = pathIsFile(path.c_str()) && readWholeFile(path.c_str(), now);
            if (there == present && sameBytes(now, bytes)) return true;
            if (!present) return DeleteFileA(path.c_str()) != 0;
            if (!readable) return false;
            return writeFileBytes(path.c_str(), bytes);
        }
        case Folder:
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

InstallUndo::InstallUndo() = default;
InstallUndo::~InstallUndo() = default;

InstallUndo::Entry* InstallUndo::add(int kind, HKEY root, const char* path) {
    if (!path || !*path) return nullptr;
    for (const auto& e : entries)
        if (e->kind == kind && e->root == root && _stricmp(e->path.c_str(), path) == 0) return nullptr;
    entries.emplace_back(new Entry((Entry::Kind)kind));
    entries.back()->root = root;
    entries.back()->path = path;
    return entries.back().get();
}

void InstallUndo::keepKey(HKEY root, const char* subkey) {
    if (!root) return;
    if (Entry* entry = add(Entry::Key, root, subkey)) entry->tree = Tree::read(root, subkey);
}

void InstallUndo::keepFile(const char* path) {
    if (Entry* entry = add(Entry::File, nullptr, path)) {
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
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash + 1);
    char copy[MAX_PATH] = {};
    // A new empty file of a name no other file has, then the copy over it; the copy is writable
    // so that it can always be deleted, and the attributes come back with it.
    bool ok = GetTempFileNameA(folder.c_str(), "~rv", 0, copy) != 0;
    ok = ok && CopyFileA(path, copy, FALSE) && SetFileAttributesA(copy, FILE_ATTRIBUTE_NORMAL);
    if (!ok) {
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
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if ((*it)->restore()) continue;
        ok = false;
        if (notRestored) notRestored->push_back((*it)->place());
    }
    entries.clear();
    return ok;
}

void InstallUndo::clear() {
    for (const auto& e : entries)
        if (e->kind == Entry::Aside) DeleteFileA(e->aside.c_str());
    entries.clear();
}

bool InstallUndo::empty() const { return entries.empty(); }
