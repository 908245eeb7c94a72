/*
 * Checks how openHelp turns a page name into an address and when it shows its two messages. The
 * opener of addresses and the question whether a notice is new are function hooks, so recording
 * functions take their place and no browser starts. The first test answers the notice question
 * itself, the second leaves it to the store behind noticeOnce. The list of recorded boxes is
 * shared, so both tests empty it before their first openHelp and again at their end.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/localizer.h"
#include "core/paths.h"
#include "gui/frame/help.h"
#include "gui/frame/shown_notices.h"
#include "gui/kernel/gui_texts.h"
#include "tests/support/test_support.h"

namespace {
std::vector<std::string>& opened() {
    static std::vector<std::string> addresses;
    return addresses;
}
void recordOpen(void*, const char* address) { opened().push_back(address); }

std::vector<u32> noticesAsked;
// Says yes to the first question whatever its key and no afterwards: the key is pushed before the
// size is compared, so the sizes seen are 1, 2, 3 and so on.
bool firstTime(u32 key) {
    noticesAsked.push_back(key);
    return noticesAsked.size() == 1;
}

std::string slashes(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}
}  // namespace

TEST(Help, PagesOpenAsFileAddressesOfTheHelpFolder) {
    // Static so that the destructor of the local struct below can name it: a local class cannot
    // use its function's automatic variables.
    static NoticeOnceHook storeHook;
    storeHook = noticeOnce;
    shellOpen = recordOpen;
    noticeOnce = firstTime;
    struct Restore {
        ~Restore() {
            restoreDefaultTexts(kxguiModule);
            noticeOnce = storeHook;
            recordedBoxes().clear();
        }
    } restore;
    // Empty built-ins: only a language file gives these texts words.
    EXPECT_STREQ(kxguiModule.defaults[(u32)GuiText::HelpPageMissing], "");
    EXPECT_STREQ(kxguiModule.defaults[(u32)GuiText::HelpBrowserNotice], "");
    kxguiTexts[(u32)GuiText::HelpPageMissing] = "Help page not found: %s";
    kxguiTexts[(u32)GuiText::HelpBrowserNotice] = "Opens in your browser.";
    opened().clear();
    recordedBoxes().clear();

    std::string folder = std::string(programFolder().c_str()) + "\\Data\\help";
    CreateDirectoryA((std::string(programFolder().c_str()) + "\\Data").c_str(), nullptr);
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string page = folder + "\\echo_test.htm";
    HANDLE file = CreateFileA(page.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);

    openHelp("http://example.invalid/a.htm", nullptr);
    openHelp("file://C:/x.htm", nullptr);
    openHelp("echo_test.htm", nullptr);
    openHelp("\\echo_test.htm", nullptr);  // no doubled separator
    openHelp("absent.htm", nullptr);
    DeleteFileA(page.c_str());

    std::string expected = "file://" + slashes(folder) + "/echo_test.htm";
    // Five calls, four addresses: absent.htm does not reach shellOpen.
    EXPECT_EQ(opened(), (std::vector<std::string>{"http://example.invalid/a.htm", "file://C:/x.htm", expected, expected}));
    ASSERT_EQ(recordedBoxes().size(), 2u);
    EXPECT_EQ(recordedBoxes()[0].text, "Opens in your browser.");  // once, with the first page
    EXPECT_EQ(recordedBoxes()[1].title, "Error");
    // The missing page is named by its path, with backslashes.
    EXPECT_EQ(recordedBoxes()[1].text, "Help page not found: " + folder + "\\absent.htm");
    // The missing page does not ask either: four questions for key 2, of which the first got the
    // yes.
    EXPECT_EQ(noticesAsked, (std::vector<u32>{2, 2, 2, 2}));
}

// Without a hook of its own the opener asks the store of shown notices: once ever.
TEST(Help, TheNoticeComesFromTheStoreOfShownNotices) {
    shellOpen = recordOpen;
    struct Restore {
        ~Restore() {
            restoreDefaultTexts(kxguiModule);
            recordedBoxes().clear();
        }
    } restore;
    kxguiTexts[(u32)GuiText::HelpBrowserNotice] = "Opens in your browser.";
    recordedBoxes().clear();
    loadNotices("");  // an empty set
    openHelp("http://example.invalid/a.htm", nullptr);
    openHelp("http://example.invalid/b.htm", nullptr);
    ASSERT_EQ(recordedBoxes().size(), 1u);
    EXPECT_EQ(recordedBoxes()[0].text, "Opens in your browser.");
    // A position in the set, so 0 already means found: showing the notice also stored its key.
    EXPECT_GE(findNotice(2), 0);
}
