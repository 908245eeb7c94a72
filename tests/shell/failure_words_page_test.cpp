// Failures that say what a user can act on, in the real main window: names handed over that no file
// can have (too long, letters outside the code page, a device's reserved name) each say why before
// "Cannot find file." and name the file, while a folder named like a device holds files that open;
// a WAVE past 4 GiB whose sizes wrapped is refused as too big, not opened as its first part; Play,
// Record and an effect's preview on a machine with no device of their kind say so before the
// device's own words.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <functional>
#include <string>
#include <vector>

#include "app/amp_dialog.h"
#include "app/app_settings.h"
#include "core/paths.h"
#include "core/texts.h"
#include "editor/editor_window.h"
#include "editor/wave_pane.h"
#include "gui/frame/file_placer.h"
#include "gui/kernel/application.h"
#include "gui/kernel/dialog.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/modal_run.h"
#include "gui/menus/action_table.h"
#include "mm/mm_texts.h"
#include "mm/wave_device.h"
#include "shell/hand_over.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/gui/error_boxes.h"
#include "tests/mm/riff_bytes.h"
#include "tests/mm/sound_bytes.h"
#include "tests/mm/sox_tool.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/test_support.h"

namespace {

enum : u32 { Record = 315, PlaySelection = 316, AmpPreview = 4 };

bool peaksReady(WavePane* pane) { return pane->source && pane->source->loadProgress() >= 100; }

// The machine's device calls with an empty device table: no device, and an open fails as the
// system's does then.
WaveApi emptyTable() {
    WaveApi api = systemWaveApi;
    api.outGetNumDevs = []() -> u32 { return 0; };
    api.inGetNumDevs = []() -> u32 { return 0; };
    api.outOpen = [](void**, u32, const WAVEFORMATEX*, uintptr_t, uintptr_t, u32) -> u32 { return MMSYSERR_BADDEVICEID; };
    api.inOpen = [](void**, u32, const WAVEFORMATEX*, uintptr_t, uintptr_t, u32) -> u32 { return MMSYSERR_BADDEVICEID; };
    return api;
}

// The record dialog is answered with OK as it opens.
void CALLBACK acceptRecordDialog(HWND, UINT, UINT_PTR, DWORD) {
    GDialog* d = pendingModalDialog();
    if (d && d->hwnd && std::string(d->className()) == "RecordDialog") PostMessageA(d->hwnd, WM_COMMAND, IDOK, 0);
}

// The hand-over's timers, as a run starts them.
struct HandOverRun {
    HandOverRun() {
        ensureDataFolder();
        queuedFiles.clear();
        queuedCount = 0;
        startHandOverTimers();
    }
    ~HandOverRun() {
        stopHandOverTimers();
        queuedFiles.clear();
        queuedCount = 0;
    }
};

}  // namespace

class FailureWordsTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The handlers' boxes through the program's box.
        installToolkitHooks();
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        setErrorBoxHook(nullptr);
        machineWaveApi = &systemWaveApi;
        appSettings = keptSettings;
    }
    const AppSettings keptSettings = appSettings;
};

// Only a name's last part can be a device's: a file in a folder named so opens.
TEST_F(FailureWordsTest, NamesHandedOverThatNoFileCanHaveSayWhy) {
    TempDir& d = tempDir();
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    // Each file is there, made by another program.
    const std::string longName = d.file(std::string(251, 'l') + ".wav");
    const std::wstring wideLong = L"\\\\?\\" + std::wstring(longName.begin(), longName.end());
    const std::wstring wideFolder(d.path().begin(), d.path().end());
    const std::wstring foreign = wideFolder + L"\\\x0416\x0443\x043a.wav";
    for (const std::wstring& made : {wideLong, foreign}) {
        HANDLE h = CreateFileW(made.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        CloseHandle(h);
    }
    for (const char* folder : {"con", "aux.old", "Lpt1"})
        ASSERT_EQ(0, runUnixTool("mkdir '" + unixPath(d.path()) + "/" + folder + "'"));
    for (const char* reserved : {"con.wav", "nul.wav", "aux.wav", "Com3.wav", "aux.old/nul.txt.wav"})
        ASSERT_EQ(0, runUnixTool("touch '" + unixPath(d.path()) + "/" + reserved + "'"));
    for (const char* sound : {"con/a.wav", "aux.old/b.wav", "Lpt1/c.wav"})
        ASSERT_EQ(0, runSox("-D -n -r 8000 -c 1 -b 16 '" + unixPath(d.path()) + "/" + sound + "' synth 0.2 sine 300"));
    // The name as a start in the system's code page hands it over: its foreign letters as '?'.
    char ansi[MAX_PATH] = {};
    ASSERT_GT(WideCharToMultiByte(CP_ACP, 0, foreign.c_str(), -1, ansi, sizeof ansi, nullptr, nullptr), 0);
    const std::string foreignAnsi = ansi;
    ASSERT_NE(std::string::npos, foreignAnsi.find('?'));

    const struct {
        std::string name;
        CoreText words;
        std::string shown;  // the name as the box shows it; none: the file opens
    } rows[] = {
        {longName, CoreText::NameTooLong, longName.substr(0, 40) + "..." + longName.substr(longName.size() - 57)},
        {foreignAnsi, CoreText::NameOutsideCodePage, foreignAnsi},
        {d.file("con.wav"), CoreText::NameReserved, d.file("con.wav")},
        {d.file("nul.wav"), CoreText::NameReserved, d.file("nul.wav")},
        {d.file("aux.wav"), CoreText::NameReserved, d.file("aux.wav")},
        {d.file("Com3.wav"), CoreText::NameReserved, d.file("Com3.wav")},
        {d.file("aux.old\\nul.txt.wav"), CoreText::NameReserved, d.file("aux.old\\nul.txt.wav")},
        {d.file("con\\a.wav"), CoreText::NameReserved, ""},
        {d.file("aux.old\\b.wav"), CoreText::NameReserved, ""},
        {d.file("Lpt1\\c.wav"), CoreText::NameReserved, ""},
    };
    HandOverRun run;
    ErrorBoxes boxes;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ErrorBoxes::texts().clear();
        ASSERT_TRUE(writeCommandFile("command", handOverCommand(("\"" + row.name + "\"").c_str()).c_str()));
        auto opened = [&] {
            auto* page = static_cast<EditorWindow*>(findWindowForFile(TypeEditorWindow, row.name.c_str()));
            return page && page->hasDocument;
        };
        ASSERT_TRUE(pumpUntil([&] { return (opened() || !ErrorBoxes::texts().empty()) && queuedFiles.empty(); }));
        pumpUntil([] { return false; }, 100);
        if (row.shown.empty()) {
            EXPECT_TRUE(opened());
            EXPECT_EQ(std::vector<std::string>{}, ErrorBoxes::texts());
            continue;
        }
        ASSERT_EQ(1u, ErrorBoxes::texts().size());
        const std::string said = ErrorBoxes::texts()[0];
        EXPECT_EQ(std::string(coreText(row.words)) + ".\nCannot find file.\n" + row.shown + ".", said);
    }
    destroyHidden(w->hwnd);
    // Names the system's calls cannot remove.
    runUnixTool("rm -rf '" + unixPath(d.path()) + "'/*");
}

// A 16-bit stereo WAVE of 4.2 GiB (sparse) whose sizes were written modulo 2^32, as a recorder that
// ignores the overflow leaves them, is refused at the open as too big, as the same file with sizes
// of all ones is: one box naming it, an empty page, the file as it was.
TEST_F(FailureWordsTest, AWaveWhoseSizesWrappedPastFourGigabytesIsRefusedAsTooBig) {
    TempDir& d = tempDir();
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    const u64 data = 0x100000000ull + 209715200ull, total = 44 + data;
    const struct {
        const char* what;
        u32 riffSize, dataSize;
    } rows[] = {
        {"wrapped", (u32)(total - 8), (u32)data},
        {"all ones", 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string path = d.file(std::string(row.what) + ".wav");
        std::string head = riffList("RIFF", "WAVE", chunk("fmt ", pcmFmt(2, 44100, 16))) + "data" + le32(row.dataSize);
        head.replace(4, 4, le32(row.riffSize));
        for (int i = 0; i < 4096; ++i) head += (char)(i * 7);
        {
            HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, h);
            DWORD written = 0;
            LARGE_INTEGER end;
            end.QuadPart = (LONGLONG)total;
            const bool made = WriteFile(h, head.data(), (DWORD)head.size(), &written, nullptr) &&
                              written == head.size() && SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
            CloseHandle(h);
            ASSERT_TRUE(made);
        }
        FileInfo before;
        ASSERT_TRUE(fileInfo(path.c_str(), &before));
        ASSERT_EQ(total, before.size);

        ErrorBoxes boxes;
        auto* page = static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, path.c_str()));
        ASSERT_NE(nullptr, page);
        pumpUntil([] { return !ErrorBoxes::texts().empty(); });
        pumpUntil([] { return false; }, 100);
        EXPECT_EQ(std::vector<std::string>{std::string(mmText(MmText::PcmTooBigData)) + ".\n" + path + "."},
                  ErrorBoxes::texts());
        EXPECT_FALSE(page->hasDocument);
        EXPECT_EQ(0u, page->dataLength);
        FileInfo after;
        ASSERT_TRUE(fileInfo(path.c_str(), &after));
        EXPECT_EQ(before.size, after.size);
        EXPECT_EQ(before.writeTime, after.writeTime);
        GFile file;
        ASSERT_TRUE(fileOpen(file, path.c_str(), FileMode::Read));
        std::string start(head.size(), '\0');
        EXPECT_TRUE(fileRead(file, &start[0], (u32)start.size()));
        fileClose(file);
        EXPECT_TRUE(start == head);
        DeleteFileA(path.c_str());
    }
    destroyHidden(w->hwnd);
}

TEST_F(FailureWordsTest, PlayRecordAndPreviewWithNoDeviceSaySo) {
    const WaveApi empty = emptyTable();
    machineWaveApi = &empty;
    RecordSettings& r = appSettings.Editor.Record;
    r.writeMode = 2;
    r.positionMode = 0;
    r.begin.mode = 0;
    r.end.mode = 1;
    r.end.delay = {8000, 8000};
    TempDir& d = tempDir();
    const std::string path = d.file("tone.wav");
    ASSERT_EQ(0, runSox("-D -n -r 8000 -c 1 -b 16 \"" + unixPath(path) + "\" synth 1 sine 300 vol 0.8"));
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    auto* page = static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, path.c_str()));
    ASSERT_TRUE(page && pumpUntil([&] { return peaksReady(page->pane); }));
    const std::string sound = storeSamples(page->store);

    ErrorBoxes boxes;
    const std::string playback = std::string(mmText(MmText::NoPlaybackDevice)) + ".\n" +
                                 mmText(MmText::MmErrBadDeviceId) + ".";
    const std::string recording = std::string(mmText(MmText::NoRecordingDevice)) + ".\n" +
                                  mmText(MmText::MmErrBadDeviceId) + ".";
    const struct {
        const char* what;
        std::function<void()> start;
        const std::string& said;
    } rows[] = {
        {"Play", [&] { command(w, PlaySelection); }, playback},
        {"Record",
         [&] {
             const UINT_PTR answer = SetTimer(nullptr, 0, 20, acceptRecordDialog);
             command(w, Record);
             KillTimer(nullptr, answer);
         },
         recording},
        {"Amplify's Preview",
         [&] {
             // Preview; the dialog shown again after it is cancelled.
             int runs = 0;
             ModalScript script(TypeAmpDialog, {[&runs](GDialog& dialog) {
                                    if (++runs == 1) ModalScript::click(dialog, AmpPreview);
                                    else ModalScript::post(dialog, IDCANCEL);
                                }});
             command(w, EditorAmplify);
         },
         playback},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        page->pane->setSelection(1000, 3000);
        ErrorBoxes::texts().clear();
        row.start();
        EXPECT_TRUE(pumpUntil([&] { return !ErrorBoxes::texts().empty() && !page->playing && !page->running(); }));
        pumpUntil([] { return false; }, 100);
        ASSERT_EQ(1u, ErrorBoxes::texts().size());
        EXPECT_EQ(row.said, ErrorBoxes::texts()[0]);
        EXPECT_TRUE(storeSamples(page->store) == sound);
        EXPECT_FALSE(page->modified);
    }
    destroyHidden(w->hwnd);
}
