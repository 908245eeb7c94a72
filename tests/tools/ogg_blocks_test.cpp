// The Ogg blocks over small streams: pages and their packet blocks, the stream's format from the
// identification header, the first page with a granule position, the trailing fragment, continued
// packets, strict reads, the comment rows bounded by their packet, pages inside a WAVE and a stream
// made by sox.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/mm/sox_tool.h"
#include "tests/tools/analyzer_bytes.h"
#include "tools/ogg_blocks.h"

namespace {
// A packet of 200 bytes is shorter than 255, so its page needs one segment table entry and comes
// to 27 + 1 + 200 = 228 bytes. Its first byte, 'a', matches no Vorbis header packet type, so a
// page carrying it is expected to have no child block.
const std::string audioPacket = std::string(200, 'a');

// Null when the first child is of another type, so the tests assert on the result before they use
// it.
OggStreamBlock* streamOf(const Parsed& p) { return dynamic_cast<OggStreamBlock*>(p.child(0)); }
// Reads the id's bytes in memory order. On a little-endian machine the low byte becomes the first
// character, so a mismatch prints as readable text instead of a number.
std::string fourCCString(u32 id) { return std::string(reinterpret_cast<const char*>(&id), 4); }
}  // namespace

// Parses four single-packet pages plus a stray tail from memory, then checks each page against the
// sizes of the strings it was built from, so no page length is written out by hand.
TEST(OggBlocks, PagesPacketsAndTheFormat) {
    const std::string pages[] = {
        oggPage(vorbisIdentification(2, 44100, 160000, 128000, 0)),
        oggPage(vorbisComments("maker", 1, {"TITLE=x"})),
        oggPage(audioPacket, 0, 1000, 2),
        oggPage(audioPacket, 0, 2000, 3),
    };
    std::string bytes;
    for (const std::string& page : pages) bytes += page;
    // The 20 extra bytes are too few for a page header, whose fixed part alone takes 27.
    Parsed p("a.ogg", bytes + std::string(20, 'z'));
    OggStreamBlock* stream = streamOf(p);
    ASSERT_NE(stream, nullptr);
    // The fragment of fewer than 27 bytes stays outside the stream.
    EXPECT_EQ(stream->size, bytes.size());
    EXPECT_EQ(p.layout(), "Ogg@0+" + std::to_string(bytes.size()) + " [Unknown]@" + std::to_string(bytes.size()) +
                              "+20 [EOF]@" + std::to_string(bytes.size() + 20) + "+0");
    // The stray tail keeps the root from being classed as Ogg. IdentificationHeaderCases, where
    // pages fill the whole file, expects BlockId::Ogg instead.
    EXPECT_EQ(p.root->fileKind, BlockId::Unknown);
    ASSERT_EQ(stream->childCount(), 4u);
    // The expected packet block of each page; 0 marks an audio page, which gets no child.
    const u32 kinds[] = {BlockId::OggAudio, BlockId::OggComment, 0, 0};
    u64 at = 0;
    for (u32 i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        BlockBase* page = stream->child(i);
        EXPECT_EQ(page->id, BlockId::OggPage);
        EXPECT_EQ(page->start, at);
        EXPECT_EQ(page->size, pages[i].size());
        // 27 fixed bytes plus one segment table entry, since each packet here is shorter than 255
        // bytes. The packet block therefore starts 28 bytes into its page.
        EXPECT_EQ(page->headerLength(), 28u);
        ASSERT_EQ(page->childCount(), kinds[i] ? 1u : 0u);
        if (kinds[i]) {
            EXPECT_EQ(page->child(0)->id, kinds[i]);
            EXPECT_EQ(page->child(0)->start, at + 28);
            EXPECT_EQ(page->child(0)->size, pages[i].size() - 28);
        }
        at += pages[i].size();
    }
    // The two header pages have no granule position, so the first page to count is the third, at
    // the summed size of the first two.
    EXPECT_EQ(stream->firstGranulePage, pages[0].size() + pages[1].size());

    const WAVEFORMATEX* f = stream->format();
    ASSERT_NE(f, nullptr);
    // The 18 bytes of WAVEFORMATEX followed by the 8 extra bytes that cbSize announces.
    EXPECT_EQ(stream->formatLength(), 26u);
    EXPECT_EQ(f->wFormatTag, 0x676F);
    EXPECT_EQ(f->nChannels, 2);
    EXPECT_EQ(f->nSamplesPerSec, 44100u);
    // The expected rates in this file fit nominal bit rate / 4 / channels: here 128000 / 4 / 2 =
    // 16000. The mono cases of the next test expect 16000 from 64000, so the rate is not simply
    // the bit rate divided by 8.
    EXPECT_EQ(f->nAvgBytesPerSec, 16000u);
    // Two channels of 16-bit samples: 2 * 16 / 8 = 4.
    EXPECT_EQ(f->nBlockAlign, 4);
    EXPECT_EQ(f->wBitsPerSample, 16);
    EXPECT_EQ(f->cbSize, 8);
    const u16 extra[4] = {0x0913, 0x2001, 0x0910, 0x2001};
    EXPECT_EQ(0, memcmp(reinterpret_cast<const u8*>(f) + 18, extra, 8));

    // The page's table runs from its start; its segment array is as long as its segment table.
    u64 offset = 0, size = 0;
    // The call hands back the table along with the file offset it is based on; row offsets count
    // from that base. A row with a null name ends the table.
    const FieldDescriptor* rows = stream->child(2)->secondRecord(&offset, &size);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(offset, stream->child(2)->start);
    EXPECT_STREQ(rows[8].name, "Segment Size");
    EXPECT_EQ(rows[8].offset, 27u);
    EXPECT_EQ(rows[8].size, 1u);
    EXPECT_EQ(rows[9].name, nullptr);
    // The identification header's table.
    rows = stream->child(0)->child(0)->secondRecord(&offset, &size);
    ASSERT_NE(rows, nullptr);
    EXPECT_STREQ(rows[4].name, "Frequency");
    // The packet type and "vorbis" take 7 bytes, the version 4 and the channel count 1, which puts
    // the sample rate at 12.
    EXPECT_EQ(rows[4].offset, 12u);
    EXPECT_STREQ(rows[5].name, "Max BitRate");
}

// Each case is one first page followed by an audio page with granule position 5. The tag follows
// the maximum bit rate: 0xFFFFFFFF gives 0x674F, while 96000 gives 0x676F. An unset or negative
// nominal rate gives 0 bytes per second, and so does a channel count of 0. A continued or cut
// identification packet gives no format at all.
TEST(OggBlocks, IdentificationHeaderCases) {
    struct Case {
        const char* what;
        std::string bytes;
        bool strict;
        bool hasFormat;
        // These and bytesPerSecond are compared only when hasFormat is true; the other rows fill
        // them with 0.
        u16 tag, channels, blockAlign;
        u32 bytesPerSecond;
        // Blocks expected inside the first page. A cut identification or a video or text header
        // still gets its block without yielding a format, while a continued packet or an unknown
        // name gets none. It is not checked for strict reads, which keep no pages.
        u32 pageChildren;
    } cases[] = {
        {"maximum -1", oggPage(vorbisIdentification(1, 8000, 0xFFFFFFFF, 64000, 0)), false, true, 0x674F, 1, 2, 16000, 1},
        {"maximum set", oggPage(vorbisIdentification(1, 8000, 96000, 64000, 0)), false, true, 0x676F, 1, 2, 16000, 1},
        {"no channels", oggPage(vorbisIdentification(0, 8000, 96000, 64000, 0)), false, true, 0x676F, 0, 0, 0, 1},
        {"nominal unset (-1)", oggPage(vorbisIdentification(2, 8000, 96000, 0xFFFFFFFF, 0)), false, true, 0x676F, 2, 4, 0, 1},
        {"nominal negative", oggPage(vorbisIdentification(2, 8000, 96000, 0xFFFF0000, 0)), false, true, 0x676F, 2, 4, 0, 1},
        {"strict: no pages kept", oggPage(vorbisIdentification(2, 8000, 96000, 64000, 0)), true, true, 0x676F, 2, 4, 8000, 0},
        {"continued packet", oggPage(vorbisIdentification(2, 8000, 96000, 64000, 0), 1), false, false, 0, 0, 0, 0, 0},
        {"cut identification", oggPage(vorbisIdentification(2, 8000, 96000, 64000, 0).substr(0, 20)), false, false, 0, 0, 0, 0, 1},
        {"video header", oggPage(std::string("\x01video\0\0\0", 9) + std::string(60, 'v')), false, false, 0, 0, 0, 0, 1},
        {"text header", oggPage(std::string("\x01text\0\0\0\0", 9) + std::string(60, 't')), false, false, 0, 0, 0, 0, 1},
        {"other type 1", oggPage(std::string("\x01other\0\0\0", 9) + std::string(60, 'o')), false, false, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NoteSink sink;
        std::string bytes = c.bytes + oggPage(audioPacket, 0, 5);
        // Passing a sink is what makes the read strict.
        Parsed p("a.ogg", bytes, c.strict ? &sink : nullptr);
        OggStreamBlock* stream = streamOf(p);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->size, bytes.size());
        // A strict read drops the page blocks, yet the format and the first granule page checked
        // below must still be found.
        EXPECT_EQ(stream->childCount(), c.strict ? 0u : 2u);
        EXPECT_EQ(stream->firstGranulePage, c.bytes.size());
        EXPECT_EQ(p.root->fileKind, BlockId::Ogg);
        // Asserted, not just expected, because the pointer is dereferenced below whenever a format
        // is due.
        ASSERT_EQ(stream->format() != nullptr, c.hasFormat);
        if (!c.strict) {
            EXPECT_EQ(stream->child(0)->childCount(), c.pageChildren);
        }
        if (!c.hasFormat) continue;
        const WAVEFORMATEX* f = stream->format();
        EXPECT_EQ(f->wFormatTag, c.tag);
        EXPECT_EQ(f->nChannels, c.channels);
        EXPECT_EQ(f->nBlockAlign, c.blockAlign);
        EXPECT_EQ(f->nAvgBytesPerSec, c.bytesPerSecond);
    }
    Parsed video("a.ogg", oggPage(std::string("\x01video\0\0\0", 9) + std::string(60, 'v')));
    BlockBase* header = streamOf(video)->child(0)->child(0);
    GString name;
    header->displayName(name);
    EXPECT_STREQ(name.c_str(), "Ogg Video Data");
    // The packet holds 9 + 60 = 69 bytes, so a header of 53 fits inside it.
    EXPECT_EQ(header->headerLength(), 53u);
}

// Builds comment packets whose counts and lengths claim more than the packet holds, and checks
// that the row table stops at the last entry that fits.
TEST(OggBlocks, CommentRowsStayInsideTheirPacket) {
    struct Case {
        const char* what;
        std::string packet;
        u32 rows;  // with the ending record
        // Offset of the "Terminator" row. With no comments it is 7 + 4 + 3 + 4 = 18: the packet's
        // start, the caption length, "abc" and the comment count. "A=1" adds 4 + 3 to make 25, and
        // "BB=22" adds 4 + 5 to make 34. Each comment that fits also adds two rows, so 7 becomes
        // 9, then 11.
        u64 lastOffset;
    } cases[] = {
        {"no comments", vorbisComments("abc", 0, {}), 7, 18},
        {"two comments", vorbisComments("abc", 2, {"A=1", "BB=22"}), 11, 34},
        {"count all ones", vorbisComments("abc", 0xFFFFFFFF, {"A=1", "BB=22"}), 11, 34},
        {"a length past the packet", vorbisComments("abc", 2, {"A=1"}) + le32(0x7FFFFFFF), 9, 25},
        {"caption past the packet", std::string("\x03vorbis", 7) + le32(0xFFFFFF00) + "xyz", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Parsed p("a.ogg", oggPage(c.packet));
        OggStreamBlock* stream = streamOf(p);
        ASSERT_NE(stream, nullptr);
        ASSERT_EQ(stream->child(0)->childCount(), 1u);
        BlockBase* comment = stream->child(0)->child(0);
        EXPECT_EQ(comment->id, BlockId::OggComment);
        // The 7 bytes of type and "vorbis" plus the 4-byte caption length.
        EXPECT_EQ(comment->headerLength(), 11u);
        u64 offset = 0, size = 0;
        const FieldDescriptor* rows = comment->secondRecord(&offset, &size);
        ASSERT_NE(rows, nullptr);
        u32 n = 0;
        // The walk relies on the closing record with a null name, so n ends as the number of real
        // rows.
        while (rows[n].name) {
            // No row reaches past the packet.
            EXPECT_LE(rows[n].offset + rows[n].size, comment->size) << rows[n].name;
            ++n;
        }
        // The case with an overlong caption states no row count; for it only the bound checked in
        // the loop matters.
        if (!c.rows) continue;
        EXPECT_EQ(n + 1, c.rows);
        EXPECT_STREQ(rows[n - 1].name, "Terminator");
        EXPECT_EQ(rows[n - 1].offset, c.lastOffset);
    }
}

// Links of a chained file: a page that begins a stream (header type 2) after pages of data starts
// a stream block of its own, whose format is its own first identification header's; pages that
// begin streams together (a link of several streams) stay one link, as does a file without such
// flags. Strict reads split the same way.
TEST(OggBlocks, ChainedLinksKeepTheirFormats) {
    // After the packet come the header type, the granule position, the page number and the
    // stream's serial number. Type 2 marks a page that begins a stream.
    const std::string stereo = oggPage(vorbisIdentification(2, 44100, 0xFFFFFFFF, 128000, 0), 2, 0, 0, 1);
    const std::string mono = oggPage(vorbisIdentification(1, 22050, 0xFFFFFFFF, 64000, 0), 2, 0, 0, 2);
    // Header type 4 marks the last page of a stream.
    const std::string data1 = oggPage(audioPacket, 0, 1000, 1, 1) + oggPage(audioPacket, 4, 2000, 2, 1);
    const std::string data2 = oggPage(audioPacket, 0, 500, 1, 2) + oggPage(audioPacket, 4, 900, 2, 2);
    const std::string linked = stereo + data1, second = mono + data2;
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<u64> sizes;  // of the stream blocks, end to end from 0 (0: the whole file)
        // One entry per size: the channels and sample rate of the block's own first identification
        // header. For streams begun together that is the stereo one, as its page comes first.
        std::vector<std::pair<u16, u32>> formats;
    } cases[] = {
        {"two links", linked + second, {linked.size(), second.size()}, {{2, 44100}, {1, 22050}}},
        {"three links", linked + second + linked, {linked.size(), second.size(), linked.size()},
         {{2, 44100}, {1, 22050}, {2, 44100}}},
        {"two streams begun together", stereo + mono + data1 + data2, {0}, {{2, 44100}}},
        {"no begin flags", oggPage(vorbisIdentification(1, 8000, 1, 2, 3)) + data1 + oggPage(vorbisIdentification(2, 48000, 1, 2, 3)),
         {0}, {{1, 8000}}},
    };
    for (const Case& c : cases) {
        for (bool strict : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (strict ? " strict" : ""));
            NoteSink sink;
            Parsed p("a.ogg", c.bytes, strict ? &sink : nullptr);
            u64 at = 0;
            for (size_t i = 0; i < c.sizes.size(); ++i) {
                auto* stream = dynamic_cast<OggStreamBlock*>(p.child((u32)i));
                ASSERT_NE(stream, nullptr);
                // A size of 0 can stand for the whole file because such a case has only one stream
                // block.
                const u64 size = c.sizes[i] ? c.sizes[i] : c.bytes.size();
                EXPECT_EQ(stream->start, at);
                EXPECT_EQ(stream->size, size);
                at += size;
                ASSERT_NE(stream->format(), nullptr);
                EXPECT_EQ(stream->format()->nChannels, c.formats[i].first);
                EXPECT_EQ(stream->format()->nSamplesPerSec, c.formats[i].second);
            }
            EXPECT_EQ(at, c.bytes.size());
            // A normal read appends the [EOF] block after the streams; a strict read does not.
            EXPECT_EQ(p.root->childCount(), c.sizes.size() + (strict ? 0 : 1));
        }
    }
}

// Checks the parser against a real encoder's output. Sizes and bit rate depend on the encoder, so
// the test compares structure and sums, not fixed numbers.
TEST(OggBlocks, StreamMadeBySox) {
    TempDir dir;
    const std::string path = dir.file("tone.ogg");
    ASSERT_EQ(runSox("-n -r 22050 -c 2 \"" + unixPath(path) + "\" synth 2 sine 440"), 0);
    Parsed p("tone.ogg", readWholeFile(path));
    OggStreamBlock* stream = streamOf(p);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->size, p.root->size);
    // Takes the text after the last space of the layout, which is its last block: an [EOF] of no
    // length at the very end of the file.
    EXPECT_EQ(p.layout().substr(p.layout().rfind(' ') + 1), "[EOF]@" + std::to_string(p.root->size) + "+0");
    // Guards the accesses to children 0 and 1 below and leaves room for at least one page of audio
    // after the two headers.
    ASSERT_GE(stream->childCount(), 3u);
    EXPECT_EQ(stream->child(0)->child(0)->id, BlockId::OggAudio);
    EXPECT_EQ(stream->child(1)->child(0)->id, BlockId::OggComment);
    EXPECT_GT(stream->firstGranulePage, 0u);
    const WAVEFORMATEX* f = stream->format();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->nChannels, 2);
    EXPECT_EQ(f->nSamplesPerSec, 22050u);
    EXPECT_GT(f->nAvgBytesPerSec, 0u);
    // The pages lie end to end.
    u64 at = 0;
    for (u32 i = 0; i < stream->childCount(); ++i) {
        EXPECT_EQ(stream->child(i)->start, at);
        at += stream->child(i)->size;
    }
    // Together with the loop this shows that the pages cover the stream without gaps or leftover
    // bytes.
    EXPECT_EQ(at, stream->size);
}

TEST(OggBlocks, PagesInsideAWave) {
    // An Ogg format whose "fmt " chunk carries the header pages after its 26 bytes, and data pages.
    WAVEFORMATEX f = {};
    f.wFormatTag = 0x6750;
    f.nChannels = 1;
    f.nSamplesPerSec = 8000;
    f.cbSize = 8;
    const std::string headers = oggPage(vorbisIdentification(1, 8000, 1, 2, 3));
    // 18 bytes of structure and 8 of extra data make the 26 bytes after which the header pages
    // begin.
    const std::string format = formatBytes(f, 18) + std::string(8, 'o') + headers;
    const std::string data = oggPage(audioPacket, 0, 7) + oggPage(audioPacket, 0, 9);
    Parsed p("a.wav", riffList("RIFF", "WAVE", chunk("fmt ", format) + chunk("data", data)));
    BlockBase* form = p.child(0);
    ASSERT_NE(form, nullptr);
    // The pages inside the WAVE decide the file's kind, not the RIFF form around them.
    EXPECT_EQ(fourCCString(p.root->fileKind), "OggS");
    BlockBase* fmt = form->child(0);
    ASSERT_EQ(fmt->childCount(), 1u);
    EXPECT_EQ(fmt->child(0)->id, BlockId::Ogg);
    // The chunk's id and size take 8 bytes, and the 26 format bytes follow them.
    EXPECT_EQ(fmt->child(0)->start, fmt->start + 8 + 26);
    EXPECT_EQ(fmt->child(0)->size, headers.size());
    BlockBase* dataBlock = form->child(1);
    ASSERT_EQ(dataBlock->childCount(), 1u);
    OggStreamBlock* pages = dynamic_cast<OggStreamBlock*>(dataBlock->child(0));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->start, dataBlock->start + 8);
    EXPECT_EQ(pages->childCount(), 2u);
    // The position counts from the start of the file, not of the stream. The first data page
    // already has a granule position, 7, so the result is the stream's own start and not 0.
    EXPECT_EQ(pages->firstGranulePage, pages->start);
}
