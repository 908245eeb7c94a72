// The file structure over small files: the parse order and its cases (unknown bytes, cut RIFF sizes,
// ID3 tags alone and in front of MPEG data, the frame scan by extension, strict refusals), the file
// kinds, the reports byte for byte (names from the file escaped in markup), the stream walk, crafted
// files within their block and read bounds, and a bounded mutation loop in which every block stays
// inside its parent and the file and every input's blocks and reads stay within a bound by its size.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "core/block_data_source.h"
#include "tests/tools/analyzer_bytes.h"
#include "tools/dls_blocks.h"
#include "tools/id3_blocks.h"
#include "tools/instrument_blocks.h"
#include "tools/mpeg_block.h"
#include "tools/ogg_blocks.h"

namespace {
// An MPEG-1 Layer III header of 128 kbit/s at 44100 Hz without padding. Its frame is 144 * 128000
// / 44100 = 417 bytes, hence the 417 passed to mpegFrame wherever a frame of its natural length is
// wanted.
const std::string frame3 = bytesOf({0xFF, 0xFB, 0x90, 0x64});
// The layer bits of the second byte make this one Layer II, at the same bit rate and sample rate.
const std::string frame2 = bytesOf({0xFF, 0xFD, 0x80, 0x0C});

// The size bytes are passed raw, so that a test can claim a size its body does not have. ID3v2
// keeps 7 bits in each: 00 00 02 01 is 2 * 128 + 1 = 257 bytes of body, and 267 with the 10-byte
// header. The literal needs its explicit length because it holds zero bytes.
std::string id3v2(const std::string& sizeBytes, const std::string& body) {
    return std::string("ID3\x03\x00\x00", 6) + sizeBytes + body;
}
// The tag is a fixed 128 bytes, so resize pads a short title with zeros and would cut one of more
// than 125 characters.
std::string id3v1(const char* title) {
    std::string tag = std::string("TAG") + title;
    tag.resize(128, '\0');
    return tag;
}
// Extra takes whole chunks and goes behind the data chunk, so the samples begin at 12 + 24 + 8 =
// 44 whatever it holds. Four bytes of samples without extra make a file of 48 bytes.
std::string pcmWave(const std::string& samples, const std::string& extra = "") {
    return riffList("RIFF", "WAVE", chunk("fmt ", pcmFmt(1, 8000, 16)) + chunk("data", samples) + extra);
}
// Kinds are compared as their four characters, in memory order, so that a failed check prints
// letters instead of a number. A kind of 0 becomes four zero bytes, not an empty string.
std::string fourCCString(u32 id) { return std::string(reinterpret_cast<const char*>(&id), 4); }
}  // namespace

// These parses are lenient, as no sink is passed, and their handler answers false when asked
// whether to go on.
TEST(FileStructure, ParseOrderCases) {
    struct Case {
        const char* what;
        const char* name;
        std::string bytes;
        // The root's children in file order, each as name@start+size. They need not cover the
        // file: "ID3v2 Tag@0+10 [EOF]@50+0" is a parse that ended after 10 of 50 bytes and still
        // set its end marker at the file's end.
        std::string layout;
        // The kind expected for the whole file. It need not be that of the first block: an Ogg
        // stream followed by a WAVE form counts as WAVE, and an empty file has kind 0.
        u32 kind;
    } cases[] = {
        {"10 unknown bytes", "a.bin", "0123456789", "[Unknown]@0+10 [EOF]@10+0", BlockId::Unknown},
        {"empty file", "a.bin", "", "[EOF]@0+0", 0},
        {"RIFF size past the end is cut", "a.wav",
         riffList("RIFF", "WAVE", chunk("fmt ", pcmFmt(1, 8000, 16))).substr(0, 4) + le32(5000) + "WAVE" +
             chunk("fmt ", pcmFmt(1, 8000, 16)),
         "RIFF Block: RIFF.WAVE@0+36 [EOF]@36+0", ChunkId::Wave},
        {"RIFF size all ones", "a.wav", std::string("RIFF") + le32(0xFFFFFFFF) + "WAVE" + chunk("abcd", "xy"),
         "RIFF Block: RIFF.WAVE@0+22 [EOF]@22+0", ChunkId::Wave},
        {"RIFF header cut short", "a.wav", std::string("RIFF") + le32(4), "[Unknown]@0+8 [EOF]@8+0", BlockId::Unknown},
        {"only an ID3v1 tail", "a.bin", id3v1("song"), "ID3v1 Tag@0+128 [EOF]@128+0", BlockId::Id3v1},
        // A tag asks for a frame scan; without a frame the handler (answering false here) ends the parse.
        {"ID3v2 of 2000000 bytes: the header", "a.bin", id3v2(bytesOf({0x00, 0x7A, 0x12, 0x00}), std::string(40, 0)),
         "ID3v2 Tag@0+10 [EOF]@50+0", BlockId::Id3v2},
        {"ID3v2 of 00 00 02 01", "a.bin", id3v2(bytesOf({0, 0, 2, 1}), std::string(257, 'i')) + "tail",
         "ID3v2 Tag@0+267 [Unknown]@267+4 [EOF]@271+0", BlockId::Unknown},
        {"ID3v2 past the end: the header", "a.bin", id3v2(bytesOf({0, 0, 2, 1}), std::string(100, 'i')),
         "ID3v2 Tag@0+10 [EOF]@110+0", BlockId::Id3v2},
        {"ID3-tagged MPEG with a tail", "song.mp3",
         id3v2(bytesOf({0, 0, 0, 20}), std::string(20, 'i')) + mpegFrame(frame3, 417) + mpegFrame(frame3, 417) +
             id3v1("song"),
         "ID3v2 Tag@0+30 MP3@30+834 ID3v1 Tag@864+128 [EOF]@992+0", BlockId::Mp3},
        {"MPEG frame at the start, any name", "a.bin", mpegFrame(frame3, 417), "MP3@0+417 [EOF]@417+0", BlockId::Mp3},
        {"MP2 is scanned", "A.MP2", std::string(300, 'x') + mpegFrame(frame2, 8000),
         "[Unknown]@0+300 MP3@300+8000 [EOF]@8300+0", BlockId::Mp3},
        {"mp3 is scanned", "a.Mp3", std::string(300, 'x') + mpegFrame(frame3, 8000),
         "[Unknown]@0+300 MP3@300+8000 [EOF]@8300+0", BlockId::Mp3},
        {"wav is not", "a.wav", std::string(300, 'x') + mpegFrame(frame3, 8000), "[Unknown]@0+8300 [EOF]@8300+0",
         BlockId::Unknown},
        {"an Ogg stream then a WAVE form", "a.bin", oggPage("abc") + pcmWave("abcd"),
         "Ogg@0+31 RIFF Block: RIFF.WAVE@31+48 [EOF]@79+0", ChunkId::Wave},
        {"a DLS collection", "a.dls", riffList("RIFF", "DLS ", chunk("colh", le32(1))),
         "RIFF Block: RIFF.DLS@0+24 [EOF]@24+0", ChunkId::Dls},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Parsed p(c.name, c.bytes);
        ASSERT_NE(p.root, nullptr);
        // The root spans the real file, even where a RIFF header claims 5000 bytes or 0xFFFFFFFF.
        EXPECT_EQ(p.root->size, c.bytes.size());
        EXPECT_EQ(p.layout(), c.layout);
        EXPECT_EQ(fourCCString(p.root->fileKind), fourCCString(c.kind));
    }
}

TEST(FileStructure, MpegScanFailureGoesThroughTheHandler) {
    // An ID3v2 tag asks for a scan; no frame within the window: the handler decides.
    const std::string bytes = id3v2(bytesOf({0, 0, 0, 0}), "") + std::string(200000, 'x');
    // Without the fourth argument the handler refuses to go on, so the 200000 bytes behind the tag
    // get no block.
    Parsed stops("a.bin", bytes);
    EXPECT_EQ(stops.layout(), "ID3v2 Tag@0+10 [EOF]@200010+0");
    ASSERT_FALSE(stops.handler.reports.empty());
    EXPECT_NE(stops.handler.lastText().find(mmText(MmText::NoMpegFrame)), std::string::npos);
    // With true as the fourth argument the handler lets the parse go on. The rest then becomes one
    // MP3 block although no frame was found, behind an empty unknown block at the place where the
    // scan began.
    Parsed goesOn("a.bin", bytes, nullptr, true);
    EXPECT_EQ(goesOn.layout(), "ID3v2 Tag@0+10 [Unknown]@10+0 MP3@10+200000 [EOF]@200010+0");
}

TEST(FileStructure, StrictReads) {
    // Passing a sink is what makes a parse strict; the cases below that leave it out are lenient.
    NoteSink sink;
    // Too short.
    Parsed shortFile("a.wav", "0123456789", &sink);
    ASSERT_EQ(shortFile.handler.reports.size(), 1u);
    EXPECT_NE(shortFile.handler.lastText().find(mmText(MmText::FileTooShort)), std::string::npos);
    // The same 10 bytes read leniently give an unknown block and an end marker; here there is no
    // block at all.
    EXPECT_EQ(shortFile.layout(), "");
    // A form other than WAVE and DLS ends the loop; no end marker.
    Parsed avi("a.avi", riffList("RIFF", "AVI ", chunk("abcd", "12345678")) + std::string(20, 'z'), &sink);
    // The form is not kept as a RIFF block: its 12 + 16 = 28 bytes and the 20 behind it fall into
    // one unknown block of 48.
    EXPECT_EQ(avi.layout(), "[Unknown]@0+48");
    // A second RIFF: the error, then what the handler says.
    const std::string two = pcmWave("abcd") + pcmWave("efgh");
    Parsed stops("a.wav", two, &sink);
    // The refused second form stays in the tree as 48 unknown bytes, so the blocks still reach the
    // file's end, but a strict parse adds no end marker.
    EXPECT_EQ(stops.layout(), "RIFF Block: RIFF.WAVE@0+48 [Unknown]@48+48");
    EXPECT_NE(stops.handler.lastText().find(mmText(MmText::SecondRiffForm)), std::string::npos);
    Parsed goesOn("a.wav", two, &sink, true);
    EXPECT_EQ(goesOn.layout(), "RIFF Block: RIFF.WAVE@0+48 RIFF Block: RIFF.WAVE@48+48");
    // Lenient: both forms without a word.
    Parsed lenient("a.wav", two);
    EXPECT_TRUE(lenient.handler.reports.empty());
    // Two forms and the end marker.
    EXPECT_EQ(lenient.root->childCount(), 3u);
}

TEST(FileStructure, ReportsByteForByte) {
    // The sizes are 30 (a 10-byte header and 20 of body), 417 and 128, so the blocks start at 0,
    // 1EH and 1BFH and the file ends at 575, which is 23FH.
    Parsed mp3("song.mp3", id3v2(bytesOf({0, 0, 0, 20}), std::string(20, 'i')) + mpegFrame(frame3, 417) + id3v1("s"));
    EXPECT_EQ(mp3.report(ReportKind::Text),
              "File Size: 575\r\n"
              "00000000H:     ID3v2 Tag: Block size: 30\r\n"
              "0000001EH:     MP3: Block size: 417\r\n"
              "000001BFH:     ID3v1 Tag: Block size: 128\r\n"
              "0000023FH:     [EOF]: Block size: 0\r\n");
    EXPECT_EQ(mp3.report(ReportKind::Html),
              "<html><head></head><body>File Size: 575\r\n<UL>"
              "<li>00000000H: ID3v2 Tag: Block size: 30\r\n"
              "<li>0000001EH: MP3: Block size: 417\r\n"
              "<li>000001BFH: ID3v1 Tag: Block size: 128\r\n"
              "<li>0000023FH: [EOF]: Block size: 0\r\n"
              "</UL></body></html>\r\n");
    // An XML offset range ends at the first byte after the block, so each end here equals the next
    // start, and the empty end marker has the same number twice.
    EXPECT_EQ(mp3.report(ReportKind::Xml),
              "<?xml version=\"1.0\"?><FILE Size=\"575\">\r\n"
              "<ID3v2Tag Offset=\"00000000H..0000001EH\" BlockSize=\"30\"/>\r\n"
              "<MP3 Offset=\"0000001EH..000001BFH\" BlockSize=\"417\"/>\r\n"
              "<ID3v1Tag Offset=\"000001BFH..0000023FH\" BlockSize=\"128\"/>\r\n"
              "<EOF Offset=\"0000023FH..0000023FH\" BlockSize=\"0\"/>\r\n"
              "</FILE>\r\n");

    // A tagged WAVE: the RIFF lines are the RIFF reader's, nested under the file's.
    Parsed wave("a.wav", pcmWave("abcd", riffList("LIST", "INFO", chunk("INAM", std::string("Song\0", 5)))) +
                             "junk");
    // INAM holds 5 bytes, an odd number, so a pad byte follows it. Its block size of 13 leaves the
    // pad out, while the content size of its list counts it: 8 + 5 + 1 = 14. That is why INAM ends
    // at 49H and its list closes at 4AH.
    EXPECT_EQ(wave.report(ReportKind::Text),
              "File Size: 78\r\n"
              "00000000H:     RIFF Block: 'RIFF.WAVE' Block size: 74, Content size: 62, Items: 3\r\n"
              "0000000CH:     {\r\n"
              "0000000CH:         RIFF Block: 'fmt '      Block size: 24, Content size: 16, Content from address: 00000014H\r\n"
              "00000024H:         RIFF Block: 'data'      Block size: 12, Content size: 4, Content from address: 0000002CH\r\n"
              "00000030H:         RIFF Block: 'LIST.INFO' Block size: 26, Content size: 14, Items: 1\r\n"
              "0000003CH:         {\r\n"
              "0000003CH:             RIFF Block: 'INAM'      Block size: 13, Content size: 5, Content from address: 00000044H\r\n"
              "0000004AH:         }\r\n"
              "0000004AH:     }\r\n"
              "0000004AH:     Unknown Data: Block size: 4\r\n"
              "0000004EH:     [EOF]: Block size: 0\r\n");
    // Element names drop the padding blank of an id, so 'fmt ' becomes fmt. The closing tag of a
    // form or list repeats its full name, form type included, and both spellings have to stay the
    // same.
    EXPECT_EQ(wave.report(ReportKind::Xml),
              "<?xml version=\"1.0\"?><FILE Size=\"78\">\r\n"
              "<RIFF.WAVE Offset=\"00000000H..0000004AH\" BlockSize=\"74\" ContentSize=\"62\" Items=\"3\">\r\n"
              "<fmt Offset=\"0000000CH..00000024H\" BlockSize=\"24\" ContentSize=\"16\" ContentFromAddress=\"00000014H\"/>\r\n"
              "<data Offset=\"00000024H..00000030H\" BlockSize=\"12\" ContentSize=\"4\" ContentFromAddress=\"0000002CH\"/>\r\n"
              "<LIST.INFO Offset=\"00000030H..0000004AH\" BlockSize=\"26\" ContentSize=\"14\" Items=\"1\">\r\n"
              "<INAM Offset=\"0000003CH..00000049H\" BlockSize=\"13\" ContentSize=\"5\" ContentFromAddress=\"00000044H\"/>\r\n"
              "</LIST.INFO>\r\n"
              "</RIFF.WAVE>\r\n"
              "<UNKNOWN Offset=\"0000004AH..0000004EH\" BlockSize=\"4\"/>\r\n"
              "<EOF Offset=\"0000004EH..0000004EH\" BlockSize=\"0\"/>\r\n"
              "</FILE>\r\n");
}

// Ids, form types and stream titles from the file are written as entities in the HTML and XML
// reports, and as they are in the text report.
TEST(FileStructure, NamesFromTheFileAreEscapedInMarkup) {
    // The two ids and the form type hold between them the five characters with a meaning in
    // markup. The first chunk takes 8 + 2 bytes from 0CH, which puts the list at 16H.
    Parsed wave("a.wav", riffList("RIFF", "WAVE", chunk("<b>&", "xy") + riffList("LIST", "\"'<>", chunk("a&b\"", ""))));
    const std::string html = wave.report(ReportKind::Html), xml = wave.report(ReportKind::Xml),
                      text = wave.report(ReportKind::Text);
    EXPECT_NE(html.find("<li>0000000CH: RIFF Block: '&lt;b&gt;&amp;' Block size: 10,"), std::string::npos) << html;
    // The bold tags around a list's name are the report's own and must stay unescaped; only the
    // name between them comes from the file.
    EXPECT_NE(html.find("<li>00000016H: RIFF Block: <b>LIST.&quot;&#39;&lt;&gt;</b> Items: 1,"), std::string::npos) << html;
    EXPECT_NE(html.find("End of <b>LIST.&quot;&#39;&lt;&gt;</b>"), std::string::npos) << html;
    EXPECT_NE(html.find("RIFF Block: 'a&amp;b&quot;' "), std::string::npos) << html;
    EXPECT_NE(xml.find("<&lt;b&gt;&amp; Offset=\"0000000CH..00000016H\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<LIST.&quot;&#39;&lt;&gt; Offset="), std::string::npos) << xml;
    EXPECT_NE(xml.find("</LIST.&quot;&#39;&lt;&gt;>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<a&amp;b&quot; Offset="), std::string::npos) << xml;
    for (const std::string* markup : {&html, &xml}) {
        // Searching for a bare <b> would hit the report's own bold tags, so the search is for the
        // whole raw id, with its ampersand.
        EXPECT_EQ(markup->find("<b>&"), std::string::npos);
        EXPECT_EQ(markup->find("\"'<>"), std::string::npos);
    }
    EXPECT_NE(text.find("RIFF Block: '<b>&'"), std::string::npos) << text;
    EXPECT_NE(text.find("'LIST.\"'<>'"), std::string::npos) << text;

    // A stream title of the codec library.
    u8 entry[pluginEntryBytes] = {};
    // The title begins at byte 12 of an entry; 21 bytes are its 20 characters and the terminator.
    memcpy(entry + 12, "<i>Tom & \"Jerry\"</i>", 21);
    // A lambda that is to become a plain function pointer cannot capture, so the entry reaches it
    // through a static. The static is assigned in a statement of its own because an initializer
    // would run just once, and a repeated test would then use the address of an entry that is
    // gone.
    static const u8* entries;
    entries = entry;
    codecParseFile = [](const char*, const CodecStreamEntry** out) -> int32_t {
        *out = reinterpret_cast<const CodecStreamEntry*>(entries);
        return 1;
    };
    Parsed stream("a.xyz", std::string(100, 'q'));
    // The hook is global. The parse has already run in the constructor above, so it is cleared
    // here, before it can answer for files of other tests.
    codecParseFile = nullptr;
    EXPECT_NE(stream.report(ReportKind::Html).find("Stream 0: &lt;i&gt;Tom &amp; &quot;Jerry&quot;&lt;/i&gt;: Block size: 100"),
              std::string::npos)
        << stream.report(ReportKind::Html);
    EXPECT_NE(stream.report(ReportKind::Text).find("Stream 0: <i>Tom & \"Jerry\"</i>: Block size: 100"), std::string::npos);
}

TEST(FileStructure, SoundStreams) {
    // A WAVE with a title, an MPEG WAVE, a WAVE whose data precedes its format, and an own file.
    const std::string titled =
        pcmWave("abcd", riffList("LIST", "INFO", chunk("INAM", std::string("Song\0", 5))) +
                            chunk("mif ", std::string(56, 'm') + std::string("hello\0", 6)));
    Parsed p("a.wav", titled);
    SoundStreamWalker walker(p.root.get());
    SoundStreamInfo s;
    ASSERT_TRUE(findFirstSoundStream(walker, s));
    // The offset is that of the samples, not of their chunk: 12 bytes of form header, 24 of "fmt "
    // and 8 of the data chunk's header.
    EXPECT_EQ(s.dataOffset, 44u);
    EXPECT_EQ(s.dataSize, 4u);
    ASSERT_NE(s.format, nullptr);
    EXPECT_EQ(s.format->wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_STREQ(s.title.c_str(), "Song");
    BlockBase* form = p.child(0);
    EXPECT_EQ(s.topBlock, form);
    // The top index counts among the root's children, while the format and data indexes below
    // count among the children of the form.
    EXPECT_EQ(s.topIndex, 0u);
    EXPECT_EQ(s.formatBlock, form->child(0));
    EXPECT_EQ(s.formatIndex, 0u);
    EXPECT_EQ(s.dataBlock, form->child(1));
    EXPECT_EQ(s.dataIndex, 1u);
    ASSERT_NE(s.instrumentBlock, nullptr);
    // The instrument text starts after the first 56 bytes of the "mif " chunk, and its terminator
    // is not part of it.
    EXPECT_STREQ(static_cast<WaveInstrumentBlock*>(s.instrumentBlock)->text.c_str(), "hello");
    EXPECT_FALSE(walker.next(s));

    // Only the tag and the channel count are set, so the rate stays 0 and the block alone does not
    // describe a playable sound. The same block is used with a real frame behind it, which gives a
    // stream, and with four letters, which gives none and leaves the kind at WAVE.
    WAVEFORMATEX mpeg = {};
    mpeg.wFormatTag = 0x55;
    mpeg.nChannels = 2;
    const std::string mpegWave =
        riffList("RIFF", "WAVE", chunk("fmt ", formatBytes(mpeg, 18)) + chunk("data", mpegFrame(frame3, 417)));
    const std::string noMpeg = riffList("RIFF", "WAVE", chunk("fmt ", formatBytes(mpeg, 18)) + chunk("data", "abcd"));
    // A data chunk met before its format gives no stream, even though a valid "fmt " follows in
    // the same form.
    const std::string dataFirst = riffList("RIFF", "WAVE", chunk("data", "abcd") + chunk("fmt ", pcmFmt(1, 8000, 16)));
    struct Case {
        const char* what;
        std::string bytes;
        u32 streams;
        u32 kind;
        u16 tag;
    } cases[] = {
        {"MPEG in a WAVE: the format from the frame", mpegWave, 1, BlockId::Mp3, 0x55},
        {"tag 0x55 without a frame: no stream", noMpeg, 0, ChunkId::Wave, 0},
        {"data before fmt: no stream", dataFirst, 0, ChunkId::Wave, 0},
        {"two forms, lenient", pcmWave("ab") + titled, 2, ChunkId::Wave, 1},
        {"an Ogg stream", oggPage(vorbisIdentification(1, 8000, 0xFFFFFFFF, 64000, 0)), 1, BlockId::Ogg, 0x674F},
        {"a DLS wave pool", riffList("RIFF", "DLS ", riffList("LIST", "wvpl", riffList("LIST", "wave",
             chunk("fmt ", pcmFmt(1, 8000, 16)) + chunk("data", "abcd")))), 1, ChunkId::Dls, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Parsed q("a.bin", c.bytes);
        EXPECT_EQ(fourCCString(q.root->fileKind), fourCCString(c.kind));
        PointerArray streams;
        collectSoundStreams(q.root.get(), streams);
        EXPECT_EQ(streams.count, c.streams);
        // A case without streams has no first one to look at, so its tag of 0 is not compared.
        if (c.streams) {
            const SoundStreamInfo* first = streams.at<SoundStreamInfo>(0);
            ASSERT_NE(first->format, nullptr);
            EXPECT_EQ(first->format->wFormatTag, c.tag);
            EXPECT_NE(first->topBlock, nullptr);
        }
        // The collected records belong to the caller and are freed here; first must not be used
        // after this.
        freeSoundStreams(streams);
    }
}

// The Editor's reading of a file that is neither WAVE nor its own form: the strict parse's kind and
// its streams, where their data lie; a file without a stream gives none, a file the strict parse
// refuses no structure after its report.
TEST(FileStructure, StructureStreamsForTheEditor) {
    // A link: the page that begins it, then pages of data.
    const std::string link = oggPage(vorbisIdentification(1, 8000, 0xFFFFFFFF, 64000, 0), 2) +
                             oggPage(std::string(50, 'a'), 0, 1000, 1) + oggPage(std::string(50, 'a'), 4, 2000, 2);
    // Two frames of 417 bytes, hence the stream size of 834 below.
    const std::string frames = mpegFrame(frame3, 417) + mpegFrame(frame3, 417);
    struct Case {
        const char* what;
        const char* name;
        std::string bytes;
        u32 kind;
        std::vector<std::pair<u64, u64>> streams;  // data offset and size
        u16 tag;
        // False when the strict parse refuses the file: then no root comes back, the kind stays 0
        // and the handler gets exactly one report.
        bool parsed;
    } cases[] = {
        {"MPEG behind an ID3v2 tag and before an ID3v1 tail", "song.mp3",
         id3v2(bytesOf({0, 0, 0, 20}), std::string(20, 'i')) + frames + id3v1("s"), BlockId::Mp3, {{30, 834}}, 0x55,
         true},
        {"bare MPEG", "a.bin", frames, BlockId::Mp3, {{0, 834}}, 0x55, true},
        {"two Ogg links", "a.ogg", link + link, BlockId::Ogg, {{0, link.size()}, {link.size(), link.size()}}, 0x674F,
         true},
        {"text", "a.txt", std::string(40, 't'), BlockId::Unknown, {}, 0, true},
        {"too short", "a.mp3", "0123456789", 0, {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write(c.name, c.bytes);
        RecordingHandler handler;
        GFile file(&handler);
        ASSERT_TRUE(fileOpen(file, dir.file(c.name).c_str(), FileMode::Read));
        u32 kind = 0;
        std::vector<SoundStreamInfo> streams;
        // The caller owns the returned tree. The streams point to blocks in it, so it has to live
        // as long as they are read.
        std::unique_ptr<BlockBase> root(readStructureStreams(file, &kind, streams));
        // The file is closed before the results are checked, so the kind, the offsets and the
        // formats must already be in memory.
        fileCloseQuietly(file);
        EXPECT_EQ(root != nullptr, c.parsed);
        EXPECT_EQ(handler.reports.size(), c.parsed ? 0u : 1u);
        EXPECT_EQ(fourCCString(kind), fourCCString(c.kind));
        // This has to stop the test on a mismatch, since the loop below uses one index for both
        // lists.
        ASSERT_EQ(streams.size(), c.streams.size());
        for (size_t i = 0; i < streams.size(); ++i) {
            EXPECT_EQ(streams[i].dataOffset, c.streams[i].first);
            EXPECT_EQ(streams[i].dataSize, c.streams[i].second);
            ASSERT_NE(streams[i].format, nullptr);
            EXPECT_EQ(streams[i].format->wFormatTag, c.tag);
            ASSERT_NE(streams[i].topBlock, nullptr);
            // For bare MPEG and Ogg the data is the whole top block, so both start at the same
            // byte; in a WAVE the data lies 44 bytes or more into its form.
            EXPECT_EQ(streams[i].topBlock->start, c.streams[i].first);
        }
    }
}

TEST(FileStructure, OwnSoundFileStream) {
    const std::string format = pcmFmt(2, 8000, 16);
    // Four 4-byte fields and two 8-byte sizes make a header of 32 bytes. The format's 16 bytes
    // follow, so the samples start at 48, and 8 bytes are two frames of 16-bit stereo.
    const std::string bytes = std::string("RAVO") + le32(0) + le32(32) + le32(0) + le64(format.size()) + le64(8) +
                              format + std::string(8, 's');
    Parsed p("a.snd", bytes);
    EXPECT_EQ(fourCCString(p.root->fileKind), "RAVO");
    SoundStreamWalker walker(p.root.get());
    SoundStreamInfo s;
    ASSERT_TRUE(walker.next(s));
    EXPECT_EQ(s.dataOffset, 48u);
    EXPECT_EQ(s.dataSize, 8u);
    // The format and the data are blocks of their own inside the sound's block, in file order, as
    // in a WAVE form.
    EXPECT_EQ(s.formatIndex, 0u);
    EXPECT_EQ(s.dataIndex, 1u);
    EXPECT_EQ(s.topBlock, p.child(0));
}

namespace {
// The hook is a plain function pointer without a context argument, so a test hands its entries and
// their count over through these two. The entries stay the test's own, which is why the hook must
// be cleared before they go out of scope.
const u8* fakeEntries = nullptr;
int fakeCount = 0;
int32_t __cdecl fakeParse(const char*, const CodecStreamEntry** entries) {
    *entries = reinterpret_cast<const CodecStreamEntry*>(fakeEntries);
    return fakeCount;
}
}  // namespace

TEST(FileStructure, CodecLibraryStreams) {
    // Two entries, the second with a text that fills its entry without a terminator.
    u8 entries[2 * pluginEntryBytes] = {};
    // The first 124 bytes of an entry as words. The title covers words 3 to 27, from byte 12, and
    // the last three words are the sample rate, the bits per second and the channel count.
    u32 words[31] = {};
    words[2] = 1;
    words[28] = 22050;
    words[29] = 64000;
    words[30] = 2;
    memcpy(entries, words, sizeof words);
    memcpy(entries + 12, "First", 5);
    memcpy(entries + pluginEntryBytes, words, sizeof words);
    // This fill also overwrites the three words behind the title, so the second entry has no
    // usable rate or channel count and only its title is checked.
    memset(entries + pluginEntryBytes + 12, 'n', pluginEntryBytes - 12);
    fakeEntries = entries;
    fakeCount = 2;
    codecParseFile = fakeParse;
    Parsed p("a.xyz", std::string(1000, 'q'));
    // The parse reads the count while it runs, so p keeps its two streams and only the next parse
    // sees a library that finds nothing. That file is then read as if there were no library.
    fakeCount = 0;
    Parsed none("a.xyz", std::string(1000, 'q'));
    codecParseFile = nullptr;
    EXPECT_EQ(none.layout(), "[Unknown]@0+1000 [EOF]@1000+0");
    ASSERT_EQ(p.root->childCount(), 3u);
    EXPECT_EQ(p.child(0)->id, BlockId::PluginStream);
    EXPECT_EQ(p.root->fileKind, BlockId::PluginStream);
    GString name;
    p.child(0)->displayName(name);
    // The number shown comes with the entry, whose third word is 1; it is not the block's index,
    // which is 0 here.
    EXPECT_STREQ(name.c_str(), "Stream 1: First");
    // The title is cut to its field: the entry without the 12 bytes before it, the 12 of the three
    // words after it and one for the terminator.
    EXPECT_EQ(strlen(static_cast<PluginStreamBlock*>(p.child(1))->title()), pluginEntryBytes - 25);
    PointerArray streams;
    collectSoundStreams(p.root.get(), streams);
    ASSERT_EQ(streams.count, 2u);
    const SoundStreamInfo* s = streams.at<SoundStreamInfo>(0);
    EXPECT_STREQ(s->title.c_str(), "First");
    EXPECT_EQ(s->format->nSamplesPerSec, 22050u);
    // The entry's 64000 bits per second, divided by 8.
    EXPECT_EQ(s->format->nAvgBytesPerSec, 8000u);
    EXPECT_EQ(s->format->nChannels, 2);
    EXPECT_EQ(s->dataSize, 1000u);
    freeSoundStreams(streams);
}

namespace {
// The block's children as "name@start+size"; a run of more than two of one name as "name@start xN".
std::string foldedLayout(const BlockBase* parent) {
    std::string s;
    // A missing parent gives an empty string, the same as a block without children.
    const u32 n = parent ? parent->childCount() : 0;
    for (u32 i = 0; i < n;) {
        GString name, next;
        parent->child(i)->displayName(name);
        // j ends on the last child of the run that starts at i, so the run has j - i + 1 members.
        u32 j = i;
        while (j + 1 < n && (parent->child(j + 1)->displayName(next), strcmp(next.c_str(), name.c_str()) == 0)) ++j;
        const BlockBase* c = parent->child(i);
        if (!s.empty()) s += ' ';
        s += std::string(name.c_str()) + "@" + std::to_string(c->start);
        s += j - i >= 2 ? " x" + std::to_string(j - i + 1) : "+" + std::to_string(c->size);
        // A run of three or more is skipped as a whole. A pair moves on by one, and its second
        // member is then written as a run of one, so both keep their sizes: "Ogg Packet@0+27 Ogg
        // Packet@27+27".
        i = j - i >= 2 ? j + 1 : i + 1;
    }
    return s;
}

// The longest text of the instrument text blocks under the block, and whether every text of that
// length was cut.
void longestText(const BlockBase* block, u32& longest, bool& cut) {
    auto take = [&](const GString& text, bool wasCut) {
        if (text.length < longest) return;
        // A longer text starts the answer afresh, and one of equal length can only turn it to
        // false: two texts of 5, the first cut and the second not, give false. This has to come
        // before longest is updated, or the comparison would never see a longer text.
        cut = (text.length > longest || cut) && wasCut;
        longest = text.length;
    };
    if (auto* t = dynamic_cast<const InstrumentTextBlock*>(block)) take(t->text, t->cut);
    if (auto* t = dynamic_cast<const WaveInstrumentBlock*>(block)) take(t->text, t->cut);
    for (u32 i = 0; i < block->childCount(); ++i) longestText(block->child(i), longest, cut);
}
}  // namespace

// Files made to cost: every small record a block, sizes that claim far more than they hold. Each is
// parsed with at most one block per 256 bytes and 4096 more, reads at most 1 MiB besides what its
// walk needs, says what it left out, and writes back as it was; one that cannot be read says why.
TEST(FileStructure, CraftedFilesAreBounded) {
    std::string pages, links, headers, chunks;
    // The smallest possible page: the 27 header bytes with a segment count of 0 and no body.
    const std::string emptyPage = std::string("OggS", 4) + std::string(23, '\0');
    std::string firstPage = emptyPage;
    firstPage[5] = 2;  // begins a stream
    // The totals reappear in the layouts: 200000 * 27 = 5400000 bytes of pages, 100000 * 54 =
    // 5400000 of links, 200000 * 10 = 2000000 of tags and 200000 * 8 = 1600000 of chunks.
    for (u32 i = 0; i < 200000; ++i) {
        pages += emptyPage;
        if (i % 2 == 0) links += firstPage + emptyPage;
        headers += std::string("ID3\x03\0\0\0\0\0\0", 10);
        chunks += chunk("pad ", "");
    }
    const std::string fmt = chunk("fmt ", pcmFmt(1, 8000, 16));
    const std::string longText = std::string(4 << 20, 't') + '\0';
    const std::string instrumentFile = riffList(
        "RIFF", "MIF ",
        chunk("main", std::string(8, 'm') + le32(1) + std::string(4, 'm')) +
            riffList("LIST", "lins", riffList("LIST", "ins ", chunk("hdr ", std::string(56, 'h')) + chunk("mtd ", longText))));
    struct Case {
        const char* what;
        std::string bytes;
        bool strict;
        std::string layout;  // of the root
        std::string inner;   // of its first child
        // 0 means that reading must stop soon after the blocks run out, within the 1 MiB alone.
        // The Ogg stream has 1 because its end is found only by walking all its pages.
        u64 readPerByte;     // bytes read: at most this many per byte of the file, and 1 MiB
        bool textCut = false;           // its longest text was cut at the cap
        const char* report = nullptr;  // the file's error, when it has one
    } cases[] = {
        // The pages are walked to the stream's end (its size), past the budget without blocks.
        {"200000 empty Ogg pages", pages, false, "Ogg@0+5400000 [EOF]@5400000+0",
         "Ogg Packet@0 x25188 [Not Parsed]@680076+4719924", 1},
        {"100000 links of two empty Ogg pages", links, false, "Ogg@0 x1024 [Not Parsed]@55296+5344704 [EOF]@5400000+0",
         "Ogg Packet@0+27 Ogg Packet@27+27", 0},
        {"200000 ID3v2 headers", headers, false, "ID3v2 Tag@0 x1024 [Not Parsed]@10240+1989760 [EOF]@2000000+0", "", 0},
        {"200000 ID3v2 headers, strict", headers, true, "ID3v2 Tag@0 x1024 [Not Parsed]@10240+1989760", "", 0},
        {"a WAVE of 200000 empty chunks", riffList("RIFF", "WAVE", fmt + chunks), false,
         "RIFF Block: RIFF.WAVE@0+1600036 [EOF]@1600036+0",
         "RIFF Block: fmt@12+24 RIFF Block: pad@36 x10344 [Not Parsed]@82788+1517248", 0},
        // Texts are read up to their cap.
        {"a \"mif \" text of 4 MiB", riffList("RIFF", "WAVE", fmt + chunk("mif ", std::string(56, 'm') + longText)),
         false, "RIFF Block: RIFF.WAVE@0+4194406 [EOF]@4194406+0", "RIFF Block: fmt@12+24 RIFF Block: mif@36+4194369", 0,
         true},
        {"an \"mtd \" text of 4 MiB", instrumentFile, false, "RIFF Block: RIFF.MIF@0+4194438 [EOF]@4194438+0",
         "RIFF Block: main@12+24 RIFF Block: LIST.lins@36+4194402", 0, true},
        // A form that cannot hold its form type: refused, the blocks before it kept.
        {"a RIFF size of 2", std::string("RIFF") + le32(2) + "WAVE" + fmt + chunk("data", ""), false,
         "RIFF Block: RIFF.WAVE@0+10 [EOF]@44+0", "", 0, false, mmText(MmText::BadChunk)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NoteSink sink;
        Parsed p("crafted.bin", c.bytes, c.strict ? &sink : nullptr);
        ASSERT_NE(p.root, nullptr);
        EXPECT_EQ(foldedLayout(p.root.get()), c.layout);
        EXPECT_EQ(foldedLayout(p.child(0)), c.inner);
        const u64 size = c.bytes.size();
        // For the pages the budget is 5400000 / 256 + 4096 = 25189: the Ogg block and its 25188
        // packets. The 8 more leave room for the root, the end marker and the block of what was
        // not parsed. The root's own list stops earlier, at 1024 blocks in the cases that reach
        // it.
        EXPECT_LE(blockCount(p.root.get()), size / 256 + 4096 + 8);
        EXPECT_LE(p.bytesRead, c.readPerByte * size + (1 << 20));
        if ((c.layout + c.inner).find("[Not Parsed]") != std::string::npos) {
            EXPECT_NE(p.report(ReportKind::Text).find("Not Parsed (Too Many Blocks): Block size: "), std::string::npos);
        }
        u32 longest = 0;
        bool cut = false;
        longestText(p.root.get(), longest, cut);
        if (c.textCut) {
            EXPECT_EQ(longest, maxChunkTextBytes);
            EXPECT_TRUE(cut);
        }
        if (c.report) {
            ASSERT_EQ(p.handler.reports.size(), 1u);
            EXPECT_NE(p.handler.lastText().find(c.report), std::string::npos) << p.handler.lastText();
            // A refused file is not written back: its blocks cover 10 of 44 bytes and could not
            // give it again.
            continue;
        }
        // Running out of blocks is not an error, even in a strict parse; only the block of what
        // was not parsed tells of it.
        EXPECT_TRUE(p.handler.reports.empty());
        // Written back from the file, the blocks give the file again.
        GFile source, target;
        // Writing needs the source open, since the tree does not hold all of the file: a text cut
        // at its cap and the unparsed rest must still come out whole.
        ASSERT_TRUE(fileOpen(source, p.path.c_str(), FileMode::Read));
        ASSERT_TRUE(fileOpen(target, p.dir.file("again.bin").c_str(), FileMode::Write));
        EXPECT_TRUE(p.root->write(&source, target, nullptr));
        // The target is closed before it is read back for the comparison.
        fileClose(target);
        fileClose(source);
        EXPECT_TRUE(p.dir.read("again.bin") == c.bytes);
    }
}

namespace {
// Every block lies inside its parent and the file; every table row of a block inside the block.
void checkTree(BlockBase* block, u64 fileSize, u32& blocks) {
    ++blocks;
    ASSERT_LE(block->start, fileSize);
    // Written as a subtraction, which cannot wrap because the start was checked just before; a
    // start plus a huge size could wrap and pass.
    ASSERT_LE(block->size, fileSize - block->start);
    // The root's direct children are left out here, as the two checks above already hold them
    // inside the file.
    if (block->parent && block->parent->parent) {
        EXPECT_GE(block->start, block->parent->start);
        EXPECT_LE(block->start + block->size, block->parent->start + block->parent->size);
    }
    u64 offset = 0, size = 0;
    if (const FieldDescriptor* rows = block->secondRecord(&offset, &size)) {
        EXPECT_LE(offset + size, fileSize);
        // The table ends at a row without a name. Rows of bits are skipped, and the others must
        // end within the record, which itself must end within the file.
        for (u32 i = 0; rows[i].name; ++i)
            if (rows[i].type != FieldType::Bits) {
                EXPECT_LE(rows[i].offset + rows[i].size, size) << rows[i].name;
            }
    }
    for (u32 i = 0; i < block->childCount(); ++i) checkTree(block->child(i), fileSize, blocks);
}
}  // namespace

TEST(FileStructure, MutatedFilesStayInsideThemselves) {
    const std::string dls = riffList(
        "RIFF", "DLS ",
        chunk("colh", le32(1)) + chunk("ptbl", le32(8) + le32(2) + le32(0) + le32(4)) +
            riffList("LIST", "lins", riffList("LIST", "ins ", chunk("art1", le32(8) + le32(1) + std::string(12, 'c')))));
    const std::string fixtures[] = {
        pcmWave("abcd", riffList("LIST", "INFO", chunk("INAM", std::string("Song\0", 5)))),
        id3v2(bytesOf({0, 0, 0, 20}), std::string(20, 'i')) + mpegFrame(frame3, 417) + id3v1("s"),
        oggPage(vorbisIdentification(2, 44100, 1, 2, 3)) + oggPage(vorbisComments("c", 1, {"A=1"})) +
            oggPage(std::string(300, 'a'), 0, 9),
        dls,
        riffList("RIFF", "MIF ", chunk("main", std::string(16, 'm')) +
                                     riffList("LIST", "lins", riffList("LIST", "ins ", chunk("hdr ", std::string(56, 'h')) +
                                                                                          chunk("mtd ", "txt") +
                                                                                          chunk("data", "dd")))),
        // Small records one after another.
        [] {
            std::string s;
            for (int i = 0; i < 16; ++i) s += id3v2(bytesOf({0, 0, 0, 0}), "");
            return s + mpegFrame(frame3, 417);
        }(),
    };
    // A fixed seed makes each run produce the same files, so a failure can be repeated by its
    // number in the trace.
    u32 seed = 12345;
    // The low bits of such a generator repeat after a few steps, and the code below takes small
    // remainders, so the lowest 8 are dropped.
    auto random = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    u32 files = 0, blocks = 0;
    for (const std::string& fixture : fixtures) {
        for (u32 round = 0; round < 60; ++round) {
            std::string bytes = fixture;
            u32 edits = 1 + random() % 4;
            // A cut at 0 empties the file, and the remainder by its size below would then divide
            // by zero, so the edits stop there.
            for (u32 e = 0; e < edits && !bytes.empty(); ++e) {
                u32 at = random() % bytes.size();
                switch (random() % 4) {
                case 0: bytes[at] = (char)random(); break;
                case 1: bytes[at] = (char)0xFF; break;
                case 2: bytes.resize(at); break;
                default: {
                    // A size or count word set to an extreme.
                    static const u32 words[] = {0, 1, 7, 0xFFFFFFF8, 0xFFFFFFFF, 0x7FFFFFFF};
                    // Extremes that upset size arithmetic: 0xFFFFFFF8 plus an 8-byte chunk header
                    // is 0 in 32 bits, and 7 is an odd size that needs a pad byte.
                    u32 w = words[random() % 6];
                    // The word is written in place and never makes the file longer; within the
                    // last three bytes the edit does nothing.
                    if (at + 4 <= bytes.size()) memcpy(&bytes[at], &w, 4);
                }
                }
            }
            SCOPED_TRACE(std::to_string(files) + " " + std::to_string(bytes.size()));
            for (bool strict : {false, true}) {
                NoteSink sink;
                // Each fixture has 60 rounds, so files and round are odd together: even rounds
                // parse m.bin with a handler that goes on, odd ones m.mp3, a name that asks for
                // the frame scan, with one that stops.
                Parsed p(files % 2 ? "m.mp3" : "m.bin", bytes, strict ? &sink : nullptr, round % 2 == 0);
                ASSERT_NE(p.root, nullptr);
                checkTree(p.root.get(), bytes.size(), blocks);
                // Every block but a few of the root's covers 8 bytes or more of its own; every list
                // and stream reads its range about once.
                EXPECT_LE(blockCount(p.root.get()), bytes.size() / 8 + 8);
                EXPECT_LE(p.bytesRead, 4 * bytes.size() + 256);
                // The reports write whatever was found.
                EXPECT_NE(p.report(ReportKind::Text), "<failed>");
                PointerArray streams;
                collectSoundStreams(p.root.get(), streams);
                for (u32 i = 0; i < streams.count; ++i) {
                    const SoundStreamInfo* s = streams.at<SoundStreamInfo>(i);
                    // However the size fields were damaged, a stream must not claim data beyond
                    // the file's end.
                    EXPECT_LE(s->dataOffset + s->dataSize, bytes.size());
                }
                freeSoundStreams(streams);
            }
            ++files;
        }
    }
    // Guards against a loop that passes because the trees were empty: on the whole more than one
    // block per file must have been checked.
    EXPECT_GT(blocks, files);
}
