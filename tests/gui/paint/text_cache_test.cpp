// The text cache across a turn of its generations: a value found in the older generation while the
// newer is full comes back as it was stored, never read from freed memory.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "gui/paint/text_cache.h"

namespace {
// A value that marks itself dead when destroyed and notes every copy made from a dead one.
struct Watched {
    static constexpr u32 kLive = 0x5AFE5AFEu;
    static int deadCopies;
    u32 mark = kLive;
    i32 value = 0;
    std::wstring text;

    Watched(i32 value, std::wstring text) : value(value), text(std::move(text)) {}
    Watched(const Watched& other) : value(other.value), text(other.mark == kLive ? other.text : L"") {
        if (other.mark != kLive) ++deadCopies;
    }
    Watched& operator=(const Watched&) = delete;
    ~Watched() { mark = 0xDEADu; }
};
int Watched::deadCopies = 0;

std::wstring textOf(i32 n) { return L"Caption &" + std::to_wstring(n) + L" of a dialog"; }

TextKey keyOf(i32 n) {
    TextKey key{};
    const std::wstring text = textOf(n);
    key.set(GetStockObject(DEFAULT_GUI_FONT), text.data(), (i32)text.size(), n, 1);
    return key;
}

TEST(TextCache, AValueFoundInTheOlderGenerationOutlivesTheTurnItCauses) {
    Watched::deadCopies = 0;
    TextCache<Watched> cache;
    const i32 generation = (i32)TextCache<Watched>::kGeneration;
    // 0 .. generation-1 in the older generation, the rest filling the newer.
    for (i32 n = 0; n < 2 * generation; ++n) cache.add(keyOf(n), Watched(n, textOf(n)));

    struct Case {
        const char* what;
        i32 key;
        bool kept;
    };
    const Case cases[] = {
        {"found in the older, the newer full: moved, the generations turned", 7, true},
        {"the full newer generation is now the older one", generation, true},
        {"its last entry too", 2 * generation - 1, true},
        {"the moved one, now in the newer", 7, true},
        {"the rest of the old older generation went with the turn", 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Watched* found = cache.find(keyOf(c.key));
        if (!c.kept) {
            EXPECT_EQ(nullptr, found);
            continue;
        }
        ASSERT_NE(nullptr, found);
        EXPECT_EQ(Watched::kLive, found->mark);
        EXPECT_EQ(c.key, found->value);
        EXPECT_EQ(textOf(c.key), found->text);
    }
    EXPECT_EQ(0, Watched::deadCopies);
}
}  // namespace
