#pragma once
// Window classes of the toolkit: one static record per class, registered on first use twice, under
// the name + "_ANSI" through the ANSI entry points and under the plain name through the wide ones.
// Native controls are superclassed: the system's class is registered again under a toolkit name
// with the shared child procedure in front, and its own procedure kept for default processing.
#include "core/gstring.h"
#include "core/wide_text.h"
#include "core/types.h"

#include <windows.h>

struct WindowClassRecord {
    GString ansiName;
    WideString wideName;
    WNDPROC previousProcA = nullptr;
    WNDPROC previousProcW = nullptr;
    WNDPROC registeredProc = nullptr;  // null until registered
    bool ownBackground = false;        // the class brushes are the toolkit's own
};

// Flags of new windows: bit 0 create through the ANSI entry points; bit 1 one-shot: after the next
// creation bit 0 is inverted and bit 1 cleared.
enum : u32 { AnsiCreation = 1, AnsiOneShot = 2 };
extern u32 ansiMode;
// After a creation: applies the one-shot rule.
void applyAnsiOneShot();

// Registers the class once; the name to create windows with (by ansiMode), or null on failure.
// The class style is CS_DBLCLKS, with CS_OWNDC when asked.
const void* registerWindowClass(WindowClassRecord& record, const char* name, WNDPROC procedure, bool ownDC = true);
// Registers the system class again under name with the shared child procedure.
const void* registerSuperclass(WindowClassRecord& record, const char* name, const char* systemClass);

// The two classes of the toolkit's own windows.
// Child windows paint through the system's shared DCs: a DC of its own costs each new window
// several calls to the system on its first paint.
extern WindowClassRecord userClass;    // "korvalen_user": drawn child windows
extern WindowClassRecord parentClass;  // "korvalen_parent": top-level windows
const void* registerUserClass();
const void* registerParentClass();

// At the end of the process: unregisters both registrations of every class registered so far and
// deletes the toolkit's own class brushes. A class that still has windows stays whole; a later use
// registers a class again. Records live as long as the process (their addresses are kept).
void unregisterWindowClasses();

// Replaces the background brush of both registrations of a class.
void setClassBackground(WindowClassRecord& record, u32 colour);
// Sets the large and small icon of the top-level class.
void setApplicationIcons(HICON large, HICON small);
