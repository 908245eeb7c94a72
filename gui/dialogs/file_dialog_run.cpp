// runFileDialog: the five modes over the system's open and save dialogs, the retries and boxes, and
// the folder chooser (the save dialog with a hook that answers the folder the typed name names,
// taken in the folder shown).
#include <windows.h>
#include <cderr.h>
#include <commdlg.h>
#include <dlgs.h>
#include <shlwapi.h>

#include <cstring>
#include <cwctype>
#include <vector>

#include "core/gfile.h"
#include "core/paths.h"
#include "core/processor_fault.h"
#include "core/task_queue.h"
#include "core/wide_text.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/kernel/application.h"
#include "gui/kernel/gui_texts.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/modal_run.h"
#include "gui/kernel/ui_thread.h"
#include "gui/kernel/window.h"
#include "gui/kernel/window_procedure.h"

#ifndef CDN_SELCHANGE
#define CDN_SELCHANGE (CDN_FIRST - 1)
#endif

const FileDialogSystem fileDialogSystemDefaults = {GetOpenFileNameW, GetSaveFileNameW, CommDlgExtendedError};
FileDialogSystem fileDialogSystem = fileDialogSystemDefaults;

// A code missing from the table gets the general text.
const char* fileDialogErrorText(u32 code) {
    static const struct {
        u32 code;
        GuiText text;
    } texts[] = {
        {0xFFFF, GuiText::FileDialogErrorDialogFailure}, {6, GuiText::FileDialogErrorFindResource},
        {2, GuiText::FileDialogErrorInitialization},     {7, GuiText::FileDialogErrorLoadResource},
        {5, GuiText::FileDialogErrorLoadString},         {8, GuiText::FileDialogErrorLockResource},
        {9, GuiText::FileDialogErrorMemAlloc},           {0xA, GuiText::FileDialogErrorMemLock},
        {4, GuiText::FileDialogErrorNoInstance},         {0xB, GuiText::FileDialogErrorNoHook},
        {3, GuiText::FileDialogErrorNoTemplate},         {0xC, GuiText::FileDialogErrorRegisterMessage},
        {1, GuiText::FileDialogErrorStructSize},         {0x3002, GuiText::FileDialogErrorInvalidName},
    };
    for (const auto& t : texts)
        if (t.code == code) return guiText(t.text);
    return guiText(GuiText::FileDialogErrorGeneral);
}

namespace {
// Indexed by mode, so the order must follow the enum. The 0x80020 of the two folder modes is
// OFN_EXPLORER with OFN_ENABLEHOOK; callSystem sets their hook but does not add the flag itself.
const u32 ModeFlags[] = {0x1800, 0x81A00, 0x802, 0x2800 | 0x80020, 0x800 | 0x80020};

// The folder chooser's state for the one run under way.
struct FolderChooser {
    WNDPROC frameProcedure = nullptr;
    wchar_t shown[MAX_PATH] = {};   // the folder shown at OK
    wchar_t result[MAX_PATH] = {};  // the folder named
    // Set only when the typed text gave a folder; callSystem then takes the result whatever the
    // system call returned.
    bool chosen = false;
};
// The callbacks get no pointer to the run, so they reach it through this global; callSystem sets
// it around the call and puts the former value back, which keeps an enclosing run intact.
FolderChooser* g_chooser = nullptr;

// Emptied before the message, so that a folder without a path reads as an empty text; the last
// place is zeroed in case the path fills the buffer.
void readFolderShown(HWND frame, wchar_t* out) {
    out[0] = 0;
    SendMessageW(frame, CDM_GETFOLDERPATH, MAX_PATH, (LPARAM)out);
    out[MAX_PATH - 1] = 0;
}

// True for "\\server\share" and "C:\Data", false for "Data", "\Data" and "C:Data". A character is
// looked at only after the one before it matched, so short texts are not read past their end.
bool fullPath(const wchar_t* path) {
    return (path[0] == L'\\' && path[1] == L'\\') || (iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\');
}

// The folder the typed text names: a full path itself, any other text taken in the folder shown,
// dots resolved; false when it names none (a relative name where no folder of files is shown).
bool typedFolder(const wchar_t* shown, wchar_t* typed, wchar_t* out) {
    // Empty text stands for the folder shown. The caller's buffer is changed here and below, and
    // must have room for that folder.
    if (!typed[0]) wcscpy(typed, shown);
    for (wchar_t* c = typed; *c; ++c)
        if (*c == L'/') *c = L'\\';
    if (PathIsRelativeW(typed) && !shown[0]) return false;
    // With "C:\Data" shown, "New" gives "C:\Data\New", "..\Maps" gives "C:\Maps" and "D:\Maps"
    // stays as it is.
    if (!PathCombineW(out, shown[0] ? shown : nullptr, typed)) return false;
    PathRemoveBackslashW(out);
    return fullPath(out);
}

// Sees the frame's messages before the system's procedure does. OK is answered here, without the
// save dialog's own treatment of the typed name as a file; a name that gives no folder only beeps
// and leaves the dialog open.
LRESULT CALLBACK chooserFrameProcedure(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
    FolderChooser* chooser = g_chooser;
    WNDPROC previous = chooser ? chooser->frameProcedure : nullptr;
    try {
        if (chooser && message == WM_COMMAND && LOWORD(wParam) == IDOK) {
            readFolderShown(frame, chooser->shown);
            wchar_t spec[MAX_PATH] = {};
            SendMessageW(frame, CDM_GETSPEC, MAX_PATH, (LPARAM)spec);
            spec[MAX_PATH - 1] = 0;
            if (!typedFolder(chooser->shown, spec, chooser->result)) {
                MessageBeep(MB_ICONEXCLAMATION);
                return 0;
            }
            chooser->chosen = true;
            EndDialog(frame, 1);
            return 0;
        }
    } catch (...) {
    }
    // Also reached after an exception in the block above, which must not travel out through the
    // system's code.
    return previous ? CallWindowProcW(previous, frame, message, wParam, lParam)
                    : DefWindowProcW(frame, message, wParam, lParam);
}

void setControlText(HWND frame, int id, GuiText text) {
    WideString wide = toWide(guiText(text));
    SendMessageW(frame, CDM_SETCONTROLTEXT, id, (LPARAM)wide.c_str());
}

// Called for the child dialog the system puts inside its frame, so the controls are reached
// through the parent. Returning 0 leaves the messages to the system.
UINT_PTR CALLBACK chooserHook(HWND child, UINT message, WPARAM, LPARAM lParam) {
    try {
        HWND frame = GetParent(child);
        if (message == WM_INITDIALOG && g_chooser) {
            g_chooser->frameProcedure =
                (WNDPROC)SetWindowLongPtrW(frame, GWLP_WNDPROC, (LONG_PTR)guardedCallback<chooserFrameProcedure>);
            SendMessageW(frame, CDM_HIDECONTROL, cmb1, 0);
            SendMessageW(frame, CDM_HIDECONTROL, stc2, 0);
            setControlText(frame, stc3, GuiText::FolderChooserNameLabel);
            setControlText(frame, IDOK, GuiText::FolderChooserOk);
            setControlText(frame, stc4, GuiText::FolderChooserLookIn);
        } else if (message == WM_NOTIFY && ((NMHDR*)lParam)->code == CDN_SELCHANGE) {
            wchar_t shown[MAX_PATH];
            readFolderShown(frame, shown);
            // With the name emptied, OK answers the folder shown, since typedFolder takes empty
            // text for it; the name of a selected file would otherwise be taken as a folder.
            SendMessageW(frame, CDM_SETCONTROLTEXT, cmb13, (LPARAM)L"");  // the name field (Wine)
            SendMessageW(frame, CDM_SETCONTROLTEXT, edt1, (LPARAM)L"");
        }
    } catch (...) {
    }
    return 0;
}

// The check box of the run under way, in the dialog's child template.
struct CheckBoxRun {
    u8* value = nullptr;
    const wchar_t* text = nullptr;
};
CheckBoxRun* g_check = nullptr;

// Carries the caller's flag into the box and back. The flag is written only on CDN_FILEOK, so a
// cancelled dialog leaves it as it was.
UINT_PTR CALLBACK checkBoxHook(HWND child, UINT message, WPARAM, LPARAM lParam) {
    try {
        if (!g_check) return 0;
        if (message == WM_INITDIALOG) {
            SetDlgItemTextW(child, FileDialogCheckId, g_check->text);
            CheckDlgButton(child, FileDialogCheckId, *g_check->value ? BST_CHECKED : BST_UNCHECKED);
        } else if (message == WM_NOTIFY && ((NMHDR*)lParam)->code == CDN_FILEOK) {
            *g_check->value = IsDlgButtonChecked(child, FileDialogCheckId) == BST_CHECKED ? 1 : 0;
        }
    } catch (...) {
    }
    return 0;
}

// A child dialog template of one check box, in words (DWORD aligned by the vector's storage).
void checkBoxTemplate(std::vector<DWORD>& out) {
    std::vector<WORD> w;
    auto put32 = [&](DWORD v) {
        w.push_back(LOWORD(v));
        w.push_back(HIWORD(v));
    };
    put32(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | DS_3DLOOK | DS_CONTROL | DS_SETFONT);
    put32(0);
    w.push_back(1);  // one control
    for (WORD v : {0, 0, 240, 16}) w.push_back(v);
    w.insert(w.end(), {0, 0, 0, 8});  // no menu, default class, no title; the dialogs' font
    for (const char* c = "MS Shell Dlg"; *c; ++c) w.push_back((WORD)*c);
    w.push_back(0);
    while (w.size() % 2) w.push_back(0);
    // A control entry has to start on a DWORD boundary: 13 words of header and 13 of font name
    // with its zero make 26, so nothing is filled in here. Another font name could need the extra
    // word.
    put32(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX);
    put32(0);
    for (WORD v : {6, 3, 228, 10}) w.push_back(v);
    w.push_back((WORD)FileDialogCheckId);
    w.insert(w.end(), {0xFFFF, 0x0080, 0, 0});  // button class, no text, no data
    // The control adds 13 words, 39 in all; the filler word makes 40, which are 20 DWORDs.
    if (w.size() % 2) w.push_back(0);
    out.assign(w.size() / 2, 0);
    memcpy(out.data(), w.data(), w.size() * sizeof(WORD));
}

// The extent of a name buffer: one text, or (multi mode) texts up to an empty one.
u32 bufferExtent(const wchar_t* buffer, u32 size, bool multi) {
    // The count leaves out the ending zeros. For "C:\Data", "a.txt" and "b.txt" with a zero after
    // each it is 7 in single mode and 7 + 1 + 5 + 1 + 5 = 19 in multi mode.
    u32 n = 0;
    while (n < size && buffer[n]) ++n;
    if (!multi) return n;
    while (n + 1 < size && buffer[n + 1]) {
        ++n;
        while (n < size && buffer[n]) ++n;
    }
    return n;
}

// Turns a position counted in wide characters into one counted in bytes: four characters, one of
// which takes two bytes in the code page, give 5. Zero is kept apart, because the system call
// treats a zero length as an error.
u32 bytesOf(const wchar_t* text, u32 n) {
    return n ? (u32)WideCharToMultiByte(processCodePage(), 0, text, (int)n, nullptr, 0, nullptr, nullptr) : 0;
}

// One call of the system dialog; the 8-bit block is converted there and back. The folder chooser
// gives the folder it showed at OK.
BOOL callSystem(GFileDialog* d, GWindow* owner, i32 mode, GString* shown) {
    ModalScope scope(owner, nullptr);
    // The system dialog moves the current directory; the process keeps its own.
    wchar_t currentDirectory[MAX_PATH * 2] = {};
    // If the path does not fit, the call returns the size needed; the guard then gets an empty
    // path and restores nothing.
    DWORD currentLength = GetCurrentDirectoryW(MAX_PATH * 2, currentDirectory);
    struct RestoreDirectory {
        const wchar_t* path;
        ~RestoreDirectory() {
            if (*path) SetCurrentDirectoryW(path);
        }
    } restoreDirectory{currentLength < MAX_PATH * 2 ? currentDirectory : L""};
    OPENFILENAMEA& ofn = d->ofn;
    bool multi = mode == FileOpenMany;
    OPENFILENAMEW w;
    // Works because both forms have one layout. The copied text pointers still lead to 8-bit
    // texts, so each has to be replaced before the call.
    memcpy(&w, &ofn, sizeof w);
    GString pairs;
    d->filterPairs(pairs);
    // Counts up to the double zero that ends the list: "All" and "*.*" give 3 + 1 + 3 = 7, and the
    // 2 added below carry both zeros into the wide text.
    u32 pairsLength = 0;
    while (pairs.c_str()[pairsLength] || pairs.c_str()[pairsLength + 1]) ++pairsLength;
    WideString filter = toWide(pairs.c_str(), (i32)pairsLength + 2);
    WideString folder = toWide(d->folderText.c_str());
    WideString title = toWide(guiText(GuiText::FolderChooserTitle));
    // A title the caller set for this run.
    WideString ownTitle = toWide(ofn.lpstrTitle ? ofn.lpstrTitle : "");
    u32 size = ofn.nMaxFile + 1;
    wchar_t* names = new wchar_t[size]();
    // In multi mode a single zero is a separator and only two in a row end the text; the explicit
    // length below carries the inner zeros across.
    u32 inBytes = 0;
    while (inBytes + 1 < size && (d->nameBuffer[inBytes] || (multi && d->nameBuffer[inBytes + 1]))) ++inBytes;
    if (inBytes)
        MultiByteToWideChar(processCodePage(), 0, d->nameBuffer, (int)inBytes, names, (int)size - 1);
    w.hwndOwner = owner ? owner->hwnd : nullptr;
    w.hInstance = programInstance;
    w.lpstrFilter = filter.c_str();
    w.lpstrCustomFilter = nullptr;
    w.nMaxCustFilter = 0;
    w.lpstrFile = names;
    w.nMaxFile = ofn.nMaxFile;
    w.lpstrFileTitle = nullptr;
    w.nMaxFileTitle = 0;
    w.lpstrInitialDir = d->folderText.empty() ? nullptr : folder.c_str();
    w.lpstrTitle = ofn.lpstrTitle ? ownTitle.c_str() : nullptr;
    w.lpstrDefExt = nullptr;  // the filter's extension is applied after the call
    w.lpfnHook = nullptr;
    w.lpTemplateName = nullptr;
    FolderChooser chooser;
    FolderChooser* outer = g_chooser;
    BOOL ok;
    if (mode >= FolderCreate) {
        w.lpfnHook = guardedCallback<chooserHook>;
        w.lpstrTitle = ofn.lpstrTitle ? ownTitle.c_str() : title.c_str();
        g_chooser = &chooser;
        ok = fileDialogSystem.save(&w);
        g_chooser = outer;
        if (chooser.chosen) {
            stringAssignCopy(*shown, chooser.shown);
            // The folder replaces whatever the dialog left in the buffer. Both offsets become 0,
            // which takeResult reads as a text that is all folder, without a file name.
            wcsncpy(names, chooser.result, size - 1);
            w.nFileOffset = 0;
            w.nFileExtension = 0;
            ok = TRUE;
        }
    } else {
        CheckBoxRun check;
        CheckBoxRun* outerCheck = g_check;
        std::vector<DWORD> box;
        WideString checkText = toWide(d->checkText ? d->checkText : "");
        if (d->checkText && d->checkValue) {
            checkBoxTemplate(box);
            check.value = d->checkValue;
            check.text = checkText.c_str();
            g_check = &check;
            w.Flags |= OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATEHANDLE;
            // With OFN_ENABLETEMPLATEHANDLE this field is the template in memory and not the
            // program's module.
            w.hInstance = (HINSTANCE)box.data();
            w.lpfnHook = guardedCallback<checkBoxHook>;
        }
        ok = mode == FileSave ? fileDialogSystem.save(&w) : fileDialogSystem.open(&w);
        g_check = outerCheck;
        // Taken out again, since the flags are copied back to the object while the hook and
        // template end with this call.
        w.Flags &= ~(DWORD)(OFN_ENABLEHOOK | OFN_ENABLETEMPLATEHANDLE);
    }
    if (ok) {
        u32 extent = bufferExtent(names, size - 1, multi);
        memset(d->nameBuffer, 0, ofn.nMaxFile + 1);
        if (extent) wideToMultibyte(names, extent, d->nameBuffer, ofn.nMaxFile);
        // takeResult uses the offsets on the 8-bit buffer, where a character may take more than
        // one byte.
        ofn.nFileOffset = (WORD)(w.nFileOffset ? bytesOf(names, w.nFileOffset) : 0);
        ofn.nFileExtension = (WORD)(w.nFileExtension ? bytesOf(names, w.nFileExtension) : 0);
        ofn.nFilterIndex = w.nFilterIndex;
        ofn.Flags = w.Flags;
    }
    delete[] names;
    return ok;
}

bool existsFile(const char* path) { return pathExists(path) && !pathIsDirectory(path); }

// Steps after a confirmed call; false shows the dialog again. A folder refused shows it again in
// the folder it showed.
bool takeResult(GFileDialog* d, u32 historyKind, GWindow* owner, i32 mode, const GString& shown) {
    char* buffer = d->nameBuffer;
    u32 offset = d->ofn.nFileOffset;
    // Several names come as folder, zero, name, zero, name; a single one comes as a plain path.
    // With the folder "C:\Data" the first name is at 8 in both, but the byte at 7 is a zero or a
    // backslash.
    if (mode == FileOpenMany && offset && buffer[offset - 1] == 0) {
        d->setFolder(buffer);
        u32 found[4096];
        u32 count = 0;
        // With the names "a.txt" and "b.txt" the offsets are 8 and 14, and the empty text at 20
        // ends the loop. Names after the first 4096 are passed over.
        for (u32 at = offset; buffer[at] && at < d->ofn.nMaxFile; at += (u32)strlen(buffer + at) + 1)
            if (count < sizeof found / sizeof found[0]) found[count++] = at;
        d->setOffsets(found, count);
        if (historyKind) rememberDialogPath(historyKind, d->folderText.c_str());
        // Hides the folder part now that setFolder has read it; the names stay in place at their
        // offsets.
        buffer[0] = 0;
        return true;
    }
    if (!offset) {
        stringAssignText(d->folderText, buffer);
        d->pointBlock();
    } else {
        GString folder;
        stringAssign(folder, buffer, offset);
        pathStripTrailingSeparator(folder);
        stringMove(d->folderText, folder);
        d->pointBlock();
        const char* name = buffer + offset;
        // A name without a dot gets the extension of the selected filter's first pattern:
        // "*.txt;*.log" has n = 5, and the 4 characters ".txt" are appended. "*.*" adds nothing,
        // and an extension that would not fit is left off.
        if (!strchr(name, '.')) {
            GString patterns;
            d->selectedPatterns(patterns);
            const char* first = patterns.c_str();
            const char* end = strchr(first, ';');
            u32 n = end ? (u32)(end - first) : (u32)strlen(first);
            if (n > 2 && first[0] == '*' && first[1] == '.' && !(n == 3 && first[2] == '*')) {
                u32 length = (u32)strlen(buffer);
                if (length + n < d->ofn.nMaxFile) {
                    memcpy(buffer + length, first + 1, n - 1);
                    buffer[length + n - 1] = 0;
                }
            }
        }
    }
    if (historyKind) rememberDialogPath(historyKind, buffer);
    u32 single = offset;
    d->setOffsets(&single, 1);
    // Only with the value 1, where runOnUiThread has turned the system's own question off. Any
    // answer but 6 shows the dialog again.
    if (mode == FileSave && d->noOverwritePrompt == 1 && existsFile(buffer)) {
        GString question;
        stringFormat(question, guiText(GuiText::FileDialogReplace), buffer);
        if (showMessageBox(&mbQuestion, owner, question.c_str()) != 6) return false;
    }
    auto refused = [&] {
        if (mode >= FolderCreate && !shown.empty()) {
            // A path in the name would make the system dialog show its folder, or where that is
            // missing, the process's current folder.
            const char* name = pathNamePart(buffer, (u32)strlen(buffer));
            // After a refusal of "C:\Data\New" with "C:\Data" shown, the buffer holds "New" and
            // the dialog opens in "C:\Data" again. The two texts overlap, hence memmove.
            memmove(buffer, name, strlen(name) + 1);
            d->setFolder(shown.c_str());
        }
        return false;
    };
    if (mode >= FolderCreate) {
        if (pathIsDirectory(buffer)) {
            d->setFolder(buffer);
            buffer[0] = 0;
            d->setOffsets(nullptr, 0);
        } else if (mode == FolderCreate) {
            GString text;
            stringFormat(text, guiText(GuiText::FileDialogCreateFolder), buffer);
            if (showMessageBox(&mbQuestion, owner, text.c_str()) != 6) return refused();
            if (!createDirectory(buffer)) {
                stringFormat(text, guiText(GuiText::FileDialogCreateFailed), buffer);
                showMessageBox(&mbError, owner, text.c_str());
                return refused();
            }
            d->setFolder(buffer);
            buffer[0] = 0;
            d->setOffsets(nullptr, 0);
        }
    }
    // FolderCreate is left out, as its folder exists by now; in FolderExisting a missing folder
    // gets this far as folderText, set from the buffer above.
    if ((mode == FileSave || mode == FolderExisting) && !pathIsDirectory(d->folderText.c_str())) {
        GString text;
        stringFormat(text, guiText(GuiText::FileDialogNoFolder), d->folderText.c_str());
        showMessageBox(&mbError, owner, text.c_str());
        return refused();
    }
    return true;
}

bool runOnUiThread(GFileDialog* d, u32 historyKind, GWindow* owner, i32 mode) {
    OPENFILENAMEA& ofn = d->ofn;
    ofn.Flags = ModeFlags[mode] | 0x200004;
    if (mode == FileSave && d->noOverwritePrompt) ofn.Flags &= ~(DWORD)OFN_OVERWRITEPROMPT;
    ofn.hwndOwner = owner ? owner->hwnd : nullptr;
    ofn.hInstance = programInstance;
    if (d->folderText.empty()) d->setFolder(nullptr);
    // Several names need the large buffer; one already that large is kept. The size passed is one
    // more than nMaxFile, for the ending zero.
    if (mode == FileOpenMany && ofn.nMaxFile != MultiNameChars) d->setNameBuffer(MultiNameChars + 1, nullptr);
    for (;;) {
        GString shown;
        if (!callSystem(d, owner, mode, &shown)) {
            u32 code = fileDialogSystem.lastError();
            if (code == 0) return false;
            if (code == FNERR_BUFFERTOOSMALL) continue;
            if (code == FNERR_INVALIDFILENAME) {
                // The same name would be refused on each try, so the loop goes on with an empty
                // one.
                d->nameBuffer[0] = 0;
                continue;
            }
            GString text;
            stringFormat(text, "%s\n%s (0x%X)", guiText(GuiText::FileDialogFailed), fileDialogErrorText(code), code);
            showMessageBox(&mbError, owner, text.c_str());
            return false;
        }
        if (takeResult(d, historyKind, owner, mode, shown)) return true;
    }
}

// Carries the arguments to the interface thread. result points to a local of the calling thread,
// which stays valid because runFileDialog waits until the request has run.
class FileDialogRequest : public CrossThreadRequest {
public:
    FileDialogRequest(GFileDialog* d, u32 kind, GWindow* owner, i32 mode, bool* result)
        : d(d), kind(kind), owner(owner), mode(mode), result(result) {}
    void run() override { *result = runOnUiThread(d, kind, owner, mode); }
    GFileDialog* d;
    u32 kind;
    GWindow* owner;
    i32 mode;
    bool* result;
};
}  // namespace

bool runFileDialog(GFileDialog* dialog, u32 historyKind, GWindow* owner, i32 mode) {
    // mode indexes ModeFlags, so values outside the enum are turned away first.
    if (!dialog || mode < 0 || mode > FolderExisting) return false;
    if (!isUiThread()) {
        bool result = false;
        callAndWait(new FileDialogRequest(dialog, historyKind, owner, mode, &result));
        return result;
    }
    return runOnUiThread(dialog, historyKind, owner, mode);
}
