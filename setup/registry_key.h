#pragma once
// RegistryKey: one open registry key named by a text path ("HKCR\sub\key"); every failure goes,
// with the key or value name, to the error sink. The key is closed by the object. Names and texts
// go through the wide calls, converted in the program's code page.
#include <windows.h>

#include <string>

#include "app/installer_texts.h"
#include "core/gstring.h"

class ErrorHandler;
class InstallUndo;

class RegistryKey {
public:
    explicit RegistryKey(ErrorHandler* sink = nullptr) : sink(sink) {}
    ~RegistryKey() { close(); }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // The root of "HKCR", "HKLM", "HKCU" or "HKUS"; any other reports and gives null.
    HKEY rootOf(const char* path);
    // The path of a subkey of a root, as rootOf and subkeyOf read it ("?" for an unknown root).
    static GString pathOf(HKEY root, const char* subkey);
    // The subkey part of a path (from its sixth character), "" when there is none.
    static const char* subkeyOf(const char* path);
    bool openForReading(const char* path);
    bool create(HKEY root, const char* subkey);
    bool create(const char* path);
    // Opens an existing subkey to read and change its values.
    bool openForChange(HKEY root, const char* subkey);
    // Deletes the key and everything below it; a missing key is no failure. A subkey that cannot be
    // opened or deleted fails it.
    bool deleteTree(HKEY root, const char* subkey);
    bool setString(const char* name, const char* value);
    // Deletes a value (null: the default value); a missing value is no failure.
    bool deleteValue(const char* name);
    // True when the open key holds no value and no subkey.
    bool holdsNothing();
    // Reads a string value of at most 1023 characters; a missing value or another type empties `out`.
    bool getString(const char* name, GString& out);
    // True when the subkey exists (nothing reported).
    static bool exists(HKEY root, const char* subkey);
    void close();

    HKEY key = nullptr;
    ErrorHandler* sink;
    // When set, what create, setString, deleteValue and deleteTree change is kept there before it
    // changes, for the undo of a failed run; a tree it cannot read whole is not deleted.
    InstallUndo* undo = nullptr;

private:
    // After an open or create: keeps where the key is, or reports the failure with the name.
    bool opened(LONG result, HKEY root, const std::wstring& path, InstallerText message, const char* name);
    // Where the open key is, for undo.
    HKEY openRoot = nullptr;
    std::wstring openPath;
};

// Deletes root\subkey with everything below it; ERROR_SUCCESS also when it is missing. A subkey
// that cannot be opened or deleted ends it with that error and its path in failedAt (when given),
// so that no subkey is tried twice.
LONG deleteKeyTree(HKEY root, const std::wstring& subkey, std::wstring* failedAt = nullptr);

// "HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\", the parent of the uninstall entries.
extern const char* const kUninstallKey;
// The "InstallLocation" of the product's uninstall entry (the product name when keyName is empty).
bool readInstallLocation(ErrorHandler* sink, const char* keyName, GString& folder);
