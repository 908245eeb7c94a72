// The language dialog run modally for real, and the installer-mode localisation step reading a
// fixture payload through its temporary file.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "core/gfile.h"
#include "core/paths.h"
#include "core/task_queue.h"
#include "gui/controls/button.h"
#include "gui/controls/button_row.h"
#include "gui/controls/multi_label.h"
#include "gui/kernel/gui_texts.h"
#include "gui/kernel/modal_run.h"
#include "gui/views/box.h"
#include "gui/views/language_dialog.h"
#include "gui/views/localization_object.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_limit.h"

namespace {
// Acts on every language dialog from a task of its modal run, once it is shown; the action ends
// it by posting a command.
class DialogScript : public GItemBase {
public:
    // Registers on the application's event list, so a TestApplication has to be alive before a
    // script is made.
    explicit DialogScript(std::function<void(GLanguageDialog&)> act) : act(std::move(act)) {
        ListenerChain::append(application()->eventList, lifeRecord());
    }
    // A queued task refers to this script, so tasks that have not run are dropped before the
    // members they use go.
    ~DialogScript() override { TaskQueue::clear(ring); }
    // Hears the begin and the end of a modal run. The begin queues the action and starts the
    // watchdog timer, the end stops the timer. Every path returns false: the script only watches.
    bool onEvent(void* event) override {
        if (!isModalEvent(event)) return false;
        ModalEvent* modal = static_cast<ModalEvent*>(event);
        if (!modal->begin) {
            KillTimer(nullptr, stuckTimer);
            return false;
        }
        GDialog* dialog = modal->scope->dialog();
        // The kind check is what makes the static_cast below valid; other dialogs are left alone.
        if (!dialog || !dialog->isKindOf(TypeLanguageDialog)) return false;
        TaskQueue::enqueue(ring, new Act(*this, static_cast<GLanguageDialog&>(*dialog)));
        // A dialog the action failed to end ends with -9 instead of hanging the test.
        stuckTimer = SetTimer(nullptr, 0, stuckWaitMs(), endStuck);
        return false;
    }
    // Runs while GLanguageDialog::run has not returned, so it may capture locals of the test by
    // reference.
    std::function<void(GLanguageDialog&)> act;
    // Tests expect 1 after a run: the dialog opened, and its action was neither skipped nor
    // repeated.
    int runs = 0;
    // The id SetTimer returned. Without a window the system picks the id, so it has to be kept for
    // KillTimer.
    UINT_PTR stuckTimer = 0;

private:
    // A timer callback gets no object, so the dialog is looked up through pendingModalDialog. The
    // timer is killed first, as it would otherwise fire again at each interval.
    static void CALLBACK endStuck(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        ADD_FAILURE() << "the dialog did not end";
        if (GDialog* stuck = pendingModalDialog()) stuck->endDialog(-9);
    }
    // Carries the dialog from the begin event to the moment the task runs. Both references have to
    // stay valid until then.
    struct Act : QueuedTask {
        Act(DialogScript& script, GLanguageDialog& dialog) : script(script), dialog(dialog) {}
        void run() override {
            ++script.runs;
            script.act(dialog);
        }
        DialogScript& script;
        GLanguageDialog& dialog;
    };
    TaskRing ring;
};

// Without a window manager the end of a visible active dialog waits about 2 s: the dialog is
// marked hidden before it is ended.
void unmark(GLanguageDialog& dialog) {
    // Only the WS_VISIBLE bit of the style is cleared. ShowWindow is not called, so the window
    // gets no hide request.
    SetWindowLongA(dialog.hwnd, GWL_STYLE, GetWindowLongA(dialog.hwnd, GWL_STYLE) & ~WS_VISIBLE);
}
// Ends the dialog as a button would: 1 is OK and 2 is Cancel. The command is posted, not sent, so
// it is handled after the action has returned and the action can still use the dialog.
void post(GLanguageDialog& dialog, u32 command) {
    unmark(dialog);
    PostMessageA(dialog.hwnd, WM_COMMAND, command, 0);
}

// Clicks 10 pixels in from the left edge of the row and halfway down it: a row from 16 to 32 is
// hit at y = 24. The messages are sent, so the click is handled before a command posted after it.
void clickRow(GLanguageDialog& dialog, u64 row) {
    RECT r = dialog.list->cellRect(row, 0);
    LPARAM at = MAKELPARAM(r.left + 10, (r.top + r.bottom) / 2);
    SendMessageA(dialog.list->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(dialog.list->hwnd, WM_LBUTTONUP, 0, at);
}

// The shown text differs from the name ("German" is shown as "German language"), so a test can
// tell which of the two the list displays.
void addLanguages(Localizer& localizer, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        Language* language = new Language;
        language->name = GString(name.c_str());
        language->show = GString((name + " language").c_str());
        appendSlot(localizer.languages, language);
    }
}

// What the dialog showed.
struct Shown {
    std::string title, prompt, ok, cancel, help;
    // EXPECT_EQ compares whole records with this and prints them through the operator below when
    // they differ.
    bool operator==(const Shown& o) const {
        return title == o.title && prompt == o.prompt && ok == o.ok && cancel == o.cancel && help == o.help;
    }
};
std::ostream& operator<<(std::ostream& out, const Shown& s) {
    return out << s.title << " / " << s.prompt << " / " << s.ok << " / " << s.cancel << " / " << s.help;
}

// A missing button gives "(none)", which shows up as a plain mismatch instead of a null
// dereference.
std::string buttonText(GLanguageDialog& dialog, u32 command) {
    GButton* button = dialog.buttons->findButton(command);
    return button ? button->text.c_str() : "(none)";
}
}  // namespace

// Each case runs the dialog once, reads its texts while it is open and cancels it, so run answers
// false every time.
TEST(LanguageDialog, SpeaksEnglishUntilALanguageFileGivesItsTexts) {
    TestApplication app;
    Localizer localizer(nullptr, 0);
    addLanguages(localizer, {"English"});
    TempDir dir;
    // Starts from the built-in texts, so the file has an entry for each slot and only the five
    // replaced below differ.
    std::vector<std::string> translated(kxguiModule.defaults, kxguiModule.defaults + (u32)GuiText::Count);
    translated[(u32)GuiText::ButtonOk] = "Gut";
    translated[(u32)GuiText::ButtonCancel] = "Abbruch";
    translated[(u32)GuiText::ButtonHelp] = "Hilfe";
    translated[(u32)GuiText::LanguageTitle] = "Sprache";
    // The literal is split because a hex escape takes every hex digit after it: joined, the c of
    // "che" would be read as part of the escape.
    translated[(u32)GuiText::LanguagePrompt] = "Sprache der Oberfl\xE4" "che:";
    dir.write("full.bin", languageFile(translated));
    // A file made before the dialog's texts: they load empty.
    translated.resize((u32)GuiText::LanguageTitle);
    dir.write("older.bin", languageFile(translated));

    // Also expected for the older file: the dialog then speaks English throughout, buttons
    // included, not a mix of two languages.
    const Shown english{"Language", "Select language for interface:", "OK", "Cancel", "&Help"};
    struct Case {
        const char* file;
        Shown shown;
    } cases[] = {
        {nullptr, english},
        {"full.bin", {"Sprache", "Sprache der Oberfl\xE4" "che:", "Gut", "Abbruch", "Hilfe"}},
        {"older.bin", english},
    };
    for (const Case& c : cases) {
        // The module's texts are global. The destructor puts them back after each case, also when
        // the ASSERT below leaves the test early, so no case sees the file of the one before.
        struct RestoreTexts {
            ~RestoreTexts() { restoreDefaultTexts(kxguiModule); }
        } restore;
        if (c.file) {
            ASSERT_TRUE(readLanguageFile(kxguiModule, dir.file(c.file).c_str())) << c.file;
        }
        Shown shown;
        DialogScript script([&](GLanguageDialog& d) {
            char title[64] = {};
            GetWindowTextA(d.hwnd, title, sizeof title);
            // Copies the texts into strings, as they are compared only after the run has ended.
            shown = {title, d.prompt->text.c_str(), buttonText(d, 1), buttonText(d, 2), buttonText(d, 9)};
            post(d, 2);
        });
        i32 index = 0;
        EXPECT_FALSE(GLanguageDialog::run(nullptr, localizer, index, "index.htm"));
        EXPECT_EQ(1, script.runs);
        EXPECT_EQ(c.shown, shown) << (c.file ? c.file : "no file");
    }
}

// The index goes in as the row to open on and changes only on OK. Index 2 with the first row
// picked opens on row 2 and ends as 0. Index 7 among three languages opens on row 0, and Cancel
// leaves it at 7.
TEST(LanguageDialog, OkTakesTheSelectedRowOtherEndsKeepTheIndex) {
    TestApplication app;
    enum Act { Ok, Cancel, Escape, PickFirstThenOk, PickFirstThenCancel };
    struct Case {
        std::vector<std::string> names;
        i32 index;
        Act act;
        i64 selectedAtOpen;
        bool answer;
        i32 indexAfter;
    } cases[] = {
        {{"English"}, -1, Ok, 0, true, 0},
        {{"English"}, 0, Ok, 0, true, 0},
        {{"German", "English", "Russian"}, 2, Cancel, 2, false, 2},
        {{"German", "English", "Russian"}, 2, Escape, 2, false, 2},
        {{"German", "English", "Russian"}, 2, PickFirstThenOk, 2, true, 0},
        {{"German", "English", "Russian"}, 1, PickFirstThenCancel, 1, false, 1},
        {{"German", "English", "Russian"}, 7, Cancel, 0, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.names.size() << " languages, index " << c.index << ", act " << c.act);
        Localizer localizer(nullptr, 0);
        addLanguages(localizer, c.names);
        // No case expects -2, so an action that never ran is noticed.
        i64 selectedAtOpen = -2;
        std::vector<std::string> rows;
        DialogScript script([&](GLanguageDialog& d) {
            selectedAtOpen = d.list->selection()->firstSelected();
            for (u64 i = 0; i < d.list->rowCount(); ++i) {
                // The caller owns the returned text; the smart pointer frees it as an array. A
                // null text is recorded as empty.
                std::unique_ptr<char[]> text(d.list->rowText(i));
                rows.push_back(text ? text.get() : "");
            }
            switch (c.act) {
            case Ok: post(d, 1); break;
            case Cancel: post(d, 2); break;
            // The key goes to the list's window, not to the dialog, so this case also covers its
            // way from the control to the cancel. As post() is not used, the dialog is unmarked
            // here.
            case Escape:
                unmark(d);
                PostMessageA(d.list->hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
                break;
            case PickFirstThenOk: clickRow(d, 0); post(d, 1); break;
            case PickFirstThenCancel: clickRow(d, 0); post(d, 2); break;
            }
        });
        // run writes to its index argument, so it gets a copy and the case keeps the starting
        // value.
        i32 index = c.index;
        EXPECT_EQ(c.answer, GLanguageDialog::run(nullptr, localizer, index));
        EXPECT_EQ(1, script.runs);
        EXPECT_EQ(c.selectedAtOpen, selectedAtOpen);
        EXPECT_EQ(c.indexAfter, index);
        // Stops here on a wrong count, because the loop below uses one index for both vectors.
        ASSERT_EQ(c.names.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(c.names[i] + " language", rows[i]);
    }
}

namespace {
// A module of three slots standing in for the program's.
struct FixtureModule {
    // The module points into the arrays of this same object, so a copy of the fixture would still
    // refer to the original's slots.
    const char* const defaults[3] = {"One", "Two", "Three"};
    const char* slots[3] = {"One", "Two", "Three"};
    TextModule module{"kxtest", slots, defaults, 3, nullptr};
    TextModule* modules[1] = {&module};
    ~FixtureModule() { restoreDefaultTexts(module); }
    std::vector<std::string> texts() const { return {slots[0], slots[1], slots[2]}; }
};

// The installation payload: members "Data\lang\<name>" are the files of a folder. Every member
// asked for is recorded.
struct Payload {
    TempDir dir;
    std::vector<std::string> asked;
    // The hook is a plain function without an object and finds the payload through this pointer.
    // Only one payload may live at a time, since a destructor clears both the hook and the
    // pointer.
    static inline Payload* current = nullptr;

    Payload() {
        current = this;
        extractPayloadMember = extract;
    }
    ~Payload() {
        extractPayloadMember = nullptr;
        current = nullptr;
    }
    // Serves "Data\lang\ru.bin" by writing the folder's ru.bin to the given path. The request is
    // recorded first, so members that turn out to be missing are listed too.
    static bool extract(const char* member, const char* path) {
        current->asked.push_back(member);
        const std::string prefix = "Data\\lang\\", name = std::string(member).substr(prefix.size());
        if (std::string(member).compare(0, prefix.size(), prefix) != 0 || !current->dir.exists(name)) return false;
        std::string bytes = current->dir.read(name);
        FILE* f = fopen(path, "wb");
        if (!f) return false;
        bool written = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        // fclose comes first so the file is closed even after a short write. Its result counts
        // because buffered bytes may fail to reach the disk only then.
        return fclose(f) == 0 && written;
    }
    // German and Russian, each with its module file.
    void writeLanguages() {
        // The order in the list fixes the rows of the dialog: German is row 0, Russian row 1.
        dir.write("lang.xml",
                  "<?xml version=\"1.0\"?>\n<Languages>\n"
                  "<Lang name=\"German\" show=\"Deutsch\" codepage=\"1252\">\n"
                  "  <File module=\"kxtest\" bin=\"de.bin\"/>\n</Lang>\n"
                  "<Lang name=\"Russian\" show=\"Russkij\" codepage=\"1252\">\n"
                  "  <File module=\"kxtest\" bin=\"ru.bin\"/>\n</Lang>\n</Languages>\n");
        dir.write("de.bin", languageFile({"Eins", "Zwei", "Drei"}));
        dir.write("ru.bin", languageFile({"Odin", "Dva", "Tri"}));
    }
};

// The path is built here and not taken from the step, whose temporaryName is empty again once
// start returns.
std::string temporaryFile() {
    GString name("$t\\kx_43A674A547354_localization_embed.bin");
    expandPathMacros(name);
    return name.c_str();
}
bool fileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Gives an empty string when nothing was reported. A report without a line break is returned
// whole.
std::string firstLine(const RecordingHandler& handler) {
    if (handler.reports.empty()) return "";
    const std::string& text = handler.reports.front().first;
    return text.substr(0, text.find('\n'));
}

// The code page belongs to the whole process and would outlast the test that changed it. A
// destructor resets it on early exits too.
struct CodePageReset {
    ~CodePageReset() { setProcessCodePage(0); }
};
}  // namespace

// The code selects the row the dialog opens on: "Russian" opens on row 1, no code on row 0. Cancel
// still loads the language of the code, while OK loads the selected row.
TEST(InstallerLocalization, TheUserConfirmsOrChangesTheLanguageOfTheCode) {
    TestApplication app;
    CodePageReset reset;
    Payload payload;
    payload.writeLanguages();
    enum Act { Ok, Cancel, PickFirstThenOk };
    struct Case {
        const char* code;
        Act act;
        i64 selectedAtOpen;
        std::vector<std::string> texts;
        const char* moduleMember;
    } cases[] = {
        {"Russian", Cancel, 1, {"Odin", "Dva", "Tri"}, "Data\\lang\\ru.bin"},
        {"Russian", PickFirstThenOk, 1, {"Eins", "Zwei", "Drei"}, "Data\\lang\\de.bin"},
        {nullptr, Ok, 0, {"Eins", "Zwei", "Drei"}, "Data\\lang\\de.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code ? c.code : "no code");
        FixtureModule fixture;
        RecordingHandler handler;
        // The payload is shared by the cases, so the requests of the previous one are dropped.
        payload.asked.clear();
        i64 selectedAtOpen = -2;
        bool listThere = false;
        DialogScript script([&](GLanguageDialog& d) {
            selectedAtOpen = d.list->selection()->firstSelected();
            // Checked from inside the dialog: the temporary file still exists while the user is
            // choosing.
            listThere = fileExists(temporaryFile());
            if (c.act == PickFirstThenOk) clickRow(d, 0);
            post(d, c.act == Cancel ? 2 : 1);
        });
        {
            LocalizationObject step(fixture.modules, 1);
            step.create(c.code);
            EXPECT_EQ(&step, initSteps[3]);
            ASSERT_TRUE(step.start(&handler, false)) << firstLine(handler);
            EXPECT_EQ(1, script.runs);
            EXPECT_TRUE(listThere);
            EXPECT_EQ(c.selectedAtOpen, selectedAtOpen);
            EXPECT_EQ(c.texts, fixture.texts());
            // The list is asked for first, then just the module file of the chosen language;
            // nothing is extracted for the other one.
            EXPECT_EQ((std::vector<std::string>{"Data\\lang\\lang.xml", c.moduleMember}), payload.asked);
            EXPECT_FALSE(fileExists(temporaryFile()));
            EXPECT_TRUE(step.temporaryName.empty());
            EXPECT_TRUE(handler.reports.empty());
            EXPECT_EQ(2u, step.languageCount());
            // Stopping drops the loaded languages, so the count goes from 2 to 0.
            step.stop();
            EXPECT_EQ(0u, step.languageCount());
        }
        // Looked at after the inner block, when the step has been destroyed: its slot has to be
        // empty again.
        EXPECT_EQ(nullptr, initSteps[3]);
    }
}

// Each case spoils one thing in a complete payload. The step must then answer false, report the
// cause, remove its file and leave the module's texts at their defaults.
TEST(InstallerLocalization, NoTemporaryFileIsLeftAfterAFailure) {
    TestApplication app;
    CodePageReset reset;
    struct Case {
        const char* what;
        std::function<void(Payload&)> arrange;
        std::string message;
    } cases[] = {
        {"no list in the payload, a stale file in the way",
         [](Payload& p) {
             // Besides removing the list, this leaves an empty file at the temporary path. The
             // failed start has to clear that away as well.
             DeleteFileA(p.dir.file("lang.xml").c_str());
             FILE* f = fopen(temporaryFile().c_str(), "wb");
             fclose(f);
         },
         coreText(CoreText::LocalizationFailed)},
        {"no languages listed", [](Payload& p) { p.dir.write("lang.xml", "<Languages></Languages>"); },
         coreText(CoreText::NoValidLanguages)},
        {"a bad entity in the list",
         [](Payload& p) { p.dir.write("lang.xml", "<Lang name=\"a&zz;\" show=\"A\"></Lang>"); },
         std::string(coreText(CoreText::UnknownEscapeSequence)) + "."},
        {"the module file missing from the payload", [](Payload& p) { DeleteFileA(p.dir.file("de.bin").c_str()); },
         coreText(CoreText::LocalizationFailed)},
        {"a short module file", [](Payload& p) { p.dir.write("de.bin", languageFile({"Eins"}).substr(0, 10)); },
         coreText(CoreText::LocalizationFailed)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureModule fixture;
        RecordingHandler handler;
        Payload payload;
        payload.writeLanguages();
        // Comes after writeLanguages, so the case overwrites or deletes files that are already
        // there.
        c.arrange(payload);
        // Confirms the dialog if it opens. The runs are not counted, as a case may fail before
        // there is anything to choose.
        DialogScript script([](GLanguageDialog& d) { post(d, 1); });
        LocalizationObject step(fixture.modules, 1);
        step.create("German");
        EXPECT_FALSE(step.start(&handler, false));
        EXPECT_EQ(c.message, firstLine(handler));
        EXPECT_FALSE(fileExists(temporaryFile()));
        EXPECT_TRUE(step.temporaryName.empty());
        EXPECT_EQ((std::vector<std::string>{"One", "Two", "Three"}), fixture.texts());
    }

    // Whatever else the loading throws passes on, and the file still goes.
    FixtureModule fixture;
    // The loop's last payload cleared the hook when it went, so a new one has to install it again.
    Payload payload;
    payload.writeLanguages();
    LocalizationObject step(fixture.modules, 1);
    step.create("German");
    // Takes the place of the dialog, so no script is needed. The throw comes while the temporary
    // file exists, which makes the checks after it meaningful.
    step.chooseLanguage = [](Localizer&) -> i32 {
        EXPECT_TRUE(fileExists(temporaryFile()));
        throw std::runtime_error("choice");
    };
    EXPECT_THROW(step.start(nullptr, false), std::runtime_error);
    EXPECT_FALSE(fileExists(temporaryFile()));
    EXPECT_TRUE(step.temporaryName.empty());
}
