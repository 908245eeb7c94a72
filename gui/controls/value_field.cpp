/*
 * Builds a framed unit chooser with one edit line per offered unit and connects it to the parts
 * object that holds the numbers. A derived constructor first calls addPages, which fills the text
 * pointers, and then attach with parts built from those pointers. Afterwards the notifications of
 * chooser and edit lines are passed to the parts, which convert and redisplay. Field and parts can
 * be destroyed in either order, because each clears the other's pointers to it.
 */
#include "gui/controls/value_field.h"

#include "gui/controls/combo.h"
#include "gui/controls/edit_line.h"
#include "gui/controls/page_switch_item.h"
#include "gui/kernel/gui_texts.h"
#include "gui/kernel/parent_window.h"
#include "gui/kernel/window_behaviour.h"
#include "gui/layout/layout_builder.h"
#include "gui/layout/rect_list.h"

namespace {
// The field's pointer to its parts, cleared by whichever of the two goes first.
struct PartsLink {
    // When the parts go first, this nulls the field's parts pointer, which the field's methods
    // test before use.
    virtual ~PartsLink() {
        if (owner) *owner = nullptr;
    }
    CompositeValueParts** owner = nullptr;
};

// Inheriting from both bases ties the link to the lifetime of the parts, with no change to the
// parts classes themselves.
template <class Parts>
class LinkedParts : public Parts, public PartsLink {
public:
    template <class... Args>
    LinkedParts(CompositeValueParts** owner, Args&&... args) : Parts(args...) {
        this->owner = owner;
    }
};
}  // namespace

i32 unitLineFocusPriority(GEditLine* line) {
    GPageSwitchItem* chooser = nullptr;
    // Climbs to the nearest enclosing page switch, whose first child is taken to be the unit
    // combo.
    for (GLayoutItem* c = line->container; c && !chooser; c = c->container) chooser = dynamic_cast<GPageSwitchItem*>(c);
    GLayoutCell* header = chooser ? chooser->childAt(0) : nullptr;
    GChildWindow* combo = header ? header->asChildWindow() : nullptr;
    GParentWindow* parent = static_cast<GParentWindow*>(line->topLevelWindow());
    if (!combo || !parent || !parent->hwnd) return 1;
    // The windows the first focus would go to before the combo, as the window's refresh picks them.
    RECT client;
    GetClientRect(parent->hwnd, &client);
    // Whichever comes first in window order decides: the combo gives 2, a focusable window lying
    // wholly inside the client area gives 1. In a client area 300 wide, a window whose right edge
    // is at 310 is passed over.
    for (GChildWindow* w = firstChildWindow(parent); w; w = nextWindow(w)) {
        if (w == combo) return 2;
        const RECT& r = w->rect;
        if (canTakeFocus(w, true) && !rectEmpty(r) && r.left >= 0 && r.top >= 0 && r.right <= client.right &&
            r.bottom <= client.bottom)
            return 1;
    }
    return 1;
}

GString EditNumberText::numberText() { return GString(edit ? edit->text() : ""); }

void EditNumberText::setNumberText(const char* text) {
    // Parts that are not offered have no edit line, and their text is discarded here.
    if (edit) edit->setTextQuiet(text);
}

GCompositeValueField::GCompositeValueField(GLayoutBuilder& b, const char* title)
    : GGroupBoxItem(b.owner, title) {
    chooser = new GPageSwitchItem(b.owner, '>');
    setAlignmentCode(chooser, "U^");
    addChild(chooser);
    GLayoutBuilder inner(b.owner);
    inner.current = chooser;
    // The combo must be made before the pages, since unitLineFocusPriority looks for it as the
    // chooser's first child.
    combo = GCombo::create(inner, static_cast<const GBag*>(nullptr), -1, 10, ">C");
    combo->visibleRows = 12;
}

GCompositeValueField::~GCompositeValueField() {
    // The pointer is already null when the parts were destroyed first.
    if (!parts) return;
    // The parts outlive the edit lines in the field list: they keep their values, lose their texts.
    for (NumberValidator& p : parts->parts) {
        p.text = nullptr;
        p.field = nullptr;
    }
    // Otherwise the parts' destructor would later write through a pointer into this destroyed
    // field.
    if (PartsLink* link = dynamic_cast<PartsLink*>(parts)) link->owner = nullptr;
}

void GCompositeValueField::addPages(u32 count, const u8* enabled, const char* const* names,
                                    const char* const* templates) {
    GLayoutBuilder inner(owner);
    inner.current = chooser;
    for (u32 i = 0; i < count; ++i) {
        // Texts keep their slot number while pages and combo entries close up: with slots 0, 2 and
        // 3 enabled, slot 2 becomes page 1. A skipped slot leaves its text pointer null.
        if (!enabled[i]) continue;
        texts[i].edit = GEditLine::createAlt(inner, templates[i], "UC");
        texts[i].edit->focusRule = unitLineFocusPriority;
        textPointers[i] = &texts[i];
        combo->addItem(names[i]);
    }
}

void GCompositeValueField::attach(GLayoutBuilder& builder, CompositeValueParts* made) {
    parts = made;
    for (u32 i = 0; i < CompositeValueParts::Slots; ++i)
        parts->parts[i].field = texts[i].edit ? static_cast<GItemBase*>(texts[i].edit) : nullptr;
    // Turns the shown slot back into a page number: with slots 0, 2 and 3 enabled and slot 3
    // shown, the page is 2. The loop ends because layoutParts only ever picks an enabled slot as
    // shown.
    i32 page = 0;
    while (parts->enabledAt((u32)page) != parts->shown) ++page;
    combo->select(page);
    chooser->stack->setCurrentPage(page);
    builder.linkField(parts);
}

bool GCompositeValueField::onControlNotify(void* n) {
    GControlNotification* notification = static_cast<GControlNotification*>(n);
    if (!notification->source || !parts) return false;
    if (notification->source == chooser) {
        // The stack counts pages, the parts count slots, so enabledAt translates between them.
        parts->unitSwitched(parts->enabledAt((u32)chooser->stack->current));
    } else {
        // Each edited line is reported by slot; textEdited ignores the ones that are not shown.
        for (u32 i = 0; i < CompositeValueParts::Slots; ++i)
            if (texts[i].edit && notification->source == texts[i].edit) parts->textEdited(i);
    }
    return false;
}

// ---- level ----

namespace {
// Templates are indexed by slot, so their order must match the names and the enabled flags passed
// to addPages.
const char* const kLevelTemplates[LevelPartCount] = {"88888", "10000000000.0", "100000000.0", "-30.0001"};
const char* const kIntervalTemplates[IntervalPartCount] = {"10000.000000", "10000.0", "10000.0", "10000.0",
                                                           "10000.0"};
}  // namespace

ValueField::ValueField(GLayoutBuilder& b, const char* title, LevelValue* value, const LevelRange& range)
    : GCompositeValueField(b, title) {
    const char* names[LevelPartCount] = {guiText(GuiText::UnitSampleValue), guiText(GuiText::UnitFactor),
                                         guiText(GuiText::UnitPercent), guiText(GuiText::UnitDecibels)};
    addPages(LevelPartCount, range.enabled, names, kLevelTemplates);
    // The address of the parts member goes along as the link's owner, so it can be cleared when
    // the parts go.
    attach(b, new LinkedParts<LevelValueParts>(&parts, value, range, textPointers));
}

void ValueField::setFactor(f64 f) {
    // The cast holds because this class's constructor attaches level parts; once they are gone the
    // call does nothing.
    if (parts) static_cast<LevelValueParts*>(parts)->setFactor(f);
}

FrequencyField::FrequencyField(GLayoutBuilder& b, const char* title, IntervalValue* value, const IntervalRange& range)
    : GCompositeValueField(b, title) {
    // These names follow the slot order of kIntervalTemplates, just as the level names follow
    // theirs.
    const char* names[IntervalPartCount] = {guiText(GuiText::UnitFactor), guiText(GuiText::UnitSemitones),
                                            guiText(GuiText::UnitTones), guiText(GuiText::UnitOctaves),
                                            guiText(GuiText::UnitCents)};
    addPages(IntervalPartCount, range.enabled, names, kIntervalTemplates);
    attach(b, new LinkedParts<IntervalValueParts>(&parts, value, range, textPointers));
}

void FrequencyField::setRatio(f64 r) {
    // As with levels, the cast relies on the kind of parts made in the constructor.
    if (parts) static_cast<IntervalValueParts*>(parts)->setRatio(r);
}

void FrequencyField::setSemitones(f64 s) {
    if (parts) static_cast<IntervalValueParts*>(parts)->setSemitones(s);
}

ValueField* addValueField(GLayoutBuilder& builder, const char* title, LevelValue* value, const LevelRange& range,
                          const char* digits, const char* alignment) {
    ValueField* field = new ValueField(builder, title, value, range);
    builder.addContainer(field, digits, alignment);
    return field;
}

FrequencyField* addFrequencyField(GLayoutBuilder& builder, const char* title, IntervalValue* value,
                                  const IntervalRange& range, const char* alignment) {
    // This variant takes no digits, so addContainer gets null for them.
    FrequencyField* field = new FrequencyField(builder, title, value, range);
    builder.addContainer(field, nullptr, alignment);
    return field;
}
