#include "setup/file_types.h"

#include <cstring>

#include "core/paths.h"
#include "core/wide_text.h"
#include "gui/kernel/application.h"
#include "setup/install_record.h"
#include "setup/install_undo.h"
#include "setup/registry_key.h"

const FileType programFileTypes[4] = {
    {".ravo", "Ravo.ravo", "Ravo Project file"},
    {".ovt", "Ravo.ovt", "Ravo Spectrum file"},
    {".bins", "Ravo.bins", "Ravo Instrument file"},
    {".md", "Ravo.md", "Ravo Notes file"},
};

namespace {
// Class keys are written in this order.
const u32 kClassOrder[4] = {0, 1, 3, 2};

// Whose an extension key is: ours when its default value is our class; free when it has no default
// value or an empty one (other programs' keys and values in it stay theirs).
enum class Claim { Absent, Ours, Free, Other };

Claim claimOf(const FileType& type) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, toWide(type.extension).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return Claim::Absent;
    wchar_t value[1024] = {};
    DWORD kind = 0, size = sizeof value - sizeof(wchar_t);
    LONG r = RegQueryValueExW(key, nullptr, nullptr, &kind, (BYTE*)value, &size);
    RegCloseKey(key);
    if (r == ERROR_FILE_NOT_FOUND) return Claim::Free;
    if (r != ERROR_SUCCESS || kind != REG_SZ) return Claim::Other;
    if (!value[0]) return Claim::Free;
    return wcscmp(value, toWide(type.className).c_str()) == 0 ? Claim::Ours : Claim::Other;
}

// Gives an extension key of ours back: our default value goes, and the key itself only when nothing
// else is left in it.
bool releaseExtension(RegistryKey& key, const FileType& type) {
    if (claimOf(type) != Claim::Ours) return true;
    if (!key.openForChange(HKEY_CLASSES_ROOT, type.extension) || !key.deleteValue(nullptr)) return false;
    bool empty = key.holdsNothing();
    key.close();
    return !empty || key.deleteTree(HKEY_CLASSES_ROOT, type.extension);
}

bool removeClasses(RegistryKey& key) {
    for (const FileType& type : programFileTypes)
        if (!key.deleteTree(HKEY_CLASSES_ROOT, type.className)) return false;
    return true;
}

bool createWithValue(RegistryKey& key, const char* subkey, const char* value) {
    return key.create(HKEY_CLASSES_ROOT, subkey) && key.setString(nullptr, value);
}
}  // namespace

bool FileTypeRegistrar::registerFileTypes(ErrorHandler* handler, const InstallRecord& record, const char* installFolder,
                                          InstallUndo* undo) {
    if (!(hasMachineRights ? hasMachineRights : canWriteMachineRegistry)()) return true;
    GString icon(installFolder);
    pathJoin(icon, record.exeName.c_str());
    stringAppend(icon, ", 0");
    GString program(installFolder);
    pathJoin(program, "ravo.exe");
    GString command;
    stringFormat(command, "\"%s\" \"%%1\"", program.c_str());

    RegistryKey key(handler);
    key.undo = undo;
    if (!removeClasses(key)) return false;
    // An extension key keeps whatever else is in it; one of another program is left alone.
    for (const FileType& type : programFileTypes)
        if (claimOf(type) != Claim::Other && !createWithValue(key, type.extension, type.className)) return false;
    for (u32 i : kClassOrder) {
        const FileType& type = programFileTypes[i];
        GString sub(type.className);
        u32 base = sub.length;
        if (!createWithValue(key, sub.c_str(), type.description)) return false;
        stringAppend(sub, "\\DefaultIcon");
        if (!createWithValue(key, sub.c_str(), icon.c_str())) return false;
        stringTruncate(sub, sub.length - base);
        stringAppend(sub, "\\shell");
        if (!createWithValue(key, sub.c_str(), "open")) return false;
        stringAppend(sub, "\\open\\command");
        if (!createWithValue(key, sub.c_str(), command.c_str())) return false;
    }
    key.close();
    // No language known: a choice stored before stays.
    if (!languageCode.length) return true;
    GString folder = dataFolder();
    GString lang(folder);
    pathJoin(lang, "lang");
    if (undo && folder.length) {
        undo->keepFolder(folder.c_str());
        undo->keepFile(lang.c_str());
    }
    if (!createDirectory(folder.c_str(), handler)) return false;
    CachedFile file(lang.c_str(), handler);
    return writeFileIfChanged(file, languageCode.c_str(), languageCode.length);
}

bool FileTypeRegistrar::unregisterFileTypes(ErrorHandler* handler, const InstallRecord&, const char*) {
    RegistryKey key(handler);
    for (const FileType& type : programFileTypes)
        if (!releaseExtension(key, type)) return false;
    return removeClasses(key);
}
