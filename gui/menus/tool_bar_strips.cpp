/*
 * Rebuilds a window's tool bars in two passes. The first moves the visible bars from their strips
 * to a spare list and empties the strips. The second walks the records of the window's kind in
 * list order and gives each usable one a spare bar, or a new one once the spares run out. Only
 * then are the strips compacted, the placements stored and the content laid out.
 */
#include "gui/menus/tool_bar_strips.h"

#include "gui/menus/dock_slot.h"

#include "gui/controls/tool_bar.h"
#include "gui/kernel/parent_window.h"
#include "gui/layout/strip_item.h"
#include "gui/menus/action_table.h"

void arrangeToolBars(GParentWindow* window) {
    std::vector<GStripItem*> strips = dockList(window);
    // The bars shown now take the new records: each one made again would cost the platform a
    // window made and one ended. Those left over end with the arrangement.
    std::vector<GToolBar*> spare;
    for (GStripItem* strip : strips) {
        for (int i = 0; i < strip->childCount(); ++i) {
            GChildWindow* child = strip->childAt(i) ? strip->childAt(i)->asChildWindow() : nullptr;
            if (!child || !child->isKindOf(TypeToolBar) || child->destroyed() || !child->visible() ||
                child->ownerWindow() != window)
                continue;
            strip->removeChild(child);
            spare.push_back(static_cast<GToolBar*>(child));
        }
        strip->removeAllChildren();
        strip->rows.clear();
        strip->dragged = nullptr;
    }
    std::vector<GToolBar*> made;
    WindowKind* kind = windowKindOf(window);
    for (GToolBarSpec* spec = kind ? kind->firstSpec : nullptr; spec; spec = spec->next) {
        if (spec->entryKind != SpecToolBar || !spec->shown || spec->activeCount() <= 0) continue;
        // p1 is the strip's key. A record without a strip is passed over before a spare is taken,
        // so it uses up no bar.
        GStripItem* strip = findStripByKey(window, (u32)spec->p1);
        if (!strip) continue;
        GToolBar* bar = nullptr;
        if (!spare.empty()) {
            bar = spare.front();
            spare.erase(spare.begin());
            // A reused bar still has the name of the record it showed before.
            bar->name = spec->name;
        } else {
            bar = GToolBar::create(window, spec->name, 0, 0);
        }
        if (!bar) continue;
        strip->add(bar, spec->p3, spec->p2, (char)spec->p4);
        bar->setSpec(spec);
        made.push_back(bar);
    }
    // These were taken out of their strips above, so no strip will delete them.
    for (GToolBar* bar : spare) delete bar;
    for (GStripItem* strip : strips) strip->compact();
    for (GToolBar* bar : made) bar->storePlacement();
    if (!strips.empty() && window->hwnd) {
        RECT client;
        GetClientRect(window->hwnd, &client);
        window->layoutContent(client.right, client.bottom);
    }
}
