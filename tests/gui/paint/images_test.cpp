#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "gui/paint/bitmaps.h"
#include "gui/paint/icons.h"
#include "gui/paint/paint_composite.h"
#include "gui/paint/picture.h"
#include "gui/paint/saved_dc.h"
#include "tests/gui/dib_canvas.h"
#include "tests/support/test_support.h"

namespace {
// Resources of the test program (tests/gui/paint/gui_test.rc).
const i32 kSmallBitmap = 101, kSquareIcon = 201, kMissing = 999;
const COLORREF kIconColour = RGB(224, 64, 32);

// A file of tests/gui/fixtures, reached through the drive that maps the Unix root.
std::string guiFixture(const char* name) {
    std::string source = __FILE__;
    return "Z:" + source.substr(0, source.find_last_of("/\\")) + "/fixtures/" + name;
}

// The colour of pixel (x, y) of fixtures/small.bmp.
COLORREF smallBitmapPixel(i32 x, i32 y) { return RGB(200, y * 80, x * 40); }
}  // namespace

TEST(Icons, CacheGivesOneMeasuredObjectPerId) {
    GIcon* icon = getCachedIcon(kSquareIcon);
    ASSERT_NE(icon->icon, nullptr);
    EXPECT_EQ(getCachedIcon(kSquareIcon), icon);
    EXPECT_TRUE(icon->owned);
    EXPECT_EQ(icon->size().cx, 16);
    EXPECT_EQ(icon->size().cy, 16);

    DibCanvas canvas(40, 20);
    GSavedDC dc(canvas.dc());
    icon->draw(dc, 2, 2);
    icon->drawAt(dc, 20, 2, 8, 8);
    EXPECT_EQ(canvas.pixel(2, 2), kIconColour);
    EXPECT_EQ(canvas.pixel(17, 17), kIconColour);
    EXPECT_EQ(canvas.pixel(18, 18), 0u);
    EXPECT_EQ(canvas.pixel(27, 9), kIconColour);
    EXPECT_EQ(canvas.pixel(28, 10), 0u);

    // A missing resource still gives one object, with no icon and no size.
    GIcon* missing = getCachedIcon(kMissing);
    EXPECT_EQ(missing->icon, nullptr);
    EXPECT_EQ(missing->width, -1);
    EXPECT_EQ(getCachedIcon(kMissing), missing);
}

TEST(Icons, PresetSizeIsKeptAndTheDefaultIconIsBorrowed) {
    GIcon icon;
    icon.width = icon.height = 32;
    icon.load(kSquareIcon);
    EXPECT_NE(icon.icon, nullptr);
    EXPECT_EQ(icon.size().cx, 32);
    icon.width = -1;
    icon.load(kSquareIcon);  // loading again replaces the owned icon and measures
    EXPECT_EQ(icon.size().cx, 16);

    GIcon* application = defaultApplicationIcon();
    EXPECT_EQ(defaultApplicationIcon(), application);
    ASSERT_NE(application->icon, nullptr);
    EXPECT_FALSE(application->owned);
    EXPECT_EQ(application->width, GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(application->height, GetSystemMetrics(SM_CYICON));
}

TEST(Bitmaps, CachedResourceDrawsItsPixels) {
    GBitmap* bitmap = getCachedImage(kSmallBitmap);
    ASSERT_NE(bitmap->bitmap, nullptr);
    EXPECT_EQ(getCachedImage(kSmallBitmap), bitmap);
    EXPECT_EQ(bitmap->size().cx, 5);
    EXPECT_EQ(bitmap->size().cy, 3);

    DibCanvas canvas(20, 10, RGB(1, 1, 1));
    GSavedDC dc(canvas.dc());
    bitmap->draw(dc, 1, 2);
    for (i32 y = 0; y < 3; ++y)
        for (i32 x = 0; x < 5; ++x) EXPECT_EQ(canvas.pixel(1 + x, 2 + y), smallBitmapPixel(x, y)) << x << "," << y;
    EXPECT_EQ(canvas.countOther(RGB(1, 1, 1)), 15);
    bitmap->drawAt(dc, 10, 0, 10, 6);  // doubled
    EXPECT_EQ(canvas.pixel(19, 5), smallBitmapPixel(4, 2));

    GBitmap* missing = getCachedImage(kMissing);
    EXPECT_EQ(missing->bitmap, nullptr);
    EXPECT_EQ(getCachedImage(kMissing), missing);
    GBitmap other;
    EXPECT_FALSE(other.load(kMissing));
    EXPECT_TRUE(other.measure());  // the system's check mark
    EXPECT_GT(other.width, 0);
    EXPECT_TRUE(other.load(kSmallBitmap));
    EXPECT_EQ(other.width, 5);
}

// shell/images/arrow_down.bmp: a black arrow of 40 pixels on the key colour. Enabled the arrow alone is
// drawn; disabled its embossed silhouette, not a square of the bitmap's size.
TEST(Bitmaps, TheKeyColourLeavesWhatIsUnderneath) {
    GBitmap* arrow = getCachedImage(9003);
    ASSERT_NE(arrow->bitmap, nullptr);
    const COLORREF under = RGB(30, 120, 90);
    for (bool disabled : {false, true}) {
        SCOPED_TRACE(disabled);
        DibCanvas canvas(20, 20, under);
        GSavedDC dc(canvas.dc());
        GImageElement element(arrow);
        paintComposite(dc, RECT{2, 2, 18, 18}, &element, disabled ? u32{Composite::Disabled} : 0u);
        saveShot(canvas, disabled ? "arrow_disabled.bmp" : "arrow.bmp");
        i32 black = 0, other = 0;
        for (i32 y = 0; y < 20; ++y)
            for (i32 x = 0; x < 20; ++x) {
                COLORREF c = canvas.pixel(x, y);
                black += c == 0;
                other += c != 0 && c != under;
            }
        EXPECT_EQ(disabled ? 0 : 40, black);
        if (disabled) {
            EXPECT_GE(other, 40);
            EXPECT_LT(other, 80);
        } else {
            EXPECT_EQ(0, other);
        }
        EXPECT_EQ(under, canvas.pixel(2, 2));
        EXPECT_EQ(under, canvas.pixel(17, 17));
    }
}

// shell/images/tab_next.bmp and tab_previous.bmp: arrows whose head stands at the end they point
// to. Along the pointing direction the ink columns grow from the shaft's tail to the head's base,
// the tallest of all, then shrink to the tip.
TEST(Bitmaps, TabArrowsPointWhereTheirHeadStands) {
    const COLORREF under = RGB(255, 255, 255);
    for (const auto& arrow : {std::make_pair(9005, true), std::make_pair(9004, false)}) {
        SCOPED_TRACE(arrow.first);
        GBitmap* image = getCachedImage(arrow.first);
        ASSERT_NE(image->bitmap, nullptr);
        DibCanvas canvas(image->width, image->height, under);
        {
            GSavedDC dc(canvas.dc());
            GImageElement element(image);
            paintComposite(dc, RECT{0, 0, image->width, image->height}, &element, 0);
        }
        std::vector<i32> heights;  // ink per column, in the pointing direction
        for (i32 i = 0; i < image->width; ++i) {
            const i32 x = arrow.second ? i : image->width - 1 - i;
            i32 n = 0;
            for (i32 y = 0; y < image->height; ++y) n += canvas.pixel(x, y) != under;
            if (n || !heights.empty()) heights.push_back(n);
        }
        while (!heights.empty() && heights.back() == 0) heights.pop_back();
        ASSERT_GE(heights.size(), 6u);
        const size_t base = std::max_element(heights.begin(), heights.end()) - heights.begin();
        EXPECT_GE(base, heights.size() / 2) << "the head is not at the end it points to";
        EXPECT_GT(heights[base], 2 * heights.front());
        for (size_t i = base + 1; i < heights.size(); ++i) EXPECT_LT(heights[i], heights[i - 1]) << "column " << i;
        EXPECT_LE(heights.back(), 2);
    }
}

TEST(Pictures, LoadsAFileOrLeavesNoBitmap) {
    TempDir dir;
    std::string bmp = readWholeFile(guiFixture("small.bmp"));
    ASSERT_EQ(bmp.size(), 14u + 40u + 3 * 16u);
    dir.write("small.bmp", bmp);
    dir.write("empty.bmp", "");
    dir.write("text.bmp", "not a picture at all");

    GBitmap picture;
    ASSERT_TRUE(loadPictureFromFile(picture, dir.file("small.bmp").c_str()));
    EXPECT_EQ(picture.width, 5);
    EXPECT_EQ(picture.height, 3);
    DibCanvas canvas(8, 8);
    GSavedDC dc(canvas.dc());
    picture.draw(dc, 0, 0);
    EXPECT_EQ(canvas.pixel(4, 2), smallBitmapPixel(4, 2));

    for (const char* name : {"empty.bmp", "text.bmp", "none.bmp"}) {
        EXPECT_FALSE(loadPictureFromFile(picture, dir.file(name).c_str())) << name;
        EXPECT_EQ(picture.bitmap, nullptr) << name;
        EXPECT_EQ(picture.width, 0) << name;
    }
}

// Bitmap and icon files whose headers claim more than the file holds are refused before any
// decoder sees them.
TEST(Pictures, CraftedBitmapAndIconHeadersAreRefused) {
    const std::string bmp = readWholeFile(guiFixture("small.bmp"));
    const std::string ico = readWholeFile(guiFixture("square.ico"));
    ASSERT_EQ(ico.size(), 1150u);
    auto put32 = [](std::string bytes, size_t at, u32 value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = (char)(value >> (8 * i));
        return bytes;
    };
    auto put16 = [](std::string bytes, size_t at, u32 value) {
        bytes[at] = (char)value;
        bytes[at + 1] = (char)(value >> 8);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"info header of 16 MB", put32(bmp, 14, 16u << 20)},
        {"height beyond the data", put32(bmp, 22, 4000)},
        {"width beyond the data", put32(bmp, 18, 0x7FFFFFFF)},
        {"pixel offset past the end", put32(bmp, 10, 0x10000)},
        {"pixel offset inside the header", put32(bmp, 10, 20)},
        {"cut after the info header", bmp.substr(0, 14 + 40)},
        {"zero planes", put16(bmp, 26, 0)},
        {"palette of 4096 colours", put32(put16(bmp, 28, 8), 46, 4096)},
        {"icon claiming 32772 images", put16(ico, 4, 32772)},
        {"icon image past the end", put32(ico, 6 + 8, 4000)},
        {"icon image offset past the end", put32(ico, 6 + 12, 0x7FFFFFF0)},
        {"icon image of 16 MB height", put32(ico, 22 + 8, 0x01000000)},
        {"icon without images", put16(ico, 4, 0)},
    };
    TempDir dir;
    for (const Case& c : cases) {
        EXPECT_FALSE(pictureFileFits(c.bytes.data(), c.bytes.size())) << c.what;
        dir.write("crafted.bin", c.bytes);
        GBitmap picture;
        EXPECT_FALSE(loadPictureFromFile(picture, dir.file("crafted.bin").c_str())) << c.what;
        EXPECT_EQ(picture.bitmap, nullptr) << c.what;
    }
    EXPECT_TRUE(pictureFileFits(bmp.data(), bmp.size()));
    EXPECT_TRUE(pictureFileFits(ico.data(), ico.size()));
}

// The loaded bitmap is a copy of its own: deleting it leaves the original whole.
TEST(Pictures, TheCopyIsNeverTheOriginalHandle) {
    GBitmap original;
    ASSERT_TRUE(original.load(kSmallBitmap));
    HBITMAP copy = copyBitmap(original.bitmap);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original.bitmap);
    BITMAP info = {};
    EXPECT_EQ(GetObjectA(copy, sizeof info, &info), (int)sizeof info);
    EXPECT_EQ(info.bmWidth, 5);
    DeleteObject(copy);
    EXPECT_EQ(GetObjectA(original.bitmap, sizeof info, &info), (int)sizeof info);
    EXPECT_EQ(copyBitmap(nullptr), nullptr);
}

// A file past 4 GiB whose size truncated to 32 bits would be exactly the picture at its start must
// be refused, not loaded from its first bytes.
TEST(Pictures, RefusesAFileTooLargeForItsBlock) {
    TempDir dir;
    std::string bmp = readWholeFile(guiFixture("small.bmp"));
    std::string path = dir.file("huge.bmp");
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bmp.data(), (DWORD)bmp.size(), &written, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = (1LL << 32) + (LONGLONG)bmp.size();
    ASSERT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file));
    CloseHandle(file);

    GBitmap picture;
    EXPECT_FALSE(loadPictureFromFile(picture, path.c_str()));
    EXPECT_EQ(picture.bitmap, nullptr);
}

TEST(Pictures, GlobalBufferHoldsOneBlock) {
    GlobalBuffer block;
    EXPECT_TRUE(block.allocate(0));
    EXPECT_EQ(block.handle, nullptr);
    ASSERT_TRUE(block.allocate(64));
    EXPECT_EQ(block.size, 64u);
    ASSERT_NE(block.lock(), nullptr);
    EXPECT_NE(block.locked, 0u);
    ASSERT_TRUE(block.allocate(128));  // unlocks and frees the first block
    EXPECT_EQ(block.locked, 0u);
    EXPECT_EQ(block.size, 128u);
    EXPECT_EQ(GlobalSize(block.handle), 128u);
}

namespace {
// Bits of codes, least significant first, as a GIF's code stream holds them.
struct CodeWriter {
    std::string bytes;
    u32 bits = 0;
    void put(u32 code, u32 width) {
        for (u32 i = 0; i < width; ++i, ++bits) {
            if (bits % 8 == 0) bytes += '\0';
            if (code >> i & 1) bytes.back() = (char)(bytes.back() | 1 << (bits % 8));
        }
    }
};

// Codes with minimum size 2 at the widths a reader expects (clear 4, end 5).
std::string gifCodes(const std::vector<u32>& codes) {
    CodeWriter out;
    u32 next = 6, width = 3;
    bool first = true;
    for (u32 code : codes) {
        out.put(code, width);
        if (code == 4) {
            next = 6, width = 3, first = true;
            continue;
        }
        if (!first && next < 4096 && ++next == (1u << width) && width < 12) ++width;
        first = false;
    }
    return out.bytes;
}

std::string le16(u32 v) { return std::string{(char)v, (char)(v >> 8)}; }

// A GIF of one image at (0, 0) with a global table of red and blue.
std::string gif(u32 screenWidth, u32 screenHeight, u32 width, u32 height, const std::string& codes, bool table = true) {
    std::string g = "GIF89a" + le16(screenWidth) + le16(screenHeight) + (table ? "\x80" : std::string(1, '\0')) +
                    std::string(2, '\0');
    if (table) g += std::string("\xFF\0\0\0\0\xFF", 6);
    g += "," + le16(0) + le16(0) + le16(width) + le16(height) + std::string(1, '\0') + "\x02";
    for (size_t at = 0; at < codes.size(); at += 255) {
        std::string part = codes.substr(at, 255);
        g += (char)part.size() + part;
    }
    return g + std::string(1, '\0') + ";";
}

// Literal codes of a w x h image: blue (1) on the diagonal, red (0) elsewhere.
std::vector<u32> diagonal(u32 w, u32 h) {
    std::vector<u32> codes{4};
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) codes.push_back(x == y ? 1 : 0);
    codes.push_back(5);
    return codes;
}

// Codes of `area` pixels at the highest ratio a GIF allows: after each clear one colour, then each
// next code at once, every one a pixel longer than the last, until the table is full.
std::vector<u32> maximalCodes(u64 area) {
    std::vector<u32> codes;
    for (u64 left = area; left;) {
        codes.push_back(4);
        codes.push_back(0);
        --left;
        u64 length = 1;
        for (u32 next = 6; next < 4096 && left > length; ++next) {
            codes.push_back(next);
            left -= ++length;
        }
    }
    codes.push_back(5);
    return codes;
}

// Run-length jumps of dx and dy, as many of 255 as needed and one of the rest.
std::string rleJumps(u32 dx, u32 dy) {
    std::string data;
    for (; dx || dy; dx -= std::min(dx, 255u), dy -= std::min(dy, 255u))
        data += std::string{0, 2, (char)std::min(dx, 255u), (char)std::min(dy, 255u)};
    return data;
}

// An 8-bit run-length bitmap with two colours (0 black, 1 green) and the given data.
std::string rleBitmap(u32 width, i32 height, const std::string& data) {
    std::string info = u32le(40) + u32le(width) + u32le((u32)height) + le16(1) + le16(8) + u32le(BI_RLE8) +
                       u32le((u32)data.size()) + u32le(0) + u32le(0) + u32le(2) + u32le(0);
    std::string colours = u32le(0) + u32le(0x0AC800);  // blue, green, red, 0
    u32 offset = 14 + 40 + 8;
    return "BM" + u32le(offset + (u32)data.size()) + u32le(0) + u32le(offset) + info + colours + data;
}
}  // namespace

// Checked GIF and run-length bitmaps reach the decoder and give their pixels.
TEST(Pictures, GifAndRunLengthBitmapsLoad) {
    TempDir dir;
    dir.write("d.gif", gif(8, 8, 8, 8, gifCodes(diagonal(8, 8))));
    // Rows bottom-up: 3 green, then a delta over one, then 2 green; the end of the line; three times.
    std::string rows;
    for (int y = 0; y < 3; ++y) rows += std::string("\x03\x01\x00\x02\x01\x00\x02\x01\x00\x00", 10);
    dir.write("r.bmp", rleBitmap(6, 3, rows + std::string("\x00\x01", 2)));
    GBitmap picture;
    ASSERT_TRUE(loadPictureFromFile(picture, dir.file("d.gif").c_str()));
    EXPECT_EQ(8, picture.width);
    EXPECT_EQ(8, picture.height);
    DibCanvas canvas(8, 8);
    {
        GSavedDC dc(canvas.dc());
        picture.draw(dc, 0, 0);
    }
    EXPECT_EQ(RGB(0, 0, 255), canvas.pixel(3, 3));
    EXPECT_EQ(RGB(255, 0, 0), canvas.pixel(4, 3));

    ASSERT_TRUE(loadPictureFromFile(picture, dir.file("r.bmp").c_str()));
    EXPECT_EQ(6, picture.width);
    EXPECT_EQ(3, picture.height);
    DibCanvas rle(6, 3, RGB(1, 1, 1));
    {
        GSavedDC dc(rle.dc());
        picture.draw(dc, 0, 0);
    }
    EXPECT_EQ(RGB(10, 200, 0), rle.pixel(0, 0));
    EXPECT_EQ(RGB(10, 200, 0), rle.pixel(5, 2));
}

// Damaged or unchecked bytes never reach the decoder: each is refused at once, the run-length
// bitmap of 67 million rows in a few bytes too.
TEST(Pictures, DamagedAndUncheckedPicturesAreRefusedQuickly) {
    const std::string good = gif(8, 8, 8, 8, gifCodes(diagonal(8, 8)));
    const std::string codes = gifCodes(diagonal(8, 8));
    std::vector<u32> shortCodes = diagonal(8, 8);
    shortCodes.erase(shortCodes.end() - 10, shortCodes.end() - 1);
    std::vector<u32> longCodes = diagonal(8, 8);
    longCodes.insert(longCodes.end() - 1, 0);
    const std::string ico = readWholeFile(guiFixture("square.ico"));
    const std::string eightGreen = std::string("\x08\x01\x00\x00\x00\x01", 6);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"PNG with a damaged header", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\xff\xff\xff\xff", 20) + std::string(40, '\x7f')},
        {"TIFF, little-endian", std::string("II*\0\x08\0\0\0\xff\xff", 10) + std::string(40, '\x01')},
        {"TIFF, big-endian", std::string("MM\0*\0\0\0\x08\xff\xff", 10) + std::string(40, '\x01')},
        {"JPEG", std::string("\xff\xd8\xff\xe0\0\x10JFIF", 10) + std::string(40, '\x02')},
        {"zeros", std::string(64, '\0')},
        {"00 00 then a type of 3", std::string("\0\0\x03\0\x01\0", 6) + std::string(40, '\x10')},
        {"GIF cut in its codes", good.substr(0, good.size() / 2)},
        {"GIF without its trailer", good.substr(0, good.size() - 1)},
        {"GIF with an unknown code", gif(8, 8, 8, 8, gifCodes({4, 1, 9, 0, 5}))},
        {"GIF with a colour outside its table", gif(8, 8, 8, 8, gifCodes({4, 3, 5}))},
        {"GIF with too few pixels", gif(8, 8, 8, 8, gifCodes(shortCodes))},
        {"GIF with too many pixels", gif(8, 8, 8, 8, gifCodes(longCodes))},
        {"GIF image outside its screen", gif(4, 4, 8, 8, codes)},
        {"GIF screen of 65535 squared", gif(65535, 65535, 8, 8, codes)},
        {"GIF without a colour table", gif(8, 8, 8, 8, codes, false)},
        {"GIF block running past the end", good.substr(0, 13 + 6 + 10 + 1) + "\xff" + std::string(10, '\0')},
        {"run-length bitmap of 67108866 rows", rleBitmap(8, 67108866, eightGreen)},
        {"run-length bitmap of 2^31-1 columns", rleBitmap(0x7FFFFFFF, 1, eightGreen)},
        {"run-length run past its row", rleBitmap(4, 1, eightGreen)},
        {"run-length literal past its data", rleBitmap(8, 1, std::string("\x00\x20\x01\x01", 4))},
        {"run-length top-down", rleBitmap(8, -1, eightGreen)},
        {"run-length bitmap of jumps only", rleBitmap(1020, 1021, rleJumps(1020, 1020) + std::string("\x00\x01", 2))},
        {"run-length bitmap of 11475 squared in jumps",
         rleBitmap(11475, 11475, rleJumps(11475, 11474) + std::string("\x00\x01", 2))},
        {"run-length bitmap over 2^24 pixels, one drawn at its far corner",
         rleBitmap(4097, 4097, rleJumps(4096, 4096) + std::string("\x01\x01\x00\x01", 4))},
        {"GIF of 16384 squared at the highest ratio", gif(16384, 16384, 16384, 16384,
                                                          gifCodes(maximalCodes(16384ull * 16384)))},
    };
    ASSERT_EQ(1150u, ico.size());
    TempDir dir;
    dir.write("good.gif", good);
    // Written before the timing, so that both sides time a read and a decode.
    for (size_t i = 0; i < std::size(cases); ++i) dir.write("damaged" + std::to_string(i), cases[i].bytes);
    // Refusing them all takes less than the decoder takes on the small good picture as many times
    // (the old fault decoded one for 50 s). Timed side by side, so that a busy machine slows both.
    typedef std::chrono::steady_clock Clock;
    Clock::duration refusing{}, decoding{};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Clock::time_point begin = Clock::now();
        EXPECT_FALSE(pictureFileFits(c.bytes.data(), c.bytes.size())) << c.what;
        GBitmap picture;
        EXPECT_FALSE(loadPictureFromFile(picture, dir.file("damaged" + std::to_string(i)).c_str())) << c.what;
        EXPECT_EQ(picture.bitmap, nullptr) << c.what;
        const Clock::time_point refused = Clock::now();
        GBitmap decoded;
        EXPECT_TRUE(loadPictureFromFile(decoded, dir.file("good.gif").c_str()));
        refusing += refused - begin;
        decoding += Clock::now() - refused;
    }
    typedef std::chrono::duration<double, std::milli> Ms;
    EXPECT_LT(Ms(refusing).count(), 4 * Ms(decoding).count()) << "ms refusing, against the decoder's";
    EXPECT_TRUE(pictureFileFits(good.data(), good.size()));
    // A whole icon fits but gives no bitmap: the decoder never sees it.
    EXPECT_TRUE(pictureFileFits(ico.data(), ico.size()));
    dir.write("whole.ico", ico);
    GBitmap icon;
    EXPECT_FALSE(loadPictureFromFile(icon, dir.file("whole.ico").c_str()));
}
