/*
 * Holds a bitmap with its size, draws it without its key colour and keeps one object per resource
 * id in a cache. Both loaders end in adopt, which clears the old bitmap before it takes the new
 * one. Each drawing selects the bitmap into a memory DC of its own and releases that DC at the
 * end.
 */
#include "gui/paint/bitmaps.h"

#include "gui/kernel/module_instance.h"
#include "gui/paint/saved_dc.h"

GBitmap::~GBitmap() { clear(); }

void GBitmap::clear() {
    if (bitmap) DeleteObject(bitmap);
    bitmap = nullptr;
    width = height = 0;
    delete[] data;
    data = nullptr;
}

// Ownership passes even when the answer is false: a handle that cannot be described is kept with
// size 0 until the next clear. The handle already held must not be passed, since clear deletes it
// first.
bool GBitmap::adopt(HBITMAP made) {
    clear();
    bitmap = made;
    BITMAP info;
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info)) return false;
    width = info.bmWidth;
    height = info.bmHeight;
    return true;
}

bool GBitmap::load(i32 id) {
    return adopt((HBITMAP)LoadImageA(toolkitInstance(), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, 0));
}

bool GBitmap::measure() {
    return adopt((HBITMAP)LoadImageA(nullptr, MAKEINTRESOURCEA(32760 /* OBM_CHECK */), IMAGE_BITMAP, 0, 0, 0));
}

namespace {
bool monochrome(HDC dc) {
    BITMAP info{};
    HGDIOBJ target = GetCurrentObject(dc, OBJ_BITMAP);
    return target && GetObjectA(target, sizeof info, &info) && info.bmBitsPixel == 1;
}
}  // namespace

void GBitmap::draw(GSavedDC& dc, i32 x, i32 y) { drawAt(dc, x, y, width, height); }

void GBitmap::drawAt(GSavedDC& dc, i32 x, i32 y, i32 w, i32 h) {
    if (!bitmap) return;
    HDC memory = CreateCompatibleDC(dc.dc());
    HGDIOBJ old = SelectObject(memory, bitmap);
    // When GDI copies colour to monochrome, pixels equal to the source DC's background colour
    // become white and all others black.
    if (monochrome(dc.dc())) {
        // The key turns white, the rest black: the silhouette DrawState's effects need.
        COLORREF back = SetBkColor(memory, kBitmapKey);
        StretchBlt(dc.dc(), x, y, w, h, memory, 0, 0, width, height, SRCCOPY);
        SetBkColor(memory, back);
    } else {
        TransparentBlt(dc.dc(), x, y, w, h, memory, 0, 0, width, height, kBitmapKey);
    }
    SelectObject(memory, old);
    DeleteDC(memory);
}

namespace {
ResourceImages<GBitmap>& imageCache() {
    // Made at the first request, so it is ready even for a caller that runs during static
    // initialization.
    static ResourceImages<GBitmap> cache;
    return cache;
}
}  // namespace

void releaseCachedImages() { imageCache().release(); }

GBitmap* getCachedImage(i32 id) {
    return imageCache().get(id, [](i32 resource) {
        GBitmap* made = new GBitmap();
        made->load(resource);
        return made;
    });
}
