/*
 * Gives a test a folder on the drive that RAVO_SMALL_DRIVE names, and lets it use that drive up to
 * a chosen number of free bytes. The constructor clears what an earlier run left under the same
 * name; without the drive the path stays empty, which the other steps take as no folder.
 */
#include "tests/support/small_drive.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tests/support/test_support.h"

SmallDriveFolder::SmallDriveFolder(const std::string& name) {
    const char* drive = getenv("RAVO_SMALL_DRIVE");
    if (!drive || !*drive) return;
    folder = std::string(drive) + "\\" + name;
    removeTree(folder);
    isMade = CreateDirectoryA(folder.c_str(), nullptr) != 0;
}

SmallDriveFolder::~SmallDriveFolder() {
    // With an empty path removeTree would walk "\*", the root of the current drive.
    if (!folder.empty()) removeTree(folder);
}

std::string SmallDriveFolder::skipReason() {
    const char* why = getenv("RAVO_SMALL_DRIVE_SKIPPED");
    return std::string("needs a small file system as a drive of the prefix (RAVO_SMALL_DRIVE, mounted by ./dev "
                       "test): ") +
           (why ? why : "not run through ./dev test");
}

i64 SmallDriveFolder::room() const {
    ULARGE_INTEGER free;
    return GetDiskFreeSpaceExA(folder.c_str(), &free, nullptr, nullptr) ? (i64)free.QuadPart : -1;
}

bool SmallDriveFolder::leaveRoom(u64 left) const {
    // An old filler goes first, so that its bytes count as free again.
    DeleteFileA(file("filler").c_str());
    const i64 free = room();
    // The sign is tested before the cast: -1 as a u64 would pass for a huge free space.
    if (free < 0 || (u64)free < left) return false;
    HANDLE h = CreateFileA(file("filler").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    // With 1000000 bytes free and 4096 to leave, the filler gets 995904 bytes.
    const std::vector<char> bytes((size_t)((u64)free - left), 'f');
    DWORD written = 0;
    const bool ok = WriteFile(h, bytes.data(), (DWORD)bytes.size(), &written, nullptr) && written == bytes.size();
    CloseHandle(h);
    return ok;
}

std::vector<std::string> SmallDriveFolder::names() const {
    std::vector<std::string> out;
    WIN32_FIND_DATAA found;
    HANDLE walk = FindFirstFileA((folder + "\\*").c_str(), &found);
    for (bool more = walk != INVALID_HANDLE_VALUE; more; more = FindNextFileA(walk, &found))
        if (strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0) out.push_back(found.cFileName);
    if (walk != INVALID_HANDLE_VALUE) FindClose(walk);
    std::sort(out.begin(), out.end());
    return out;
}
