/*
 * Opens, reads, changes and deletes Windows registry keys, turning text paths into a root handle
 * and a wide subkey. A RegistryKey holds one key at a time: each open or create closes the
 * previous one first, and opened() then records where the new key is. When an undo object is set,
 * the old state is handed to it before a change is made, using that recorded place. Failures go
 * through fail(), which reports and returns false, so callers can return its result directly.
 */
#include "setup/registry_key.h"

#include <cstring>

#include "app/installer_texts.h"
#include "core/error.h"
#include "core/paths.h"
#include "core/system.h"
#include "core/wide_text.h"
#include "setup/install_undo.h"

const char* const kUninstallKey = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

namespace {
const u32 kNameBuffer = 1024;

bool fail(ErrorHandler* sink, InstallerText message, const char* name, LONG code) {
    GString detail(name);
    // ERROR_SUCCESS stands for a failure without a system error, such as an unknown root; the
    // detail is then the name alone.
    if (code != ERROR_SUCCESS) {
        GString system = systemErrorText((u32)code);
        stringAppendFormat(detail, ": %s", system.c_str());
    }
    reportMessageDetail(sink, installerText(message), detail.c_str(), 0);
    return false;
}
}  // namespace

namespace {
const struct {
    const char* text;
    HKEY root;
} roots[] = {{"HKCR", HKEY_CLASSES_ROOT}, {"HKLM", HKEY_LOCAL_MACHINE}, {"HKCU", HKEY_CURRENT_USER}, {"HKUS", HKEY_USERS}};
}  // namespace

HKEY RegistryKey::rootOf(const char* path) {
    // Only the first four characters are compared. "HKLM\Software" gives HKEY_LOCAL_MACHINE, and
    // subkeyOf skips those four and the separator to give "Software".
    if (path)
        for (const auto& row : roots)
            if (!strncmp(path, row.text, 4)) return row.root;
    fail(sink, InstallerText::RegistryBadRoot, path, ERROR_SUCCESS);
    return nullptr;
}

GString RegistryKey::pathOf(HKEY root, const char* subkey) {
    GString path("?");
    for (const auto& row : roots)
        if (row.root == root) path = GString(row.text);
    stringAppend(path, "\\");
    stringAppend(path, subkey ? subkey : "");
    return path;
}

// "HKLM\" has exactly five characters and so gives an empty subkey, like "HKLM" alone.
const char* RegistryKey::subkeyOf(const char* path) { return path && strlen(path) > 5 ? path + 5 : ""; }

namespace {
// Null becomes an empty name, which the registry calls take as the key's default value.
std::wstring wide(const char* text) { return toWide(text ? text : "").c_str(); }

// The byte form of a wide name, for a report.
GString bytesOf(const std::wstring& name) {
    GString text;
    stringAssignCopy(text, name.c_str(), (i32)name.size());
    return text;
}

const char* shownName(const char* name) { return name && *name ? name : "(default)"; }
}  // namespace

bool RegistryKey::opened(LONG result, HKEY root, const std::wstring& path, InstallerText message, const char* name) {
    if (result != ERROR_SUCCESS) {
        // The value and close methods test key, so it must not keep whatever a failed call left in
        // it.
        key = nullptr;
        return fail(sink, message, name, result);
    }
    openRoot = root;
    openPath = path;
    return true;
}

void RegistryKey::close() {
    if (key) RegCloseKey(key);
    key = nullptr;
    openRoot = nullptr;
    openPath.clear();
}

bool RegistryKey::openForReading(const char* path) {
    close();
    HKEY root = rootOf(path);
    if (!root) return false;
    std::wstring subkey = wide(subkeyOf(path));
    // The key is opened for querying values only; changing them needs create or openForChange.
    LONG r = RegOpenKeyExW(root, subkey.c_str(), 0, KEY_QUERY_VALUE, &key);
    return opened(r, root, subkey, InstallerText::RegistryOpenFailed, subkeyOf(path));
}

bool RegistryKey::create(HKEY root, const char* subkey) {
    close();
    std::wstring path = wide(subkey);
    // This must come before the creation, which also makes missing parent keys: afterwards nothing
    // would show which of them are new.
    if (undo) undo->keepNewKeys(root, path);
    LONG r = RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_QUERY_VALUE,
                             nullptr, &key, nullptr);
    return opened(r, root, path, InstallerText::RegistryCreateFailed, subkey);
}

bool RegistryKey::create(const char* path) {
    HKEY root = rootOf(path);
    // A bad root has already been reported by rootOf, so nothing is added here.
    return root && create(root, subkeyOf(path));
}

bool RegistryKey::openForChange(HKEY root, const char* subkey) {
    close();
    std::wstring path = wide(subkey);
    LONG r = RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key);
    return opened(r, root, path, InstallerText::RegistryOpenFailed, subkey);
}

bool RegistryKey::exists(HKEY root, const char* subkey) {
    HKEY probe;
    // Any failure to open counts as absent, including a key that this user may not query.
    if (RegOpenKeyExW(root, wide(subkey).c_str(), 0, KEY_QUERY_VALUE, &probe) != ERROR_SUCCESS) return false;
    RegCloseKey(probe);
    return true;
}

namespace {
// Deletes parent\name and everything below it; path names it for a report.
LONG deleteBelow(HKEY parent, const std::wstring& name, const std::wstring& path, std::wstring& failedAt) {
    HKEY opened;
    LONG r = RegOpenKeyExW(parent, name.c_str(), 0, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | DELETE, &opened);
    if (r != ERROR_SUCCESS) {
        failedAt = path;
        return r;
    }
    // Every turn deletes the first subkey or ends: one that cannot go ends it.
    for (;;) {
        wchar_t child[kNameBuffer];
        DWORD n = kNameBuffer;
        // The index stays 0 because each deletion moves the remaining subkeys up; counting on
        // would skip some.
        r = RegEnumKeyExW(opened, 0, child, &n, nullptr, nullptr, nullptr, nullptr);
        if (r == ERROR_NO_MORE_ITEMS) {
            r = ERROR_SUCCESS;
            break;
        }
        if (r != ERROR_SUCCESS) {
            failedAt = path;
            break;
        }
        std::wstring childName(child, n);
        // The deepest failing level sets failedAt and the levels above pass it on unchanged, so
        // the report names the key that stopped the deletion.
        r = deleteBelow(opened, childName, path + L"\\" + childName, failedAt);
        if (r != ERROR_SUCCESS) break;
    }
    RegCloseKey(opened);
    if (r != ERROR_SUCCESS) return r;
    // RegDeleteKeyW refuses a key that still has subkeys, which is why the loop above must have
    // emptied it.
    r = RegDeleteKeyW(parent, name.c_str());
    if (r != ERROR_SUCCESS) failedAt = path;
    return r;
}
}  // namespace

// A missing key is forgiven only when the failing path is the top key itself. If "A\B" vanishes
// while "A" is being deleted, the error stays and failedAt receives "A\B".
LONG deleteKeyTree(HKEY root, const std::wstring& subkey, std::wstring* failedAt) {
    std::wstring where;
    LONG r = deleteBelow(root, subkey, subkey, where);
    // Missing, or gone meanwhile: nothing is left to delete.
    if (r == ERROR_FILE_NOT_FOUND && where == subkey) r = ERROR_SUCCESS;
    if (failedAt) *failedAt = r == ERROR_SUCCESS ? std::wstring() : where;
    return r;
}

bool RegistryKey::deleteTree(HKEY root, const char* subkey) {
    // An empty subkey would mean the whole root, so it is refused before anything is touched.
    if (!root || !subkey || !*subkey) return false;
    std::wstring path = wide(subkey);
    // The copy must be complete before the first deletion. If it cannot be made, the tree stays as
    // it is and the call fails.
    if (undo && !undo->keepTree(root, path))
        return fail(sink, InstallerText::RegistryDeleteFailed, subkey, ERROR_CANTREAD);
    std::wstring failedAt;
    LONG r = deleteKeyTree(root, path, &failedAt);
    return r == ERROR_SUCCESS || fail(sink, InstallerText::RegistryDeleteFailed, bytesOf(failedAt).c_str(), r);
}

bool RegistryKey::setString(const char* name, const char* value) {
    std::wstring valueName = wide(name), text = wide(value);
    // The old value is kept before it is overwritten. Without an open key there is nothing to
    // keep, and the call below yields ERROR_INVALID_HANDLE.
    if (undo && key) undo->keepValue(openRoot, openPath, valueName);
    // The size is in bytes and includes the terminator: "abc" takes (3 + 1) * 2 = 8.
    LONG r = key ? RegSetValueExW(key, valueName.c_str(), 0, REG_SZ, (const BYTE*)text.c_str(),
                                  (DWORD)((text.size() + 1) * sizeof(wchar_t)))
                 : ERROR_INVALID_HANDLE;
    return r == ERROR_SUCCESS || fail(sink, InstallerText::RegistryWriteFailed, shownName(name), r);
}

bool RegistryKey::deleteValue(const char* name) {
    std::wstring valueName = wide(name);
    if (undo && key) undo->keepValue(openRoot, openPath, valueName);
    LONG r = key ? RegDeleteValueW(key, valueName.c_str()) : ERROR_INVALID_HANDLE;
    return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND ||
           fail(sink, InstallerText::RegistryWriteFailed, shownName(name), r);
}

bool RegistryKey::holdsNothing() {
    DWORD subkeys = 0, values = 0;
    // A failed query answers false, so a key whose contents are unknown is not taken for an empty
    // one.
    if (!key || RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                                 nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    return subkeys == 0 && values == 0;
}

bool RegistryKey::getString(const char* name, GString& out) {
    wchar_t buffer[kNameBuffer];
    // One character of the buffer is held back, leaving 2046 bytes for the stored data with its
    // terminator, if it has one. Longer data fails and is reported.
    DWORD type = 0, size = sizeof buffer - sizeof(wchar_t);
    LONG r = key ? RegQueryValueExW(key, wide(name).c_str(), nullptr, &type, (BYTE*)buffer, &size)
                 : ERROR_INVALID_HANDLE;
    if (r == ERROR_SUCCESS && type == REG_SZ) {
        // Stored strings may end with a terminator, several or none, so trailing zeros are cut.
        // "C:\A" arrives as 10 bytes, n starts at 5 and ends at 4.
        u32 n = size / sizeof(wchar_t);
        while (n && !buffer[n - 1]) --n;
        stringAssignCopy(out, buffer, (i32)n);
        return true;
    }
    stringClear(out);
    // A value of another type, REG_EXPAND_SZ included, was read without error, so it needs an
    // error code of its own for the report.
    return fail(sink, InstallerText::RegistryReadFailed, shownName(name),
                r == ERROR_SUCCESS ? ERROR_INVALID_DATATYPE : r);
}

bool readInstallLocation(ErrorHandler* sink, const char* keyName, GString& folder) {
    GString path(kUninstallKey);
    stringAppend(path, keyName && *keyName ? keyName : productName().c_str());
    RegistryKey key(sink);
    return key.openForReading(path.c_str()) && key.getString("InstallLocation", folder);
}
