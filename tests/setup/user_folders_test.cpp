// The user's shell folders that the installer and the program write into, as the shell names them:
// folders of the prefix itself, reached through no link, so that no test reaches the user's home
// folder (where Wine links Desktop, Documents and the like by default) and two prefixes share none.
#include <windows.h>

#include <gtest/gtest.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "tests/mm/sox_tool.h"

namespace {
// The path the system reaches when it opens the folder, every link on the way followed.
std::wstring finalPath(const std::wstring& path) {
    HANDLE folder = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return L"";
    wchar_t name[MAX_PATH * 2];
    const DWORD n = GetFinalPathNameByHandleW(folder, name, MAX_PATH * 2, FILE_NAME_NORMALIZED);
    CloseHandle(folder);
    if (n == 0 || n >= MAX_PATH * 2) return L"";
    std::wstring out(name, n);
    return out.rfind(L"\\\\?\\", 0) == 0 ? out.substr(4) : out;
}

std::string narrow(const std::wstring& text) {
    char out[MAX_PATH * 4] = {};
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out, sizeof out - 1, nullptr, nullptr);
    return out;
}
}  // namespace

TEST(UserFolders, AreFoldersOfThePrefixReachedThroughNoLink) {
    // The prefix: the folder of its drive C:'s link.
    const std::string drive = unixPath("C:\\");
    const size_t cut = drive.rfind("/dosdevices/");
    ASSERT_NE(std::string::npos, cut) << "drive C: is " << drive;
    const std::string prefix = drive.substr(0, cut + 1);
    const struct {
        const char* name;
        int csidl;  // or -1: a known folder only
        const KNOWNFOLDERID* known;
    } folders[] = {
        {"Desktop", CSIDL_DESKTOPDIRECTORY, nullptr},
        {"Documents", CSIDL_PERSONAL, nullptr},
        {"Music", CSIDL_MYMUSIC, nullptr},
        {"Pictures", CSIDL_MYPICTURES, nullptr},
        {"Videos", CSIDL_MYVIDEO, nullptr},
        {"Downloads", -1, &FOLDERID_Downloads},
        {"Start menu programs", CSIDL_PROGRAMS, nullptr},
        {"Application data", CSIDL_APPDATA, nullptr},
        {"Local application data", CSIDL_LOCAL_APPDATA, nullptr},
        {"Profile", CSIDL_PROFILE, nullptr},
    };
    for (const auto& folder : folders) {
        SCOPED_TRACE(folder.name);
        std::wstring path;
        if (folder.known) {
            wchar_t* found = nullptr;
            ASSERT_EQ(S_OK, SHGetKnownFolderPath(*folder.known, 0, nullptr, &found));
            path = found;
            CoTaskMemFree(found);
        } else {
            wchar_t found[MAX_PATH];
            ASSERT_EQ(S_OK, SHGetFolderPathW(nullptr, folder.csidl, nullptr, SHGFP_TYPE_CURRENT, found));
            path = found;
        }
        const DWORD attributes = GetFileAttributesW(path.c_str());
        ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes) << narrow(path) << " is missing";
        EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY) << narrow(path);
        EXPECT_FALSE(attributes & FILE_ATTRIBUTE_REPARSE_POINT) << narrow(path) << " is a link";
        const std::wstring reached = finalPath(path);
        EXPECT_EQ(0, _wcsicmp(path.c_str(), reached.c_str())) << narrow(path) << " leads to " << narrow(reached);
        const std::string unixName = unixPath(narrow(reached));
        EXPECT_TRUE(unixName.rfind(prefix, 0) == 0) << narrow(reached) << " is " << unixName << ", outside the prefix " << prefix;
    }
}
