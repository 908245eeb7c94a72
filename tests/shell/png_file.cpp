/*
 * Builds a whole PNG in memory from a canvas's pixels, then writes it in one go, so a failed
 * compression returns before the file at the path is touched.
 */
#include "tests/shell/png_file.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

#include "tests/gui/dib_canvas.h"

namespace {
// Big-endian, as PNG wants: 0x01020304 is appended as 01 02 03 04.
void putU32(std::vector<unsigned char>& out, u32 v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back((unsigned char)(v >> shift));
}

// The length counts the data alone, but the CRC covers type and data, so start is taken after the
// length.
void chunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data) {
    putU32(out, (u32)data.size());
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putU32(out, (u32)crc32(0, out.data() + start, (uInt)(out.size() - start)));
}
}  // namespace

bool writePng(const std::string& path, const DibCanvas& canvas) {
    // Rows of filter byte 0 and RGB triples.
    std::vector<unsigned char> raw;
    // A 2 by 2 canvas takes 2 * (2 * 3 + 1) = 14 bytes.
    raw.reserve((size_t)canvas.height * (canvas.width * 3 + 1));
    for (i32 y = 0; y < canvas.height; ++y) {
        raw.push_back(0);
        for (i32 x = 0; x < canvas.width; ++x) {
            COLORREF c = canvas.pixel(x, y);
            raw.push_back(GetRValue(c));
            raw.push_back(GetGValue(c));
            raw.push_back(GetBValue(c));
        }
    }
    uLongf packedSize = compressBound((uLong)raw.size());
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), (uLong)raw.size(), 6) != Z_OK) return false;
    // compress2 has replaced the worst-case bound with the real size; the unused tail must not
    // enter IDAT.
    packed.resize(packedSize);

    std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    putU32(header, (u32)canvas.width);
    putU32(header, (u32)canvas.height);
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter choice, no interlace
    chunk(file, "IHDR", header);
    chunk(file, "IDAT", packed);
    chunk(file, "IEND", {});
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = fwrite(file.data(), 1, file.size(), f) == file.size();
    // Closing flushes buffered bytes and can fail too, so it runs first and counts even after a
    // short write.
    return fclose(f) == 0 && written;
}
