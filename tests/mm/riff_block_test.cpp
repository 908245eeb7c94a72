/*
 * Checks the RIFF block tree from parsing through writing to reporting. Parsed stores bytes in a
 * temporary file and reads them into a tree, shape turns that tree into a short string to compare,
 * and written sends a tree back to disk and returns the bytes. Reading is tried both leniently and
 * with a sink, which makes it stricter, and with classes plugged in through the shared
 * analyzerBlockClasses table. Offsets in the expectations count from the start of the file, and
 * block sizes include the 8-byte chunk header.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/gfile.h"
#include "mm/riff_block.h"
#include "tests/mm/riff_bytes.h"
#include "tests/support/test_support.h"

namespace {
// One parsed file: the bytes written to a temporary file and the tree read from it.
struct Parsed {
    // Reverse destruction order matters here: the tree goes first, then the file, then the handler
    // the file points to, and the directory last.
    TempDir dir;
    RecordingHandler handler;
    GFile file{&handler};
    std::unique_ptr<RiffListBlock> root;

    // The root stays null when readRiffFile refuses the file, so a test that expects a tree has to
    // check it before use.
    Parsed(const std::string& bytes, BlockSink* sink = nullptr) {
        dir.write("in.wav", bytes);
        EXPECT_TRUE(fileOpen(file, dir.file("in.wav").c_str(), FileMode::Read));
        root.reset(readRiffFile(file, sink));
    }
};

// "id:start:size" of each child, nested lists in braces.
std::string shape(const BlockBase* b) {
    std::string s;
    for (u32 i = 0; i < b->childCount(); ++i) {
        const BlockBase* c = b->child(i);
        if (!s.empty()) s += ' ';
        s += c->id == ChunkId::Unknown ? std::string("?") : std::string(fourCCText(c->id, false).c_str());
        s += ':' + std::to_string(c->start) + ':' + std::to_string(c->size);
        if (c->childCount()) s += '{' + shape(c) + '}';
    }
    return s;
}

class NoteSink : public BlockSink {
public:
    void note(const BlockBase*, const char* text) override { notes.push_back(text); }
    std::vector<std::string> notes;
};

// Takes 24 bytes, so when it comes first in a WAVE form the next chunk starts at 12 + 24 = 36. Two
// channels of 16 bits make a frame of 4 bytes, which the alignment check below depends on.
const std::string fmt16 = chunk("fmt ", pcmFmt(2, 44100, 16));
}  // namespace

TEST(RiffRead, ChunkLayouts) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* shape;
    };
    // The sizes can be worked out from the bytes. The data claiming 1000 holds 4, so it becomes 8
    // + 4 = 12. The 3-byte junk ends at 12 + 11 = 23, and the data starts at 24 with a pad or at
    // 23 without one. The unknown block takes the bad chunk and the data after it: 12 + 10 = 22.
    const Case cases[] = {
        {"data declaring more than the file holds is cut to the list",
         riffList("RIFF", "WAVE", fmt16 + chunkClaiming("data", 1000, "abcd")), "fmt :12:24 data:36:12"},
        {"an odd chunk followed by a zero pad byte",
         riffList("RIFF", "WAVE", chunk("junk", "abc") + chunk("data", "xy")), "junk:12:11 data:24:10"},
        {"an odd chunk followed by a non-zero byte: that byte starts the next header",
         riffList("RIFF", "WAVE", chunk("junk", "abc", false) + chunk("data", "xy")), "junk:12:11 data:23:10"},
        {"an id byte below 32 makes the rest of the list one unknown block",
         riffList("RIFF", "WAVE", fmt16 + chunk("d\x01ta", "1234") + chunk("data", "xy")), "fmt :12:24 ?:36:22"},
        {"lists nest; fewer than 8 bytes left end the list",
         riffList("RIFF", "WAVE", riffList("LIST", "adtl", chunk("labl", "1234")) + "xyz"),
         "LIST:12:24{labl:24:12}"},
        {"an empty list", riffList("RIFF", "WAVE", riffList("LIST", "INFO", "") + fmt16), "LIST:12:12 fmt :24:24"},
        {"chunks of other forms are plain", riffList("RIFF", "AVI ", chunk("data", "1234")), "data:12:12"},
    };
    for (const Case& c : cases) {
        Parsed p(c.bytes);
        ASSERT_TRUE(p.root) << c.what;
        EXPECT_EQ(shape(p.root.get()), c.shape) << c.what;
        // None of these layouts is an error when read without a sink, so the handler must stay
        // silent.
        EXPECT_TRUE(p.handler.reports.empty()) << c.what;
    }
}

TEST(RiffRead, WaveChunkClasses) {
    WAVEFORMATEX extensible = {};
    extensible.wFormatTag = 0xFFFE;
    extensible.cbSize = 22;
    // The stored block is the 18-byte structure followed by the cbSize of 22 extra bytes, 40 in
    // all. The filler lets the comparison below show that the extra bytes were kept too.
    std::string extensibleFmt = formatBytes(extensible, 18) + std::string(22, '\x5A');
    Parsed p(riffList("RIFF", "WAVE",
                      chunk("fmt ", extensibleFmt) + chunk("fact", le32(12345)) +
                          riffList("LIST", "INFO", chunk("INAM", std::string("Song\0", 5)) + chunk("ICMT", "note")) +
                          chunk("data", "12345678")));
    ASSERT_TRUE(p.root);
    WaveFormatBlock* format = dynamic_cast<WaveFormatBlock*>(p.root->child(0));
    ASSERT_TRUE(format);
    EXPECT_EQ(format->storedBytes(), 40u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(format->block.data), 40), extensibleFmt);
    WaveFactBlock* fact = dynamic_cast<WaveFactBlock*>(p.root->child(1));
    ASSERT_TRUE(fact);
    EXPECT_EQ(fact->sampleCount, 12345u);
    // The cast asks for the INFO class and not just a list, since that class is what is being
    // checked; the children are then reached through the base type.
    RiffListBlock* info = dynamic_cast<RiffInfoListBlock*>(p.root->child(2));
    ASSERT_TRUE(info);
    RiffTextBlock* name = dynamic_cast<RiffTextBlock*>(info->child(0));
    RiffTextBlock* comment = dynamic_cast<RiffTextBlock*>(info->child(1));
    ASSERT_TRUE(name && comment);
    // "Song" was stored with its terminating zero, hence the explicit length of 5 above. "note"
    // has no zero at its end, so no text is offered for it and the pointer is null.
    EXPECT_STREQ(name->text, "Song");
    EXPECT_EQ(comment->text, nullptr);
    WaveDataBlock* data = waveDataBlock(p.root.get());
    ASSERT_TRUE(data);
    // The data block finds its format through the tree and takes its encoding from it. Compressed
    // data has no sample layout, so fields() is null and must be checked before it is indexed.
    EXPECT_EQ(data->formatBlock(), format);
    EXPECT_EQ(data->encoding, encodingCompressed);
    EXPECT_EQ(data->fields(), nullptr);

    // A 16-byte PCM block reads with cbSize 0 and lays its samples out as 16-bit values.
    Parsed pcm(riffList("RIFF", "WAVE", fmt16 + chunk("data", "12345678")));
    WaveDataBlock* pcmData = waveDataBlock(pcm.root.get());
    ASSERT_TRUE(pcmData);
    EXPECT_EQ(pcmData->formatBlock()->format()->cbSize, 0);
    EXPECT_EQ(pcmData->encoding, encodingInt16);
    const FieldDescriptor* fields = pcmData->fields();
    ASSERT_TRUE(fields);
    EXPECT_STREQ(fields[0].name, "Samples");
    EXPECT_EQ(fields[0].size, 8u);
    EXPECT_EQ(fields[0].sub->type, FieldType::Int16);
}

TEST(RiffRead, FileErrors) {
    {
        Parsed p("RIFX" + le32(4) + "WAVE");
        EXPECT_FALSE(p.root);
        ASSERT_EQ(p.handler.reports.size(), 1u);
        EXPECT_NE(p.handler.lastText().find("Wrong file type"), std::string::npos);
        EXPECT_FALSE(p.file.isOpen());
    }
    {
        // A chunk size below 8, as a maker of blocks may give it.
        Parsed p(riffList("RIFF", "WAVE", fmt16));
        // A block's read expects the file to stand just past the chunk header. Position 20
        // therefore gives a start of 20 - 8 = 12, which is set even though the size of 7 is then
        // refused.
        ASSERT_TRUE(fileSeek(p.file, 20, SEEK_SET));
        RiffBlock tiny(nullptr, fourCC("tiny"), 0, 7);
        EXPECT_FALSE(tiny.read(nullptr, p.file, 0));
        EXPECT_EQ(tiny.start, 12u);
        ASSERT_EQ(p.handler.reports.size(), 1u);
        EXPECT_NE(p.handler.lastText().find("Bad RIFF chunk"), std::string::npos);
        EXPECT_FALSE(p.file.isOpen());
    }
    {
        // A list too short for its form type.
        Parsed p(riffList("RIFF", "WAVE", chunkClaiming("LIST", 2, "ab")));
        ASSERT_EQ(p.handler.reports.size(), 1u);
        EXPECT_NE(p.handler.lastText().find("Bad RIFF chunk"), std::string::npos);
        EXPECT_TRUE(p.file.failed());
        EXPECT_FALSE(p.file.isOpen());
    }
}

// The analyzer reads strictly through a sink and plugs its own classes in.
namespace {
// Drives the two strict checks: a null from createChild stands for a chunk that is not accepted,
// and checkList rejects a list that ends with fewer than two children.
class RefusingList : public RiffListBlock {
public:
    using RiffListBlock::RiffListBlock;
    BlockBase* createChild(const ChunkHeader& header) override {
        return header.id == ChunkId::Data ? nullptr : RiffListBlock::createChild(header);
    }
    bool checkList() override { return childCount() >= 2; }
};

// Records where the file stood and which limit was passed when its read was called. It consumes
// nothing, so the reader has to find the next chunk from the block's start and size, not from the
// file position.
struct MadeBlock : BlockBase {
    MadeBlock(BlockBase* parent, u32 id, u64 start, u64 size) : BlockBase(parent, id, start, size) {}
    bool read(BlockSink*, GFile& file, u64 limit) override {
        i64 position;
        fileTell(file, &position);
        readAt = position;
        readLimit = limit;
        return true;
    }
    // Stays at -1 if read is never called, which no real file position can equal.
    i64 readAt = -1;
    u64 readLimit = 0;
};
// Lives at namespace scope so that a lambda without captures can store into it.
u32 firstMpegBytes;
}  // namespace

TEST(RiffRead, StrictReadWithSink) {
    NoteSink sink;
    {
        // A PCM block that does not fit its data is noted, and reading goes on.
        Parsed p(riffList("RIFF", "WAVE", fmt16 + chunk("data", "123456")), &sink);
        EXPECT_EQ(shape(p.root.get()), "fmt :12:24 data:36:14");
        ASSERT_EQ(sink.notes.size(), 1u);
        EXPECT_EQ(sink.notes[0], "Bad PCM sound block: Data size is not aligned");
        EXPECT_TRUE(p.handler.reports.empty());
    }
    {
        // With a sink an "AVI " form is not parsed.
        Parsed p(riffList("RIFF", "AVI ", chunk("strl", "1234")), &sink);
        EXPECT_EQ(p.root->childCount(), 0u);
    }
    struct Case {
        std::string children;
        const char* message;
    };
    // In the first case createChild refuses the data chunk. In the second the list ends with a
    // single child, and checkList turns it down.
    const Case cases[] = {
        {fmt16 + chunk("data", "1234"), "Unknown RIFF chunk"},
        {fmt16, "Incomplete RIFF list"},
    };
    for (const Case& c : cases) {
        for (bool answer : {false, true}) {
            // A handler that answers true does not turn the failed parse into success.
            TempDir dir;
            dir.write("in.wav", riffList("RIFF", "WAVE", c.children));
            RecordingHandler handler;
            handler.answer = answer;
            GFile file(&handler);
            ASSERT_TRUE(fileOpen(file, dir.file("in.wav").c_str(), FileMode::Read));
            // The root header is filled in by hand because readRiffFile would make its own list
            // class and not a RefusingList. The content size counts the 4 bytes of the form type
            // as well as the children.
            ChunkHeader header;
            header.id = ChunkId::Riff;
            header.formType = ChunkId::Wave;
            header.contentSize = 4 + c.children.size();
            RefusingList root(nullptr, header);
            // Skips "RIFF", the size and the form type, so that reading starts at the first child.
            ASSERT_TRUE(fileSeek(file, 12, SEEK_SET));
            EXPECT_FALSE(root.read(&sink, file, 0)) << c.message;
            ASSERT_EQ(handler.reports.size(), 1u) << c.message;
            EXPECT_NE(handler.lastText().find(c.message), std::string::npos) << handler.lastText();
            EXPECT_FALSE(file.isOpen());
        }
    }
}

TEST(RiffRead, AnalyzerClassesPlugIn) {
    // The table is shared by the whole program, so it is copied before the test changes it.
    AnalyzerBlockClasses saved = analyzerBlockClasses();
    // Called for the "mif " chunk. The header carries only the content size, so the 8 header bytes
    // are added to get the block size.
    analyzerBlockClasses().instrument = [](BlockBase* parent, const ChunkHeader& h) -> BlockBase* {
        return new MadeBlock(parent, h.id, 0, h.contentSize + 8);
    };
    // Gets the first four content bytes as one number, along with the start and size for the block
    // that will hold the frames.
    analyzerBlockClasses().mpegFrames = [](BlockBase* parent, u32 first, u64 start, u64 size) -> BlockBase* {
        firstMpegBytes = first;
        return new MadeBlock(parent, fourCC("MP3 "), start, size);
    };
    WAVEFORMATEX mp3 = {};
    mp3.wFormatTag = 0x55;
    Parsed p(riffList("RIFF", "WAVE",
                      chunk("fmt ", formatBytes(mp3, 18)) + chunk("mif ", std::string(120, 'i')) +
                          chunk("data", std::string("\xFF\xFB\x90\x00rest", 8))));
    // Restored straight after the parse and before the first ASSERT, which could leave the
    // function early and let the replaced classes leak into later tests.
    analyzerBlockClasses() = saved;

    MadeBlock* instrument = dynamic_cast<MadeBlock*>(p.root->child(1));
    ASSERT_TRUE(instrument);
    // The form ends at 12, the format chunk takes 8 + 18 = 26 bytes, and the "mif " header 8 more,
    // so the content is at 46.
    EXPECT_EQ(instrument->readAt, 12 + 26 + 8);
    WaveDataBlock* data = waveDataBlock(p.root.get());
    ASSERT_TRUE(data);
    ASSERT_EQ(data->childCount(), 1u);
    MadeBlock* frames = dynamic_cast<MadeBlock*>(data->child(0));
    ASSERT_TRUE(frames);
    // The bytes FF FB 90 00 read as a little-endian number, so the first byte is the lowest.
    EXPECT_EQ(firstMpegBytes, 0x0090FBFFu);
    // The four bytes looked at for the callback are not lost: the frames block is read from the
    // start of the content, with the full 8 bytes as its limit.
    EXPECT_EQ(frames->readAt, (i64)data->start + 8);
    EXPECT_EQ(frames->readLimit, 8u);

    // Without the analyzer's classes the same chunks are plain blocks.
    Parsed plain(riffList("RIFF", "WAVE", chunk("fmt ", formatBytes(mp3, 18)) + chunk("mif ", "1234")));
    // typeid demands exactly RiffBlock; a dynamic_cast would also accept a class derived from it.
    EXPECT_EQ(typeid(*plain.root->child(1)), typeid(RiffBlock));
}

namespace {
// Writes the tree into a fresh file (source: the file it was read from) and returns the bytes.
std::string written(BlockBase* root, GFile* source, const TempDir& dir, RecordingHandler* handler = nullptr,
                    bool* ok = nullptr) {
    GFile out(handler);
    EXPECT_TRUE(fileOpen(out, dir.file("out.wav").c_str(), FileMode::Write | FileFlag::Read));
    bool done = root->write(source, out, nullptr);
    if (ok) *ok = done;
    fileClose(out);
    return dir.read("out.wav");
}
}  // namespace

TEST(RiffWrite, SizesAndPadding) {
    TempDir dir;
    // A list with a 3-byte child: 8 + 3 bytes, one zero pad, and the list's size counts the pad.
    ChunkHeader header;
    header.id = ChunkId::List;
    header.formType = fourCC("test");
    RiffListBlock list(nullptr, header);
    // The child below is given start 0, so its content is looked for at 8, after the filler.
    dir.write("src", std::string(8, '-') + "abc");
    GFile source;
    ASSERT_TRUE(fileOpen(source, dir.file("src").c_str(), FileMode::Read));
    // The constructor links the new block into its parent, which is why the pointer is not kept.
    // The size of 11 is 8 header bytes plus the 3 of content.
    new RiffBlock(&list, fourCC("abc3"), 0, 11);
    EXPECT_EQ(written(&list, &source, dir), "LIST" + le32(16) + "test" + "abc3" + le32(3) + "abc" + '\0');
    // The content is 4 for the type, 8 + 3 for the child and 1 for the pad, 16 in all; the list's
    // own header brings it to 24.
    EXPECT_EQ(list.size, 24u);

    // A parsed file written back from itself is the same file, whatever its padding and nesting.
    std::string original = riffList(
        "RIFF", "WAVE",
        fmt16 + riffList("LIST", "INFO", chunk("INAM", "odd")) + chunk("junk", "12345") + chunk("data", "1234"));
    Parsed p(original);
    EXPECT_EQ(written(p.root.get(), &p.file, dir), original);
    EXPECT_EQ(p.root->size, original.size());

    // A "RIFF" form "wave" is written "WAVE"; a "LIST" of that type (a wave of a sound bank) stays.
    const std::string lower = riffList("RIFF", "wave", fmt16 + riffList("LIST", "wave", chunk("data", "12")));
    Parsed q(lower);
    std::string upper = lower;
    // Offset 8 is the form type of the outer RIFF, so only that one is changed in the expected
    // bytes.
    upper.replace(8, 4, "WAVE");
    EXPECT_EQ(written(q.root.get(), &q.file, dir), upper);
    EXPECT_EQ(q.root->formType, ChunkId::Wave);
}

TEST(RiffWrite, WaveLayoutFromEachSource) {
    TempDir dir;
    const WAVEFORMATEX mono = [] {
        WAVEFORMATEX w = {};
        w.wFormatTag = WAVE_FORMAT_PCM;
        w.nChannels = 1;
        w.nSamplesPerSec = 8000;
        w.nAvgBytesPerSec = 16000;
        w.nBlockAlign = 2;
        w.wBitsPerSample = 16;
        w.cbSize = 77;  // not written for PCM
        return w;
    }();
    // The RIFF content is 4 for the form type, 24 for the format chunk and 14 for the data chunk,
    // 42 in all. With the outer header that makes the 50 bytes expected of the layout.
    const std::string head = "RIFF" + le32(4 + 24 + 14) + "WAVE" + chunk("fmt ", pcmFmt(1, 8000, 16)) + "data" + le32(6);
    dir.write("src", std::string(44, '-') + "SOURCE");
    GFile sourceFile;
    ASSERT_TRUE(fileOpen(sourceFile, dir.file("src").c_str(), FileMode::Read));
    const u8 memory[] = {'m', 'e', 'm', 'o', 'r', 'y'};

    struct Case {
        u32 kind;
        std::string data;
    };
    const Case cases[] = {
        {dataSourceZeros, std::string(6, '\0')},
        {dataSourceMemory, "memory"},
        {dataSourceFile, "SOURCE"},  // copied from the block's own content position (44)
    };
    for (const Case& c : cases) {
        // Built afresh for each source, since writing updates the offsets stored in the tree.
        std::unique_ptr<RiffListBlock> root(buildWaveLayout(&mono, 6));
        EXPECT_EQ(root->size, 50u);
        WaveDataBlock* data = waveDataBlock(root.get());
        // For a file source this is where the block sits in the source, not in the target: the
        // content is read from 36 + 8 = 44, just after the filler. Here the target offset happens
        // to be the same, so the value is still 36 after writing.
        data->start = 36;
        data->source.kind = c.kind;
        data->source.memory = memory;
        EXPECT_EQ(written(root.get(), &sourceFile, dir), head + c.data) << c.kind;
        EXPECT_EQ(data->start, 36u);
    }

    // Keep: the data bytes already in the target stay.
    std::unique_ptr<RiffListBlock> root(buildWaveLayout(&mono, 6));
    GFile out;
    ASSERT_TRUE(fileOpen(out, dir.file("keep.wav").c_str(), FileMode::Write | FileFlag::Read));
    // The file gets its full length first, with filler where the headers will go. The write has to
    // replace the first 44 bytes and pass over the last 6, ending at 50.
    ASSERT_TRUE(fileWrite(out, (std::string(44, '-') + "KEPT!!").data(), 50));
    ASSERT_TRUE(fileRewind(out));
    EXPECT_TRUE(root->write(nullptr, out, nullptr));
    i64 end;
    EXPECT_TRUE(fileTell(out, &end));
    EXPECT_EQ(end, 50);
    fileClose(out);
    EXPECT_EQ(dir.read("keep.wav"), head + "KEPT!!");
}

TEST(RiffWrite, DataOf4GiBIsRefusedBeforeWriting) {
    TempDir dir;
    WAVEFORMATEX stereo = {};
    stereo.wFormatTag = WAVE_FORMAT_PCM;
    stereo.nChannels = 2;
    stereo.nBlockAlign = 4;
    stereo.wBitsPerSample = 16;
    const u64 largest = 0xFFFFFFFFull - 4 - 24 - 8 - 1;  // the largest even data whose RIFF content fits
    // The limit counts the pad byte. At the largest size the RIFF content is 0xFFFFFFFE; one byte
    // more would give 0xFFFFFFFF, but the pad that odd data needs brings it to 0x100000000.
    EXPECT_TRUE(waveDataFits(largest, 16));
    EXPECT_FALSE(waveDataFits(largest + 1, 16));
    EXPECT_FALSE(waveDataFits(0x100000000ull, 16));

    // The first size fits the data chunk's own 32-bit field and fails only for the RIFF around it.
    // The other two would be cut to 0 and 0x40000000 if stored in 32 bits, both of which look like
    // valid sizes.
    for (u64 dataSize : {largest + 2, 0x100000000ull, 0x140000000ull}) {
        // Refused whatever the handler answers.
        for (bool answer : {false, true}) {
            std::unique_ptr<RiffListBlock> root(buildWaveLayout(&stereo, dataSize));
            RecordingHandler handler;
            handler.answer = answer;
            bool ok = true;
            // An empty file shows that the check comes before the first header byte. No data
            // source is needed for the same reason.
            EXPECT_EQ(written(root.get(), nullptr, dir, &handler, &ok), "") << dataSize;
            EXPECT_FALSE(ok) << answer;
            ASSERT_EQ(handler.reports.size(), 1u);
            EXPECT_NE(handler.lastText().find("less than 4 GB"), std::string::npos);
            // The data block alone refuses content past the 32-bit size.
            if (dataSize <= maxChunkContent) continue;
            // Cleared so that the count of one below belongs to the second write alone.
            handler.reports.clear();
            ok = true;
            EXPECT_EQ(written(waveDataBlock(root.get()), nullptr, dir, &handler, &ok), "") << dataSize;
            EXPECT_FALSE(ok) << answer;
            EXPECT_EQ(handler.reports.size(), 1u);
        }
    }
}

TEST(RiffReport, TwoLevelWaveInEachKind) {
    // The tree is 12 + 24 + 12 = 48 bytes, or 30H, which is the end address in the three reports.
    // A content address is the block's start plus 8, such as 0CH + 8 = 14H.
    Parsed p(riffList("RIFF", "WAVE", fmt16 + chunk("data", "1234")));
    struct Case {
        u32 kind;
        const char* text;
    };
    const Case cases[] = {
        {ReportKind::Text,
         "00000000H: RIFF Block: 'RIFF.WAVE' Block size: 48, Content size: 36, Items: 2\r\n"
         "0000000CH: {\r\n"
         "0000000CH:     RIFF Block: 'fmt '      Block size: 24, Content size: 16, Content from address: 00000014H\r\n"
         "00000024H:     RIFF Block: 'data'      Block size: 12, Content size: 4, Content from address: 0000002CH\r\n"
         "00000030H: }\r\n"},
        {ReportKind::Html,
         "00000000H: RIFF Block: <b>RIFF.WAVE</b> Items: 2, Block size: 48, Content size=36\r\n<UL>\r\n"
         "<li>0000000CH: RIFF Block: 'fmt ' Block size: 24, Content size: 16, Content from address: 00000014H\r\n"
         "<li>00000024H: RIFF Block: 'data' Block size: 12, Content size: 4, Content from address: 0000002CH\r\n"
         "</UL>\r\n00000030H: End of <b>RIFF.WAVE</b>\r\n"},
        {ReportKind::Xml,
         "<RIFF.WAVE Offset=\"00000000H..00000030H\" BlockSize=\"48\" ContentSize=\"36\" Items=\"2\">\r\n"
         "<fmt Offset=\"0000000CH..00000024H\" BlockSize=\"24\" ContentSize=\"16\" ContentFromAddress=\"00000014H\"/>\r\n"
         "<data Offset=\"00000024H..00000030H\" BlockSize=\"12\" ContentSize=\"4\" ContentFromAddress=\"0000002CH\"/>\r\n"
         "</RIFF.WAVE>\r\n"},
    };
    for (const Case& c : cases) {
        GFile out;
        ASSERT_TRUE(fileOpen(out, p.dir.file("report").c_str(), FileMode::Write));
        EXPECT_TRUE(p.root->report(out, c.kind));
        fileClose(out);
        EXPECT_EQ(p.dir.read("report"), c.text);
    }
    GString title;
    p.root->displayName(title);
    EXPECT_STREQ(title.c_str(), "RIFF Block: RIFF.WAVE");

    // Addresses past 4 GiB keep all their digits.
    RiffBlock distant(nullptr, ChunkId::Data, 0x123456789ull, 16);
    GFile out;
    ASSERT_TRUE(fileOpen(out, p.dir.file("distant").c_str(), FileMode::Write));
    EXPECT_TRUE(distant.report(out, ReportKind::Text));
    fileClose(out);
    EXPECT_EQ(p.dir.read("distant"),
              "123456789H: RIFF Block: 'data'      Block size: 16, Content size: 8, Content from address: 123456791H\r\n");
}

TEST(RiffRead, FilesOfOtherPrograms) {
    struct Case {
        const char* file;
        u16 tag, channels;
        u32 rate;
        u16 bits;
        const char* shape;
        const char* title;  // INAM of its INFO list, or null
    };
    // The data sizes come from 300 frames plus the 8-byte header: 300 * 2 + 8 = 608 for mono
    // 16-bit, 1208 for stereo 16-bit and 300 * 8 + 8 = 2408 for stereo float.
    const Case cases[] = {
        {"mono16.wav", 1, 1, 8000, 16, "fmt :12:24 data:36:608 LIST:644:50{INAM:656:18 ICMT:674:20}", "Ramp m16"},
        {"stereo16.wav", 1, 2, 22050, 16, "fmt :12:24 data:36:1208 LIST:1244:50{INAM:1256:18 ICMT:1274:20}",
         "Ramp s16"},
        {"float32.wav", 3, 2, 44100, 32,
         "fmt :12:24 fact:36:12 PEAK:48:32 data:80:2408 LIST:2488:50{INAM:2500:18 ICMT:2518:20}", "Ramp f32"},
        {"float32_fact.wav", 3, 2, 44100, 32, "fmt :12:26 fact:38:12 data:50:2408", nullptr},
    };
    for (const Case& c : cases) {
        RecordingHandler handler;
        GFile file(&handler);
        ASSERT_TRUE(fileOpen(file, fixturePath(c.file).c_str(), FileMode::Read)) << fixturePath(c.file);
        std::unique_ptr<RiffListBlock> root(readRiffFile(file, nullptr));
        ASSERT_TRUE(root) << c.file;
        EXPECT_TRUE(handler.reports.empty()) << c.file;
        EXPECT_EQ(root->size, (u64)fileSize(file)) << c.file;
        EXPECT_EQ(shape(root.get()), c.shape) << c.file;

        WaveDataBlock* data = waveDataBlock(root.get());
        ASSERT_TRUE(data && data->formatBlock()) << c.file;
        const WAVEFORMATEX* f = data->formatBlock()->format();
        EXPECT_EQ(f->wFormatTag, c.tag);
        EXPECT_EQ(f->nChannels, c.channels);
        EXPECT_EQ(f->nSamplesPerSec, c.rate);
        EXPECT_EQ(f->wBitsPerSample, c.bits);
        EXPECT_EQ(f->nBlockAlign, c.channels * c.bits / 8);

        std::vector<u8> bytes(data->contentSize());
        // The start is that of the chunk header, so 8 is added to reach the first sample.
        ASSERT_TRUE(fileSeek(file, (i64)data->start + 8, SEEK_SET));
        ASSERT_TRUE(fileRead(file, bytes.data(), (u32)bytes.size()));
        // Mismatches are counted and checked once per file, so a wrong offset gives one failure
        // and not hundreds.
        u32 frames = (u32)(bytes.size() / f->nBlockAlign), wrong = 0;
        EXPECT_EQ(frames, 300u) << c.file;
        for (u32 i = 0; i < frames; ++i) {
            for (u32 ch = 0; ch < c.channels; ++ch) {
                if (c.bits == 16) {
                    i16 v;
                    // memcpy takes the value out of a byte buffer without relying on its alignment
                    // or breaking the aliasing rules.
                    memcpy(&v, &bytes[i * f->nBlockAlign + ch * 2], 2);
                    wrong += v != rampSample(i, ch);
                } else {
                    float v;
                    memcpy(&v, &bytes[i * f->nBlockAlign + ch * 4], 4);
                    wrong += v != rampFloat(i, ch);
                }
            }
        }
        EXPECT_EQ(wrong, 0u) << c.file;

        BlockBase* list = root->findChild(ChunkId::List);
        // A file may have no list at all, so the title is looked up only when one is found; the
        // last file is expected to end up with null here.
        RiffTextBlock* title = list ? dynamic_cast<RiffTextBlock*>(list->findChild(ChunkId::Name)) : nullptr;
        if (c.title) {
            ASSERT_TRUE(title) << c.file;
            EXPECT_STREQ(title->text, c.title);
        } else {
            EXPECT_FALSE(title) << c.file;
        }
    }
}

TEST(RiffRead, ListsNestedPastTheDepthLimitAreLeaves) {
    // 20000 lists, each holding only the next one, between a format and a data chunk.
    const u32 lists = 20000;
    std::string nested;
    nested.reserve(lists * 12);
    // Each list adds 12 bytes, and its size covers its type plus the lists inside it. The
    // outermost declares 4 + 12 * 19999 = 239992 and the innermost just 4.
    for (u32 i = 0; i < lists; ++i) nested += "LIST" + le32(4 + 12 * (lists - 1 - i)) + "deep";
    const std::string original = riffList("RIFF", "WAVE", fmt16 + nested + chunk("data", "1234"));
    Parsed p(original);
    ASSERT_TRUE(p.root);
    EXPECT_TRUE(p.handler.reports.empty());
    // The data chunk after the nesting must still be found, so stopping at the limit may not lose
    // the place in the outer list.
    ASSERT_EQ(p.root->childCount(), 3u);
    EXPECT_TRUE(waveDataBlock(p.root.get()));

    // Lists open up to the limit; the list at the limit is one leaf holding the rest of the nesting.
    const BlockBase* b = p.root->child(1);
    u32 depth = 1;
    // Follows the single child of each opened list and stops at the leaf, which has none. The
    // count starts at 1 for the outermost list, not for the RIFF root.
    while (b->childCount() == 1) {
        b = b->child(0);
        ++depth;
    }
    EXPECT_EQ(depth, maxRiffListDepth);
    EXPECT_EQ(b->id, ChunkId::List);
    // The id is still LIST, but the class is the plain one, so code must not assume from the id
    // that a block is a RiffListBlock.
    EXPECT_EQ(typeid(*b), typeid(RiffBlock));
    EXPECT_EQ(b->start, 36u + 12 * (depth - 1));
    // At depth 1 this would be all 240000 bytes, and each level opened takes off 12. What remains
    // unopened is thus held by the leaf to the last byte.
    EXPECT_EQ(b->size, 12u * (lists - depth + 1));

    // Reports and writing go through the same tree: the file comes back whole.
    GFile out;
    ASSERT_TRUE(fileOpen(out, p.dir.file("report").c_str(), FileMode::Write));
    EXPECT_TRUE(p.root->report(out, ReportKind::Xml));
    fileClose(out);
    EXPECT_NE(p.dir.read("report").find("<LIST Offset="), std::string::npos);
    // The leaf's content is copied from the source file as plain bytes, so the levels that were
    // never opened come back unchanged.
    EXPECT_EQ(written(p.root.get(), &p.file, p.dir), original);
}
