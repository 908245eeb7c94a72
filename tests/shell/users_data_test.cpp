// The real program's tests, run in the prefix that `./dev run` uses, leave the user's data folder
// with its saved session as they found it: this program's Shots test (`./dev shots`) and a test of
// the program's start, run by a second shell_tests.exe.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "tests/shell/real_program.h"
#include "tests/support/test_support.h"

namespace {
// The names in the folder, files and folders.
std::set<std::string> names(const std::string& folder) {
    std::set<std::string> out;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return out;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") out.insert(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return out;
}
}  // namespace

TEST(UsersData, IsAsTheProgramsTestsFoundIt) {
    AsideFolder users(ravoDataFolder(), AsideBy::TheCheck);
    ASSERT_TRUE(users.held()) << "the user's data folder could not be put aside: " << users.error();
    // The user's, as the tests see it (the check's mark is not theirs): a saved session of two tabs
    // and a setting.
    const std::map<std::string, std::string> saved = {
        {"ravo_layout.ini", "[Main]\r\nTabs=2\r\nTab1=C:\\sounds\\one.wav\r\nTab2=C:\\sounds\\two.wav\r\n"},
        {"lang", "Testish"},
    };
    for (const auto& file : saved) {
        HANDLE f = CreateFileA(ravoDataFile(file.first.c_str()).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                               nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, f);
        DWORD written = 0;
        WriteFile(f, file.second.data(), (DWORD)file.second.size(), &written, nullptr);
        CloseHandle(f);
    }

    TempDir dir;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE output = CreateFileA(dir.file("run.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, output);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = output;
    PROCESS_INFORMATION child = {};
    std::string command = "\"" + programFolderPath() +
                          "\\shell_tests.exe\" --gtest_filter=Shots.*:RealProgram.FirstStartShowsOneMainWindowWithTheWelcomeTab";
    const bool started =
        CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child) != FALSE;
    CloseHandle(output);
    ASSERT_TRUE(started);
    CloseHandle(child.hThread);
    // Each of its own waits ends at the tests' limit; its whole run takes about three minutes.
    const bool ended = WaitForSingleObject(child.hProcess, 20 * stuckWaitMs()) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(child.hProcess, 1);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hProcess);
    const std::string said = readWholeFile(dir.file("run.txt"));
    ASSERT_TRUE(ended) << "the tests did not end:\n" << said;
    EXPECT_EQ(0u, code) << said;
    EXPECT_NE(std::string::npos, said.find("test run passed: 2 tests ran and passed")) << said;

    std::set<std::string> savedNames = {AsideFolder::markName};
    for (const auto& file : saved) {
        savedNames.insert(file.first);
        EXPECT_EQ(file.second, readWholeFile(ravoDataFile(file.first.c_str()))) << file.first;
    }
    EXPECT_EQ(savedNames, names(ravoDataFolder()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(AsideFolder::asideOf(ravoDataFolder(), AsideBy::ARun).c_str()));
    EXPECT_TRUE(users.putBack()) << users.error();
}
