/*
 * Registry helpers for tests that go through the wide API, so that key and value names reach it as
 * UTF-16 without a code page. Values travel as raw bytes in a std::string, and wideBytes gives
 * text the form that setWide stores and wideValue reads back. LockedKey denies access to a key for
 * as long as the object lives.
 */
#include "tests/setup/wide_registry.h"

#include <gtest/gtest.h>

const std::wstring kOutsideCodePage = L"\u0F40\u0416\u4E2D";

// A null name creates the key alone. A failed ASSERT leaves only this helper, so the calling test
// runs on.
void setWide(HKEY root, const std::wstring& key, const wchar_t* name, DWORD type, const std::string& bytes) {
    HKEY k;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
    if (name) {
        EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(k, name, 0, type, (const BYTE*)bytes.data(), (DWORD)bytes.size()));
    }
    RegCloseKey(k);
}

void deleteWideValue(HKEY root, const std::wstring& key, const std::wstring& name) {
    HKEY k;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(root, key.c_str(), 0, KEY_SET_VALUE, &k));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueW(k, name.c_str()));
    RegCloseKey(k);
}

bool hasWideKey(HKEY root, const std::wstring& key) {
    HKEY k;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
}

std::string wideValue(HKEY root, const std::wstring& key, const std::wstring& name) {
    HKEY k;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return "<none>";
    std::string bytes(4096, '\0');
    DWORD size = (DWORD)bytes.size();
    LONG r = RegQueryValueExW(k, name.c_str(), nullptr, nullptr, (BYTE*)&bytes[0], &size);
    RegCloseKey(k);
    if (r != ERROR_SUCCESS) return "<none>";
    bytes.resize(size);
    return bytes;
}

// The terminating null is counted: L"ab" gives 6 bytes.
std::string wideBytes(const std::wstring& text) {
    return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
}

LockedKey::LockedKey(HKEY root, const std::wstring& path) {
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        key = nullptr;
        return;
    }
    SECURITY_DESCRIPTOR none;
    ACL empty;
    InitializeAcl(&empty, sizeof empty, ACL_REVISION);
    InitializeSecurityDescriptor(&none, SECURITY_DESCRIPTOR_REVISION);
    // A present but empty list grants nobody anything, whereas a null list grants everybody
    // everything.
    SetSecurityDescriptorDacl(&none, TRUE, &empty, FALSE);
    locked = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &none) == ERROR_SUCCESS;
}

LockedKey::~LockedKey() {
    if (!key) return;
    // No access list: open to everybody again.
    SECURITY_DESCRIPTOR open;
    InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE);
    // The handle keeps the rights it was opened with, so it can still change the locked key.
    RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &open);
    RegCloseKey(key);
}
