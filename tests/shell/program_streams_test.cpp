// Compressed streams in the real ravo.exe, as a user meets them: a bare MP3 given on the command line,
// Yes in the offer's box, the decoded WAVE inverted and saved; a chained Ogg, Yes to the offer to
// extract its first link once chosen, then Yes to decompress the extracted WAVE.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/mm/sox_tool.h"
#include "tests/shell/decoded_streams.h"
#include "tests/shell/real_program.h"
#include "tests/support/test_support.h"
#include "tools/file_structure.h"

namespace {

enum : int { Ok = 1, Yes = 6 };
enum : WPARAM { Save = 108, SelectAll = 322, Invert = 399 };

class ProgramStreams : public RealProgram {
protected:
    void SetUp() override {
        RealProgram::SetUp();
        CreateDirectoryA(ravoDataFolder().c_str(), nullptr);
        ASSERT_TRUE(CreateDirectoryA(work.c_str(), nullptr));
        // The program's work folder, where the offers write.
        TempDir text;
        text.write("workdir.dir", work);
        ASSERT_TRUE(MoveFileA(text.file("workdir.dir").c_str(), workFolderFile.path.c_str()));
    }
    // The main window once its title names the file.
    HWND titled(Program& program, const std::string& name) {
        HWND found = nullptr;
        waitFor([&] { return (found = program.windowTitled("Ravo - " + name)) != nullptr; });
        return found;
    }

    AsideDataFile settings{"ravo_settings.ini"}, workFolderFile{"workdir.dir"};
    TempDir dir;
    const std::string work = dir.file("work");
};

}  // namespace

// The offer's Yes decodes the MP3 through the system's codec into the work folder, where the WAVE
// opens in the tab; inverted and saved, it holds what lame decodes, inverted, moved by at most the
// codec's delay.
TEST_F(ProgramStreams, AnMp3DecompressedEditedAndSaved) {
    const std::string in = dir.file("in.wav"), mp3 = dir.file("sweep.mp3"), ref = dir.file("ref.wav");
    ASSERT_EQ(0, runSox("-n -r 44100 -c 2 -b 16 '" + unixPath(in) + "' synth 2 sine 200-3000 sine 300-500 vol 0.7"));
    ASSERT_EQ(0, runUnixTool("lame --quiet -V 2 '" + unixPath(in) + "' '" + unixPath(mp3) + "'"));
    ASSERT_EQ(0, runUnixTool("lame --quiet --decode '" + unixPath(mp3) + "' '" + unixPath(ref) + "'"));
    Program program(exe, "\"" + mp3 + "\"");
    ASSERT_NE(nullptr, titled(program, "sweep.mp3"));
    ASSERT_TRUE(answer(program, "Question", Yes));
    HWND main = titled(program, "sweep.wav");
    ASSERT_NE(nullptr, main) << "the decoded file did not open";
    PostMessageA(main, WM_COMMAND, SelectAll, 0);
    PostMessageA(main, WM_COMMAND, Invert, 0);
    ASSERT_NE(nullptr, titled(program, "sweep.wav*"));
    PostMessageA(main, WM_COMMAND, Save, 0);
    ASSERT_NE(nullptr, titled(program, "sweep.wav"));
    stop(program);

    const std::string saved = fileSamples(work + "\\sweep.wav"), theirs = fileSamples(ref);
    ASSERT_FALSE(theirs.empty());
    const i64 delay = 3 * 1152;
    const Alignment a = align(saved, theirs, 2, delay, -1);
    EXPECT_LE(std::abs(a.offset), delay);
    EXPECT_LE(a.mean, 1.0) << a.offset;
    EXPECT_LE(a.largest, 8) << a.offset;
    EXPECT_NEAR((double)saved.size(), (double)theirs.size(), (double)(2 * delay * 2 * 2));
}

// The first link chosen, the offer to extract writes it as a WAVE of its record and its bytes, which
// opens in the tab and is offered a decompression; its Yes gives what oggdec decodes of the link.
TEST_F(ProgramStreams, AChainedOggLinkExtractedThenDecompressed) {
    const std::string in = dir.file("in.wav"), first = dir.file("first.ogg"), second = dir.file("second.ogg");
    ASSERT_EQ(0, runSox("-n -r 44100 -c 2 -b 16 '" + unixPath(in) + "' synth 2 sine 200-3000 sine 300-500 vol 0.7"));
    ASSERT_EQ(0, runUnixTool("oggenc -Q -o '" + unixPath(first) + "' '" + unixPath(in) + "'"));
    ASSERT_EQ(0, runUnixTool("oggdec -Q -o '" + unixPath(dir.file("ref.wav")) + "' '" + unixPath(first) + "'"));
    ASSERT_EQ(0, runSox("-n -r 22050 -c 1 -b 16 '" + unixPath(in) + "' synth 0.5 sine 880 vol 0.6"));
    ASSERT_EQ(0, runUnixTool("oggenc -Q -o '" + unixPath(second) + "' '" + unixPath(in) + "'"));
    const std::string link = readWholeFile(first);
    dir.write("chain.ogg", link + readWholeFile(second));
    std::unique_ptr<FileStructure> structure(parseFileStructure(dir.file("chain.ogg").c_str(), nullptr, nullptr));
    ASSERT_TRUE(structure);
    SoundStreamWalker walker(structure.get());
    SoundStreamInfo stream;
    ASSERT_TRUE(walker.next(stream));
    const std::string expected = waveAround(stream.format, link);

    Program program(exe, "\"" + dir.file("chain.ogg") + "\"");
    ASSERT_NE(nullptr, titled(program, "chain.ogg"));
    // The first link, as the choice of the file's sounds proposes it; then the offer to extract it.
    ASSERT_TRUE(answer(program, "Sounds of the file", Ok));
    ASSERT_TRUE(answer(program, "Question", Yes));
    ASSERT_NE(nullptr, titled(program, "chain.unnamed.wav"));
    EXPECT_TRUE(readWholeFile(work + "\\chain.unnamed.wav") == expected);
    ASSERT_TRUE(answer(program, "Question", Yes));
    ASSERT_NE(nullptr, titled(program, "chain.unnamed.-.wav"));
    stop(program);

    const std::string ours = fileSamples(work + "\\chain.unnamed.-.wav"), theirs = fileSamples(dir.file("ref.wav"));
    ASSERT_FALSE(theirs.empty());
    const Alignment a = align(ours, theirs, 2, 0);
    EXPECT_LE(a.mean, 1.0);
    EXPECT_LE(a.largest, 8);
    EXPECT_EQ(ours.size(), theirs.size());
}
