// The converter's format tree over real source files (made-up drivers and codec entries where the
// machine has none to show a case, Wine's drivers once), the naming of ACM records, target names
// from the chosen format and the format from a target name.
#include <gtest/gtest.h>

#include "gui/controls/button.h"
#include "gui/controls/label.h"
#include "gui/dialogs/path_field.h"
#include "mm/codec_plugin.h"
#include "tests/mm/riff_bytes.h"
#include "tests/tools/converter_fixture.h"
#include "tools/native_conversion_task.h"

using namespace converter_fixture;

namespace {
typedef PageFixture<> Page;

// Builds a made-up driver from its tags alone. The order of `convertible` matters to the callers,
// because the first tag decides the row's group and the tag it is found by. Ids and unreadable
// tags keep their defaults unless a test sets them afterwards.
FakeDriver driver(const char* name, std::vector<u16> convertible, std::vector<u16> suggested = {}) {
    FakeDriver d;
    d.name = name;
    d.convertible = std::move(convertible);
    d.suggested = std::move(suggested);
    return d;
}
}  // namespace

// Each case fills a made-up machine, loads a real WAVE of the given sample size and compares the
// whole tree as one string, so a missing, extra or misplaced row shows up as readily as a wrong
// name.
TEST(ConverterTree, GroupsOfAWaveSource) {
    struct Case {
        const char* what;
        int bits;
        std::vector<FakeDriver> drivers;
        std::vector<CodecEncoderInfo> encoders;
        // Groups in tree order, each with its rows in braces. A codec library row also carries its
        // encoder's text in square brackets.
        const char* tree;
    };
    // A driver gives one row, placed by its first tag: "Adp" with {17, 0x55} lands under ADPCM and
    // makes no MP3 group, and "Odd" with {0x6772, 17} lands under Other although 17 alone means
    // ADPCM. Groups keep a fixed order whatever the order of the drivers: "P" comes first in the
    // fourth case, yet PCM is next to last. Inside a group the codec library's rows stand before
    // the ACM rows, and a group without rows is left out.
    const Case cases[] = {
        {"16-bit: own group first", 16, {driver("A", {17})}, {},
         "Ravo+{Ravo} ADPCM-{ACM: A}"},
        {"24-bit: no own group", 24, {driver("A", {17})}, {}, "ADPCM-{ACM: A}"},
        {"first tags 17, 0x6771, 0x6772", 16,
         {driver("Adp", {17, 0x55}), driver("Vorb", {0x6771}), driver("Odd", {0x6772, 17})}, {},
         "Ravo+{Ravo} Ogg+{ACM: Vorb} Other-{ACM: Odd} ADPCM-{ACM: Adp}"},
        {"every group in order", 16,
         {driver("P", {1}), driver("M2", {0x50}), driver("M3", {0x55}), driver("Ad", {2}), driver("Ad32", {32}),
          driver("O", {0x674F}), driver("X", {0x31})},
         {encoder(3, "lame", "LAME MP3"), encoder(9, "odd", "Odd codec"), encoder(0, "pcm", "PCM out")},
         "Ravo+{Ravo} MP2-{ACM: M2} MP3+{Codec library: lame [LAME MP3],ACM: M3} Ogg+{ACM: O} "
         "Other-{Codec library: odd [Odd codec],ACM: X} PCM-{Codec library: pcm [PCM out],ACM: P} "
         "ADPCM-{ACM: Ad,ACM: Ad32}"},
        {"a driver without targets adds nothing", 16, {driver("None", {}), driver("M3", {0x55})}, {},
         "Ravo+{Ravo} MP3+{ACM: M3}"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the page, so the page is destroyed while the made-up machine still
        // stands. The drivers and encoders must be in place before `load`, which builds the tree
        // from them.
        FakeMachineScope fake;
        fake.machine.drivers = c.drivers;
        fake.machine.encoders = c.encoders;
        BoxScope boxes;
        Page f;
        f.load(makeWave(dir, "s" + std::to_string(c.bits) + ".wav", c.bits));
        EXPECT_EQ(treeText(f.page->formatTree), c.tree);
        EXPECT_EQ(boxes.all(), "");
        EXPECT_TRUE(IsWindowEnabled(f.page->convertButton->hwnd));
        // Groups collapsed show no rows of their own.
        u64 rows = 0;
        // A root counts one row for itself and adds its children only while its `state` is
        // nonzero, that is, while it is expanded: a group of two targets makes three rows when
        // open and one when collapsed.
        for (GTreeRoot* r : f.page->formatTree->roots) rows += 1 + (r->node->state ? r->node->childCount() : 0);
        EXPECT_EQ(f.page->formatTree->rowNodes.size(), rows);
    }
}

// Checks what a row holds beyond its label: its kind, its driver, and the names of its records.
// The made-up formats are called f0, f1 and so on by their place in the driver's list, so a
// reordered record would be noticed.
TEST(ConverterTree, NodesCarryTheirConversion) {
    FakeMachineScope fake;
    FakeDriver pcm = driver("PCM converter", {1, 1, 0x11}, {0x11});
    // These ids accompany the name in making this driver the PCM converter, whose PCM records are
    // expected with their tag in front, unlike those of "Plain".
    pcm.mid = 1;
    pcm.pid = 0x26;
    fake.machine.drivers = {driver("Plain", {0x11, 1, 0x11}, {1}), pcm};
    fake.machine.encoders = {encoder(4, "vorbis", "Vorbis encoder")};
    TempDir dir;
    Page f;
    f.load(makeWave(dir, "a.wav"));
    ConverterFormatNode* own = f.nodeOfTag(OwnFormatTag);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->kind, (u32)FormatOwnNode);
    ConverterFormatNode* plain = f.nodeOfTag(0x11);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->kind, (u32)FormatAcmNode);
    // The first driver of the made-up machine is known by the handle 1, which the row must keep
    // for the later conversion.
    EXPECT_EQ(plain->acmDriver, (void*)1);
    // Another driver's PCM records stay plain; the PCM converter's read "tag; format".
    EXPECT_EQ(recordTexts(plain->convertible), "T11; f0|f1|T11; f2");
    // The suggested formats are a list of their own, numbered from f0 again. The one here is PCM,
    // so it has no tag before it.
    EXPECT_EQ(recordTexts(plain->suggested), "f0");
    // "Plain" can also make tag 1, but its node carries only its first tag, 0x11. The search for 1
    // therefore finds the PCM converter, whose list starts with it.
    ConverterFormatNode* converter = f.nodeOfTag(1);
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(recordTexts(converter->convertible), "T1; f0|T1; f1|T11; f2");
    // The encoder was registered with kind 4 and has no wave tag of its own. Its node gets 0x674F,
    // which puts it in the Ogg group and lets it be found by tag.
    ConverterFormatNode* ogg = f.nodeOfTag(0x674F);
    ASSERT_NE(ogg, nullptr);
    EXPECT_EQ(ogg->kind, (u32)FormatPluginNode);
    EXPECT_STREQ(ogg->encoderText.c_str(), "Vorbis encoder");
    EXPECT_TRUE(ogg->decoderText.empty());
    // The info label names the source format.
    EXPECT_EQ(std::string(f.page->sourceInfo->text.c_str()).substr(0, 18), "Source format: PCM") << f.page->sourceInfo->text.c_str();
    // Records keep 18 bytes at least, cbSize the bytes past them.
    const AcmFormatRecord& r = plain->convertible[1];
    EXPECT_EQ(r.format.size(), 18u);
    EXPECT_EQ(asFormat(r.format)->cbSize, 0);
}

// Calls the collecting and naming steps directly, without a page: records are gathered first, then
// `nameAcmTargets` asks the driver about their tags and removes those it can't describe.
TEST(ConverterTree, ATagWithoutDetailsDropsAllItsRecords) {
    AcmDriverInfo details = {};
    details.mid = 2;
    FakeMachineScope fake;
    FakeDriver d = driver("D", {});
    // The driver fails to give details for this tag, which is what makes its records go.
    d.unreadableTags = {0x31};
    fake.machine.drivers = {d};
    AcmFormatRecords records;
    // The unreadable tag comes twice in a row and once more between good ones, so removal has to
    // cope with neighbours and with a later repeat. Of the six records the third, fifth and sixth
    // stay, in that order.
    for (u16 tag : {0x31, 0x31, 0x11, 0x31, 1, 0x11}) {
        WAVEFORMATEX f = {};
        f.wFormatTag = tag;
        // The text and the format last for one pass of the loop, while the records are read after
        // it, so each record needs its own copy of both.
        char text[8];
        snprintf(text, sizeof text, "r%X", tag);
        collectAcmTarget(&records, &f, text);
    }
    nameAcmTargets(records, (void*)1, details);
    EXPECT_EQ(recordTexts(records), "T11; r11|r1|T11; r11");

    // The PCM collector keeps only PCM, named for it.
    AcmFormatRecords pcm;
    // The first call, with tag 0x11, must add nothing. Only the second, with tag 1, leaves a
    // record, so index 0 below is the PCM one.
    WAVEFORMATEX f = {};
    f.wFormatTag = 0x11;
    collectPcmTarget(&pcm, &f, "x");
    f.wFormatTag = 1;
    collectPcmTarget(&pcm, &f, "8 kHz");
    EXPECT_EQ(recordTexts(pcm), "PCM; 8 kHz");
    EXPECT_EQ(pcm[0].format.size(), 18u);
}

// For a source that isn't a WAVE the tree lists ways to decode it. The last block checks that a
// failed build doesn't disturb a tree already shown.
TEST(ConverterTree, OtherSources) {
    TempDir dir;
    const std::string wave = makeWave(dir, "w.wav");
    const std::string own = dir.file("o.ravo");
    // A real file in the program's own form, converted from the WAVE just made. The test stops
    // here if that fails, since the first case would have no source.
    ASSERT_TRUE(runOne(new NativeConversionTask(wave.c_str(), own.c_str(), 2)));
    dir.write("s.mp3", readWholeFile(fixturePath("sine1k_mono.mp3")));
    dir.write("note.txt", "nothing to hear here");
    struct Case {
        const char* what;
        std::string file;
        std::vector<CodecDecoderInfo> decoders;
        std::vector<FakeDriver> drivers;
        const char* tree;
        bool loaded;  // Convert enabled
        const char* box;
        // Null where the label's text isn't checked.
        const char* info;
    };
    // The own form gets just its built-in conversion, although a driver with a PCM target is
    // present. For the MP3, "Dec" is listed because PCM is among its targets, and "Enc", which
    // offers only 0x11, is not. The first argument of `decoder` sorts the library's rows: 1 goes
    // to Decoders, 0 to Other decoders. Rows of the second sort alone don't enable Convert, and a
    // box says that no conversion is known.
    const Case cases[] = {
        {"own form", own, {}, {driver("A", {1})}, "Decoders+{To WAVE: Ravo}", true, "", nullptr},
        {"MPEG with a flagged decoder and an ACM decoder", dir.file("s.mp3"),
         {decoder(1, "mp3", "MP3 decoder", "MPEG layer 3 by the library"), decoder(0, "any", "Any", "x")},
         {driver("Dec", {0x11, 1, 1}, {1}), driver("Enc", {0x11})},
         "Decoders+{Codec library: mp3 [MP3 decoder],ACM: Dec} Other decoders-{Codec library: any [Any]}", true, "",
         "Source format: MP3"},
        {"only flag-clear decoders", dir.file("s.mp3"), {decoder(0, "any", "Any", "x")}, {},
         "Other decoders-{Codec library: any [Any]}", false, "No conversion of this file is known\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeMachineScope fake;
        fake.machine.decoders = c.decoders;
        fake.machine.drivers = c.drivers;
        BoxScope boxes;
        Page f;
        f.load(c.file);
        EXPECT_EQ(treeText(f.page->formatTree), c.tree);
        EXPECT_EQ(IsWindowEnabled(f.page->convertButton->hwnd) != 0, c.loaded);
        EXPECT_EQ(boxes.all(), c.box);
        if (c.info) {
            EXPECT_NE(strstr(f.page->sourceInfo->text.c_str(), c.info), nullptr);
        }
    }
    {
        // A file without a sound stream leaves the tree as it was.
        FakeMachineScope fake;
        fake.machine.drivers = {driver("A", {17})};
        Page f;
        f.load(wave);
        const std::string before = treeText(f.page->formatTree);
        // Opened after the WAVE has loaded, so the text compared below comes from the refused
        // build alone.
        BoxScope boxes;
        // Called directly rather than through `load`, to see the result: false tells the caller
        // that no tree was built.
        EXPECT_FALSE(f.page->buildFormatTree(dir.file("note.txt").c_str()));
        EXPECT_EQ(treeText(f.page->formatTree), before);
        EXPECT_EQ(boxes.all(), "The file holds no sound stream\n");
    }
}

// The codec library's encoders and decoders are rows only for a source its parse reads.
TEST(ConverterTree, CodecLibraryRowsOnlyForWhatItsParseReads) {
    TempDir dir;
    const std::string wave = makeWave(dir, "w.wav");
    dir.write("s.mp3", readWholeFile(fixturePath("sine1k_mono.mp3")));
    struct Case {
        const char* what;
        std::string file;
        i32 libraryStreams;
        const char* tree;
    };
    // The machine is the same in all four cases, and only the source and the library's stream
    // count change. With a count of 0 the library's row goes while the driver's stays, and no box
    // appears. Driver "P" serves both ways: its PCM target stands under PCM for a WAVE and under
    // Decoders for an MP3.
    const Case cases[] = {
        {"WAVE read", wave, 1, "Ravo+{Ravo} PCM-{Codec library: pcm [PCM out],ACM: P}"},
        {"WAVE not read", wave, 0, "Ravo+{Ravo} PCM-{ACM: P}"},
        {"MPEG read", dir.file("s.mp3"), 1, "Decoders+{Codec library: mp3 [MP3 decoder],ACM: P}"},
        {"MPEG not read", dir.file("s.mp3"), 0, "Decoders+{ACM: P}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeMachineScope fake;
        fake.machine.drivers = {driver("P", {1})};
        fake.machine.encoders = {encoder(0, "pcm", "PCM out")};
        fake.machine.decoders = {decoder(1, "mp3", "MP3 decoder", "MPEG layer 3 by the library")};
        fake.machine.libraryStreams = c.libraryStreams;
        BoxScope boxes;
        Page f;
        f.load(c.file);
        EXPECT_EQ(treeText(f.page->formatTree), c.tree);
        EXPECT_EQ(boxes.all(), "");
    }
}

// The program's codec library beside Wine's drivers: its encoder for a PCM WAVE it reads, none for
// an IMA ADPCM WAVE, and none of its decoders for an MP3, which Wine's MPEG decoder takes.
TEST(ConverterTree, TheLibrarysRowsFollowItsParse) {
    ASSERT_TRUE(loadCodecPlugin());
    TempDir dir;
    const std::string pcm = makeWave(dir, "pcm.wav"), ima = dir.file("ima.wav");
    ASSERT_EQ(0, runSox("-n -r 8000 -c 1 -e ima-adpcm " + soxPath(ima) + " synth 0.2 sine 440"));
    dir.write("s.mp3", readWholeFile(fixturePath("sine1k_mono.mp3")));
    struct Case {
        std::string file;
        bool library;
    } cases[] = {{pcm, true}, {ima, false}, {dir.file("s.mp3"), false}};
    // There is no made-up machine here, so the rows come from the loaded library and the installed
    // drivers. Each page ends with its pass of the loop, before the library is unloaded.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        BoxScope boxes;
        Page f;
        f.load(c.file);
        const std::string tree = treeText(f.page->formatTree);
        EXPECT_EQ(tree.find("Codec library") != std::string::npos, c.library) << tree;
        EXPECT_NE(tree.find("ACM: "), std::string::npos) << tree;
    }
    unloadCodecPlugin();
}

TEST(ConverterTree, WinesDriversOfferImaAdpcm) {
    TempDir dir;
    BoxScope boxes;
    Page f;
    f.load(makeWave(dir, "w.wav"));
    ConverterFormatNode* adpcm = nullptr;
    // Walks the nodes rather than the visible rows, so a target inside a collapsed group is found
    // too.
    for (GTreeRoot* root : f.page->formatTree->roots)
        for (u32 i = 0; i < root->node->childCount(); ++i) {
            auto* n = static_cast<ConverterFormatNode*>(root->node->child(i));
            if (n->tag == 0x11) adpcm = n;
        }
    ASSERT_NE(adpcm, nullptr) << treeText(f.page->formatTree);
    ASSERT_FALSE(adpcm->convertible.empty());
    EXPECT_EQ(acmTargetGroup(0x11), GroupAdpcm);
    // Named by the tag through the driver: "IMA ADPCM; 8.000 kHz, 4 Bit, Mono" or the like.
    EXPECT_NE(strstr(adpcm->convertible[0].text.c_str(), "; "), nullptr) << adpcm->convertible[0].text.c_str();
    // The source's own text through any driver.
    std::string text;
    // One channel of 16 bits at 8000 Hz: a block of 2 bytes, hence 16000 bytes a second. The
    // fields have to agree for the driver to recognise the format.
    WAVEFORMATEX pcm = {WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    EXPECT_TRUE(acmFormatText(&pcm, text));
    // This text joins tag and format with a comma, whereas the rows' records use a semicolon.
    EXPECT_EQ(text.substr(0, 5), "PCM, ") << text;
}

// The proposal takes the source's folder and name and the extension that belongs to the chosen
// tag.
TEST(ConverterNames, ProposedTargets) {
    struct Case {
        const char* source;
        i32 tag;  // of the caret node; 0: no caret
        const char* target;
    };
    // When the extension would equal the source's, ".-" goes before it so that the target isn't
    // the source: a.wav with tag 1 gives a.-.wav. The comparison ignores case, as a.WAV shows.
    // Several sources give "%" in place of the name, and without a chosen format the extension is
    // wav. An Ogg source with tag 0x6760 becomes a.wav, because that tag is written to a WAVE.
    const Case cases[] = {
        {"D:\\snd\\a.wav", 0x55, "D:\\snd\\a.mp3"},
        {"D:\\snd\\a.wav", 1, "D:\\snd\\a.-.wav"},
        {"D:\\snd\\a.WAV", 0x11, "D:\\snd\\a.-.wav"},
        {"D:\\snd\\a.wav", 0, "D:\\snd\\a.-.wav"},
        {"D:\\snd\\a.wav;b.wav", 0x55, "D:\\snd\\%.mp3"},
        {"D:\\snd\\a.wav;b.wav", OwnFormatTag, "D:\\snd\\%.ravo"},
        {"D:\\snd\\a.ogg", 0x6750, "D:\\snd\\a.-.ogg"},
        {"D:\\snd\\a.ogg", 0x6760, "D:\\snd\\a.wav"},
        {"D:\\snd\\a.ogg", 0x6771, "D:\\snd\\a.-.ogg"},
        {"D:\\snd\\a", 0x50, "D:\\snd\\a.mp2"},
    };
    Page f;
    // The group is put in by hand with no source loaded, so the tags on offer don't depend on any
    // driver.
    addGroup(f.page->formatTree, "G", {0x55, 1, 0x11, OwnFormatTag, 0x6750, 0x6760, 0x6771, 0x50});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + std::to_string(c.tag));
        f.page->setFieldText(f.page->sourceField, c.source);
        // Tag 0 puts the caret on the group's own row, which names no format.
        if (c.tag) f.caretOn(f.nodeOfTag(c.tag));
        else f.page->formatTree->setCaretRow(0);
        // Takes the role away first; otherwise the check below could pass on what the previous
        // case left.
        f.page->convertButton->clearDefault();
        f.page->proposeTargetName();
        EXPECT_STREQ(f.page->fieldText(f.page->targetField).c_str(), c.target);
        EXPECT_TRUE(f.page->convertButton->isDefaultButton());
    }
}

// The reverse direction: a typed target name moves the caret to a fitting format. Nodes are named
// "n" and their tag in hexadecimal, so the expected name tells which row was chosen.
TEST(ConverterNames, TargetExtensionPicksTheFormat) {
    struct Case {
        const char* target;
        i32 caretTag;    // before
        const char* expected;  // caret node's name after, or group "G2"
    };
    // A caret already on a fitting row stays, so 0x6771 is kept for OGG although 0x674F stands
    // above it. From 0x55 the same name goes to 0x674F, the first fitting row. An extension that
    // is unknown, absent or without a matching row leaves the caret alone.
    const Case cases[] = {
        {"x.OGG", 0x6771, "n6771"},      // kept
        {"x.OGG", 0x55, "n674F"},        // the first visible Ogg row
        {"x.mp3", 0x674F, "n55"},
        {"x.pcm", 0x55, "n1"},
        {"x.ravo", 0x55, "nBA0D"},       // revealed in the collapsed group
        {"x.flac", 0x55, "n55"},         // no such extension: kept
        {"x", 0x55, "n55"},
        {"x.mp2", 0x55, "n55"},          // nothing matches: kept
    };
    Page f;
    GTreeView* tree = f.page->formatTree;
    addGroup(tree, "G1", {0x55, 0x674F, 0x6771, 1});
    ConverterFormatNode* collapsed = addGroup(tree, "G2", {OwnFormatTag});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // The x.ravo case opens this group to reveal its row, so it is closed again before each
        // case to keep them independent.
        if (collapsed->state) tree->collapseRow(tree->rowOf(collapsed));
        f.caretOn(f.nodeOfTag(c.caretTag));
        f.page->setFieldText(f.page->targetField, c.target);
        selectTargetByExtension(f.page);
        auto* caret = static_cast<ConverterFormatNode*>(tree->caretNode());
        ASSERT_NE(caret, nullptr);
        EXPECT_STREQ(caret->name.c_str(), c.expected);
    }
    EXPECT_EQ(tagOfTargetExtension("Wav"), 1);
    // Matching an extension and proposing one are separate rules: 0x6760 fits a typed ogg, yet the
    // name proposed for it ends in wav. The Ogg tags checked here stop at 0x6771, and 0x6772 no
    // longer fits, just as the tree puts it under Other.
    EXPECT_TRUE(tagMatchesExtension(0x6760, tagOfTargetExtension("ogg")));
    EXPECT_FALSE(tagMatchesExtension(0x6772, tagOfTargetExtension("ogg")));
    EXPECT_STREQ(targetExtensionOfTag(0x6752), "wav");
    EXPECT_STREQ(targetExtensionOfTag(0x676F), "ogg");
}
