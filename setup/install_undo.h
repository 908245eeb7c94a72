#pragma once
// InstallUndo: what an installation run changed (registry values and keys, single files, folders,
// files it overwrote), kept as it was before the run touched it, so that a failed run can put it
// back. Only what the run itself wrote is kept and put back: every other value and subkey of a key
// stays as it is then. The installation job owns it.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

class InstallUndo {
public:
    InstallUndo();
    ~InstallUndo();
    InstallUndo(const InstallUndo&) = delete;
    InstallUndo& operator=(const InstallUndo&) = delete;

    // Before the run writes or deletes a value of root\subkey (empty name: the default value):
    // keeps its type and bytes, or that it is missing.
    void keepValue(HKEY root, const std::wstring& subkey, const std::wstring& name);
    // Before the run creates root\subkey: keeps the first key along the path that is missing now,
    // which an undo deletes with everything below it.
    void keepNewKeys(HKEY root, const std::wstring& subkey);
    // Before the run deletes root\subkey: keeps its values and subkeys, which an undo writes back.
    // False when a part of it could not be read; the run must not delete it then.
    bool keepTree(HKEY root, const std::wstring& subkey);
    // Keeps the file's bytes, or that it is missing.
    void keepFile(const char* path);
    // Keeps a copy of the existing file under a new name in its folder (for large files). False
    // when no copy could be made.
    bool keepFileAside(const char* path);
    // Keeps whether the folder is missing; one that was missing is removed again when empty.
    void keepFolder(const char* path);
    // Puts back everything kept, the latest first; what is as it was is left untouched. False
    // when something could not be put back (a copy set aside then stays); its file, folder, key
    // ("HKLM\..."), value ("HKLM\...: name"), a file with the copy that holds its old bytes
    // ("<file> (previous copy: <copy>)"), is added to notRestored when given. Forgets what it kept.
    bool restore(std::vector<std::string>* notRestored = nullptr);
    // Forgets what it kept and deletes the copies set aside. Destroying it without restore or
    // clear leaves those copies on disk.
    void clear();
    bool empty() const;

    struct Tree;

private:
    struct Entry;
    // A new entry, or null when the place is kept already.
    Entry* add(int kind, HKEY root, const char* path);
    Entry* addKey(int kind, HKEY root, const std::wstring& subkey, const std::wstring& name = std::wstring());
    std::vector<std::unique_ptr<Entry>> entries;
};

// The registry tree under root\subkey: its values with their types and bytes, and its subkeys;
// `present` false when missing.
struct InstallUndo::Tree {
    struct Value {
        std::wstring name;
        DWORD type = 0;
        std::string data;
        bool operator==(const Value& o) const { return name == o.name && type == o.type && data == o.data; }
    };
    bool present = false;
    // False when a part could not be read.
    bool complete = true;
    std::vector<Value> values;
    std::vector<std::pair<std::wstring, Tree>> subkeys;

    static Tree read(HKEY root, const std::wstring& subkey);
    // Writes every value and subkey back below root\subkey, making the keys that are missing; a
    // value as kept is left untouched, and nothing is deleted.
    bool writeBack(HKEY root, const std::wstring& subkey) const;
    bool operator==(const Tree& o) const {
        return present == o.present && values == o.values && subkeys == o.subkeys;
    }
};
