/*
 * Paints a check box in layers: the face, the outline over its edge, then the check picture
 * centred on both. The face is a gradient when enabled and flat when disabled. The wrapper and the
 * direct GDI calls work on the same device context.
 */
#include "gui/paint/check_square.h"

#include "gui/paint/bitmaps.h"
#include "gui/paint/colors.h"
#include "gui/paint/drawing.h"
#include "gui/paint/gradients.h"
#include "gui/paint/saved_dc.h"

void paintCheckSquare(HDC handle, const RECT& square, i32 state, bool enabled, COLORREF outline) {
    if (square.right <= square.left || square.bottom <= square.top) return;
    GSavedDC dc(handle);
    // One pixel on each side is left to the outline; a square two pixels wide has no face.
    RECT inner{square.left + 1, square.top + 1, square.right - 1, square.bottom - 1};
    if (inner.right > inner.left && inner.bottom > inner.top) {
        if (enabled)
            drawMidlineGradient(dc, inner, toolkitColors.window, toolkitColors.lightShade, true);
        else
            fillSolidRect(dc, inner, toolkitColors.background);
    }
    dc.selectPen(outline);
    drawRectOutline(dc, square.left, square.right, square.top, square.bottom);
    if (!state) return;
    GBitmap* image = getCachedImage(state == 1 ? 9030 : 9031);
    if (!image || !image->bitmap) return;
    // A square from 0 to 13 and a picture 9 wide give x = 2. A picture 20 wide gives x = -3 and is
    // clipped.
    const i32 x = (square.left + square.right - image->width) / 2, y = (square.top + square.bottom - image->height) / 2;
    // A square smaller than the picture shows its middle inside the outline.
    const bool clipped = x <= square.left || y <= square.top;
    if (clipped) {
        // The clip region is narrowed only between this save and the restore at the end.
        SaveDC(handle);
        IntersectClipRect(handle, inner.left, inner.top, inner.right, inner.bottom);
    }
    if (state == -1 || !enabled) {
        DrawStateA(handle, nullptr, nullptr, (LPARAM)image->bitmap, 0, x, y, image->width, image->height,
                   DST_BITMAP | DSS_DISABLED);
    } else {
        HDC memory = CreateCompatibleDC(handle);
        HGDIOBJ old = SelectObject(memory, image->bitmap);
        // AND leaves the face as it is under white pixels and turns it black under black ones.
        BitBlt(handle, x, y, image->width, image->height, memory, 0, 0, SRCAND);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    if (clipped) RestoreDC(handle, -1);
}
