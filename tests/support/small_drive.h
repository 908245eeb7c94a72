#pragma once
// A folder of a test's own on the small drive that ./dev test mounts (RAVO_SMALL_DRIVE), for the
// full-disk tests; removed with everything in it when the scope ends.
#include <string>
#include <vector>

#include "core/types.h"

class SmallDriveFolder {
public:
    explicit SmallDriveFolder(const std::string& name);
    ~SmallDriveFolder();
    SmallDriveFolder(const SmallDriveFolder&) = delete;
    SmallDriveFolder& operator=(const SmallDriveFolder&) = delete;

    // Empty without the drive (the test then skips itself, giving skipReason()).
    const std::string& path() const { return folder; }
    static std::string skipReason();
    // Whether the folder was made on the drive.
    bool made() const { return isMade; }
    std::string file(const std::string& name) const { return folder + "\\" + name; }
    // Free bytes on the drive; -1 when unknown.
    i64 room() const;
    // Fills the drive with the file "filler" (made anew) so that about `left` bytes stay free; false
    // when the drive holds less than that or the filler cannot be written.
    bool leaveRoom(u64 left) const;
    // The names in the folder, sorted.
    std::vector<std::string> names() const;

private:
    std::string folder;
    bool isMade = false;
};
