#include <gtest/gtest.h>

#include <cstring>

#include "gui/menus/action_table.h"
#include "gui/views/graph.h"

namespace {
GActionItem record(u32 id, const char* keyName) {
    GActionItem a;
    a.id = id;
    a.keyName = keyName;
    return a;
}
}  // namespace

// Records registered for a while over an id the toolkit holds give it back when they go, in any
// order: the toolkit's record, its name included, is found again and not a hole.
TEST(ActionTable, ARecordRegisteredForAWhileGivesItsSlotBack) {
    GActionItem* own = actionById((i32)GraphScaleMenu);
    ASSERT_NE(nullptr, own);
    const char* ownName = own->keyName;
    GActionItem a = record(GraphScaleMenu, "BENCH_A"), b = record(GraphScaleMenu, "BENCH_B");
    for (bool topFirst : {true, false}) {
        SCOPED_TRACE(topFirst ? "the top one goes first" : "the covered one goes first");
        registerAction(&a);
        registerAction(&b);
        EXPECT_EQ(&b, actionById((i32)GraphScaleMenu));
        EXPECT_EQ((i32)GraphScaleMenu, actionIdByName("BENCH_B"));
        EXPECT_EQ(-1, actionIdByName(ownName));
        unregisterAction(topFirst ? &b : &a);
        EXPECT_EQ(topFirst ? &a : &b, actionById((i32)GraphScaleMenu));
        unregisterAction(topFirst ? &a : &b);
        EXPECT_EQ(own, actionById((i32)GraphScaleMenu));
        EXPECT_EQ((i32)GraphScaleMenu, actionIdByName(ownName));
        EXPECT_EQ(-1, actionIdByName("BENCH_A"));
    }
    // Registered twice, it is still one entry: one removal gives the slot back.
    registerAction(&a);
    registerAction(&a);
    unregisterAction(&a);
    EXPECT_EQ(own, actionById((i32)GraphScaleMenu));
    // A record that is not registered changes nothing.
    unregisterAction(&b);
    EXPECT_EQ(own, actionById((i32)GraphScaleMenu));
}
