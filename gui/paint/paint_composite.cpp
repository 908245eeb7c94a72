/*
 * Paints framed elements from the outside in: outer frame, inner frame, fill, corner marks,
 * content and focus rectangle, each step working in the rectangle the previous ones left.
 * paintComposite runs this sequence in paintFaces, straight on the target or in an off-screen
 * buffer at (0, 0). Content is reached only through GPaintElement::paint, called directly, through
 * DrawState for the greyed look, or through drawImageState for a shadow. The image helpers at the
 * end wrap a drawable in a temporary element and use that same shadow path.
 */
#include "gui/paint/paint_composite.h"

#include "core/guard.h"
#include "core/processor_fault.h"
#include "gui/paint/alpha_blend.h"
#include "gui/paint/colors.h"
#include "gui/paint/draw_text.h"
#include "gui/paint/drawable.h"
#include "gui/paint/drawing.h"
#include "gui/paint/gradients.h"
#include "gui/paint/memory_dc.h"

// The image keeps its own size; one larger than the rectangle starts outside it, since nothing is
// scaled or clipped here.
void GImageElement::paint(GSavedDC& dc, const RECT& rect) {
    if (!image) return;
    SIZE size = image->size();
    image->draw(dc, rect.left + (rect.right - rect.left - size.cx) / 2, rect.top + (rect.bottom - rect.top - size.cy) / 2);
}

void GCentredElement::paint(GSavedDC& dc, const RECT& rect) {
    if (!painter) return;
    i32 left = rect.left + (rect.right - rect.left - paintedWidth) / 2;
    RECT part = {left, rect.top, left + paintedWidth, rect.bottom};
    painter->paint(dc, part);
}

void GTextElement::paint(GSavedDC& dc, const RECT& rect) {
    // Missing letters fall back one by one: null or "" acts as "|-", and ">" alone acts as ">-".
    char horizontal = alignment && alignment[0] ? alignment[0] : '|';
    char vertical = alignment && alignment[0] && alignment[1] ? alignment[1] : '-';
    int mode = SetBkMode(dc.dc(), TRANSPARENT);
    drawTextClipped(dc, rect, text, -1, horizontal, vertical, format);
    SetBkMode(dc.dc(), mode);
}

namespace {
void inset(RECT& r, i32 d) {
    r.left += d;
    r.top += d;
    r.right -= d;
    r.bottom -= d;
}

// drawRectOutline takes left, right, top, bottom, not the order of a RECT.
void outline(GSavedDC& dc, const RECT& r) { drawRectOutline(dc, r.left, r.right, r.top, r.bottom); }

// A rectangle in the class background with a dotted outline of the colour over it.
void dottedOutline(GSavedDC& dc, const RECT& r, COLORREF colour) {
    // The solid pass comes first so that the gaps of the dotted pen show this colour when the
    // background mode is transparent.
    dc.selectPen(toolkitColors.classBackground);
    outline(dc, r);
    dc.selectStylePen(colour, PS_COSMETIC | PS_DOT);
    outline(dc, r);
}

// DrawState calls this with a DC of its own at (0, 0).
BOOL CALLBACK paintContentState(HDC hdc, LPARAM content, WPARAM, int cx, int cy) {
    return callGuarded(nullptr, FALSE, [&] {
        GSavedDC borrowed(hdc);
        reinterpret_cast<GPaintElement*>(content)->paint(borrowed, RECT{0, 0, cx, cy});
        return TRUE;
    });
}

// The element travels as a bare pointer in the LPARAM. DrawStateA calls back before it returns, so
// an element on the caller's stack lives long enough.
void drawContentState(HDC dc, HBRUSH brush, GPaintElement* content, const RECT& r, UINT state) {
    DrawStateA(dc, brush, guardedCallback<paintContentState>, (LPARAM)content, 0, r.left, r.top, r.right - r.left,
               r.bottom - r.top, DST_COMPLEX | state);
}

void paintFill(GSavedDC& dc, const RECT& area, u32 flags) {
    bool vertical = !(flags & Composite::Horizontal), selected = (flags & Composite::Selected) != 0;
    bool reversed = (flags & Composite::Reversed) != 0;
    COLORREF first = kElementLight, second = kElementMid;
    if (selected) {
        first = setColorBrightness(toolkitColors.glass, 255);
        second = toolkitColors.glass;
    }
    // Values without a case paint nothing, and the pixels already in the area stay.
    switch (flags & Composite::FillMask) {
        case 0x2000: fillCurrentBrush(dc, area); break;
        case 0x3000: fillSolidRect(dc, area, selected ? toolkitColors.glass : toolkitColors.background); break;
        case 0x4000:
            if (reversed)
                drawGradientSteps(dc, area, first, second, vertical);
            else
                drawGradientSteps(dc, area, second, first, vertical);
            break;
        case 0x5000:
            if (reversed)
                gradientRect(dc, area, toolkitColors.classBackground, second, vertical, true);
            else
                gradientRect(dc, area, second, toolkitColors.classBackground, vertical, true);
            break;
        case 0x6000:
            // Reversed: the check marks' midline face.
            if (reversed)
                drawMidlineGradient(dc, area, first, second, vertical);
            else
                drawGlassBar(dc, area, kElementLight, kElementMid, vertical);
            // The glass bar uses the two fixed element colours, so Selected changes only the
            // midline face.
            break;
        default: break;
    }
}

void paintCornerMarks(GSavedDC& dc, const RECT& r) {
    dc.selectPen(kElementLight);
    // Right and bottom are exclusive, so the last pixel is one less. LineTo leaves out its end
    // point: each stroke covers offsets 0 to 4, and the outline begins at offset 5.
    i32 x2 = r.right - 1, y2 = r.bottom - 1;
    const POINT strokes[4][2] = {{{r.left, r.top}, {r.left + 5, r.top + 5}},
                                 {{x2, r.top}, {x2 - 5, r.top + 5}},
                                 {{r.left, y2}, {r.left + 5, y2 - 5}},
                                 {{x2, y2}, {x2 - 5, y2 - 5}}};
    for (const auto& s : strokes) {
        MoveToEx(dc.dc(), s[0].x, s[0].y, nullptr);
        LineTo(dc.dc(), s[1].x, s[1].y);
    }
    drawRectOutline(dc, r.left + 5, r.right - 5, r.top + 5, r.bottom - 5);
}

void paintFaces(GSavedDC& dc, const RECT& rect, GPaintElement* content, u32 flags) {
    ClipGuard clip;
    // Keeps content that is too large, or moved by Pressed or Raised, inside the element.
    pushClipRect(clip, dc.dc(), rect);
    RECT area = rect;
    const ToolkitColors& c = toolkitColors;
    COLORREF frame = (flags & Composite::Disabled) ? c.darkShade : c.text;
    u32 outer = flags & Composite::OuterMask;
    switch (outer) {
        case 2: dc.selectPen(frame); outline(dc, area); break;
        case 3: dottedOutline(dc, area, frame); break;
        case 4: dc.selectPen(frame); drawCornerFrame(dc, area.left, area.top, area.right, area.bottom, 2); break;
        case 5: dc.selectPen(frame); drawCornerFrame(dc, area.left, area.top, area.right, area.bottom, -2); break;
        default: break;
    }
    // Each frame takes its own thickness off the area: a width of 100 with outer 2 and inner 0x20
    // becomes 98, then 96. Outer values 0 and 1 take nothing, and 5 takes 2 pixels a side.
    if (outer >= 2) inset(area, outer >= 5 ? 2 : 1);

    u32 inner = flags & Composite::InnerMask;
    switch (inner) {
        case 0x20: dc.selectPen(c.lightShade); outline(dc, area); break;
        case 0x30: dottedOutline(dc, area, c.lightShade); break;
        case 0x40:
            dc.selectPen(mixColors(c.darkShade, c.text));
            drawCornerFrame(dc, area.left, area.top, area.right, area.bottom, 1);
            break;
        case 0x50: dc.selectPen(c.text); drawCornerFrame(dc, area.left, area.top, area.right, area.bottom, -1); break;
        default: break;
    }
    if (inner > 0x10) inset(area, 1);

    // The fill gets only the inset area; over the whole rectangle it would cover the frames just
    // drawn.
    paintFill(dc, area, flags);
    if (flags & Composite::CornerMarks) paintCornerMarks(dc, area);

    // Only the content is inset and moved; fill and focus rectangle keep to the area, so a pressed
    // button's face stays in place. Pressed and Raised together cancel out.
    RECT inside = area;
    if (flags & Composite::Inset) inset(inside, 4);
    if (flags & Composite::Pressed) OffsetRect(&inside, 1, 1);
    if (flags & Composite::Raised) OffsetRect(&inside, -1, -1);
    if (content) {
        // Disabled wins over Shadow: greyed content never gets a shadow.
        if (flags & Composite::Disabled)
            drawContentState(dc.dc(), nullptr, content, inside, DSS_DISABLED);
        else if (flags & Composite::Shadow)
            drawImageState(2, dc, content, inside);
        else
            content->paint(dc, inside);
    }
    // Last, because DrawFocusRect inverts what is there and anything painted later would break the
    // pattern.
    if (flags & Composite::Focus) {
        RECT focus = area;
        inset(focus, 1);
        DrawFocusRect(dc.dc(), &focus);
    }
}
}  // namespace

void paintComposite(GSavedDC& dc, const RECT& rect, GPaintElement* content, u32 flags) {
    if (!(flags & Composite::Buffered)) {
        paintFaces(dc, rect, content, flags);
        return;
    }
    GMemoryDC buffer(dc);
    // CopyState matters for fill 0x2000, which paints with the brush current in the DC. The
    // target's pixels are not copied, so places no step paints show the background brush. An empty
    // rectangle ends here with nothing to paint.
    if (!buffer.offscreenBuffer(rect, BufferFlag::FillBackground | BufferFlag::CopyState)) return;
    // The buffer's origin is the element's corner, so the rectangle is moved to (0, 0);
    // copyOffscreen puts the result back at its place.
    paintFaces(buffer, RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top}, content, flags & ~Composite::Buffered);
    buffer.copyOffscreen();
}

void drawImageState(i32 distance, GSavedDC& dc, GPaintElement* content, const RECT& rect) {
    if (!content) return;
    i32 width = rect.right - rect.left, height = rect.bottom - rect.top;
    // A distance of 0, or one not smaller than both sides, gives the content alone.
    if (distance > 0 && distance < width && distance < height) {
        RECT shadow = rect;
        OffsetRect(&shadow, distance, distance);
        // Inside a buffered composite the outer buffer already holds the shared bitmap and memory
        // DC, so this one gets its own. It ends with this block, before the content is painted.
        GMemoryDC buffer(dc);
        // The buffer starts as a copy of what lies under the shadow, so blending it back changes
        // only the silhouette's pixels.
        if (buffer.offscreenBuffer(shadow, BufferFlag::CopyState | BufferFlag::CopyPixels)) {
            bool blend = alphaBlendSupported();
            HBRUSH brush = CreateSolidBrush(blend ? 0 : 0xC0C0C0);
            // DSS_MONO paints the content's shape in the given brush. At (0, 0) of the buffer it
            // matches the already shifted shadow rectangle.
            drawContentState(buffer.dc(), brush, content, RECT{0, 0, width, height}, DSS_MONO);
            DeleteObject(brush);
            // At alpha 70 of 255 a black silhouette takes white from 255 down to about 185.
            buffer.flushOffscreen(70);
        }
    }
    // Painted after the shadow, so the content covers all but the part that sticks out below and
    // to the right.
    content->paint(dc, rect);
}

void drawImageAt(GSavedDC& dc, GDrawable* image, i32 x, i32 y) {
    if (!image) return;
    SIZE size = image->size();
    GImageElement element(image);
    // The box is exactly the image's size, so the element's centring adds nothing and the image
    // lands at (x, y).
    drawImageState(0, dc, &element, RECT{x, y, x + size.cx, y + size.cy});
}

void drawImageInState(GSavedDC& dc, GDrawable* image, i32 x, i32 y, i32 width, i32 height) {
    if (!image) return;
    GImageElement element(image);
    // An image of 16 x 16 in a box of 24 x 22 is drawn 4 right and 3 down from (x, y), its shadow
    // 2 further each way.
    drawImageState(2, dc, &element, RECT{x, y, x + width, y + height});
}
