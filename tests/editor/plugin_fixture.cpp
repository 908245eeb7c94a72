/*
 * Sets up an Editor page in a real window over a folder of test plug-ins, and drives it as a user
 * would through menus and commands. The constructor copies the libraries, scopes the folder and
 * then creates the page; open() loads a sound into it. menu() fills a popup and remembers its item
 * ids, which itemId() looks up for command(). Message boxes go to a static list that each new
 * fixture clears.
 */
#include "tests/editor/plugin_fixture.h"

#include "core/gfile.h"
#include "core/paths.h"
#include "editor/wave_pane.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/window_procedure.h"
#include "gui/layout/layout_cell.h"
#include "gui/menus/menu.h"
#include "mm/plugin_folder.h"
#include "mm/plugin_host.h"
#include "tests/mm/sound_bytes.h"
#include "tests/mm/sox_tool.h"
#include "tests/support/test_plugins.h"

namespace {
// A single slot: a second later() before the first has run replaces its step.
std::function<void()> g_later;

void CALLBACK runLater(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    // The slot is emptied before the step runs, so the step may itself call later().
    std::function<void()> step = std::move(g_later);
    g_later = nullptr;
    if (step) step();
}

i32 recordBox(const MessageBoxDescription*, GWindow*, const char* text) {
    PluginFixture::boxes.push_back(text ? text : "");
    return 1;
}
}  // namespace

PluginFixture::PluginFixture(std::initializer_list<const char*> plugins) {
    boxes.clear();
    setMessageBoxSink(recordBox);
    CreateDirectoryA(dir.file("plugins").c_str(), nullptr);
    for (const char* p : plugins) {
        const std::string named(p);
        const size_t equals = named.find('=');
        // "gain_plugin=a.dll" copies gain_plugin to plugins\a.dll. Without an equals sign npos + 1
        // wraps to 0, so the whole text serves as both library and file name.
        copyTestPlugin(dir, named.substr(0, equals).c_str(), "plugins\\" + named.substr(equals + 1));
    }
    folder = std::make_unique<PluginFolderScope>(dir.file("plugins").c_str());
    createTopLevelWindow(&owner, WS_POPUP | WS_CLIPCHILDREN, 0, "");
    SetWindowPos(owner.hwnd, HWND_TOP, 0, 0, 640, 360, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    page = new EditorWindow(&owner);
    owner.setContent(page);
    page->setRect(RECT{0, 0, 640, 360});
}

PluginFixture::~PluginFixture() {
    // A running job still uses the page, so messages are pumped until it ends before the window is
    // destroyed.
    pumpUntil([&] { return !page->running() && !page->job; });
    SetWindowLongA(owner.hwnd, GWL_STYLE, GetWindowLongA(owner.hwnd, GWL_STYLE) & ~WS_VISIBLE);
    DestroyWindow(owner.hwnd);
    folder.reset();
    // Removed last, so that boxes raised during the teardown are still recorded.
    setMessageBoxSink(nullptr);
}

bool PluginFixture::open(const std::string& format, const std::string& synth) {
    if (runSox("-n " + format + " \"" + unixPath(soundPath()) + "\" " + synth) != 0) return false;
    page->loadDocument(soundPath().c_str(), nullptr);
    return page->hasDocument && page->dataLength > 0;
}

std::vector<std::string> PluginFixture::menu(u32 menuId) {
    GPopupMenu popup;
    dynamicPopupCommand = (i32)menuId;
    page->fillDynamicMenu(menuId, popup.menu);
    std::vector<std::string> out;
    lastItems.clear();
    for (i32 i = 0; i < GetMenuItemCount(popup.menu); ++i) {
        const i32 id = menuItemCommandId(popup.menu, i);
        // Separators appear in the result but not in lastItems, so itemId() cannot find them.
        if (id == -1) {
            out.push_back("-");
            continue;
        }
        const UINT state = GetMenuState(popup.menu, (UINT)i, MF_BYPOSITION);
        std::string text = menuStringAt(popup.menu, i).c_str();
        // Drops the shortcut after the tab: "Copy\tCtrl+C" becomes "Copy". Text without a tab
        // stays whole, as find returns npos.
        text = text.substr(0, text.find('\t'));
        lastItems.emplace_back(text, id);
        // A greyed and checked item reads "~*Name" here, while lastItems keeps the plain "Name"
        // that itemId() compares.
        out.push_back(std::string(state & MF_GRAYED ? "~" : "") + (state & MF_CHECKED ? "*" : "") + text);
    }
    return out;
}

i32 PluginFixture::itemId(const std::string& text) {
    for (const auto& item : lastItems)
        if (item.first == text) return item.second;
    return -1;
}

bool PluginFixture::command(u32 id) {
    GStateQuery query{id, 0};
    return routeCommandUp(page->pane, QueryExecute, &query);
}

i32 PluginFixture::pluginIndex(const char* name) {
    for (u32 i = 0; i < vstPluginList().count; ++i)
        if (std::string(vstPluginAt(i)->name()) == name) return (i32)i;
    return -1;
}

std::string PluginFixture::bytes() {
    return storeSamples(page->store);
}

bool PluginFixture::finished() { return pumpUntil([&] { return !page->running() && !page->job; }); }

void PluginFixture::later(std::function<void()> step) {
    g_later = std::move(step);
    // With no window the system picks the timer's id, which runLater receives and must kill, as
    // the timer would otherwise repeat.
    SetTimer(nullptr, 0, 0, runLater);
}
