// The batch runner over tasks that record their runs: target patterns, the same-file check by file
// identity, targets that meet, source sizes, the overwrite box's buttons and answers, the progress
// base and total.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/exceptions.h"
#include "core/gfile.h"
#include "core/paths.h"
#include "core/progress.h"
#include "gui/controls/button.h"
#include "gui/controls/button_row.h"
#include "gui/dialogs/message_box_window.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/toolkit_steps.h"
#include "mm/mm_texts.h"
#include "tests/gui/box_recorder.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/test_support.h"
#include "tools/conversion_task.h"

namespace {
// One box as answerBox saw it. The button ids keep the order of the description, so comparing the
// vector checks which buttons a box has and also how they are arranged.
struct Box {
    std::string text;
    std::vector<u32> buttons;
    u32 defaultButton;
};
// Shared between the sink and the test bodies. SetUp empties them before each fixture test, and a
// test that runs several batches has to clear boxes itself, or its counts include the earlier
// runs.
std::vector<Box> boxes;
std::vector<i32> answers;  // given in turn; the default button when none is left

// Stands in for the user while it is the installed sink. The id it returns is the button taken as
// pressed: with answers {overwriteSkip, overwriteCancel} the first box gets Skip, the second
// Cancel, and a third would get its own default.
i32 answerBox(const MessageBoxDescription* d, GWindow*, const char* text) {
    Box box{text, {}, d->defaultButton};
    for (u32 i = 0; i < d->count; ++i) box.buttons.push_back(d->buttons[i].id);
    boxes.push_back(box);
    if (answers.empty()) return (i32)d->defaultButton;
    i32 a = answers.front();
    answers.erase(answers.begin());
    return a;
}

// Target names in the order the tasks ran. An empty list is how the tests show that a refused or
// stopped batch ran nothing.
std::vector<std::string> ran;

// Writes its source's name into the target and reports half and all of its size.
struct RecordingTask : ConversionTask {
    using ConversionTask::ConversionTask;
    // The progress pointer may be null, since some tests run the batch without one. A source of
    // 1000 bytes reports 500 and then 1000, counted from the task's own start. Writing the
    // source's path as content lets a test tell a fresh target from an "old" one and see which
    // source it came from.
    void run(GWindow*, JobProgress* progress) override {
        ran.push_back(targetName.c_str());
        if (progress) progress->report(sourceSize / 2, nullptr), progress->report(sourceSize, nullptr);
        fileWrite(targetFile, sourceName.c_str(), sourceName.length);
        commitTarget();
    }
};

struct Progress : JobProgress {
    bool report(u64 done, const char* text) override {
        // Turns the task's own count into a position in the whole batch: with 1000 bytes already
        // committed, a report of 500 is recorded as 1500.
        positions.push_back(committed + done);
        if (text) texts.push_back(text);
        return JobProgress::report(done, text);
    }
    // Keeps each call instead of the latest value, so comparing with a one-element vector also
    // shows that the total was set just once.
    void setTotal(u64 t) override {
        totals.push_back(t);
        JobProgress::setTotal(t);
    }
    std::vector<u64> positions, totals;
    std::vector<std::string> texts;
};

// The list holds raw pointers that the fixture deletes in TearDown. A test that refills the list
// must delete the tasks and clear the vector together, otherwise TearDown would delete them a
// second time.
class ConversionBatch : public ::testing::Test {
protected:
    void SetUp() override {
        boxes.clear();
        answers.clear();
        ran.clear();
        setMessageBoxSink(answerBox);
    }
    void TearDown() override {
        setMessageBoxSink(nullptr);
        for (ConversionTask* t : list.tasks) delete t;
    }
    // The byte count matters beyond the content: the batch's progress total is the sum of these
    // sizes.
    std::string source(const std::string& name, u32 bytes) {
        dir.write(name, std::string(bytes, 'x'));
        return dir.file(name);
    }
    void add(const std::string& from, const std::string& to) {
        list.tasks.push_back(new RecordingTask(from.c_str(), to.c_str()));
    }
    TempDir dir;
    ConversionList list;
    Progress progress;
};

// Needs an existing file, as the short name is looked up on disk. The buffer starts zeroed so that
// a failed lookup comes back as an empty string, which the caller asserts against.
std::string shortName(const std::string& path) {
    char out[MAX_PATH] = {};
    GetShortPathNameA(path.c_str(), out, MAX_PATH);
    return out;
}
}  // namespace

TEST_F(ConversionBatch, OtherSpellingsOfTheSourceStopBeforeAnyWork) {
    std::string in = source("a long source name.wav", 100);
    char folder[MAX_PATH];
    // One of the spellings below is a bare file name, which names the source only while the test
    // folder is the current directory.
    GetCurrentDirectoryA(MAX_PATH, folder);
    SetCurrentDirectoryA(dir.path().c_str());
    std::string upper = dir.path() + "\\A LONG SOURCE NAME.WAV";
    std::string shortSpelling = shortName(in);
    ASSERT_NE(shortSpelling, "");
    // A volume without short names hands the long path back. The loop would then repeat the plain
    // spelling and prove nothing about short ones, so the test stops here.
    ASSERT_NE(shortSpelling, in);
    // Upper case, relative, short and with a "." step: none of the four equals the source path as
    // text, yet each opens the same file. Comparing strings would let them through and the source
    // would be overwritten by its own conversion.
    for (const std::string& target : {upper, std::string("a long source name.wav"), shortSpelling,
                                      dir.path() + "\\.\\a long source name.wav"}) {
        SCOPED_TRACE(target);
        for (ConversionTask* t : list.tasks) delete t;
        list.tasks.clear();
        boxes.clear();
        add(in, target);
        EXPECT_FALSE(runConversionBatch(list, nullptr, &progress, true));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find(target), std::string::npos);
        EXPECT_TRUE(ran.empty());
        EXPECT_EQ(dir.read("a long source name.wav"), std::string(100, 'x'));
    }
    // Windows does not remove a folder that is a process's current directory, so the old one is
    // set again before the fixture's folder goes.
    SetCurrentDirectoryA(folder);
}

TEST_F(ConversionBatch, PatternsSizesAndProgressAcrossTasks) {
    // The % stands for the source's name without its extension, so one pattern gives one.wav the
    // target one-out.raw and two.wav the target two-out.raw, and the three targets don't meet.
    for (const char* name : {"one.wav", "two.wav", "three.wav"}) add(source(name, 1000), dir.file("%-out.raw"));
    EXPECT_TRUE(runConversionBatch(list, nullptr, &progress, true));
    EXPECT_EQ(ran, (std::vector<std::string>{dir.file("one-out.raw"), dir.file("two-out.raw"), dir.file("three-out.raw")}));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(dir.read("two-out.raw"), dir.file("two.wav"));
    // Three sources of 1000 bytes. The positions checked next read as 0 for the preparation, then
    // start, half and end of each task (0 500 1000, 1000 1500 2000, 2000 2500 3000), and a closing
    // 3000.
    EXPECT_EQ(progress.totals, std::vector<u64>{3000});
    // Each task's positions count on from the sizes before it, and the last reaches the total.
    EXPECT_EQ(progress.positions, (std::vector<u64>{0, 0, 500, 1000, 1000, 1500, 2000, 2000, 2500, 3000, 3000}));
    EXPECT_EQ(progress.percent, 100u);
    EXPECT_EQ(progress.texts[0], mmText(MmText::ConvertPreparing));
    // Reports without a text are not recorded here, so the task's own two reports leave no entry:
    // index 0 is the preparation, 1 the first task and 2 the second.
    EXPECT_EQ(progress.texts[2], dir.file("two.wav") + " -> " + dir.file("two-out.raw"));
    for (ConversionTask* t : list.tasks) EXPECT_EQ(t->selected, 1);
}

// Two sources whose targets name one file, or a target that is another task's source, refuse the
// batch before anything is written: nothing is asked, run or replaced.
TEST_F(ConversionBatch, TargetsThatMeetAreRefusedBeforeAnyWrite) {
    // Targets are still patterns here and meet only once expanded: a.wav and a.mp3 with %.ogg both
    // become a.ogg, and a.wav with %-1.wav becomes a-1.wav, the second task's source.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> tasks;  // source, target (in the folder)
        std::string names;                                       // in the box
    } cases[] = {
        {"one stem, two extensions", {{"a.wav", "%.ogg"}, {"a.mp3", "%.ogg"}}, "a.ogg"},
        {"one name in two spellings", {{"a.wav", "x.ogg"}, {"b.wav", "X.OGG"}}, "X.OGG"},
        {"a target over a later source", {{"a.wav", "%-1.wav"}, {"a-1.wav", "%-2.wav"}}, "a-1.wav"},
        {"two targets over each other's source", {{"b.wav", "c.wav"}, {"c.wav", "b.wav"}}, "c.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (ConversionTask* t : list.tasks) delete t;
        list.tasks.clear();
        boxes.clear();
        ran.clear();
        for (const auto& t : c.tasks) {
            source(t.first, 100);
            add(dir.file(t.first), dir.file(t.second));
        }
        // With the targets already there, a batch that reached the overwrite question would show
        // another kind of box, and one that wrote would change the "old" content.
        dir.write("a.ogg", "old");
        dir.write("x.ogg", "old");
        // Taken after the sources and old targets are in place, so an equal listing afterwards
        // means that no file was added or removed.
        const std::vector<std::string> before = dir.list();
        EXPECT_FALSE(runConversionBatch(list, nullptr, &progress, true));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find(c.names), std::string::npos) << boxes[0].text;
        EXPECT_TRUE(ran.empty());
        EXPECT_EQ(dir.list(), before);
        EXPECT_EQ(dir.read("a.ogg"), "old");
        for (const auto& t : c.tasks) EXPECT_EQ(dir.read(t.first), std::string(100, 'x'));
    }
}

TEST_F(ConversionBatch, OverwriteAnswersAndButtons) {
    // The total counts only the tasks left after the answers, 10 bytes each: skip, overwrite, skip
    // leaves 10. In the cancel row the first file was to be overwritten but run is empty, because
    // all questions come before the first task runs. That row's total is not compared, as its
    // result is false.
    struct Case {
        const char* name;
        std::vector<i32> answers;
        bool result;
        u32 asked;
        std::vector<const char*> run;
        u64 total;
    } cases[] = {
        {"skip all on the first", {overwriteSkipAll}, true, 1, {}, 0},
        {"overwrite all", {overwriteAll}, true, 1, {"a", "b", "c"}, 30},
        {"skip, overwrite, skip", {overwriteSkip, overwriteOnce, overwriteSkip}, true, 3, {"b"}, 10},
        {"cancel on the second", {overwriteOnce, overwriteCancel}, false, 2, {}, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (ConversionTask* t : list.tasks) delete t;
        list.tasks.clear();
        boxes.clear();
        ran.clear();
        // A new one for each case, so that totals and committed bytes of the case before don't
        // carry over.
        Progress p;
        for (const char* name : {"a", "b", "c"}) {
            dir.write(std::string(name) + ".out", "old");
            add(source(name, 10), dir.file(std::string(name) + ".out"));
        }
        answers = c.answers;
        EXPECT_EQ(runConversionBatch(list, nullptr, &p, true), c.result);
        EXPECT_EQ(boxes.size(), c.asked);
        std::vector<std::string> expected;
        for (const char* name : c.run) expected.push_back(dir.file(std::string(name) + ".out"));
        EXPECT_EQ(ran, expected);
        if (c.result) {
            EXPECT_EQ(p.totals, std::vector<u64>{c.total});
        }
        // A target that ran holds its source's path, and one skipped or cancelled still holds
        // "old".
        for (const char* name : {"a", "b", "c"}) {
            bool written = false;
            for (const char* r : c.run) written = written || std::string(r) == name;
            EXPECT_EQ(dir.read(std::string(name) + ".out"), written ? dir.file(name) : "old") << name;
        }
    }
    // The buttons: skip only with more than one task, skip all and overwrite all not on the last.
    ASSERT_GE(boxes.size(), 2u);
    // These boxes are left from the last case, cancel on the second, so boxes[0] is the question
    // for the first of three tasks. Moving another case to the end changes what is checked here.
    EXPECT_EQ(boxes[0].buttons, (std::vector<u32>{overwriteSkip, overwriteSkipAll, overwriteOnce, overwriteAll, overwriteCancel}));
    EXPECT_NE(boxes[0].text.find(dir.file("a.out")), std::string::npos);
    // Enter keeps the file: Skip where the box has it, else Cancel.
    EXPECT_EQ(boxes[0].defaultButton, (u32)overwriteSkip);

    for (ConversionTask* t : list.tasks) delete t;
    list.tasks.clear();
    boxes.clear();
    add(source("a", 10), dir.file("a.out"));
    add(source("b", 10), dir.file("b.out"));
    // Skipping the first brings up the question for the last task, where an answer for all the
    // rest would have nothing left to cover.
    answers = {overwriteSkip, overwriteCancel};
    runConversionBatch(list, nullptr, nullptr, true);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].buttons, (std::vector<u32>{overwriteSkip, overwriteOnce, overwriteCancel}));
    EXPECT_EQ(boxes[1].defaultButton, (u32)overwriteSkip);

    for (ConversionTask* t : list.tasks) delete t;
    list.tasks.clear();
    boxes.clear();
    add(source("a", 10), dir.file("a.out"));
    // The answers are used up by now, so the box gets its default, Cancel, and a.out stays as it
    // was.
    runConversionBatch(list, nullptr, nullptr, true);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].buttons, (std::vector<u32>{overwriteOnce, overwriteCancel}));
    EXPECT_EQ(boxes[0].defaultButton, (u32)overwriteCancel);
    EXPECT_EQ(dir.read("a.out"), "old");
}

TEST_F(ConversionBatch, UnreadableSourceCheckAndStop) {
    // Neither target exists, so no overwrite question comes up and the single box is the one about
    // the missing source. The first task, readable as it is, doesn't run either.
    add(source("a", 10), dir.file("a.out"));
    add(dir.file("missing.wav"), dir.file("b.out"));
    EXPECT_FALSE(runConversionBatch(list, nullptr, &progress, true));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(dir.file("missing.wav")), std::string::npos);
    EXPECT_TRUE(ran.empty());

    // The list's check refuses the second target: nothing runs.
    list.tasks[1]->sourceName = GString(source("b", 10).c_str());
    std::vector<std::string> checked;
    // Accepts the first target and refuses the second: the size after the push is 1, then 2. Two
    // entries show that the check went through the list in turn.
    list.checkTarget = [&](GWindow*, const char* target) {
        checked.push_back(target);
        return checked.size() < 2;
    };
    EXPECT_FALSE(runConversionBatch(list, nullptr, &progress, true));
    EXPECT_EQ(checked.size(), 2u);
    EXPECT_TRUE(ran.empty());

    // A stop requested before the batch.
    list.checkTarget = nullptr;
    // The check had to go first: with two entries already in checked it would refuse the first
    // target, and the false result would not come from the stop.
    Progress stopped;
    stopped.cancel();
    EXPECT_FALSE(runConversionBatch(list, nullptr, &stopped, true));
    EXPECT_TRUE(ran.empty());

    // A stop during the preparation (after the batch's first look at it): the total kept it.
    Progress later;
    // Returns true so that the check itself passes and only the stop can end the batch. The total
    // of 20, two sources of 10 bytes, is still set.
    list.checkTarget = [&](GWindow*, const char*) {
        later.cancel();
        return true;
    };
    EXPECT_FALSE(runConversionBatch(list, nullptr, &later, true));
    EXPECT_EQ(later.totals, std::vector<u64>{20});
    EXPECT_TRUE(ran.empty());
    EXPECT_FALSE(pathExists(dir.file("a.out").c_str()));
}

// The real box, asked from a job thread: its five buttons with their captions, the focus on Skip,
// and skip all pressed on the first of three existing targets.
TEST(ConversionBatchBox, TheRealBoxFromAJobThread) {
    TestApplication app;
    // The box service as the first start step sets it up.
    CommonControlsStep service;
    service.start(nullptr, false);
    setMessageBoxRunner(nullptr);  // the modal run of the box itself
    TempDir dir;
    ConversionList list;
    for (const char* name : {"a", "b", "c"}) {
        dir.write(name, "in");
        dir.write(std::string(name) + ".out", "old");
        list.tasks.push_back(new RecordingTask(dir.file(name).c_str(), dir.file(std::string(name) + ".out").c_str()));
    }
    std::vector<std::string> captions;
    std::string message;
    i32 focused = 0;
    ModalScript script(TypeMessageBox, {[&](GDialog& d) {
        GMessageBox& box = static_cast<GMessageBox&>(d);
        // Copied out because the box is gone by the time the test compares the text.
        message = box.message.c_str();
        // The focus settles on the default button.
        ModalScript::pumpInStep([&] { return GetFocus() && IsChild(d.hwnd, GetFocus()); });
        focused = GetDlgCtrlID(GetFocus());
        for (u32 id : {overwriteSkip, overwriteSkipAll, overwriteOnce, overwriteAll, overwriteCancel}) {
            GButton* b = box.buttonRow->findButton(id);
            // A button that is absent, has no window or is hidden gives "-", which keeps the
            // captions lined up with the ids in the loop.
            captions.push_back(b && b->hwnd && IsWindowVisible(b->hwnd) ? b->text.c_str() : "-");
        }
        ModalScript::unmark(d);
        box.buttonRow->findButton(overwriteSkipAll)->click();
    }});
    ran.clear();
    Progress progress;
    std::atomic<int> result{-1};
    // The batch runs off the main thread while this one goes on handling messages. Joining before
    // the result is in would stop that, so -1 marks the job as unfinished and the join follows the
    // wait.
    std::thread job([&] { result = runConversionBatch(list, nullptr, &progress, true) ? 1 : 0; });
    EXPECT_TRUE(pumpUntil([&] { return result >= 0; }));
    job.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(script.runs, 1);
    EXPECT_EQ(captions, (std::vector<std::string>{"Skip", "Skip all", "Overwrite", "Overwrite all", "Cancel"}));
    EXPECT_EQ(focused, overwriteSkip);
    EXPECT_NE(message.find(dir.file("a.out")), std::string::npos);
    EXPECT_TRUE(ran.empty());
    // Skip all on the first question drops all three tasks, so nothing is left to count.
    EXPECT_EQ(progress.totals, std::vector<u64>{0});
    for (ConversionTask* t : list.tasks) delete t;
    // The runner outlives this test, and a null one would let a later box open for real and wait
    // for a press.
    setMessageBoxRunner(recordMessageBox);
    service.stop();
}
