#pragma once
// FileTypeRegistrar: registers and removes the program's document types under HKCR. The "Ravo.*"
// classes are ours; an extension key is ours only while its default value names our class: only
// that value is taken away again, and the key only when nothing else is left in it. A key naming
// another class is left alone; one without a default value gets ours and keeps the rest.
// The installer dialogs hold it; whoever makes it deletes it.
#include "core/gstring.h"

class ErrorHandler;
class InstallUndo;
struct InstallRecord;

class FileTypeRegistrar {
public:
    virtual ~FileTypeRegistrar() = default;
    // Without machine rights it writes nothing. Stores the language code, when there is one, in the
    // "lang" data file. What it changes (values, keys, the data folder and its "lang") is kept in
    // undo first, when given.
    virtual bool registerFileTypes(ErrorHandler* handler, const InstallRecord& record, const char* installFolder,
                                   InstallUndo* undo = nullptr);
    virtual bool unregisterFileTypes(ErrorHandler* handler, const InstallRecord& record, const char* installFolder);

    // The code written to "lang" (the interface language of the run); empty writes nothing.
    GString languageCode;
    // The rights probe.
    bool (*hasMachineRights)() = nullptr;
};

struct FileType {
    const char* extension;    // ".ravo"
    const char* className;    // "Ravo.ravo"
    const char* description;  // "Ravo Project file"
};
extern const FileType programFileTypes[4];
