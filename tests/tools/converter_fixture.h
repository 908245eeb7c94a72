/*
 * Replaces the converter's calls to ACM and the codec library with functions that answer from one
 * in-memory machine, and puts the page in a real window to work on it. A FakeMachineScope
 * publishes its machine through a shared pointer and installs the calls, and the test fills in
 * drivers, encoders and decoders before the page loads its sources. The page then builds its tree
 * from those answers, and the text helpers turn the tree and its records into strings to compare.
 * The scope has to outlive the calls that reach the fakes, because they use the pointer unchecked.
 */
#pragma once
// Shared by the converter tests: the page in a real window, a table of made-up ACM drivers and
// codec library entries in place of the machine's, sources made by sox, and the tree as text.
#include <windows.h>
#include <mmreg.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "gui/kernel/dialog.h"
#include "gui/kernel/window_procedure.h"
#include "gui/views/tree_table.h"
#include "tests/gui/gui_fixture.h"
#include "tests/tools/conversion_fixture.h"
#include "tools/converter_tree.h"
#include "tools/converter_window.h"

namespace converter_fixture {
using namespace conversion_fixture;

// The two tag lists answer two kinds of enumeration, and fakeEnum picks one by its flags. A tag in
// unreadableTags is still enumerated, but asking for its name fails.
struct FakeDriver {
    std::string name;
    u16 mid = 2, pid = 2;
    std::vector<u16> convertible;  // tags offered, in order
    std::vector<u16> suggested;
    std::set<u16> unreadableTags;
};

struct FakeMachine {
    std::vector<FakeDriver> drivers;
    std::vector<CodecEncoderInfo> encoders;
    std::vector<CodecDecoderInfo> decoders;
    i32 libraryStreams = 1;  // what the codec library's parse reads in every source
    std::string formatText = "Made-up tag, 8000 Hz";
};

// Returns a reference so that the scope can assign the pointer. The static in an inline function
// is one object for the whole program, so all files including this header see the same machine. It
// is null outside a scope.
inline FakeMachine*& fakeMachine() {
    static FakeMachine* machine = nullptr;
    return machine;
}

// Ids are the index plus one, which keeps the first driver's id from being null: id 3 is
// drivers[2].
inline const FakeDriver& driverOf(void* id) { return fakeMachine()->drivers[(uintptr_t)id - 1]; }

inline bool fakeList(std::vector<AcmDriverInfo>& out) {
    out.clear();
    const auto& drivers = fakeMachine()->drivers;
    for (size_t i = 0; i < drivers.size(); ++i) {
        AcmDriverInfo info = {};
        info.id = (void*)(uintptr_t)(i + 1);
        snprintf(info.longName, sizeof info.longName, "%s", drivers[i].name.c_str());
        info.mid = drivers[i].mid;
        info.pid = drivers[i].pid;
        out.push_back(info);
    }
    // A machine without drivers makes the listing itself fail instead of succeeding with an empty
    // list.
    return !out.empty();
}
// The id serves as the open handle too, so driverOf takes either one and closing has nothing to
// release.
inline bool fakeOpen(void** driver, void* id) {
    *driver = id;
    return true;
}
inline void fakeClose(void*) {}
// The source format is ignored. The rate and text number the formats within one call, so a test
// can tell which was kept: the third tag gets 8002 Hz and "f2". Format and text live on the stack,
// so the callback must copy what it needs. A callback that returns false ends the loop, and the
// call still counts as a success.
inline bool fakeEnum(void* driver, const WAVEFORMATEX*, u32 flags, AcmFormatCallback callback, void* context) {
    const FakeDriver& d = driverOf(driver);
    const std::vector<u16>& tags = flags == AcmEnumSuggest ? d.suggested : d.convertible;
    u32 n = 0;
    for (u16 tag : tags) {
        WAVEFORMATEX f = {};
        f.wFormatTag = tag;
        f.nChannels = 1;
        f.nSamplesPerSec = 8000 + n;
        f.wBitsPerSample = 16;
        char text[32];
        snprintf(text, sizeof text, "f%u", n++);
        if (!callback(context, &f, text)) break;
    }
    return true;
}
// Names are the tag in hex, so 0x55 becomes "T55". On failure the caller's string is left as it
// was.
inline bool fakeTagName(void* driver, u32 tag, std::string& name) {
    if (driverOf(driver).unreadableTags.count((u16)tag)) return false;
    char text[16];
    snprintf(text, sizeof text, "T%X", (unsigned)tag);
    name = text;
    return true;
}
inline bool fakeFormatText(const WAVEFORMATEX*, std::string& out) {
    out = fakeMachine()->formatText;
    return true;
}
inline void fakeEncoders(std::vector<CodecEncoderInfo>& out) { out = fakeMachine()->encoders; }
inline void fakeDecoders(const char*, std::vector<CodecDecoderInfo>& out) { out = fakeMachine()->decoders; }
inline i32 fakeLibraryStreams(const char*) { return fakeMachine()->libraryStreams; }

// The made-up machine while the scope lasts.
struct FakeMachineScope {
    FakeMachine machine;
    FakeMachineScope() {
        // Set before the calls are installed, as each lookup goes through it. It points at the
        // member, so drivers added to machine after construction are seen at once.
        fakeMachine() = &machine;
        converterCalls = {fakeList,       fakeOpen,     fakeClose,    fakeEnum,          fakeTagName,
                          fakeFormatText, fakeEncoders, fakeDecoders, fakeLibraryStreams};
    }
    ~FakeMachineScope() {
        // The real calls return before the pointer is cleared, so no fake is left installed
        // without a machine. Scopes don't nest: the end of an inner one leaves null, not the outer
        // machine.
        converterCalls = converterCallsDefaults;
        fakeMachine() = nullptr;
    }
};

inline CodecEncoderInfo encoder(u32 family, const char* shortName, const char* longName) {
    CodecEncoderInfo e;
    e.family = family;
    e.shortName = shortName;
    e.longName = longName;
    return e;
}
inline CodecDecoderInfo decoder(u8 flag, const char* shortName, const char* longName, const char* name) {
    CodecDecoderInfo d;
    d.flag = flag;
    d.shortName = shortName;
    d.longName = longName;
    d.name = name;
    return d;
}

// Each group as "name+" (expanded) or "name-" and its rows in braces: "Ravo+{Ravo} MP3+{...}".
inline std::string treeText(GTreeView* tree) {
    std::string s;
    for (GTreeRoot* root : tree->roots) {
        auto* g = static_cast<ConverterFormatNode*>(root->node);
        if (!s.empty()) s += ' ';
        s += std::string(g->name.c_str()) + (g->state ? "+" : "-") + "{";
        // Walks the nodes and not the visible rows, so a collapsed group lists its children too:
        // "A-{x,y}".
        for (u32 i = 0; i < g->childCount(); ++i) {
            GString label;
            g->child(i)->displayName(label);
            s += (i ? "," : "") + std::string(label.c_str());
        }
        s += "}";
    }
    return s;
}

// The texts of a node's records joined by "|".
inline std::string recordTexts(const AcmFormatRecords& records) {
    std::string s;
    for (const AcmFormatRecord& r : records) s += (s.empty() ? "" : "|") + std::string(r.text.c_str());
    return s;
}

// A group of nodes of the given tags, handed to the tree (expanded).
inline ConverterFormatNode* addGroup(GTreeView* tree, const char* name, const std::vector<i32>& tags) {
    auto* group = new ConverterFormatNode(name);
    for (i32 tag : tags) {
        char text[16];
        snprintf(text, sizeof text, "n%X", (unsigned)tag);
        new ConverterFormatNode(group, FormatAcmNode, tag, text, nullptr);
    }
    // Set before the root is added and the rows are rebuilt, so that the rebuild already finds the
    // group expanded.
    group->state = 1;
    GTreeRoot root{group, true};
    tree->addRoot(root);
    tree->rebuildRows(-1);
    return group;
}

// The converter page in a shown top-level window.
template <typename PageType = ConverterWindow>
struct PageFixture {
    // Declared first so that it is built before the owner dialog and destroyed after it.
    TestApplication app;
    GDialog owner{nullptr, "converter.htm"};
    PageType* page;

    PageFixture() {
        createTopLevelWindow(&owner, WS_POPUP | WS_CLIPCHILDREN, 0, "");
        SetWindowPos(owner.hwnd, HWND_TOP, 0, 0, 760, 620, SWP_SHOWWINDOW | SWP_NOACTIVATE);
        page = new PageType(&owner);
        owner.setContent(page);
        page->setRect(RECT{0, 0, 760, 620});
    }
    ~PageFixture() {
        // Takes the visible bit away without hiding the window, so DestroyWindow treats it as one
        // that isn't shown.
        SetWindowLongA(owner.hwnd, GWL_STYLE, GetWindowLongA(owner.hwnd, GWL_STYLE) & ~WS_VISIBLE);
        DestroyWindow(owner.hwnd);
    }
    void load(const std::string& sourceText) {
        // The field is filled first because loading reads it, and clearing in between lets a
        // second load in one test replace the first.
        page->setFieldText(page->sourceField, sourceText.c_str());
        page->clearSources();
        page->loadSources();
    }
    // A failed ASSERT returns only from this helper, and the calling test goes on.
    void caretOn(BlockBase* node) { ASSERT_TRUE(page->formatTree->revealNode(node)); }
    // Finds the first node whose tag is the given one.
    ConverterFormatNode* nodeOfTag(i32 tag) {
        // Looks at the direct children of each group in tree order. A tag present in two groups
        // gives the node of the first, and an unknown tag gives null.
        for (GTreeRoot* root : page->formatTree->roots)
            for (u32 i = 0; i < root->node->childCount(); ++i) {
                auto* n = static_cast<ConverterFormatNode*>(root->node->child(i));
                if (n->tag == tag) return n;
            }
        return nullptr;
    }
};

// A 16-bit (or other) WAVE made by sox.
inline std::string makeWave(TempDir& dir, const std::string& name, int bits = 16, const char* length = "0.2") {
    // A generated mono tone: the default 0.2 seconds at 8000 Hz are 1600 samples, or 3200 bytes of
    // data at 16 bits.
    std::string path = dir.file(name);
    runSox("-n -r 8000 -c 1 -b " + std::to_string(bits) + " " + soxPath(path) + " synth " + length + " sine 440");
    return path;
}
}  // namespace converter_fixture
