/*
 * Keeps one quantity as several numbers, one per unit, and brings them into agreement when the
 * user's typing is taken over. textEdited only marks the shown part; unitSwitched or check later
 * reads its text and converts the others from it. commit then writes the unit and the values out,
 * so check has to come first if typed text is to count. The level and interval classes supply the
 * ranges, the bound variables and the conversion.
 */
#include "gui/controls/value_parts.h"

#include <stdexcept>

#include "core/exceptions.h"

void CompositeValueParts::addPart(u32 index, bool on, f64* bound, f64 minimum, f64 maximum, f64 initial,
                                  NumberText* text) {
    NumberValidator& p = parts[index];
    present[index] = true;
    // A part without a text cannot be shown, but it stays present and still takes part in
    // conversion and commit.
    enabled[index] = on && text;
    p.bound = bound;
    p.minimum = minimum;
    p.maximum = maximum;
    p.text = enabled[index] ? text : nullptr;
    p.set(initial);
}

void CompositeValueParts::addParts(u32 count, const u8* on, f64* const* bound, const f64* minimum,
                                   const f64* maximum, const f64* initial, NumberText* const* texts) {
    for (u32 i = 0; i < count; ++i) addPart(i, on[i], bound[i], minimum[i], maximum[i], initial[i], texts[i]);
    layoutParts();
}

u32 CompositeValueParts::enabledCount() const {
    u32 n = 0;
    for (u32 i = 0; i < Slots; ++i) n += enabled[i];
    return n;
}

u32 CompositeValueParts::enabledAt(u32 k) const {
    // k is counted down only at enabled slots: with slots 0, 2 and 3 enabled, k = 1 passes slot 0
    // and returns 2. Too large a k gives Slots, which unitSwitched rejects.
    for (u32 i = 0; i < Slots; ++i)
        if (enabled[i] && !k--) return i;
    return Slots;
}

void CompositeValueParts::layoutParts() {
    if (!enabledCount()) throw std::invalid_argument("a value field needs an enabled part");
    const u32 wanted = unitVariable ? *unitVariable : 0;
    // A stored unit that is out of range or not offered falls back to the first enabled one, and
    // commit then stores that fallback.
    shown = wanted < Slots && enabled[wanted] ? wanted : enabledAt(0);
}

void CompositeValueParts::unitSwitched(u32 index) {
    if (index >= Slots || !enabled[index]) return;
    // Set before the conversion, because convert ends by showing the shown part and must show the
    // new unit.
    shown = index;
    if (edited >= 0) {
        try {
            parts[edited].check();
            onPartChanged((u32)edited);
        } catch (GVerifyException&) {
            // An out-of-range or unreadable text is dropped: the new unit shows the value from before.
        }
    }
    edited = -1;
    // Still needed when nothing was edited or the text was dropped, as convert has not run then.
    parts[shown].show();
}

void CompositeValueParts::textEdited(u32 index) {
    if (index == shown) edited = (i32)index;
}

void CompositeValueParts::check() {
    if (edited < 0) return;
    // Unlike in unitSwitched, a failure here reaches the caller, and the other parts keep their
    // values.
    parts[edited].check();
    onPartChanged((u32)edited);
}

void CompositeValueParts::commit() {
    if (unitVariable) *unitVariable = shown;
    for (u32 i = 0; i < Slots; ++i)
        if (present[i]) parts[i].commit();
}

void CompositeValueParts::convert(u32 index, u32 count, void (*conversion)(f64*, u32)) {
    f64 values[Slots];
    // The values go through a plain array because the conversion works on consecutive numbers;
    // index names the entry it starts from.
    for (u32 i = 0; i < count; ++i) values[i] = parts[i].value;
    conversion(values, index);
    for (u32 i = 0; i < count; ++i) parts[i].value = values[i];
    parts[shown].show();
}

// ---- level ----

LevelValueParts::LevelValueParts(LevelValue* v, const LevelRange& r, NumberText* const* texts)
    : CompositeValueParts(&v->unit) {
    f64 values[LevelPartCount], lo[LevelPartCount], hi[LevelPartCount];
    levelPartsOf(*v, values);
    levelPartRanges(r, lo, hi);
    // Percent has no variable of its own, hence the null. The others point into the caller's
    // value, which must outlive these parts.
    f64* bound[LevelPartCount] = {&v->sampleValue, &v->factor, nullptr, &v->decibels};
    addParts(LevelPartCount, r.enabled, bound, lo, hi, values, texts);
}

void LevelValueParts::onPartChanged(u32 index) { convert(index, LevelPartCount, convertLevelParts); }

void LevelValueParts::setFactor(f64 f) {
    f64 values[LevelPartCount];
    levelPartsFromFactor(values, f);
    // All parts are set, offered or not, so that they agree whichever unit is shown.
    for (u32 i = 0; i < LevelPartCount; ++i) parts[i].set(values[i]);
}

// ---- interval ----

IntervalValueParts::IntervalValueParts(IntervalValue* v, const IntervalRange& r, NumberText* const* texts)
    : CompositeValueParts(&v->unit) {
    f64 values[IntervalPartCount], lo[IntervalPartCount], hi[IntervalPartCount];
    intervalPartsOf(*v, values);
    intervalPartRanges(r, lo, hi);
    // Only ratio and semitones have variables; the other three units exist just for display and
    // entry.
    f64* bound[IntervalPartCount] = {&v->ratio, &v->semitones, nullptr, nullptr, nullptr};
    addParts(IntervalPartCount, r.enabled, bound, lo, hi, values, texts);
}

void IntervalValueParts::onPartChanged(u32 index) { convert(index, IntervalPartCount, convertIntervalParts); }

void IntervalValueParts::setRatio(f64 r) {
    f64 values[IntervalPartCount];
    intervalPartsFromRatio(values, r);
    for (u32 i = 0; i < IntervalPartCount; ++i) parts[i].set(values[i]);
}

void IntervalValueParts::setSemitones(f64 s) {
    f64 values[IntervalPartCount] = {};
    // Only this entry matters as input: 12 semitones go in as 0, 12, 0, 0, 0 and the conversion
    // fills in the rest.
    values[IntervalUnit::Semitones] = s;
    convertIntervalParts(values, IntervalUnit::Semitones);
    for (u32 i = 0; i < IntervalPartCount; ++i) parts[i].set(values[i]);
}
