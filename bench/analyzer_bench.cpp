// The file analyzer over sparse 4 GiB files (a WAVE and an ID3-tagged MPEG stream with a tail):
// parse and text report, and the bytes the file reads delivered meanwhile.
#include <algorithm>
#include <cstring>
#include <string>

#include <malloc.h>
#include <windows.h>

#include "bench/bench.h"
#include "core/gfile.h"
#include "tools/file_structure.h"

namespace {
const u64 bigSize = 1ull << 32;

void le32(std::string& s, u32 v) { s.append(reinterpret_cast<const char*>(&v), 4); }

// Writes the head, leaves a hole up to the tail and writes the tail at the end.
bool makeSparse(const std::string& path, const std::string& head, const std::string& tail) {
    GFile f;
    if (!fileOpen(f, path.c_str(), FileMode::Write)) return false;
    bool ok = fileWrite(f, head.data(), (u32)head.size()) &&
              fileSeek(f, (i64)(bigSize - tail.size()), SEEK_SET) && fileWrite(f, tail.data(), (u32)tail.size());
    return fileClose(f) && ok;
}

// The median time of a parse and its text report into the bench folder's file of the name; the
// bytes the file reads delivered and the top-level blocks of the last run.
double parseAndReport(const std::string& path, const char* reportName, double* read, u32* blocks) {
    const std::string report = benchFolder() + "\\" + reportName;
    return medianMilliseconds([&] {
        const double before = (double)fileReadTotal();
        FileStructure* root = parseFileStructure(path.c_str(), nullptr, nullptr);
        GFile out;
        if (root && fileOpen(out, report.c_str(), FileMode::Write)) {
            root->report(out, ReportKind::Text);
            fileClose(out);
        }
        *read = (double)fileReadTotal() - before;
        *blocks = root ? root->childCount() : 0;
        delete root;
    });
}

void measure(const char* what, const std::string& path) {
    double read = 0;
    u32 blocks = 0;
    double ms = parseAndReport(path, "analyzer_report.txt", &read, &blocks);
    std::string name = std::string("analyzer: parse and text report of a sparse 4 GiB ") + what;
    benchGoal(name.c_str(), ms, "ms", 200, blocks > 1 ? nullptr : "nothing parsed");
    benchGoal((name + ", bytes read").c_str(), read / 1024.0, "KiB", 1024);
}
}  // namespace

RAVO_BENCH(analyzer) {
    // WAVE: a PCM format and a data chunk filling the 32-bit size.
    std::string wave = "RIFF";
    le32(wave, (u32)(bigSize - 8 - 1));
    wave += "WAVEfmt ";
    le32(wave, 16);
    const u16 pcm[8] = {1, 2, 44100 & 0xFFFF, 44100 >> 16, (44100 * 4) & 0xFFFF, (44100 * 4) >> 16, 4, 16};
    wave.append(reinterpret_cast<const char*>(pcm), 16);
    wave += "data";
    le32(wave, (u32)(bigSize - 8 - 1 - 4 - 24 - 8));
    const std::string wavePath = benchFolder() + "\\big.wav";
    // MPEG: an ID3v2 tag, frames from there on and an ID3v1 tail.
    std::string mpeg = std::string("ID3\x03\x00\x00\x00\x00\x00\x14", 10) + std::string(20, 'i');
    for (int i = 0; i < 8; ++i) mpeg += std::string("\xFF\xFB\x90\x64", 4) + std::string(413, '\0');
    std::string tail = "TAG";
    tail.resize(128, 'x');
    const std::string mpegPath = benchFolder() + "\\big.mp3";
    if (!makeSparse(wavePath, wave, std::string(1, '\0')) || !makeSparse(mpegPath, mpeg, tail)) {
        benchResult("analyzer (no sparse files)", -1, "ms");
        return;
    }
    measure("WAVE", wavePath);
    measure("MPEG file", mpegPath);
    DeleteFileA(wavePath.c_str());
    DeleteFileA(mpegPath.c_str());
}

// A long Ogg stream: 65536 pages of 4 KiB, each a block of its own.
RAVO_BENCH(analyzer_ogg) {
    const std::string path = benchFolder() + "\\long.ogg";
    const u32 pages = 65536;
    std::string page = std::string("OggS") + '\0' + '\0';
    page.append(8, '\1');                   // granule position
    page.append(12, '\0');                  // serial, sequence, CRC
    page += (char)16;
    page.append(16, (char)(u8)254);         // 16 segments of 254 bytes
    page.append(16 * 254, 'a');
    GFile f;
    if (!fileOpen(f, path.c_str(), FileMode::Write)) return;
    std::string run;
    for (u32 i = 0; i < 256; ++i) run += page;
    for (u32 i = 0; i < pages / 256; ++i) fileWrite(f, run.data(), (u32)run.size());
    fileClose(f);
    u32 blocks = 0;
    double ms = medianMilliseconds([&] {
        FileStructure* root = parseFileStructure(path.c_str(), nullptr, nullptr);
        blocks = root && root->childCount() ? root->child(0)->childCount() : 0;
        delete root;
    });
    benchResult("analyzer: parse of an Ogg stream of 65536 pages (256 MiB)", ms,
                blocks == pages ? "ms" : "ms (pages missing)");
    DeleteFileA(path.c_str());
}

// Crafted files whose blocks or reads grow with what the file claims: the parse and text report of
// each, the bytes read, the blocks made and the memory they hold, against the goals of the sparse
// files above.
namespace {
u32 countBlocks(const BlockBase* b) {
    u32 n = 1;
    for (u32 i = 0; i < b->childCount(); ++i) n += countBlocks(b->child(i));
    return n;
}

// Bytes of the runtime's heap in use.
double heapInUse() {
    _HEAPINFO entry = {};
    double used = 0;
    while (_heapwalk(&entry) == _HEAPOK)
        if (entry._useflag == _USEDENTRY) used += (double)entry._size;
    return used;
}

void measureCrafted(const char* what, const std::string& path, double fileBytes) {
    // Once for what the parse keeps, then timed.
    const double memory = heapInUse();
    FileStructure* kept = parseFileStructure(path.c_str(), nullptr, nullptr);
    const double held = heapInUse() - memory;
    const u32 blocks = kept ? countBlocks(kept) : 0;
    delete kept;
    double read = 0;
    u32 topLevel = 0;
    double ms = parseAndReport(path, "crafted_report.txt", &read, &topLevel);
    const std::string name = std::string("analyzer: ") + what;
    benchResult((name + ", parse and text report").c_str(), ms, "ms (goal 200)");
    benchResult((name + ", bytes read").c_str(), read / 1024.0, "KiB");
    benchResult((name + ", blocks").c_str(), blocks, "");
    benchResult((name + ", heap held by the blocks per byte of the file").c_str(), held / fileBytes, "");
    DeleteFileA(path.c_str());
}

bool writeRepeated(const std::string& path, const std::string& head, const std::string& unit, u32 times) {
    GFile f;
    if (!fileOpen(f, path.c_str(), FileMode::Write)) return false;
    std::string run;
    for (u32 i = 0; i < 1000; ++i) run += unit;
    bool ok = fileWrite(f, head.data(), (u32)head.size());
    for (u32 i = 0; ok && i < times / 1000; ++i) ok = fileWrite(f, run.data(), (u32)run.size());
    return fileClose(f) && ok;
}
}  // namespace

RAVO_BENCH(analyzer_crafted) {
    // 200 000 empty Ogg pages (5.4 MB).
    const std::string oggPath = benchFolder() + "\\empty_pages.ogg";
    std::string page = std::string("OggS", 4) + std::string(23, '\0');
    if (writeRepeated(oggPath, "", page, 200000)) measureCrafted("200000 empty Ogg pages (5.4 MB)", oggPath, 5.4e6);
    // 100 000 links of a chained file, two empty pages each (5.4 MB).
    const std::string linksPath = benchFolder() + "\\links.ogg";
    std::string first = page;
    first[5] = 2;
    if (writeRepeated(linksPath, "", first + page, 100000))
        measureCrafted("100000 Ogg links of two empty pages (5.4 MB)", linksPath, 5.4e6);
    // 200 000 ID3v2 headers of no content (2 MB).
    const std::string id3Path = benchFolder() + "\\headers.mp3";
    if (writeRepeated(id3Path, "", std::string("ID3\x03\0\0\0\0\0\0", 10), 200000))
        measureCrafted("200000 ID3v2 headers (2 MB)", id3Path, 2e6);
    // A WAVE of 200 000 empty chunks (1.6 MB).
    const std::string chunksPath = benchFolder() + "\\chunks.wav";
    std::string head = "RIFF";
    le32(head, 4 + 200000 * 8);
    head += "WAVE";
    if (writeRepeated(chunksPath, head, std::string("pad \0\0\0\0", 8), 200000))
        measureCrafted("a WAVE of 200000 empty chunks (1.6 MB)", chunksPath, 1.6e6);
    // WAVE files whose "mif " chunk claims 256 MiB and almost 4 GiB, sparse.
    for (const u32 mifBytes : {256u << 20, 0xFFFFF000u}) {
        std::string wave = "RIFF";
        le32(wave, 4 + 24 + 8 + mifBytes);
        wave += "WAVEfmt ";
        le32(wave, 16);
        const u16 pcm[8] = {1, 1, 8000, 0, 16000, 0, 2, 16};
        wave.append(reinterpret_cast<const char*>(pcm), 16);
        wave += "mif ";
        le32(wave, mifBytes);
        wave.append(56, 'm');
        const std::string mifPath = benchFolder() + "\\instrument.wav";
        GFile f;
        if (!fileOpen(f, mifPath.c_str(), FileMode::Write)) continue;
        bool ok = fileWrite(f, wave.data(), (u32)wave.size()) && fileSeek(f, 44 + (i64)mifBytes - 1, SEEK_SET) &&
                  fileWrite(f, "t", 1);
        const std::string what = "a \"mif \" chunk of " + std::to_string(mifBytes >> 20) + " MiB (sparse)";
        if (fileClose(f) && ok) measureCrafted(what.c_str(), mifPath, 44.0 + mifBytes);
    }
}
