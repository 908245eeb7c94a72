#pragma once
// What a user sees of an Editor page and what it holds (title, modified mark, selection, undo,
// samples), taken before a command and compared after it, for the main window tests.
#include <gtest/gtest.h>

#include <string>

#include "editor/editor_window.h"
#include "editor/wave_pane.h"
#include "tests/mm/sound_bytes.h"

struct EditorState {
    explicit EditorState(EditorWindow* page)
        : caption(page->caption().c_str()),
          modified(page->modified != 0),
          selStart(page->pane->selStart),
          selEnd(page->pane->selEnd),
          cursor(page->pane->cursor),
          undoAt(page->history.current),
          undoCount(page->history.count),
          samples(storeSamples(page->store)) {}
    std::string caption;
    bool modified;
    u64 selStart, selEnd, cursor;
    const void* undoAt;
    i32 undoCount;
    std::string samples;
};

inline void expectSame(const EditorState& before, const EditorState& now) {
    EXPECT_EQ(before.caption, now.caption);
    EXPECT_EQ(before.modified, now.modified);
    EXPECT_EQ(before.selStart, now.selStart);
    EXPECT_EQ(before.selEnd, now.selEnd);
    EXPECT_EQ(before.cursor, now.cursor);
    EXPECT_EQ(before.undoAt, now.undoAt);
    EXPECT_EQ(before.undoCount, now.undoCount);
    EXPECT_TRUE(before.samples == now.samples) << "the samples changed";
}
