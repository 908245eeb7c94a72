#include "gui/paint/underline_place.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "gui/paint/text_cache.h"
#include "gui/paint/text_probe.h"

namespace {
// The pixels of one probe drawing, kept for the comparisons.
struct Drawn {
    std::vector<u32> pixels;
    i32 width = 0, height = 0;
    bool ink(i32 x, i32 y) const {
        return x >= 0 && y >= 0 && x < width && y < height && pixels[(size_t)y * width + x] != 0xFFFFFFu;
    }
};

class PlaceCache {
public:
    UnderlinePlace find(HDC dc, const wchar_t* text, i32 length, i32 index) {
        HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT);
        std::lock_guard<std::mutex> locked(lock);
        lookup.set(font, text, length, GetTextCharacterExtra(dc), index);
        if (const UnderlinePlace* kept = places.find(lookup)) return *kept;
        UnderlinePlace place;
        if (!measure(font, &place)) return place;
        return places.add(lookup, place);
    }

private:
    // The first `count` letters drawn from `pad` on the probe.
    bool draw(const wchar_t* text, i32 count, i32 pad, Drawn* out) {
        if (!probe.clear(out->width, out->height)) return false;
        RECT area{0, 0, out->width, out->height};
        ExtTextOutW(probe.dc(), pad, 0, ETO_CLIPPED, &area, text, (UINT)count, nullptr);
        GdiFlush();
        out->pixels.resize((size_t)out->width * out->height);
        for (i32 y = 0; y < out->height; ++y)
            for (i32 x = 0; x < out->width; ++x) out->pixels[(size_t)y * out->width + x] = probe.pixel(x, y);
        return true;
    }

    // Draws the text before the letter, through it and through the next one, and finds the place
    // from what they differ in and the ink around. False when the probe could not be made.
    bool measure(HGDIOBJ font, UnderlinePlace* place) {
        if (!probe.clear(1, 1)) return false;
        // The font goes back at once (its owner may delete it), and a bitmap grown for a long text
        // is not kept.
        struct Restore {
            PlaceCache& cache;
            HGDIOBJ font;
            ~Restore() {
                SelectObject(cache.probe.dc(), font);
                cache.probe.trim();
                for (Drawn* d : {&cache.before, &cache.with, &cache.around})
                    if (d->pixels.capacity() > 4096) std::vector<u32>().swap(d->pixels);
            }
        } restore{*this, SelectObject(probe.dc(), font)};
        SetTextCharacterExtra(probe.dc(), lookup.numbers[0]);
        return measureSelected(lookup, place);
    }

    bool measureSelected(const TextKey& key, UnderlinePlace* place) {
        const wchar_t* text = key.text.data();
        const i32 length = (i32)key.text.size(), index = key.numbers[1];
        TEXTMETRICW metrics{};
        GetTextMetricsW(probe.dc(), &metrics);
        GetTextExtentPoint32W(probe.dc(), text, length, &place->line);
        if (index < 0 || index >= length) return true;
        const i32 through = std::min(length, index + 2);
        SIZE upTo{};
        GetTextExtentPoint32W(probe.dc(), text, through, &upTo);
        const i32 pad = std::max<i32>(metrics.tmMaxCharWidth, 1);
        before.width = with.width = around.width = upTo.cx + 2 * pad;
        before.height = with.height = around.height = std::max<i32>(metrics.tmHeight, 1);
        if (!draw(text, index, pad, &before) || !draw(text, index + 1, pad, &with) ||
            !draw(text, through, pad, &around))
            return false;
        const i32 width = before.width, height = before.height;

        // The letter: what its drawing adds.
        i32 left = width, right = 0, bottom = -1;
        for (i32 y = 0; y < height; ++y)
            for (i32 x = 0; x < width; ++x)
                if (before.pixels[(size_t)y * width + x] != with.pixels[(size_t)y * width + x]) {
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                    bottom = y;
                }
        if (left >= right) return true;
        // A pixel of the row clear of all ink beside, above and below it.
        auto clear = [&](i32 x, i32 row) {
            for (i32 y = row - 1; y <= row + 1; ++y)
                for (i32 dx = x - 1; dx <= x + 1; ++dx)
                    if (around.ink(dx, y)) return false;
            return true;
        };
        auto setSpans = [&](i32 row, const std::vector<std::pair<i32, i32>>& runs) {
            place->row = row;
            place->spanCount = 0;
            for (const auto& run : runs) {
                if (place->spanCount == UnderlinePlace::MaxSpans) break;
                place->spans[place->spanCount][0] = run.first - pad;
                place->spans[place->spanCount][1] = run.second - pad;
                ++place->spanCount;
            }
        };
        // Whole, one free row below the letter's ink (no higher than the usual place).
        i32 row = std::max<i32>(metrics.tmAscent + 1, bottom + 2);
        for (;; ++row) {
            i32 x = left;
            while (x < right && clear(x, row)) ++x;
            if (x == right) break;
        }
        if (row < height) {
            setSpans(row, {{left, right}});
            return true;
        }
        // Broken around the ink, in the line's row below the baseline that keeps the most of it.
        std::vector<std::pair<i32, i32>> best;
        i32 bestRow = 0, bestCount = 0;
        for (i32 r = metrics.tmAscent + 1; r < height; ++r) {
            std::vector<std::pair<i32, i32>> runs;
            i32 count = 0;
            for (i32 x = left; x < right;) {
                if (!clear(x, r)) {
                    ++x;
                    continue;
                }
                const i32 from = x;
                while (x < right && clear(x, r)) ++x;
                // A lone pixel reads as a dot, not as an underline.
                if (x - from >= 2) {
                    runs.emplace_back(from, x);
                    count += x - from;
                }
            }
            if (count > bestCount) {
                best = std::move(runs);
                bestRow = r;
                bestCount = count;
            }
        }
        if (bestCount > 0)
            setSpans(bestRow, best);
        else
            setSpans(row, {{left, right}});
        return true;
    }

    std::mutex lock;
    TextKey lookup{};
    TextCache<UnderlinePlace> places;
    TextProbe probe;
    Drawn before, with, around;
};
}  // namespace

UnderlinePlace underlinePlace(HDC dc, const wchar_t* text, i32 length, i32 index) {
    static PlaceCache cache;
    return cache.find(dc, text, length, index);
}
