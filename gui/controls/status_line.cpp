/*
 * Keeps a growable array of text fields and paints them into one sunken bar. Setting a text only
 * stores it and invalidates the line; paint later measures each field and cuts it off the space
 * that is still free, so the order of the fields decides who gets room. The width calculations use
 * the same padding as paint, which keeps reserved and drawn widths in agreement.
 */
#include "gui/controls/status_line.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "core/gstring.h"
#include "gui/layout/layout_builder.h"
#include "gui/paint/colors.h"
#include "gui/paint/draw_text.h"
#include "gui/paint/drawing.h"
#include "gui/paint/saved_dc.h"
#include "gui/paint/text_measure.h"

GStatusLine::~GStatusLine() {
    destroyNative();
    clear();
}

GStatusLine* GStatusLine::create(GLayoutBuilder& builder) {
    GStatusLine* line = new GStatusLine(builder.owner);
    line->create();
    builder.add(line, "UC");
    return line;
}

// Grows the array with nulls up to n, then makes only the wanted record: with one slot present,
// field(3) adds three and fills the last. The pointer is good until clear.
StatusField* GStatusLine::field(u32 n) {
    while (fields.count <= n) appendSlot(fields, nullptr);
    StatusField*& record = reinterpret_cast<StatusField*&>(fields.data[n]);
    if (!record) {
        record = new StatusField;
        record->background = toolkitColors.background;
        record->textColour = toolkitColors.text;
    }
    return record;
}

void GStatusLine::setFieldText(u32 n, const char* text) {
    StatusField* record = field(n);
    assignHeapText(&record->text, text);
    // The cached overhang belongs to the old text and must be measured again.
    record->overhang = -1;
    invalidate();
}

namespace {
// The field's width beyond its text's measured width: the margins and the last glyph's overhang.
i32 fieldPadding(StatusField* record) {
    // Measured once per text and then kept in the record. An overhang of 2 gives a padding of 8.
    if (record->overhang < 0)
        record->overhang = drawnTextOverhang(getMessageFont(), record->text, DT_SINGLELINE | DT_NOPREFIX);
    return 6 + record->overhang;
}
}  // namespace

void GStatusLine::setFieldTextF(u32 n, const char* format, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    setFieldText(n, buffer);
}

// Colours and alignment survive. The stale overhang does no harm, since empty fields are skipped
// and setFieldText resets it.
void GStatusLine::clearTexts() {
    for (u32 i = 0; i < fields.count; i++)
        if (StatusField* record = static_cast<StatusField*>(fields.data[i])) assignHeapText(&record->text, nullptr);
    invalidate();
}

void GStatusLine::clear() {
    for (u32 i = 0; i < fields.count; i++) {
        StatusField* record = static_cast<StatusField*>(fields.data[i]);
        if (!record) continue;
        delete[] record->text;
        delete record;
    }
    arrayFree(fields);
    invalidate();
}

// Only stores copies; they are measured when the layout asks for a size. An empty list brings back
// the default width.
void GStatusLine::reserveWidthFor(std::initializer_list<const char*> texts) {
    reserved.clear();
    for (const char* t : texts)
        if (t) reserved.emplace_back(t);
}

i32 GStatusLine::textsWidth() const {
    // Starts with the two edge pixels: texts of 40 and 30 pixels without overhang give 2 + 46 + 36
    // = 84.
    i32 width = 2;
    for (u32 i = 0; i < fields.count; i++) {
        StatusField* record = static_cast<StatusField*>(fields.data[i]);
        if (record && record->text && *record->text)
            width += textExtent(getMessageFont(), record->text).cx + fieldPadding(record);
    }
    return width;
}

void GStatusLine::getPreferredSize(i32* width, i32* height) {
    SIZE size = getUiFontMetrics(getMessageFont());
    if (*width < 0) {
        *width = size.cx + 4;
        if (!reserved.empty()) {
            // Each field as paint lays it out, plus the two edge pixels; present texts wider than
            // the reserved ones keep their room.
            i32 w = 2;
            for (const std::string& t : reserved)
                w += textExtent(getMessageFont(), t.c_str()).cx + 6 +
                     drawnTextOverhang(getMessageFont(), t.c_str(), DT_SINGLELINE | DT_NOPREFIX);
            *width = std::max(w, textsWidth());
        }
    }
    *height = size.cy + 4;
}

void GStatusLine::paint(HDC handle, const RECT&, bool) {
    GSavedDC dc(handle);
    // Holds the space still free; each painted field takes its part from the left or the right
    // end.
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(handle, &r, backgroundBrush());
    dc.selectFont(getMessageFont()->font);
    DrawEdge(handle, &r, BDR_SUNKENOUTER, BF_RECT);
    r.top += 1;
    r.bottom -= 1;
    u32 drawn = 0;
    for (u32 i = 0; i < fields.count; i++) {
        StatusField* record = static_cast<StatusField*>(fields.data[i]);
        if (!record || !record->text || !*record->text) continue;
        RECT measured = {0, 0, 0, 0};
        drawTextW(handle, &measured, record->text, -1, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
        // The text keeps its whole measured width and ink inside the 3-pixel margins.
        i32 w = measured.right - measured.left + fieldPadding(record);
        RECT f = r;
        // A field that needs all the remaining space or more gets exactly that space, and its text
        // is cut with an ellipsis.
        if (r.right - r.left > w) {
            switch (record->align) {
            case 'U':
                break;
            case '<':
                f.right = r.left + w;
                break;
            case '>':
                f.left = r.right - w;
                break;
            case '|':
                // With 0 to 200 free and a width of 60 the field spans 70 to 130. The free space
                // then starts at 130, so the gap on its left stays empty.
                f.left = r.left + ((r.right - r.left - w) >> 1);
                f.right = f.left + w;
                break;
            default:
                f.left = 0;
                f.right = w;
                break;
            }
        }
        // A '>' field of 50 in 0 to 200 leaves 0 to 150. A 'U' field leaves nothing, so '>' fields
        // must come before it.
        if (record->align == '>')
            r.right = f.left;
        else
            r.left = f.right;
        if (record->align == '<' || drawn >= 1) {
            dc.selectPen(toolkitColors.lightShade);
            drawLine(dc, f.left - 1, f.top, f.bottom - 1);
            dc.selectPen(toolkitColors.darkShade);
            drawLine(dc, f.left, f.top, f.bottom - 1);
        }
        drawn++;
        SetTextColor(handle, record->textColour);
        SetBkMode(handle, TRANSPARENT);
        SetBkColor(handle, record->background);
        f.left += 1;
        f.right -= 1;
        if (record->background != toolkitColors.background && f.left < f.right) fillSolidRect(dc, f, record->background);
        // Together with the pixel taken above this makes the 3-pixel margin on each side, the 6
        // that fieldPadding adds. Change both together.
        f.left += 2;
        f.right -= 2;
        if (f.left < f.right)
            drawTextW(handle, &f, record->text, -1, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
}
