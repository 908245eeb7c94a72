/*
 * Flattens small key tables into one list of factory bindings and registers it during static
 * initialisation. A table is tied to a window kind or to -1, and the same table can serve several
 * kinds, as the edit and zoom keys do. The registered group points into the registrar's own
 * vector, which must not change afterwards.
 */
#include "app/program_keys.h"

#include <windows.h>

#include <vector>

#include "app/window_kinds.h"
#include "gui/menus/key_bindings.h"

namespace {
enum : u32 {
    Open = 104,
    Save = 108,
    SaveAs = 109,
    New = 112,
    CloseTab = 117,
    NextTab = 123,
    PreviousTab = 124,
    TableCopy = 142,
    ZoomIn = 171,
    ZoomOut = 173,
    ZoomAll = 174,
    HelpContext = 306,
    PlayStop = 314,
    PlaySelection = 316,
    SelectAll = 322,
    CloseWindow = 364,
    Undo = 408,
    Redo = 409,
    Copy = 410,
    Cut = 411,
    Paste = 414,
    Delete = 429,
    Find = 454,
    FindNext = 455,
};

// The key is a virtual-key code; for letters and digits that is the character itself, letters in
// upper case.
struct KeyRow {
    u32 action;
    u32 key;
    u8 modifiers;
};

const u8 Ctrl = KeyCtrl, Shift = KeyShift, Alt = KeyAlt;

const KeyRow kFileKeys[] = {
    {New, 'N', Ctrl},           {Open, 'O', Ctrl},       {Save, 'S', Ctrl},
    {SaveAs, VK_F12, 0},        {CloseTab, VK_F4, Ctrl}, {CloseTab, 'W', Ctrl},
    {CloseWindow, VK_F4, Alt},  {HelpContext, VK_F1, 0}, {NextTab, VK_TAB, Ctrl},
    {PreviousTab, VK_TAB, Ctrl | Shift},
};
const KeyRow kEditKeys[] = {
    {Undo, 'Z', Ctrl}, {Redo, 'Y', Ctrl},  {Redo, 'Z', Ctrl | Shift}, {Cut, 'X', Ctrl},
    {Copy, 'C', Ctrl}, {Paste, 'V', Ctrl}, {Delete, VK_DELETE, 0},    {SelectAll, 'A', Ctrl},
};
// Both plus and minus keys: the main row's and the keypad's.
const KeyRow kZoomKeys[] = {
    {ZoomIn, VK_OEM_PLUS, Ctrl},    {ZoomIn, VK_ADD, Ctrl},  {ZoomOut, VK_OEM_MINUS, Ctrl},
    {ZoomOut, VK_SUBTRACT, Ctrl},   {ZoomAll, '0', Ctrl},    {ZoomAll, VK_NUMPAD0, Ctrl},
};
// Home and End are the wave pane's own keys (cursor to the start, to the end).
const KeyRow kSoundKeys[] = {
    {Find, 'F', Ctrl},
    {FindNext, VK_F3, 0},
    {PlayStop, VK_SPACE, 0},
    {PlaySelection, VK_SPACE, Shift},
};
// Ctrl+C is TableCopy here and Copy in the editor and spectrum kinds; the context keeps them
// apart.
const KeyRow kAnalyzerKeys[] = {{TableCopy, 'C', Ctrl}};

struct KeySet {
    i32 context;  // a window kind, -1 everywhere
    const KeyRow* rows;
    u32 count;
};
// Yields rows and count together. The argument must be an array: sizeof on a pointer would give a
// wrong count.
#define ROWS(a) a, (u32)(sizeof a / sizeof a[0])
const KeySet kSets[] = {
    {-1, ROWS(kFileKeys)},
    {KindEditor, ROWS(kEditKeys)},
    {KindEditor, ROWS(kZoomKeys)},
    {KindEditor, ROWS(kSoundKeys)},
    {KindSpectrum, ROWS(kEditKeys)},
    {KindSpectrum, ROWS(kZoomKeys)},
    {KindAnalyzer, ROWS(kAnalyzerKeys)},
};
#undef ROWS

struct Registrar {
    Registrar() {
        for (const KeySet& set : kSets)
            for (u32 i = 0; i < set.count; ++i)
                bindings.push_back({set.rows[i].action, set.rows[i].key, set.rows[i].modifiers, 0, set.context});
        // Taken after the last push_back, because growth moves the elements and would leave the
        // pointer dangling.
        group.bindings = bindings.data();
        group.count = (u32)bindings.size();
        registerKeyBindingGroup(&group);
    }
    std::vector<GKeyBinding> bindings;
    KeyBindingGroup group;
} registrar;
}  // namespace

// 43 with these tables: 10 everywhere, 18 for KindEditor, 14 for KindSpectrum and 1 for
// KindAnalyzer.
u32 programKeyCount() { return registrar.group.count; }
