#pragma once
// InstallUndo: what an installation run changed (registry trees, single files, folders, files it
// overwrote), kept as it was before the run touched it, so that a failed run can put it back. The
// installation job owns it.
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

    // Keeps the key with its values and subkeys as it is now, or that it is missing.
    void keepKey(HKEY root, const char* subkey);
    // Keeps the file's bytes, or that it is missing.
    void keepFile(const char* path);
    // Keeps a copy of the existing file under a new name in its folder (for large files). False
    // when no copy could be made.
    bool keepFileAside(const char* path);
    // Keeps whether the folder is missing; one that was missing is removed again when empty.
    void keepFolder(const char* path);
    // Puts back everything kept, the latest first; what is as it was is left untouched. False
    // when something could not be put back (a copy set aside then stays); its file, folder or key
    // ("HKLM\..."), a file with the copy that holds its old bytes ("<file> (previous copy:
    // <copy>)"), is added to notRestored when given. Forgets what it kept.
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
    std::vector<std::unique_ptr<Entry>> entries;
};

// The registry tree under root\subkey: its values and subkeys; `present` false when missing.
struct InstallUndo::Tree {
    struct Value {
        std::string name;
        DWORD type = 0;
        std::string data;
        bool operator==(const Value& o) const { return name == o.name && type == o.type && data == o.data; }
    };
    bool present = false;
    // False when a part could not be read: then nothing of it is deleted on restore.
    bool complete = true;
    std::vector<Value> values;
    std::vector<std::pair<std::string, Tree>> subkeys;

    static Tree read(HKEY root, const char* subkey);
    // Writes the values and subkeys below an open key.
    bool writeInto(HKEY key) const;
    bool operator==(const Tree& o) const {
        return present == o.present && values == o.values && subkeys == o.subkeys;
    }
};
