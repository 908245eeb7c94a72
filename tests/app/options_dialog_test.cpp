// The options dialog run modally for real: its controls, OK's checks and writes, Cancel's restores.
#include "app/options_dialog.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/options_mixer.h"
#include "app/window_kinds.h"
#include "core/localizer.h"
#include "core/paths.h"
#include "gui/controls/button.h"
#include "gui/controls/combo.h"
#include "gui/controls/edit_line.h"
#include "gui/controls/mark_window.h"
#include "gui/controls/multi_label.h"
#include "gui/controls/number_validator.h"
#include "gui/controls/page_stack.h"
#include "gui/dialogs/action_items_window.h"
#include "gui/dialogs/path_field.h"
#include "gui/frame/help.h"
#include "gui/input/input_event.h"
#include "gui/kernel/gui_texts.h"
#include "gui/kernel/message_box.h"
#include "gui/menus/command_bars.h"
#include "gui/paint/gui_settings.h"
#include "gui/views/tab_actions.h"
#include "gui/views/tree_table.h"
#include "mm/mm_settings.h"
#include "tests/support/test_support.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/gui/dib_canvas.h"
#include "tests/app/pane_colors_kept.h"
#include "tests/gui/gui_fixture.h"

namespace {

// The cast is unchecked. It relies on each script in these tests being made for TypeOptionsDialog.
OptionsDialog& options(GDialog& d) { return static_cast<OptionsDialog&>(d); }

// Returns a std::string copy, because the GString that holds the joined path ends with the call.
std::string dataFile(const char* name) {
    GString path = dataFolder();
    pathJoin(path, name);
    return path.c_str();
}

bool fileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The bars as plain bytes, so that two states compare with == and TearDown can feed the same bytes
// back to readCommandBars.
std::vector<u8> commandBars() {
    GBag bag;
    writeCommandBars(bag);
    return std::vector<u8>(bag.data, bag.data + bag.size);
}

// Compares settings by their written form: a member that writeAppSettings leaves out would not
// show up as a difference.
std::vector<u8> appBytes() {
    GBag bag;
    writeAppSettings(appSettings, bag);
    return std::vector<u8>(bag.data, bag.data + bag.size);
}

// The boxes asked; questions take the queued answers, then `questionAnswer`.
std::vector<std::string> asked;
// Taken from the front, one for each question. Leftovers would answer the next run's questions, so
// SetUp clears them and the temp folder tests set them anew for each case.
std::vector<i32> queuedAnswers;
// 7 declines and 6 accepts, the values of IDNO and IDYES.
i32 questionAnswer = 7;
// Records each box that comes through the sink, but only a question, known by the address of its
// description, uses up an answer; other boxes get 0. So `asked.size()` counts refusals and error
// boxes too, and can be larger than the number of answers taken.
i32 answerBox(const MessageBoxDescription* description, GWindow*, const char* text) {
    asked.push_back(text ? text : "");
    if (description != &mbQuestion) return 0;
    if (queuedAnswers.empty()) return questionAnswer;
    i32 answer = queuedAnswers.front();
    queuedAnswers.erase(queuedAnswers.begin());
    return answer;
}

// A mixer line of the test's own: its volume is its state.
u32 fakeVolume = 1000;
// The volume lives in the global and not in the object, so a test can read it after the dialog's
// line is gone, and each line from makeFakeLine sees the same value. saveState and applyState
// carry that one u32 through the bag, which is how a cancelled dialog can bring 1000 back after
// 123 was set.
class FakeLine : public OptionsMixerLine {
public:
    bool saveState(GBag& state) override {
        bagWriteU32(state, fakeVolume);
        return true;
    }
    bool applyState(GBag& state) override {
        fakeVolume = bagGetU32(state);
        return true;
    }
    bool volume(u32* value) override {
        *value = fakeVolume;
        return true;
    }
    bool setVolume(u32 value) override {
        fakeVolume = value;
        return true;
    }
};
OptionsMixerLine* makeFakeLine() { return new FakeLine; }

// The edit line of the number field with this range.
GEditLine* numberField(OptionsDialog& d, f64 minimum, f64 maximum) {
    // The first field with this range wins, so two fields of equal range can't be told apart here.
    // Comparing f64 with == is exact because the limits are whole numbers given as such, like 1
    // and 1000. Null when no field has the range; setText reports that.
    for (GFieldBinding* f = d.fields.head; f; f = f->next)
        if (auto* number = dynamic_cast<NumberValidator*>(f))
            if (number->minimum == minimum && number->maximum == maximum) return static_cast<GEditLine*>(static_cast<GItemBase*>(number->field));
    return nullptr;
}

// A null edit fails the test and leaves this function before the window is touched, but the
// calling step goes on with its next line.
void setText(GEditLine* edit, const char* text) {
    ASSERT_NE(edit, nullptr);
    SendMessageA(edit->hwnd, WM_SETTEXT, 0, (LPARAM)text);
}

// A mouse click on the box's mark; its page is shown first.
void click(OptionsDialog& d, i32 page, GCheckBox* box) {
    d.pageList->setCaretRow((u64)page);
    // The click goes to the middle of the mark in the box's own coordinates: a mark from 2 to 14
    // is hit at 8. The box must not be null.
    RECT mark, text;
    box->geometry(&mark, &text);
    i32 x = (mark.left + mark.right) / 2, y = (mark.top + mark.bottom) / 2;
    // Sent and not posted, so the box has handled both button messages by the time click returns
    // and the caller can check the result at once.
    SendMessageA(box->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(box->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// Finds the box by the address of the variable it is bound to, so the caller passes the member of
// the live appSettings, not of a copy. The kind is checked before the static cast, since a mark
// binding may hold another kind of mark. Null when no box is bound to the variable.
GCheckBox* boxBoundTo(OptionsDialog& d, u8* variable) {
    for (GFieldBinding* f = d.fields.head; f; f = f->next)
        if (auto* mark = dynamic_cast<GMarkBinding*>(f))
            if (mark->mark->isKindOf(TypeCheckBox) && static_cast<GCheckBox*>(mark->mark)->variable == variable)
                return static_cast<GCheckBox*>(mark->mark);
    return nullptr;
}

// Every record the dialog touches, kept and put back; the data files it may write removed.
class OptionsFixture : public testing::Test {
protected:
    // Copies are taken before anything is changed. workdir.dir is deleted so that finding it after
    // a run means the dialog wrote it; for pluginsdir.dir only its presence is noted, to be
    // compared later.
    void SetUp() override {
        savedApp = appSettings;
        savedGui = guiSettings;
        savedMm.assign(multimediaSettings());
        savedBars = commandBars();
        savedTabs = tabFlagWord;
        ensureDataFolder();
        DeleteFileA(dataFile("workdir.dir").c_str());
        pluginFileBefore = fileExists(dataFile("pluginsdir.dir"));
        tempFileBefore = readWholeFile(dataFile("tempdir.dir"));
        asked.clear();
        queuedAnswers.clear();
        questionAnswer = 7;
        // In place before a dialog runs, so that its questions are answered from the queue and
        // don't wait for a user.
        setMessageBoxSink(answerBox);
        makeOptionsMixerLine = makeFakeLine;
        fakeVolume = 1000;
    }
    // Also runs after a failed test, so one test's changes don't reach the next. Both hooks get
    // their normal values back along with the records.
    void TearDown() override {
        setMessageBoxSink(nullptr);
        makeOptionsMixerLine = makeDeviceMixerLine;
        appSettings = savedApp;
        guiSettings = savedGui;
        multimediaSettings().assign(savedMm);
        GBag bars;
        bagWriteBytes(bars, savedBars.data(), (u32)savedBars.size());
        // Reading starts at `pos`, so it goes back to the first byte of what was just written.
        bars.pos = 0;
        readCommandBars(bars);
        tabFlagWord = savedTabs;
        DeleteFileA(dataFile("workdir.dir").c_str());
        // Empty text stands for a file that wasn't there: it is removed again and not left behind
        // with no content.
        if (tempFileBefore.empty())
            DeleteFileA(dataFile("tempdir.dir").c_str());
        else
            writeDataFile("tempdir.dir", tempFileBefore.c_str());
    }

    // Declared first, so it is built before the other members and destroyed after them; SetUp and
    // TearDown both run while it exists.
    TestApplication app;
    PaneColorsKept colours;
    AppSettings savedApp;
    GGuiSettings savedGui;
    MultimediaSettings savedMm;
    std::vector<u8> savedBars;
    u32 savedTabs = 0;
    bool pluginFileBefore = false;
    std::string tempFileBefore;
};

}  // namespace

TEST_F(OptionsFixture, OkWithNothingChangedWritesAsksAndScansNothing) {
    const std::vector<u8> before = appBytes();
    const GGuiSettings gui = guiSettings;
    i32 pages = 0;
    ModalScript script(TypeOptionsDialog, {
        [&](GDialog& d) {
            OptionsDialog& o = options(d);
            // Copied out within the step, where the dialog is at hand; the check against
            // OptionsPageCount follows after the run.
            pages = o.pages ? o.pages->childCount() : 0;
            EXPECT_EQ(o.pageList->rowNodeCount(), OptionsPageCount);
            EXPECT_EQ(o.kindCombos[0]->selection, 9);  // both bar columns start on Default
            EXPECT_EQ(o.barEditors[1]->kind, programWindowKind(KindDefault));
            // The row number in the page list is also the page number, here and in click.
            o.pageList->setCaretRow((u64)OptionsBuffersPage);
            saveWindowShot(d.hwnd, "options_buffers.bmp");
            ModalScript::post(d, 1);
        },
    });
    EXPECT_EQ(runOptionsDialog(nullptr), 1);
    EXPECT_EQ(pages, OptionsPageCount);
    // The text after << is evaluated only when the check fails, so front() isn't called on an
    // empty list.
    EXPECT_TRUE(asked.empty()) << asked.front();
    EXPECT_FALSE(fileExists(dataFile("workdir.dir")));
    EXPECT_EQ(fileExists(dataFile("pluginsdir.dir")), pluginFileBefore);
    EXPECT_EQ(appBytes(), before);
    EXPECT_EQ(memcmp(&gui, &guiSettings, sizeof gui), 0);
}

TEST_F(OptionsFixture, NumberFieldsOutOfRangeKeepItOpen) {
    struct Case {
        const char* what;
        f64 minimum, maximum;
        const char* typed;
    } cases[] = {
        {"undo data of 10485761 MB", 0, 10485760, "10485761"},
        {"no visible track", 1, 1000, "0"},
        {"1001 visible tracks", 1, 1000, "1001"},
        {"not a number", 1, 100, "x"},
    };
    // The typed numbers lie one step outside a limit: 10485761 against 10485760, 0 against 1 and
    // 1001 against 1000. The last case isn't a number at all, so its range serves only to find a
    // field.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        asked.clear();
        i32 openAfterOk = 0;
        ModalScript script(TypeOptionsDialog, {
            [&](GDialog& d) {
                setText(numberField(options(d), c.minimum, c.maximum), c.typed);
                // Posted, so this step returns before OK's check runs. The refusal box is then
                // recorded, and the next step looks at the dialog.
                PostMessageA(d.hwnd, WM_COMMAND, 1, 0);
            },
            [&](GDialog& d) {
                // A result of -1 means the modal run has not been ended; the window must be there
                // as well.
                openAfterOk = d.result == -1 && IsWindow(d.hwnd);
                ModalScript::post(d, 2);
            },
        });
        EXPECT_EQ(runOptionsDialog(nullptr), 2);
        EXPECT_TRUE(openAfterOk);
        EXPECT_EQ(asked.size(), 1u);  // the refusal
        // The values from before the run, 1024 MB of 1048576 bytes each and 50 tracks: a refused
        // OK writes neither the bad field nor the good ones.
        EXPECT_EQ(appSettings.Editor.workFileLimit, 1073741824u);
        EXPECT_EQ(appSettings.Editor.Performance.visibleTrackLimit, 50u);
    }
}

TEST_F(OptionsFixture, OkWritesTheFieldsBoxesAndTabBits) {
    ModalScript script(TypeOptionsDialog, {
        [&](GDialog& d) {
            OptionsDialog& o = options(d);
            // A fraction of a megabyte is accepted: 1.5 * 1048576 gives the 1572864 bytes expected
            // below.
            setText(numberField(o, 0, 10485760), "1.5");
            setText(numberField(o, 1, 1000), "7");
            click(o, OptionsTabsPage, o.tabBoxes[11]);  // GTab_DRAG_OUT
            click(o, OptionsConverterPage, boxBoundTo(o, &appSettings.Editor.convertWarning));
            // Nothing is written before OK.
            EXPECT_EQ(appSettings.Editor.convertWarning, 1);
            EXPECT_EQ(guiSettings.tabEffects, savedGui.tabEffects);
            ModalScript::post(d, 1);
        },
    });
    EXPECT_EQ(runOptionsDialog(nullptr), 1);
    EXPECT_EQ(appSettings.Editor.workFileLimit, 1572864u);
    EXPECT_EQ(appSettings.Editor.Performance.visibleTrackLimit, 7u);
    EXPECT_EQ(appSettings.Editor.convertWarning, 0);
    // The click flips the box whatever it showed before, so the expected value is the old one with
    // bit 27 flipped by XOR. That the other bits are equal shows that OK left the other tab
    // options alone.
    EXPECT_EQ(guiSettings.tabEffects, savedGui.tabEffects ^ (1u << 27));
    // OK must also carry the bit over to the tabs' working flags, not just to the stored settings.
    EXPECT_EQ(tabFlagWord & TabOptionDragOut, guiSettings.tabEffects & TabOptionDragOut);
}

TEST_F(OptionsFixture, CancelRestoresBarsMixerLineAndKeepsSettings) {
    const std::vector<u8> bars = commandBars();
    bool barsChanged = false;
    u32 volumeSet = 0;
    ModalScript script(TypeOptionsDialog, {
        [&](GDialog& d) {
            OptionsDialog& o = options(d);
            o.pageList->setCaretRow(OptionsBarsPage);
            // The tool-bar column on the Spectrum kind by keys, then every tool bar hidden.
            for (int i = 0; i < 5; ++i) {
                // Each key moves the selection up one row, so five take it from Default at 9 to 4,
                // as the next step checks. The event goes straight to the combo, which needs no
                // focus for it.
                GInputEvent up;
                keyModifierState(WM_KEYDOWN, VK_UP, 0, &up);
                up.target = o.kindCombos[0];
                o.kindCombos[0]->handleKey(&up);
            }
        },
        [&](GDialog& d) {
            OptionsDialog& o = options(d);
            EXPECT_EQ(o.kindCombos[0]->selection, 4);
            EXPECT_EQ(o.barEditors[0]->kind, programWindowKind(KindSpectrum));
            // The command numbers of these buttons start at 1000, so the number less 1000 is the
            // index in `buttons`.
            o.barEditors[0]->buttons[ActionsHideAll - 1000]->click();
            // Shows that the bars really differed while the dialog was open. Without it the
            // comparison after Cancel would also pass if hiding had done nothing.
            barsChanged = commandBars() != bars;
            click(o, OptionsConverterPage, boxBoundTo(o, &appSettings.Editor.convertWarning));
            // The stand-in mixer line changed live.
            o.pageList->setCaretRow(OptionsMixerPage);
            setText(o.mixerVolume, "123");
            // Called directly, so the new volume is set on return and the next line can read it.
            o.onCommand(OptionsSetMixerVolume, nullptr);
            volumeSet = fakeVolume;
            ModalScript::post(d, 2);
        },
    });
    EXPECT_EQ(runOptionsDialog(nullptr), 2);
    EXPECT_TRUE(barsChanged);
    EXPECT_EQ(volumeSet, 123u);
    EXPECT_EQ(commandBars(), bars);
    EXPECT_EQ(appSettings.Editor.convertWarning, 1);
    EXPECT_EQ(fakeVolume, 1000u);
}

TEST_F(OptionsFixture, ResetAllAsksThenRestartsWithReset) {
    // With 7 the dialog stays open and the second step cancels it, giving 2. With 6 the run ends
    // with OptionsResetAll and a restart with "-Reset" is requested.
    for (i32 answer : {7, 6}) {
        SCOPED_TRACE(answer);
        questionAnswer = answer;
        asked.clear();
        app.app.restartRequested = false;
        app.app.restartCommandLine = "";
        ModalScript script(TypeOptionsDialog, {
            [&](GDialog& d) { PostMessageA(d.hwnd, WM_COMMAND, OptionsResetAll, 0); },
            [&](GDialog& d) {
                // After a yes the dialog has already ended, so Cancel is posted only if it still
                // runs.
                if (IsWindow(d.hwnd) && d.result == -1) ModalScript::post(d, 2);
            },
        });
        i32 end = runOptionsDialog(nullptr);
        EXPECT_EQ(asked.size(), 1u);
        EXPECT_EQ(end, answer == 6 ? (i32)OptionsResetAll : 2);
        EXPECT_EQ(app.app.restartRequested, answer == 6);
        EXPECT_STREQ(app.app.restartCommandLine.c_str(), answer == 6 ? "-Reset" : "");
        // The quit stops here: the test goes on.
        app.app.quitting = false;
        MSG message;
        // Takes just the quit messages out of the queue. One left there would end the next modal
        // run as soon as it began.
        while (PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
}

TEST_F(OptionsFixture, CancelPutsTheDeviceMixerLineBack) {
    makeOptionsMixerLine = makeDeviceMixerLine;
    // A second line object on the device, apart from the dialog's own, so the level is read
    // independently of what the dialog believes. The test owns it and deletes it at the end.
    OptionsMixerLine* probe = makeDeviceMixerLine();
    ASSERT_NE(probe, nullptr) << "the test machine has a mixer";
    u32 before = 0, during = 0, after = 0;
    ASSERT_TRUE(probe->volume(&before));
    // Picks a level well away from the present one, so the change can be seen: 40000 gives 8192,
    // and 1000 gives 49152.
    const char* other = before > 30000 ? "8192" : "49152";
    ModalScript script(TypeOptionsDialog, {
        [&](GDialog& d) {
            OptionsDialog& o = options(d);
            o.pageList->setCaretRow(OptionsMixerPage);
            ASSERT_NE(o.mixerLine, nullptr);
            setText(o.mixerVolume, other);
            o.onCommand(OptionsSetMixerVolume, nullptr);
            probe->volume(&during);
            ModalScript::post(d, 2);
        },
    });
    EXPECT_EQ(runOptionsDialog(nullptr), 2);
    EXPECT_TRUE(probe->volume(&after));
    EXPECT_NE(during, before);
    EXPECT_EQ(after, before);
    // Sets the level once more in case Cancel did not, so that a failing test doesn't leave the
    // machine's volume changed.
    probe->setVolume(before);
    delete probe;
}

TEST_F(OptionsFixture, ANewTempFolderIsAskedAboutAndChecked) {
    TempDir dir;
    const std::string fresh = dir.file("scratch");
    struct Case {
        const char* what;
        std::string typed;
        std::vector<i32> answers;
        i32 end;
        size_t boxes;
        bool stored;
    } cases[] = {
        {"declined", fresh, {7}, 2, 1, false},
        {"a drive root", "C:\\", {6}, 2, 2, false},
        {"accepted, no restart now", fresh, {6, 7}, 1, 2, true},
    };
    // When declined or refused, OK leaves the dialog open, and the second step ends it with 2. In
    // the last case 6 accepts the folder and 7 turns down the restart, so the run ends with 1.
    // That case comes last because it stores the folder, which the earlier ones check is not
    // stored.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        asked.clear();
        queuedAnswers = c.answers;
        app.app.restartRequested = false;
        ModalScript script(TypeOptionsDialog, {
            [&](GDialog& d) {
                GEditLine* line = options(d).tempFolderField->editLine();
                setText(line, c.typed.c_str());
                PostMessageA(d.hwnd, WM_COMMAND, 1, 0);
            },
            [&](GDialog& d) {
                if (IsWindow(d.hwnd) && d.result == -1) ModalScript::post(d, 2);
            },
        });
        EXPECT_EQ(runOptionsDialog(nullptr), c.end);
        EXPECT_EQ(asked.size(), c.boxes);
        GString stored = readWholeFile(dataFile("tempdir.dir")).c_str();
        // Letter case is ignored, as Windows does in paths. An empty or missing file counts as not
        // stored.
        EXPECT_EQ(stored.length != 0 && stored.length == fresh.size() &&
                      _stricmp(stored.c_str(), fresh.c_str()) == 0,
                  c.stored)
            << stored.c_str();
        EXPECT_FALSE(app.app.restartRequested);
    }
    // The question says that only the program's own files are ever removed.
    EXPECT_NE(asked.front().find("own temporary files"), std::string::npos);
}

// A folder for temporary files that could not be had at start: the page shows the setting marked as
// not in use, naming the folder used instead; OK keeps the setting and asks nothing, and another
// folder typed over it is asked about as any new one.
TEST_F(OptionsFixture, ATempFolderNotInUseIsShownMarkedAndKeptByOk) {
    TempDir dir;
    const std::string away = folderOnMissingDrive("rtemp"), fresh = dir.file("scratch");
    // The setting must be in the file before the reset, which makes the program choose its folder
    // anew. The check after it makes sure that the folder really counts as unusable, or the cases
    // would prove nothing.
    ASSERT_TRUE(writeDataFile("tempdir.dir", away.c_str()));
    resetWorkTempFolder();
    ASSERT_EQ(away, unusedWorkTempFolder().c_str());
    const std::string used = workTempFolder().c_str();
    struct Case {
        const char* what;
        std::string typed;  // empty: as shown
        std::vector<i32> answers;
        size_t boxes;
        std::string stored;
    } cases[] = {
        {"kept", "", {}, 0, away},
        {"kept, a separator added", away + "\\", {}, 0, away},
        {"another chosen", fresh, {6, 7}, 2, fresh},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        asked.clear();
        queuedAnswers = c.answers;
        std::string shown, note;
        ModalScript script(TypeOptionsDialog, {
            [&](GDialog& d) {
                OptionsDialog& o = options(d);
                GEditLine* line = o.tempFolderField->editLine();
                shown = line->text();
                // Without the note the text stays empty and the searches below fail, instead of a
                // null pointer being followed.
                if (o.unusedTempNote) note = o.unusedTempNote->text.c_str();
                saveWindowShot(d.hwnd, "options_folders_unused.bmp");
                if (!c.typed.empty()) setText(line, c.typed.c_str());
                PostMessageA(d.hwnd, WM_COMMAND, 1, 0);
            },
        });
        EXPECT_EQ(runOptionsDialog(nullptr), 1);
        EXPECT_EQ(away, shown);
        EXPECT_NE(std::string::npos, note.find("Not in use")) << note;
        EXPECT_NE(std::string::npos, note.find(used)) << note;
        EXPECT_EQ(c.boxes, asked.size());
        const std::string stored = readWholeFile(dataFile("tempdir.dir"));
        EXPECT_EQ(0, _stricmp(c.stored.c_str(), stored.c_str())) << stored;
        // Even a newly chosen folder is only stored; the running program stays with the one it
        // had.
        EXPECT_EQ(used, workTempFolder().c_str());
        // The third case overwrites the setting, so each case puts the missing folder back for the
        // next.
        ASSERT_TRUE(writeDataFile("tempdir.dir", away.c_str()));
    }
    // File first, then the reset, so that the folder is chosen without the missing drive. TearDown
    // then restores the file's earlier text.
    DeleteFileA(dataFile("tempdir.dir").c_str());
    resetWorkTempFolder();
}

TEST_F(OptionsFixture, HelpIdsKeepItOpenAndOtherStandardIdsEndIt) {
    // A page that is there goes to the browser call, a missing one to the error box naming it.
    kxguiTexts[(u32)GuiText::HelpPageMissing] = "No page %s";
    ShellOpen savedOpen = shellOpen;
    // Static, because a lambda can become a plain function pointer only if it captures nothing,
    // and so can't reach a local variable.
    static std::string opened;
    shellOpen = [](void*, const char* address) { opened = address; };
    for (u32 id : {9u, 101u, 4u}) {
        SCOPED_TRACE(id);
        asked.clear();
        opened.clear();
        bool open = false;
        ModalScript script(TypeOptionsDialog, {
            [&](GDialog& d) { PostMessageA(d.hwnd, WM_COMMAND, id, 0); },
            [&](GDialog& d) {
                open = IsWindow(d.hwnd) && d.result == -1;
                if (open) ModalScript::post(d, 2);
            },
        });
        i32 end = runOptionsDialog(nullptr);
        // 4 has no special meaning to the dialog and ends the run with itself as the result; 9 and
        // 101 ask for help and leave it open until the second step cancels.
        if (id == 4) {
            EXPECT_EQ(end, 4);
            EXPECT_TRUE(asked.empty() && opened.empty());
        } else {
            EXPECT_TRUE(open);
            // Joins the address opened and the error box's text, as only one is expected. Either
            // must name options.htm, so the test passes whether or not the help pages are
            // installed.
            const std::string shown = opened + (asked.empty() ? "" : asked[0]);
            EXPECT_NE(shown.find("options.htm"), std::string::npos) << shown;
        }
    }
    // Undoes the replaced help text, which the fixture doesn't keep; the same goes for shellOpen
    // on the next line.
    restoreDefaultTexts(kxguiModule);
    shellOpen = savedOpen;
}
