// The Editor's file commands through the real main window: a backup, a rate change answered by a
// click in its dialog, a save read back by sox, the analyzer opened on the document's file, Save As
// under another extension handed to the converter, the file rows: decompressing through the codec
// library and splitting a file of several sounds, and the restores and the rename answered in
// their real boxes, with a Stop during a restore.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/effect_dialogs.h"
#include "app/format_panels.h"
#include "app/app_settings.h"
#include "app/work_folder.h"
#include "editor/file_rows.h"
#include "app/program_texts.h"
#include "core/texts.h"
#include "editor/editor_window.h"
#include "editor/rate_change.h"
#include "editor/wave_pane.h"
#include "gui/controls/button.h"
#include "gui/controls/mark_window.h"
#include "gui/controls/edit_line.h"
#include "gui/controls/status_line.h"
#include "gui/dialogs/input_edit_dialog.h"
#include "gui/dialogs/message_box_window.h"
#include "gui/dialogs/path_field.h"
#include "gui/frame/file_placer.h"
#include "gui/frame/progress_line.h"
#include "gui/kernel/message_box.h"
#include "gui/dialogs/select_dialog.h"
#include "gui/menus/action_table.h"
#include "mm/codec_plugin.h"
#include "tests/gui/box_recorder.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/gui/dialogs/scripted_file_dialog.h"
#include "tests/mm/riff_bytes.h"
#include "tests/mm/sound_bytes.h"
#include "tests/gui/dib_canvas.h"
#include "tests/gui/frame/held_job.h"
#include "tests/mm/sox_tool.h"
#include "tests/mm/switched_codec.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_limit.h"
#include "tools/converter_window.h"

namespace {

std::vector<std::string> shownBoxes;
i32 answerYes(const MessageBoxDescription*, GWindow*, const char* text) {
    shownBoxes.push_back(text ? text : "");
    return 6;
}

// A count of the pane's pixels that are not its background colour at the top left.
u32 drawnPixels(WavePane* pane) {
    RECT r;
    GetClientRect(pane->hwnd, &r);
    DibCanvas canvas(r.right, r.bottom);
    RedrawWindow(pane->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = GetDC(pane->hwnd);
    BitBlt(canvas.dc(), 0, 0, r.right, r.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(pane->hwnd, dc);
    u32 n = 0;
    const COLORREF ground = canvas.pixel(r.right / 2, 2);
    for (i32 y = 0; y < r.bottom; ++y)
        for (i32 x = r.right / 2; x < r.right; ++x) n += canvas.pixel(x, y) != ground;
    return n;
}

}  // namespace

TEST_F(MainWindowTest, EditorFileCommandsFromTheMainWindow) {
    setMessageBoxSink(answerYes);
    TempDir& dir = tempDir();
    std::string path = dir.file("song.wav");
    ASSERT_EQ(0, runSox("-n -r 44100 -c 1 -b 16 \"" + unixPath(path) + "\" synth 1 sine 300 vol 0.9"));
    const std::string original = dir.read("song.wav");
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    auto* page = static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, path.c_str()));
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(page->hasDocument);
    auto idle = [&] { return pumpUntil([&] { return !page->job; }); };

    // BACKUP_FILE, then UNBACKUP_FILE is enabled.
    const u32 unbackup = (u32)actionIdByName("UNBACKUP_FILE");
    EXPECT_EQ(page->commandState(unbackup), 1);
    command(w, (u32)actionIdByName("BACKUP_FILE"));
    ASSERT_TRUE(idle());
    EXPECT_TRUE(dir.read("song.wav.bak") == original);
    EXPECT_EQ(page->commandState(unbackup), 0);

    // CHANGE_RATE with a click on 22.05 kHz: the sound keeps its look over half the frames.
    pumpUntil([] { return false; }, 300);
    const u32 before = drawnPixels(page->pane);
    ModalScript script(TypeRateDialog, {[&](GDialog& d) {
        auto* body = dynamic_cast<GLayoutItem*>(d.content);
        auto* panel = body ? dynamic_cast<SampleRatePanel*>(body->childAt(0)) : nullptr;
        ASSERT_NE(panel, nullptr);
        saveWindowShot(d.hwnd, "rate_dialog.bmp");
        RECT mark, text;
        panel->boxes[2]->geometry(&mark, &text);
        const LPARAM at = MAKELPARAM((mark.left + mark.right) / 2, (mark.top + mark.bottom) / 2);
        SendMessageA(panel->boxes[2]->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(panel->boxes[2]->hwnd, WM_LBUTTONUP, 0, at);
        ModalScript::post(d, 1);
    }});
    command(w, EditorChangeRate);
    ASSERT_TRUE(idle());
    EXPECT_EQ(script.runs, 1);
    EXPECT_EQ(page->format.sampleRate, 22050u);
    EXPECT_EQ(page->pane->frameCount, 22050u);
    pumpUntil([] { return false; }, 300);
    saveWindowShot(w->hwnd, "editor_rate_changed.bmp");
    EXPECT_GT(drawnPixels(page->pane), before / 4);
    // The information strip names the new rate.
    auto* field = static_cast<StatusField*>(page->infoStrip->fields.data[0]);
    ASSERT_TRUE(field && field->text);
    const std::string sound = field->text;
    EXPECT_NE(sound.find("22.05"), std::string::npos) << sound;
    EXPECT_EQ(sound.find("44.1"), std::string::npos) << sound;

    // SAVE writes the new rate; sox reads it.
    command(w, FileCommandSave);
    ASSERT_TRUE(idle());
    EXPECT_FALSE(page->modified);
    ASSERT_EQ(0, runSox("--i -r \"" + unixPath(path) + "\" > \"" + unixPath(dir.file("rate.txt")) + "\""));
    EXPECT_EQ(dir.read("rate.txt").substr(0, 5), "22050");

    // ANALYZE_FILE opens the analyzer on the file as a tab of the same window.
    command(w, (u32)actionIdByName("ANALYZE_FILE"));
    EXPECT_EQ(kindOfCurrent(w), (u32)KindAnalyzer);
    setMessageBoxSink(nullptr);
}

// Save As under another extension, answered Yes: the converter page opens in the same window with
// the sound's file as its source and the chosen name as its target; nothing is written yet and the
// Editor keeps its sound.
TEST_F(MainWindowTest, SaveAsAnotherExtensionOpensTheConverter) {
    setMessageBoxSink(answerYes);
    scriptedFileDialogs();
    TempDir& dir = tempDir();
    const std::string path = dir.file("song.wav"), target = dir.file("x.ogg");
    ASSERT_EQ(0, runSox("-n -r 8000 -c 1 -b 16 \"" + unixPath(path) + "\" synth 0.5 sine 300"));
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    auto* page = static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, path.c_str()));
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(page->hasDocument);
    shownBoxes.clear();
    scriptedFileChoice() = target;
    command(w, FileCommandSaveAs);
    GString question;
    stringFormat(question, ravoText(RavoText::FileSwitchToConverter), target.c_str(), path.c_str());
    EXPECT_EQ(shownBoxes, std::vector<std::string>{question.c_str()});
    ASSERT_EQ(kindOfCurrent(w), (u32)KindConverter);
    auto* converter = static_cast<GAudioConverterPlacer*>(w->currentPage());
    EXPECT_STREQ(converter->sourceField->editLine()->text(), path.c_str());
    EXPECT_STREQ(converter->targetField->editLine()->text(), target.c_str());
    EXPECT_FALSE(dir.exists("x.ogg"));
    EXPECT_STREQ(page->documentPath(), path.c_str());
    fileDialogSystem = fileDialogSystemDefaults;
    setMessageBoxSink(nullptr);
}

namespace {
// Declines the offers made on opening, says yes to the rest.
i32 declineOffers(const MessageBoxDescription*, GWindow*, const char* text) {
    std::string t = text ? text : "";
    shownBoxes.push_back(t);
    return t == ravoText(RavoText::EditorOfferDecompress) || t == ravoText(RavoText::EditorOfferExtract) ? 7 : 6;
}
}  // namespace

TEST_F(MainWindowTest, FileRowsFromTheMainWindow) {
    setMessageBoxSink(declineOffers);
    scriptedFileDialogs();
    ASSERT_TRUE(loadCodecPlugin());
    TempDir& dir = tempDir();
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);

    // DECOMPRESS of 8-bit samples through the codec library: the 16-bit file opens in the page.
    const std::string song = dir.file("song.wav"), target = dir.file("song.-.wav"), sox16 = dir.file("sox16.wav");
    ASSERT_EQ(0, runSox("-n -r 8000 -c 1 -b 8 \"" + unixPath(song) + "\" synth 0.3 sine 440 vol 0.7"));
    ASSERT_EQ(0, runSox("\"" + unixPath(song) + "\" -b 16 \"" + unixPath(sox16) + "\""));
    auto* page = static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, song.c_str()));
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(page->hasDocument);
    EXPECT_FALSE(page->samplesPresent);
    scriptedFileChoice() = target;
    // A failing library (the tests' build): its message is shown, nothing is written and the sound
    // stays open.
    {
        SwitchedCodecLibrary failing;
        ASSERT_TRUE(failing.loaded);
        SetEnvironmentVariableA("DARODEZA_RESULT", "1");
        SetEnvironmentVariableA("DARODEZA_MESSAGE", "no decoder");
        shownBoxes.clear();
        command(w, EditorDecompress);
        const bool ended = pumpUntil([&] { return !page->job; });
        SetEnvironmentVariableA("DARODEZA_RESULT", nullptr);
        SetEnvironmentVariableA("DARODEZA_MESSAGE", nullptr);
        ASSERT_TRUE(ended);
    }
    ASSERT_TRUE(loadCodecPlugin());
    EXPECT_FALSE(dir.exists("song.-.wav"));
    EXPECT_STREQ(page->documentPath(), song.c_str());
    ASSERT_EQ(shownBoxes.size(), 1u);
    EXPECT_NE(shownBoxes[0].find("no decoder"), std::string::npos) << shownBoxes[0];

    command(w, EditorDecompress);
    ASSERT_TRUE(pumpUntil([&] { return !page->job && page->documentPath() && target == page->documentPath(); }));
    EXPECT_TRUE(page->samplesPresent);
    EXPECT_TRUE(fileSamples(target) == fileSamples(sox16));

    // SPLIT_FILE of three sounds: one WAVE file each in the chosen folder.
    std::string pool;
    std::vector<std::string> samples;
    for (int i = 0; i < 3; ++i) {
        std::string data;
        for (int k = 0; k < 400; ++k) {
            const i16 v = (i16)((k * (i + 3) * 97) % 20000 - 10000);
            data.append(reinterpret_cast<const char*>(&v), 2);
        }
        samples.push_back(data);
        pool += riffList("LIST", "wave", chunk("fmt ", pcmFmt(1, 8000, 16)) + chunk("data", data));
    }
    dir.write("pool.dls", riffList("RIFF", "DLS ", riffList("LIST", "wvpl", pool)));
    ModalScript first(TypeSelectDialog, {[](GDialog& d) { ModalScript::post(d, 1); }});
    page->loadDocument(dir.file("pool.dls").c_str(), nullptr);
    ASSERT_TRUE(page->hasDocument);
    const std::string out = dir.file("parts");
    scriptedFileChoice() = out;
    shownBoxes.clear();
    command(w, (u32)actionIdByName("SPLIT_FILE"));
    ASSERT_TRUE(pumpUntil([&] { return !page->job; }));
    for (int i = 0; i < 3; ++i) {
        const std::string part = out + "\\unnamed.00" + std::to_string(i) + ".wav";
        EXPECT_TRUE(fileSamples(part) == samples[i]) << part;
    }
    GString done;
    stringFormat(done, ravoText(RavoText::FileSplitDone), 3u);
    EXPECT_NE(std::find(shownBoxes.begin(), shownBoxes.end(), std::string(done.c_str())), shownBoxes.end());

    unloadCodecPlugin();
    fileDialogSystem = fileDialogSystemDefaults;
    setMessageBoxSink(nullptr);
}

namespace {
// Little-endian 32-bit floats.
std::string floatSamples(const std::vector<float>& values) {
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
}
}  // namespace

// A 24-bit, an 8-bit and a float WAVE, each opened in the real main window: the offer's real box
// answered Yes decodes it through the codec library into a 16-bit WAVE in the work folder, which
// opens held as samples; cropped and saved, the file holds the decoded frames of the selection
// (integers as sox decodes them at 16 bits without dither, floats full at 1.0 = 32767).
TEST_F(MainWindowTest, WavesShownOnlyAreDecompressedEditedAndSaved) {
    setMessageBoxSink(nullptr);
    setMessageBoxRunner(nullptr);
    std::vector<std::string> texts;
    ModalScript yes(TypeMessageBox, {[&](GDialog& d) {
                        texts.push_back(static_cast<GMessageBox&>(d).message.c_str());
                        saveWindowShot(d.hwnd, "decompress_offer.bmp");
                        ModalScript::click(d, IDYES);
                    }});
    ASSERT_TRUE(loadCodecPlugin());
    const EditorSettings keep = appSettings.Editor;
    appSettings.Editor.convertAuto = 1;
    appSettings.Editor.convertWarning = 1;
    TempDir& dir = tempDir();
    GString keepFolder;
    loadWorkDirectory(keepFolder);
    const std::string work = dir.file("work");
    ASSERT_TRUE(CreateDirectoryA(work.c_str(), nullptr));
    setWorkDirectory(work.c_str());
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);

    // Floats: the ends, halves, beyond the ends, then a sine at 0.7.
    std::vector<float> floats = {1.0f, -1.0f, 0.5f, -0.5f, 1.5f, -2.0f, 0.25f, 0.0f};
    for (int i = 0; floats.size() < 2 * 3000; ++i) floats.push_back(0.7f * (float)std::sin(i * 0.0345));
    std::string floatDecoded;
    for (float x : floats) {
        const double r = std::floor((double)x * 32767.0 + 0.5);
        const i16 v = (i16)(r > 32767 ? 32767 : r < -32767 ? -32767 : r);
        floatDecoded.append(reinterpret_cast<const char*>(&v), 2);
    }
    dir.write("floats.wav", riffList("RIFF", "WAVE",
                                     chunk("fmt ", std::string("\x03\0\x02\0", 4) + le32(8000) + le32(64000) +
                                                       std::string("\x08\0\x20\0", 4)) +
                                         chunk("data", floatSamples(floats))));
    struct Case {
        const char* name;
        const char* sox;  // the sox format of the source; null: the floats above
        u32 tracks;
    } cases[] = {
        {"deep.wav", "-r 8000 -c 2 -b 24", 2},
        {"small.wav", "-r 8000 -c 1 -b 8", 1},
        {"floats.wav", nullptr, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = dir.file(c.name), raw = dir.file("decoded.raw");
        std::string decoded = floatDecoded;
        if (c.sox) {
            ASSERT_EQ(0, runSox("-n " + std::string(c.sox) + " '" + unixPath(source) + "' synth 0.75 sine 440 vol 0.9"));
            ASSERT_EQ(0, runSox("-D '" + unixPath(source) + "' -t raw -e signed-integer -b 16 '" + unixPath(raw) + "'"));
            decoded = dir.read("decoded.raw");
        }
        texts.clear();
        auto* page = static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, source.c_str()));
        ASSERT_NE(nullptr, page);
        ASSERT_TRUE(pumpUntil([&] { return !page->job && page->samplesPresent; }));
        const std::string target = page->documentPath();
        EXPECT_EQ(_stricmp(target.c_str(), decompressTargetPath(work.c_str(), source.c_str()).c_str()), 0) << target;
        const u32 frame = 2 * c.tracks;
        ASSERT_EQ(page->dataLength, decoded.size());
        // The frames 1..2000 kept.
        page->pane->setSelection(1, 2001);
        command(w, EditorCrop);
        ASSERT_TRUE(pumpUntil([&] { return !page->job; }));
        command(w, FileCommandSave);
        ASSERT_TRUE(pumpUntil([&] { return !page->job && !page->modified; }));
        ASSERT_EQ(0, runSox("'" + unixPath(target) + "' -t raw '" + unixPath(raw) + "'"));
        EXPECT_TRUE(dir.read("decoded.raw") == decoded.substr(frame, 2000 * frame));
        EXPECT_EQ(texts, std::vector<std::string>{ravoText(RavoText::EditorOfferDecompress)});
    }
    setWorkDirectory(keepFolder.c_str());
    appSettings.Editor = keep;
    unloadCodecPlugin();
    setMessageBoxRunner(recordMessageBox);
}

namespace {

// The real boxes and the rename dialog: each box's description and text are logged and the button
// of the next answer clicked (a box of one button has its OK clicked and takes none); the rename
// dialog gets the typed name.
class RealBoxes {
public:
    RealBoxes() {
        setMessageBoxSink(nullptr);
        setMessageBoxRunner(nullptr);
    }
    ~RealBoxes() { setMessageBoxRunner(recordMessageBox); }
    void act(GDialog& d) {
        if (d.isKindOf(TypeInputEditStrDialog)) {
            SetWindowTextA(static_cast<GInputEditStrDialog&>(d).edit->hwnd, typed.c_str());
            ModalScript::post(d, 1);
            return;
        }
        if (!d.isKindOf(TypeMessageBox)) return;
        auto& box = static_cast<GMessageBox&>(d);
        kinds.push_back(box.description);
        texts.push_back(box.message.c_str());
        u32 button = 1;
        if (box.description->count > 1) {
            button = answers.empty() ? IDCANCEL : answers.front();
            if (!answers.empty()) answers.erase(answers.begin());
        }
        ModalScript::click(d, button);
    }
    std::vector<u32> answers;
    std::vector<const MessageBoxDescription*> kinds;
    std::vector<std::string> texts;
    std::string typed;
    ModalScript script{TypeDialog, {[this](GDialog& d) { act(d); }}};
};

std::string textOf(RavoText id, const std::string& a, const std::string& b = "") {
    GString text;
    stringFormat(text, ravoText(id), a.c_str(), b.c_str());
    return text.c_str();
}

// A click on a button of a window: the pointer over it, then press and release.
void clickOn(HWND button) {
    RECT r;
    GetClientRect(button, &r);
    InputSeam seam;
    seam.active = GetAncestor(button, GA_ROOT);
    seam.pointAt(button, r.right / 2, r.bottom / 2);
    SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.right / 2, r.bottom / 2));
    SendMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(r.right / 2, r.bottom / 2));
}

}  // namespace

// Restore Backup and Restore and Remove Backup ask in the warning box: OK restores (the page opens
// the restored sound; Restore and Remove leaves no backup), Cancel changes nothing. Rename onto an
// existing file asks in the question box whose default is No: Yes replaces that file, No leaves both.
TEST_F(MainWindowTest, RestoresAndRenameRunOnTheButtonsOfTheirBoxes) {
    TempDir& made = tempDir();
    const std::string low = made.file("low.wav"), high = made.file("high.wav");
    ASSERT_EQ(0, runSox("-n -r 8000 -c 1 -b 16 \"" + unixPath(low) + "\" synth 0.5 sine 300"));
    ASSERT_EQ(0, runSox("-n -r 8000 -c 1 -b 16 \"" + unixPath(high) + "\" synth 0.7 sine 900"));
    const std::string lowBytes = made.read("low.wav"), highBytes = made.read("high.wav");
    struct Opened {
        TempDir& dir;
        ProgramWindow* window = nullptr;
        EditorWindow* page = nullptr;
    };
    // song.wav holds the low tone; the other file, when named, the high one.
    auto open = [&](Opened& o, const char* other) {
        ASSERT_TRUE(CopyFileA(low.c_str(), o.dir.file("song.wav").c_str(), FALSE));
        ASSERT_TRUE(CopyFileA(high.c_str(), o.dir.file(other).c_str(), FALSE));
        o.window = make(KindWelcome);
        ASSERT_NE(nullptr, o.window);
        o.page = static_cast<EditorWindow*>(openDocumentInWindow(o.window, KindEditor, o.dir.file("song.wav").c_str()));
        ASSERT_NE(nullptr, o.page);
        ASSERT_TRUE(o.page->hasDocument);
    };

    const struct {
        const char* command;
        u32 answer;
    } restores[] = {{"UNBACKUP_FILE", IDOK}, {"UNBACKUP_FILE", IDCANCEL}, {"UNBACKUP_MOVE", IDOK}, {"UNBACKUP_MOVE", IDCANCEL}};
    for (const auto& c : restores) {
        SCOPED_TRACE(std::string(c.command) + (c.answer == IDOK ? " OK" : " Cancel"));
        Opened o{tempDir()};
        ASSERT_NO_FATAL_FAILURE(open(o, "song.wav.bak"));
        const std::string path = o.dir.file("song.wav"), backup = path + ".bak";
        const bool restored = c.answer == IDOK, moved = std::string(c.command) == "UNBACKUP_MOVE";
        RealBoxes boxes;
        boxes.answers = {c.answer};
        command(o.window, (u32)actionIdByName(c.command));
        ASSERT_TRUE(pumpUntil([&] { return !o.page->job && o.page->hasDocument && boxes.texts.size() >= (restored ? 2u : 1u); }));
        ASSERT_EQ(restored ? 2u : 1u, boxes.texts.size());
        EXPECT_EQ(&mbWarning, boxes.kinds[0]);
        EXPECT_EQ(textOf(RavoText::FileOverwrite, path), boxes.texts[0]);
        if (restored) { EXPECT_EQ(textOf(RavoText::FileBackupRestored, backup, path), boxes.texts[1]); }
        EXPECT_TRUE(o.dir.read("song.wav") == (restored ? highBytes : lowBytes));
        EXPECT_EQ(!(restored && moved), o.dir.exists("song.wav.bak"));
        EXPECT_STREQ(o.page->documentPath(), path.c_str());
        EXPECT_TRUE(storeSamples(o.page->store) == fileSamples(path));
        destroyHidden(o.window->hwnd);
    }

    for (u32 answer : {IDYES, IDNO}) {
        SCOPED_TRACE(answer == IDYES ? "rename, Yes" : "rename, No");
        Opened o{tempDir()};
        ASSERT_NO_FATAL_FAILURE(open(o, "other.wav"));
        const std::string path = o.dir.file("song.wav"), other = o.dir.file("other.wav");
        RealBoxes boxes;
        boxes.typed = "other.wav";
        boxes.answers = {answer};
        command(o.window, (u32)actionIdByName("RENAME_FILE"));
        ASSERT_TRUE(pumpUntil([&] { return boxes.texts.size() >= 1 && o.page->hasDocument; }));
        ASSERT_EQ(1u, boxes.texts.size());
        EXPECT_EQ(&mbKeepQuestion, boxes.kinds[0]);
        EXPECT_EQ(textOf(RavoText::FileOverwrite, other), boxes.texts[0]);
        EXPECT_EQ(answer == IDNO, o.dir.exists("song.wav"));
        EXPECT_TRUE(o.dir.read("other.wav") == (answer == IDYES ? lowBytes : highBytes));
        EXPECT_STREQ(o.page->documentPath(), (answer == IDYES ? other : path).c_str());
        destroyHidden(o.window->hwnd);
    }
}

// Restore Backup of a 10 MB sound stopped in the middle of the copy with the progress line's
// button, the stop confirmed in its box: both files stay as they were, no copy is left beside them,
// and the page has the sound open again.
TEST_F(MainWindowTest, AStopDuringARestoreLeavesBothFilesAsTheyWere) {
    TempDir& dir = tempDir();
    const std::string path = dir.file("song.wav"), backup = path + ".bak";
    ASSERT_EQ(0, runSox("-n -r 44100 -c 2 -b 16 \"" + unixPath(path) + "\" synth 60 sine 440"));
    ASSERT_EQ(0, runSox("-n -r 44100 -c 2 -b 16 -t wav \"" + unixPath(backup) + "\" synth 50 sine 880"));
    const std::string sound = dir.read("song.wav"), older = dir.read("song.wav.bak");
    ASSERT_GT(older.size(), 8u << 20);
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    auto* page = static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, path.c_str()));
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(page->hasDocument);

    RealBoxes boxes;
    boxes.answers = {IDOK, IDOK};  // the overwrite, then the stop
    {
        HeldJob held(page->progressLine, 3u << 20);
        command(w, (u32)actionIdByName("UNBACKUP_FILE"));
        ASSERT_TRUE(pumpUntil([&] { return HeldJob::reached(); }));
        HWND stop = page->progressLine->cancelButton->hwnd;
        ASSERT_TRUE(pumpUntil([&] { return IsWindowVisible(stop); }));
        clickOn(stop);
        EXPECT_TRUE(page->progressLine->stopRequested());
        held.release();
        ASSERT_TRUE(pumpUntil([&] { return !page->job && page->hasDocument; }));
    }
    ASSERT_GE(boxes.texts.size(), 2u);
    EXPECT_EQ(textOf(RavoText::FileOverwrite, path), boxes.texts[0]);
    EXPECT_EQ(coreText(CoreText::ProgressCancelQuestion), boxes.texts[1]);
    for (const std::string& text : boxes.texts)
        EXPECT_EQ(std::string::npos, text.find(textOf(RavoText::FileBackupRestored, backup, path))) << text;
    EXPECT_TRUE(dir.read("song.wav") == sound);
    EXPECT_TRUE(dir.read("song.wav.bak") == older);
    EXPECT_EQ(2u, dir.list().size());
    EXPECT_STREQ(page->documentPath(), path.c_str());
    EXPECT_TRUE(storeSamples(page->store) == fileSamples(path));
}

// A 24-bit stereo WAVE of 3,000,000,000 bytes (sparse; extensible, as recorders write it) opens
// shown as bytes, and DECOMPRESS hands it to the codec library, whose target counts the
// 2,000,000,000 bytes of its 16-bit form while the progress line follows the source; a stop with
// the line's button, once the first steps are written, leaves no target and the sound open.
TEST_F(MainWindowTest, ADeepWavePastTwoGigabytesIsDecompressedUntilStopped) {
    ASSERT_TRUE(loadCodecPlugin());
    TempDir& dir = tempDir();
    const std::string path = dir.file("long.wav"), target = dir.file("long.-.wav");
    std::string deep, decoded;
    deepSamples(3000, deep, decoded);
    const std::string fmt = std::string("\xFE\xFF\x02\0", 4) + le32(48000) + le32(288000) + std::string("\x06\0\x18\0", 4) +
                            std::string("\x16\0\x18\0", 4) + le32(3) +
                            std::string("\x01\0\0\0\0\0\x10\0\x80\0\0\xAA\0\x38\x9B\x71", 16);
    ASSERT_TRUE(writeSparseWave(path, fmt, 3000000000u, deep));
    const EditorSettings keep = appSettings.Editor;
    appSettings.Editor.convertAuto = 0;
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    auto* page = static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, path.c_str()));
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(page->hasDocument);
    EXPECT_FALSE(page->samplesPresent);
    EXPECT_EQ(page->dataLength, 3000000000ull);

    scriptedFileDialogs();
    scriptedFileChoice() = target;
    RealBoxes boxes;
    boxes.answers = {IDOK};  // the stop
    {
        HeldJob held(page->progressLine, 4u << 20);
        command(w, EditorDecompress);
        ASSERT_TRUE(pumpUntil([&] { return HeldJob::reached(); }));
        // The temporary target beside the chosen one.
        std::string written;
        for (const std::string& name : dir.list())
            if (name.rfind("temp_convert_", 0) == 0) written = dir.read(name);
        ASSERT_GE(written.size(), 44 + decoded.size());
        EXPECT_EQ(written.substr(0, 8), "RIFF" + le32(2000000036u));
        EXPECT_EQ(written.substr(36, 8), "data" + le32(2000000000u));
        EXPECT_TRUE(written.substr(44, decoded.size()) == decoded);
        HWND stop = page->progressLine->cancelButton->hwnd;
        ASSERT_TRUE(pumpUntil([&] { return IsWindowVisible(stop); }));
        clickOn(stop);
        EXPECT_TRUE(page->progressLine->stopRequested());
        held.release();
        ASSERT_TRUE(pumpUntil([&] { return !page->job; }));
    }
    EXPECT_EQ(boxes.texts, std::vector<std::string>{coreText(CoreText::ProgressCancelQuestion)});
    EXPECT_EQ(dir.list(), std::vector<std::string>{"long.wav"});
    EXPECT_STREQ(page->documentPath(), path.c_str());
    appSettings.Editor = keep;
    fileDialogSystem = fileDialogSystemDefaults;
    unloadCodecPlugin();
}
