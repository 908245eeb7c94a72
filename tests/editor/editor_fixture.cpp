/*
 * Drives a real editor page inside a popup window and checks its output against sox. The
 * constructor resets the shared globals, then installs a message box recorder and a gain handler
 * that read them, so a test sets answers or gain after constructing the fixture. Commands and
 * saves may leave a job running, so results are read only after messages have been pumped until
 * the page is idle.
 */
#include "tests/editor/editor_fixture.h"

#include "editor/wave_pane.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/window_procedure.h"
#include "gui/menus/action_table.h"
#include "mm/sound_file.h"
#include "tests/mm/sox_tool.h"

namespace {
// A question is answered only with one of its own buttons.
i32 checkedAnswer(const MessageBoxDescription* d, i32 answer) {
    // Without a description, or with fewer than two buttons, there is no choice to check and any
    // answer passes.
    if (!d || d->count < 2) return answer;
    for (u32 i = 0; i < d->count; ++i)
        if ((i32)d->buttons[i].id == answer) return answer;
    ADD_FAILURE() << "answer " << answer << " is no button of the box \"" << boxes.back() << "\"";
    return answer;
}

i32 recordBox(const MessageBoxDescription* d, GWindow*, const char* text) {
    // Recorded before answering, because checkedAnswer quotes boxes.back() in its failure message.
    boxes.push_back(text ? text : "");
    if (boxAnswerFor) {
        i32 answer = boxAnswerFor(boxes.back());
        if (answer >= 0) return checkedAnswer(d, answer);
    }
    return checkedAnswer(d, boxAnswer);
}

i32 setGain(EditorWindow*, u32, SoundBlockProcessor* p) {
    ++handlerCalls;
    p->param1 = gainFactor;
    return 1;
}
}  // namespace

bool shown(RavoText id) {
    std::string text = ravoText(id);
    // Without a '%', find returns npos and substr keeps the whole text.
    text = text.substr(0, text.find('%'));
    for (const std::string& b : boxes)
        if (b.compare(0, text.size(), text) == 0) return true;
    return false;
}

void expectSoxGain(EditorWindow* page, const std::string& in, const std::string& out, const char* gain, u32 tracks,
                   size_t from, size_t to) {
    page->writeFile(out.c_str(), 0);
    // The saved file is read only once the page is idle, as the write may still be in progress.
    ASSERT_TRUE(pumpUntil([&] { return !page->running() && !page->job; }));
    std::string saved = fileSamples(out), original = fileSamples(in);
    std::string scaled = out + ".sox.wav";
    // Sox scales the whole input; the loop below uses that result only inside [from, to).
    ASSERT_EQ(0, runSox("-D \"" + unixPath(in) + "\" \"" + unixPath(scaled) + "\" vol " + gain));
    std::string expected = fileSamples(scaled);
    ASSERT_EQ(saved.size(), original.size());
    ASSERT_EQ(expected.size(), original.size());
    for (size_t i = 0; i < original.size() / 2; ++i) {
        // Samples are interleaved: with 2 tracks, sample 5 belongs to frame 2.
        size_t frame = i / tracks;
        if (frame >= from && frame < to)
            ASSERT_LE(std::abs(sampleAt(saved, i) - sampleAt(expected, i)), 1) << "sample " << i;
        else
            ASSERT_EQ(sampleAt(saved, i), sampleAt(original, i)) << "sample " << i;
    }
}

EditorFixture::EditorFixture() {
    // These globals outlive a fixture, so each one starts from known values.
    boxes.clear();
    boxAnswer = 6;
    boxAnswerFor = nullptr;
    gainFactor = 0.5;
    handlerCalls = 0;
    setMessageBoxSink(recordBox);
    effectCommandHandler = setGain;
    createTopLevelWindow(&owner, WS_POPUP | WS_CLIPCHILDREN, 0, "");
    SetWindowPos(owner.hwnd, HWND_TOP, 0, 0, 640, 360, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    page = new EditorWindow(&owner);
    owner.setContent(page);
    page->setRect(RECT{0, 0, 640, 360});
}

EditorFixture::~EditorFixture() {
    // Waits for running work to end before the handler and the window it may use are replaced or
    // destroyed.
    pumpUntil([&] { return !page->running(); });
    effectCommandHandler = [](EditorWindow*, u32, SoundBlockProcessor*) { return 1; };
    setMessageBoxSink(nullptr);
    SetWindowLongA(owner.hwnd, GWL_STYLE, GetWindowLongA(owner.hwnd, GWL_STYLE) & ~WS_VISIBLE);
    DestroyWindow(owner.hwnd);
}

std::string EditorFixture::make(const std::string& format, const std::string& synth) {
    // The counter gives s1.wav, s2.wav and so on, so a later sound never overwrites an earlier
    // one.
    std::string path = dir.file("s" + std::to_string(++sounds) + ".wav");
    EXPECT_EQ(0, runSox("-n " + format + " \"" + unixPath(path) + "\" " + synth));
    return path;
}

bool EditorFixture::open(const std::string& path) {
    page->loadDocument(path.c_str(), nullptr);
    return page->hasDocument && page->dataLength > 0;
}

bool EditorFixture::command(u32 id) {
    GStateQuery query{id, 0};
    return routeCommandUp(page->pane, QueryExecute, &query);
}

void EditorFixture::select(u64 from, u64 to) { page->pane->setSelection(from, to); }

std::string pageBytes(EditorWindow* page) {
    return storeSamples(page->store);
}

std::string EditorFixture::bytes() { return pageBytes(page); }

bool EditorFixture::finished() { return pumpUntil([&] { return !page->running() && !page->job; }); }
