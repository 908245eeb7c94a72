/*
 * Cuts bitmap resources into image lists, turns the first image of a list into an icon, and keeps
 * both for later requests. getImageIcon looks in the icon map first and, on a miss, goes through
 * getImageList, so asking for an icon also caches its list. Handles handed out stay owned by the
 * two static maps and become invalid once clearImageListCache has run.
 */
#include "gui/paint/image_list_cache.h"

#include <windows.h>

#include <commctrl.h>

#include <map>
#include <utility>

#include "gui/kernel/module_instance.h"
#include "gui/paint/bitmaps.h"

namespace {
// One cached list; its end destroys the list with its pixels.
struct ImageListHolder {
    // Entries must be filled in place: copying a holder would copy the handle, and the copy's
    // destructor would destroy the list still in the map.
    HIMAGELIST list = nullptr;
    ~ImageListHolder() {
        if (list) ImageList_Destroy(list);
    }
};

std::map<u32, ImageListHolder>& cache() {
    static std::map<u32, ImageListHolder> lists;
    return lists;
}

struct IconHolder {
    HICON icon = nullptr;
    ~IconHolder() {
        if (icon) DestroyIcon(icon);
    }
};

std::map<std::pair<u32, i32>, IconHolder>& icons() {
    static std::map<std::pair<u32, i32>, IconHolder> made;
    return made;
}

// The image is centred by whole pixels: 16 in a side of 21 starts at (21 - 16) / 2 = 2. An image
// larger than the side starts at 0 and loses its right and bottom parts.
HICON makeIcon(HIMAGELIST list, i32 side) {
    int w = 0, h = 0;
    ImageList_GetIconSize(list, &w, &h);
    const i32 x = side > w ? (side - w) / 2 : 0, y = side > h ? (side - h) / 2 : 0;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP colour = CreateCompatibleBitmap(screen, side, side);
    HBITMAP mask = CreateBitmap(side, side, 1, 1, nullptr);
    ReleaseDC(nullptr, screen);
    HICON icon = nullptr;
    if (dc && colour && mask) {
        RECT all = {0, 0, side, side};
        HGDIOBJ old = SelectObject(dc, colour);
        // Black colour with a white mask leaves the screen unchanged, so the border around a
        // smaller image stays transparent.
        FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
        ImageList_Draw(list, 0, dc, x, y, ILD_TRANSPARENT);
        SelectObject(dc, mask);
        FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
        ImageList_Draw(list, 0, dc, x, y, ILD_MASK);
        // Both bitmaps must be out of the DC before the icon is made. CreateIconIndirect copies
        // them, so they are deleted afterwards even on success.
        SelectObject(dc, old);
        ICONINFO info = {TRUE, 0, 0, mask, colour};
        icon = CreateIconIndirect(&info);
    }
    if (colour) DeleteObject(colour);
    if (mask) DeleteObject(mask);
    if (dc) DeleteDC(dc);
    return icon;
}

HIMAGELIST loadStrip(u32 bitmapId) {
    HBITMAP strip = (HBITMAP)LoadImageA(toolkitInstance(), MAKEINTRESOURCEA(bitmapId), IMAGE_BITMAP, 0, 0,
                                        LR_CREATEDIBSECTION);
    if (!strip) return nullptr;
    BITMAP info{};
    GetObjectA(strip, sizeof info, &info);
    // A strip of 64 x 16 gives side 16 and count 4; the lower bounds of 1 prevent a division by
    // zero and an empty list.
    i32 side = info.bmHeight > 0 ? info.bmHeight : 1;
    i32 count = info.bmWidth / side > 0 ? info.bmWidth / side : 1;
    HIMAGELIST list = ImageList_Create(side, side, ILC_COLOR24 | ILC_MASK, count, 0);
    if (list) ImageList_AddMasked(list, strip, kBitmapKey);
    DeleteObject(strip);
    return list;
}
}  // namespace

void* getImageList(u32 bitmapId) {
    auto at = cache().find(bitmapId);
    if (at != cache().end()) return at->second.list;
    HIMAGELIST list = loadStrip(bitmapId);
    // A failure is not stored, so the next request tries the resource again.
    if (!list) return nullptr;
    cache()[bitmapId].list = list;
    return list;
}

HICON getImageIcon(u32 bitmapId, i32 side) {
    auto key = std::make_pair(bitmapId, side);
    auto at = icons().find(key);
    if (at != icons().end()) return at->second.icon;
    HIMAGELIST list = (HIMAGELIST)getImageList(bitmapId);
    HICON icon = list && side > 0 ? makeIcon(list, side) : nullptr;
    if (icon) icons()[key].icon = icon;
    return icon;
}

void clearImageListCache() {
    icons().clear();
    cache().clear();
}

bool isCachedImageList(void* list) {
    if (!list) return false;
    for (const auto& entry : cache())
        if (entry.second.list == list) return true;
    return false;
}
