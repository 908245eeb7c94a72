#pragma once
// Image lists of action bitmaps, and icons made from their first images (the tabs' icons), each
// made on first request and kept until clearImageListCache (exit): the cache owns every list and
// every icon. A bitmap strip of height h gives square images of h x h; magenta is transparent.
#include <windows.h>

#include "core/types.h"

// The HIMAGELIST of the bitmap resource, or null when it is missing.
void* getImageList(u32 bitmapId);
// The list's first image as a side x side icon, centred on a transparent square when smaller; made
// once per id and side, kept with the lists. Null when the bitmap is missing.
HICON getImageIcon(u32 bitmapId, i32 side);
void clearImageListCache();
// True for a list the cache holds.
bool isCachedImageList(void* list);
