#include "setup/registry_key.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "core/paths.h"
#include "setup/file_types.h"
#include "setup/install_record.h"
#include "setup/install_undo.h"
#include "tests/setup/wide_registry.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_limit.h"

// Every test runs in the build's private prefix and deletes the keys it makes.
namespace {
const char* const kTestKey = "Software\\RavoTests\\RegistryKey";

std::set<std::string> subkeys(HKEY root, const char* path) {
    std::set<std::string> names;
    HKEY key;
    if (RegOpenKeyExA(root, path, 0, KEY_ENUMERATE_SUB_KEYS, &key) != ERROR_SUCCESS) return names;
    char name[256];
    for (DWORD i = 0;; ++i) {
        DWORD n = sizeof name;
        if (RegEnumKeyExA(key, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.insert(name);
    }
    RegCloseKey(key);
    return names;
}

// The default value of an HKCR key, or "<none>".
std::string classValue(const char* path) {
    char value[1024] = {};
    LONG size = sizeof value;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, path, value, &size) != ERROR_SUCCESS) return "<none>";
    return value;
}

bool hasKey(HKEY root, const char* path) { return RegistryKey::exists(root, path); }
}  // namespace

TEST(RegistryKeyTest, RootsValuesAndFailures) {
    RecordingHandler sink;
    RegistryKey key(&sink);
    EXPECT_EQ(HKEY_CLASSES_ROOT, key.rootOf("HKCR\\.x"));
    EXPECT_EQ(HKEY_LOCAL_MACHINE, key.rootOf("HKLM\\x"));
    EXPECT_EQ(HKEY_CURRENT_USER, key.rootOf("HKCU\\x"));
    EXPECT_EQ(HKEY_USERS, key.rootOf("HKUS\\x"));
    EXPECT_TRUE(sink.reports.empty());
    for (const char* bad : {"HKXX\\Software\\RavoTests", "hkcu\\Software", ""}) {
        EXPECT_EQ(nullptr, key.rootOf(bad));
        EXPECT_FALSE(key.create(bad));
        EXPECT_FALSE(key.openForReading(bad));
    }
    EXPECT_EQ(9u, sink.reports.size());  // one each, through rootOf
    EXPECT_EQ("Unknown registry root.\nHKXX\\Software\\RavoTests.", sink.reports[0].first);
    EXPECT_FALSE(hasKey(HKEY_CURRENT_USER, "Software\\RavoTests"));

    sink.reports.clear();
    ASSERT_TRUE(key.create(HKEY_CURRENT_USER, kTestKey));
    EXPECT_TRUE(key.setString("Name", "value one"));
    EXPECT_TRUE(key.setString(nullptr, "default"));
    DWORD number = 5;
    RegSetValueExA(key.key, "Number", 0, REG_DWORD, (const BYTE*)&number, sizeof number);
    ASSERT_TRUE(key.openForReading("HKCU\\Software\\RavoTests\\RegistryKey"));
    GString out("stale");
    EXPECT_TRUE(key.getString("Name", out));
    EXPECT_STREQ("value one", out.c_str());
    EXPECT_TRUE(key.getString(nullptr, out));
    EXPECT_STREQ("default", out.c_str());
    EXPECT_TRUE(sink.reports.empty());
    // A missing value and one of another type empty the buffer and report the name.
    for (const char* name : {"Missing", "Number"}) {
        stringAssignText(out, "stale");
        EXPECT_FALSE(key.getString(name, out));
        EXPECT_STREQ("", out.c_str());
        EXPECT_EQ(0u, sink.lastText().rfind(std::string("Cannot read registry value.\n") + name, 0)) << sink.lastText();
    }
    // Writing through a key opened for reading fails with the value's name.
    EXPECT_FALSE(key.setString("Name", "x"));
    EXPECT_NE(std::string::npos, sink.lastText().find("Cannot write registry value.\nName")) << sink.lastText();
    EXPECT_FALSE(key.openForReading("HKCU\\Software\\RavoTests\\Absent"));
    EXPECT_NE(std::string::npos, sink.lastText().find("Software\\RavoTests\\Absent")) << sink.lastText();
    key.close();
    EXPECT_TRUE(key.deleteTree(HKEY_CURRENT_USER, "Software\\RavoTests"));
    EXPECT_FALSE(hasKey(HKEY_CURRENT_USER, "Software\\RavoTests"));
}

// Names outside the code page are deleted like any other; a subkey that cannot be opened fails the
// delete at once and names itself. Each ends within seconds.
TEST(RegistryKeyTest, DeleteTreeRemovesNestedKeys) {
    RecordingHandler sink;
    RegistryKey key(&sink);
    for (const char* path : {"Software\\RavoTests\\Tree\\A\\B\\C", "Software\\RavoTests\\Tree\\A\\D", "Software\\RavoTests\\Tree\\E"}) {
        ASSERT_TRUE(key.create(HKEY_CURRENT_USER, path));
        EXPECT_TRUE(key.setString("v", path));
    }
    key.close();
    const std::wstring tree = L"Software\\RavoTests\\Tree", outside = kOutsideCodePage;
    setWide(HKEY_CURRENT_USER, tree + L"\\" + outside + L"\\" + outside, outside.c_str(), REG_SZ, wideBytes(outside));
    setWide(HKEY_CURRENT_USER, tree + L"\\A\\" + outside);
    bool deleted = false;
    auto deleteAll = [&] { deleted = key.deleteTree(HKEY_CURRENT_USER, "Software\\RavoTests\\Tree"); };
    EXPECT_TRUE(endsWithin(stuckWaitMs(), deleteAll));
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(hasKey(HKEY_CURRENT_USER, "Software\\RavoTests\\Tree"));
    // A missing key is no failure; no root or an empty subkey deletes nothing.
    EXPECT_TRUE(key.deleteTree(HKEY_CURRENT_USER, "Software\\RavoTests\\Tree"));
    EXPECT_FALSE(key.deleteTree(nullptr, "Software\\RavoTests"));
    EXPECT_FALSE(key.deleteTree(HKEY_CURRENT_USER, ""));
    EXPECT_TRUE(hasKey(HKEY_CURRENT_USER, "Software"));
    EXPECT_TRUE(sink.reports.empty());

    setWide(HKEY_CURRENT_USER, tree + L"\\A");
    {
        LockedKey locked(HKEY_CURRENT_USER, tree + L"\\A\\Locked");
        ASSERT_TRUE(locked.locked);
        EXPECT_TRUE(endsWithin(stuckWaitMs(), deleteAll));
        EXPECT_FALSE(deleted);
        ASSERT_EQ(1u, sink.reports.size());
        EXPECT_EQ(0u, sink.lastText().find("Cannot delete registry key.\nSoftware\\RavoTests\\Tree\\A\\Locked: "))
            << sink.lastText();
        EXPECT_TRUE(hasKey(HKEY_CURRENT_USER, "Software\\RavoTests\\Tree\\A"));
    }
    key.deleteTree(HKEY_CURRENT_USER, "Software\\RavoTests");
}

// A run changes a key through a journaling RegistryKey, while another program writes into the same
// key; the undo puts back each value the run wrote with its type and bytes, deletes what it made,
// writes back the tree it deleted, and leaves every other value and subkey as it finds them, names
// and texts outside the code page included. It ends within seconds.
TEST(InstallUndoTest, PutsBackOnlyWhatTheRunWrote) {
    const HKEY user = HKEY_CURRENT_USER;
    const std::wstring base = L"Software\\RavoTests\\Undo", outside = kOutsideCodePage, theirs = base + L"\\" + outside;
    deleteKeyTree(user, L"Software\\RavoTests");
    setWide(user, base, L"", REG_EXPAND_SZ, wideBytes(L"%TEMP%\\" + outside));
    setWide(user, base, outside.c_str(), REG_SZ, wideBytes(outside + L" text"));
    setWide(user, base, L"Number", REG_DWORD, u32le(7));
    setWide(user, base, L"Bytes", REG_BINARY, std::string("\0\x01\xff", 3));
    setWide(user, base, L"List", REG_MULTI_SZ, wideBytes(L"a") + wideBytes(outside) + std::string(2, '\0'));
    setWide(user, theirs, outside.c_str(), REG_SZ, wideBytes(outside));
    setWide(user, theirs + L"\\" + outside, L"", REG_SZ, wideBytes(L"deep"));
    // An earlier run's tree, which this run deletes.
    setWide(user, base + L"\\Ours\\" + outside, outside.c_str(), REG_BINARY, std::string("\x02\0", 2));
    setWide(user, base + L"\\Ours", L"", REG_SZ, wideBytes(L"old"));
    const InstallUndo::Tree before = InstallUndo::Tree::read(user, base);
    ASSERT_TRUE(before.complete);
    ASSERT_EQ(2u, before.subkeys.size());

    InstallUndo undo;
    RecordingHandler sink;
    RegistryKey key(&sink);
    key.undo = &undo;
    ASSERT_TRUE(key.deleteTree(user, "Software\\RavoTests\\Undo\\Ours"));
    ASSERT_TRUE(key.create(user, "Software\\RavoTests\\Undo\\Ours\\shell\\open"));
    EXPECT_TRUE(key.setString(nullptr, "new"));
    ASSERT_TRUE(key.create(user, "Software\\RavoTests\\Undo"));
    EXPECT_TRUE(key.setString(nullptr, "replaced"));
    EXPECT_TRUE(key.setString("Number", "seven"));
    EXPECT_TRUE(key.setString("Added", "x"));
    EXPECT_TRUE(key.deleteValue("Bytes"));
    EXPECT_TRUE(key.setString("Number", "eight"));
    ASSERT_TRUE(key.create(user, "Software\\RavoTests\\Undo\\New\\Deeper"));
    EXPECT_TRUE(key.setString("v", "w"));
    key.close();
    EXPECT_TRUE(sink.reports.empty());
    // Meanwhile another program writes into the same keys.
    setWide(user, base, (L"Foreign " + outside).c_str(), REG_SZ, wideBytes(outside));
    setWide(user, theirs, L"Later", REG_DWORD, u32le(1));
    setWide(user, base + L"\\Foreign");

    bool restored = false;
    std::vector<std::string> notRestored;
    EXPECT_TRUE(endsWithin(stuckWaitMs(), [&] { restored = undo.restore(&notRestored); }));
    EXPECT_TRUE(restored);
    EXPECT_TRUE(notRestored.empty()) << notRestored[0];
    EXPECT_TRUE(undo.empty());
    // The other program's writes stay; without them the key is as it was.
    EXPECT_TRUE(hasWideKey(user, base + L"\\Foreign"));
    deleteWideValue(user, base, L"Foreign " + outside);
    deleteWideValue(user, theirs, L"Later");
    deleteKeyTree(user, base + L"\\Foreign");
    EXPECT_TRUE(InstallUndo::Tree::read(user, base) == before);
    deleteKeyTree(user, L"Software\\RavoTests");
}

// A tree the run cannot read whole is not deleted under a journal, and the undo names a value it
// could not put back.
TEST(InstallUndoTest, WhatCannotBeReadIsNeitherDeletedNorLost) {
    const HKEY user = HKEY_CURRENT_USER;
    const std::wstring base = L"Software\\RavoTests\\Undo", outside = kOutsideCodePage;
    deleteKeyTree(user, L"Software\\RavoTests");
    setWide(user, base + L"\\Tree", L"", REG_SZ, wideBytes(L"kept"));
    InstallUndo undo;
    RecordingHandler sink;
    RegistryKey key(&sink);
    key.undo = &undo;
    {
        LockedKey locked(user, base + L"\\Tree\\" + outside);
        ASSERT_TRUE(locked.locked);
        EXPECT_FALSE(key.deleteTree(user, "Software\\RavoTests\\Undo\\Tree"));
        ASSERT_EQ(1u, sink.reports.size());
        EXPECT_EQ(0u, sink.lastText().find("Cannot delete registry key.\nSoftware\\RavoTests\\Undo\\Tree: "))
            << sink.lastText();
        EXPECT_TRUE(hasWideKey(user, base + L"\\Tree"));
        EXPECT_TRUE(undo.empty());
    }
    // A value the run changed and that cannot be written back then is named.
    ASSERT_TRUE(key.create(user, "Software\\RavoTests\\Undo\\Tree"));
    EXPECT_TRUE(key.setString(nullptr, "changed"));
    key.close();
    std::vector<std::string> notRestored;
    {
        LockedKey locked(user, base + L"\\Tree");
        ASSERT_TRUE(locked.locked);
        EXPECT_FALSE(undo.restore(&notRestored));
    }
    EXPECT_EQ(std::vector<std::string>{"HKCU\\Software\\RavoTests\\Undo\\Tree: (default)"}, notRestored);
    deleteKeyTree(user, L"Software\\RavoTests");
}

TEST(RegistryKeyTest, ReadsInstallLocation) {
    const char* entry = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\RavoTests";
    RecordingHandler sink;
    GString folder;
    EXPECT_FALSE(readInstallLocation(nullptr, "", folder));
    RegistryKey key(&sink);
    ASSERT_TRUE(key.create(HKEY_LOCAL_MACHINE, entry));
    EXPECT_FALSE(readInstallLocation(&sink, nullptr, folder));  // no value yet
    key.setString("InstallLocation", "C:\\Program Files\\Ravo");
    key.close();
    // An empty key name takes the product name.
    EXPECT_TRUE(readInstallLocation(&sink, "", folder));
    EXPECT_STREQ("C:\\Program Files\\Ravo", folder.c_str());
    EXPECT_TRUE(readInstallLocation(&sink, "RavoTests", folder));
    key.deleteTree(HKEY_LOCAL_MACHINE, entry);
}

class FileTypesTest : public testing::Test {
protected:
    void SetUp() override {
        readDataFile("lang", savedLang);
        hadLang = pathIsFile((std::string(dataFolder().c_str()) + "\\lang").c_str());
        record.exeName = "ravo_app.exe";
        registrar.languageCode = "de";
        registrar.hasMachineRights = [] { return true; };
    }
    void TearDown() override {
        RegistryKey key;
        for (const FileType& type : programFileTypes) {
            key.deleteTree(HKEY_CLASSES_ROOT, type.extension);
            key.deleteTree(HKEY_CLASSES_ROOT, type.className);
        }
        if (hadLang)
            writeDataFile("lang", savedLang.c_str());
        else
            deleteFile((std::string(dataFolder().c_str()) + "\\lang").c_str());
    }
    void expectRegistered() {
        for (const FileType& type : programFileTypes) {
            SCOPED_TRACE(type.extension);
            EXPECT_EQ(type.className, classValue(type.extension));
            EXPECT_EQ(type.description, classValue(type.className));
            std::string base = type.className;
            EXPECT_EQ((std::set<std::string>{"DefaultIcon", "shell"}), subkeys(HKEY_CLASSES_ROOT, base.c_str()));
            EXPECT_EQ(std::set<std::string>{"open"}, subkeys(HKEY_CLASSES_ROOT, (base + "\\shell").c_str()));
            EXPECT_EQ("C:\\Apps\\Ravo\\ravo_app.exe, 0", classValue((base + "\\DefaultIcon").c_str()));
            EXPECT_EQ("open", classValue((base + "\\shell").c_str()));
            EXPECT_EQ("\"C:\\Apps\\Ravo\\ravo.exe\" \"%1\"", classValue((base + "\\shell\\open\\command").c_str()));
        }
    }

    InstallRecord record;
    FileTypeRegistrar registrar;
    RecordingHandler sink;
    GString savedLang;
    bool hadLang = false;
};

TEST_F(FileTypesTest, RegistersOneSetAndRemovesIt) {
    // Unregistering nothing reports nothing.
    EXPECT_TRUE(registrar.unregisterFileTypes(&sink, record, "C:\\Apps\\Ravo"));
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(registrar.registerFileTypes(&sink, record, "C:\\Apps\\Ravo"));
        expectRegistered();
    }
    GString lang;
    EXPECT_TRUE(readDataFile("lang", lang));
    EXPECT_STREQ("de", lang.c_str());
    // No language known: the stored choice stays.
    registrar.languageCode = GString();
    ASSERT_TRUE(registrar.registerFileTypes(&sink, record, "C:\\Apps\\Ravo"));
    EXPECT_TRUE(readDataFile("lang", lang));
    EXPECT_STREQ("de", lang.c_str());
    EXPECT_TRUE(registrar.unregisterFileTypes(&sink, record, "C:\\Apps\\Ravo"));
    for (const FileType& type : programFileTypes) {
        EXPECT_FALSE(hasKey(HKEY_CLASSES_ROOT, type.extension)) << type.extension;
        EXPECT_FALSE(hasKey(HKEY_CLASSES_ROOT, type.className)) << type.className;
    }
    EXPECT_TRUE(sink.reports.empty());
}

namespace {
// A value of an HKCR key: "<no key>", "<none>" or its text (null name: the default value).
std::string valueOf(const char* path, const char* name = nullptr) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return "<no key>";
    char value[1024] = {};
    DWORD size = sizeof value - 1;
    LONG r = RegQueryValueExA(key, name, nullptr, nullptr, (BYTE*)value, &size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS ? value : "<none>";
}

void setValue(const char* path, const char* name, const char* value) {
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CLASSES_ROOT, path, &key));
    RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)value, (DWORD)strlen(value) + 1);
    RegCloseKey(key);
}
}  // namespace

// ".md" as other programs leave it: an extension key is ours only while its default value names our
// class; only that value goes again, and the key only when nothing else is in it.
TEST_F(FileTypesTest, AnExtensionKeyKeepsWhatOtherProgramsPutInIt) {
    const struct {
        const char* name;
        const char* before;  // the default value; null: none
        bool foreign;        // another program's OpenWithProgids and content type
        const char* registered;
        const char* after;   // "<no key>" when the key goes
    } cases[] = {
        {"absent", nullptr, false, "Ravo.md", "<no key>"},
        {"no default value", nullptr, true, "Ravo.md", "<none>"},
        {"an empty default value", "", true, "Ravo.md", "<none>"},
        {"another program's class", "Other.md", true, "Other.md", "Other.md"},
        {"ours, with another program's keys", "Ravo.md", true, "Ravo.md", "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegistryKey cleanup;
        cleanup.deleteTree(HKEY_CLASSES_ROOT, ".md");
        if (c.before) setValue(".md", nullptr, c.before);
        if (c.foreign) {
            setValue(".md\\OpenWithProgids", "Other.md", "");
            setValue(".md", "Content Type", "text/markdown");
        }
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(registrar.registerFileTypes(&sink, record, "C:\\Apps\\Ravo"));
        EXPECT_EQ(c.registered, valueOf(".md"));
        EXPECT_EQ("Ravo Notes file", valueOf("Ravo.md"));
        EXPECT_EQ("Ravo.ravo", valueOf(".ravo"));
        ASSERT_TRUE(registrar.unregisterFileTypes(&sink, record, "C:\\Apps\\Ravo"));
        EXPECT_EQ(c.after, valueOf(".md"));
        if (c.foreign) {
            EXPECT_EQ(std::set<std::string>{"OpenWithProgids"}, subkeys(HKEY_CLASSES_ROOT, ".md"));
            EXPECT_EQ("", valueOf(".md\\OpenWithProgids", "Other.md"));
            EXPECT_EQ("text/markdown", valueOf(".md", "Content Type"));
        }
        for (const FileType& type : programFileTypes) {
            EXPECT_FALSE(hasKey(HKEY_CLASSES_ROOT, type.className)) << type.className;
            if (strcmp(type.extension, ".md")) {
                EXPECT_FALSE(hasKey(HKEY_CLASSES_ROOT, type.extension)) << type.extension;
            }
        }
        EXPECT_TRUE(sink.reports.empty()) << sink.lastText();
    }
}

TEST_F(FileTypesTest, WithoutRightsNothingIsWritten) {
    registrar.hasMachineRights = [] { return false; };
    deleteFile((std::string(dataFolder().c_str()) + "\\lang").c_str());
    EXPECT_TRUE(registrar.registerFileTypes(&sink, record, "C:\\Apps\\Ravo"));
    for (const FileType& type : programFileTypes) {
        EXPECT_FALSE(hasKey(HKEY_CLASSES_ROOT, type.extension));
        EXPECT_FALSE(hasKey(HKEY_CLASSES_ROOT, type.className));
    }
    GString lang;
    EXPECT_FALSE(readDataFile("lang", lang));
    EXPECT_TRUE(sink.reports.empty());
}
