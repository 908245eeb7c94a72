#pragma once
// A small image that paints itself at a point of a DC wrapper: icons, bitmaps and image lists.
#include <windows.h>

#include <map>

#include "core/types.h"

class GSavedDC;

class GDrawable {
public:
    virtual ~GDrawable() = default;
    virtual SIZE size() = 0;
    virtual void drawAt(GSavedDC& dc, i32 x, i32 y, i32 width, i32 height) = 0;
    virtual void draw(GSavedDC& dc, i32 x, i32 y) = 0;
};

// The images of the program's resources, one object per id, made on first request; release
// deletes them all (the end of the process).
template <class Image>
class ResourceImages {
public:
    template <class Make>
    Image* get(i32 id, Make make) {
        Image*& entry = images[id];
        if (!entry) entry = make(id);
        return entry;
    }
    void release() {
        for (auto& entry : images) delete entry.second;
        images.clear();
    }

private:
    std::map<i32, Image*> images;
};
