/*
 * Registers each window class in an ANSI and a wide form and hands out the name that suits the
 * current creation mode. registerWindowClass and registerSuperclass prepare the two class
 * structures; registerBoth registers them, lists the record and saves the procedures it displaced.
 * A non-null registeredProc means the record is in use, so later calls only pick a name.
 * unregisterWindowClasses goes through the list and resets what it could remove, while brush and
 * icon changes reach the class through a short-lived hidden window of each form.
 */
#include "gui/kernel/window_class.h"

#include <algorithm>
#include <vector>

#include "core/wide_text.h"
#include "gui/kernel/window_procedure.h"

u32 ansiMode = AnsiCreation;
WindowClassRecord userClass;
WindowClassRecord parentClass;

void applyAnsiOneShot() {
    // Mode 3 (ANSI, one-shot) becomes 0 and mode 2 (wide, one-shot) becomes 1; without the
    // one-shot bit the mode stays as it is.
    if (ansiMode & AnsiOneShot) ansiMode = (ansiMode ^ AnsiCreation) & ~AnsiOneShot;
}

static const void* creationName(const WindowClassRecord& record) {
    // The result points to char or wchar_t text inside the record, so the caller must create the
    // window through the entry points that ansiMode selects at this moment, before
    // applyAnsiOneShot changes it.
    if (ansiMode & AnsiCreation) return record.ansiName.c_str();
    return record.wideName.c_str();
}

namespace {
std::vector<WindowClassRecord*>& registeredRecords() {
    static std::vector<WindowClassRecord*> records;
    return records;
}

// A brush of the toolkit's own, not a system colour index + 1.
bool isOwnBrush(HBRUSH brush) { return (ULONG_PTR)brush > COLOR_MENUBAR + 1; }

// True when one registration of the class holds the brush.
bool classUses(const WindowClassRecord& record, HBRUSH brush) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA a = {};
    a.cbSize = sizeof a;
    WNDCLASSEXW w = {};
    w.cbSize = sizeof w;
    return (GetClassInfoExA(instance, record.ansiName.c_str(), &a) && a.hbrBackground == brush) ||
           (GetClassInfoExW(instance, record.wideName.c_str(), &w) && w.hbrBackground == brush);
}

// Registers the ANSI form under name + "_ANSI" and the wide form under name, both with the
// procedure and the program instance, and fills the record; false (nothing registered) on failure.
// A registration left standing by unregisterWindowClasses (it had windows) is taken as it is.
bool registerBoth(WindowClassRecord& record, const char* name, WNDCLASSEXA a, WNDCLASSEXW w, WNDPROC procedure) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    GString ansi(name);
    stringAppend(ansi, "_ANSI");
    WideString wide = toWide(name);
    // Read before the shared procedure replaces them; the record needs them for default
    // processing.
    WNDPROC previousA = a.lpfnWndProc, previousW = w.lpfnWndProc;
    a.cbSize = sizeof a;
    a.lpfnWndProc = procedure;
    a.hInstance = instance;
    a.lpszClassName = ansi.c_str();
    w.cbSize = sizeof w;
    w.lpfnWndProc = procedure;
    w.hInstance = instance;
    w.lpszClassName = wide.c_str();
    // Remembers whether the ANSI form was there before this call, which decides if a later failure
    // may remove it.
    bool ansiStood = false;
    if (!RegisterClassExA(&a)) {
        if (GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
        ansiStood = true;
    }
    if (!RegisterClassExW(&w) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        // Undoes only what this call registered; a form that already stood is left in place.
        if (!ansiStood) UnregisterClassA(ansi.c_str(), instance);
        return false;
    }
    // The record's address is listed once, even if it is registered again.
    if (std::find(registeredRecords().begin(), registeredRecords().end(), &record) == registeredRecords().end())
        registeredRecords().push_back(&record);
    stringAssignText(record.ansiName, ansi.c_str());
    record.wideName = std::move(wide);
    record.previousProcA = previousA;
    record.previousProcW = previousW;
    record.registeredProc = procedure;
    return true;
}
}  // namespace

const void* registerWindowClass(WindowClassRecord& record, const char* name, WNDPROC procedure, bool ownDC) {
    if (!record.registeredProc) {
        HCURSOR arrow = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
        WNDCLASSEXA a = {};
        a.style = ownDC ? CS_OWNDC | CS_DBLCLKS : CS_DBLCLKS;
        a.lpfnWndProc = DefWindowProcA;
        a.hCursor = arrow;
        // Each form gets a brush of its own, because setClassBackground replaces and deletes the
        // brush of one form at a time.
        a.hbrBackground = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
        WNDCLASSEXW w = {};
        w.style = a.style;
        w.lpfnWndProc = DefWindowProcW;
        w.hCursor = arrow;
        w.hbrBackground = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
        bool registered = registerBoth(record, name, a, w, procedure);
        // A registration that stood already keeps its own brush.
        for (HBRUSH made : {a.hbrBackground, w.hbrBackground})
            if (!registered || !classUses(record, made)) DeleteObject(made);
        if (!registered) return nullptr;
        // Set only here, so superclassed controls leave it false and their system brushes are not
        // deleted at the end.
        record.ownBackground = true;
    }
    return creationName(record);
}

const void* registerSuperclass(WindowClassRecord& record, const char* name, const char* systemClass) {
    if (!record.registeredProc) {
        WNDCLASSEXA a = {};
        a.cbSize = sizeof a;
        WNDCLASSEXW w = {};
        w.cbSize = sizeof w;
        WideString wideSystem = toWide(systemClass);
        // A null instance looks up the system's own classes. The copied style and extra bytes go
        // on to registerBoth unchanged, as the control's original procedure depends on them; that
        // procedure ends up as the record's previous one.
        if (!GetClassInfoExA(nullptr, systemClass, &a) || !GetClassInfoExW(nullptr, wideSystem.c_str(), &w))
            return nullptr;
        if (!registerBoth(record, name, a, w, childWindowProc)) return nullptr;
    }
    return creationName(record);
}

const void* registerUserClass() { return registerWindowClass(userClass, "korvalen_user", childWindowProc, false); }
// The ownDC default applies here, so top-level windows get CS_OWNDC while the user class passes
// false.
const void* registerParentClass() { return registerWindowClass(parentClass, "korvalen_parent", parentWindowProc); }

namespace {
// A hidden pop-up of one registration of the class, to reach its class words.
HWND temporaryWindow(const WindowClassRecord& record, bool ansi) {
    // Class words can be changed only through a window of the class. Without WS_VISIBLE this one
    // stays off the screen; the caller destroys it.
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (ansi)
        return CreateWindowExA(0, record.ansiName.c_str(), "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance, nullptr);
    return CreateWindowExW(0, record.wideName.c_str(), L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance, nullptr);
}
}  // namespace

void unregisterWindowClasses() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    std::vector<WindowClassRecord*> kept;
    for (WindowClassRecord* record : registeredRecords()) {
        WNDCLASSEXA a = {};
        a.cbSize = sizeof a;
        WNDCLASSEXW w = {};
        w.cbSize = sizeof w;
        // Read while the class still exists: afterwards the structures serve to register the ANSI
        // form again and to find the brushes.
        bool ansiKnown = GetClassInfoExA(instance, record->ansiName.c_str(), &a);
        bool wideKnown = GetClassInfoExW(instance, record->wideName.c_str(), &w);
        // Both registrations go, or neither: a class that still has windows stays whole.
        if (ansiKnown && !UnregisterClassA(record->ansiName.c_str(), instance)) {
            kept.push_back(record);
            continue;
        }
        if (wideKnown && !UnregisterClassW(record->wideName.c_str(), instance)) {
            // At this point the ANSI form is already gone, so it is registered again from the
            // structure read above.
            if (ansiKnown) {
                a.hInstance = instance;
                a.lpszClassName = record->ansiName.c_str();
                RegisterClassExA(&a);
            }
            kept.push_back(record);
            continue;
        }
        if (record->ownBackground) {
            if (ansiKnown && isOwnBrush(a.hbrBackground)) DeleteObject(a.hbrBackground);
            if (wideKnown && isOwnBrush(w.hbrBackground)) DeleteObject(w.hbrBackground);
        }
        // Clearing the procedure makes the next register call go through a full registration; kept
        // records skip this and stay usable.
        record->registeredProc = nullptr;
        record->ownBackground = false;
    }
    // Assigned after the loop, since changing the list inside it would break the iteration.
    registeredRecords() = kept;
}

void setClassBackground(WindowClassRecord& record, u32 colour) {
    // Nothing is remembered for an unregistered class: a later registration starts with the button
    // face colour.
    if (!record.registeredProc) return;
    for (bool ansi : {true, false}) {
        HWND window = temporaryWindow(record, ansi);
        if (!window) continue;
        LONG_PTR old = SetClassLongPtrA(window, GCLP_HBRBACKGROUND, (LONG_PTR)CreateSolidBrush(colour));
        // System colour brushes (a colour index + 1) are not objects of ours.
        if (isOwnBrush((HBRUSH)old)) DeleteObject((HGDIOBJ)old);
        DestroyWindow(window);
    }
}

void setApplicationIcons(HICON large, HICON small) {
    // Registers the class if need be, so icons can be set before the first top-level window
    // exists.
    if (!registerParentClass()) return;
    for (bool ansi : {true, false}) {
        HWND window = temporaryWindow(parentClass, ansi);
        if (!window) continue;
        SetClassLongPtrA(window, GCLP_HICON, (LONG_PTR)large);
        SetClassLongPtrA(window, GCLP_HICONSM, (LONG_PTR)small);
        DestroyWindow(window);
    }
}
