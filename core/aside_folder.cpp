/*
 * Lends the path of a folder to a run: what stands there is renamed to a sibling with a suffix, a
 * marked folder or file takes its place, and putBack reverses both. The constructor first undoes
 * what cut runs left, then moves the folder aside and calls renew. The mark tells a run's own
 * leftovers from a folder that must be kept. Failures are not thrown but gathered by fail, and
 * renew and putBack act only while taken is set.
 */
#include "core/aside_folder.h"

#include <windows.h>

#include "core/paths.h"

const char* const AsideFolder::markName = "made by a run.mark";

namespace {
// By AsideBy, innermost first.
const struct {
    const char* suffix;
    // Compared byte for byte with the whole mark file, so after a change of this text, leftovers
    // with the old one no longer count as marked.
    const char* mark;
} kinds[] = {
    {".before a run", "Made by a run of the tests, the shots or the bench, which removes it.\r\n"},
    {".before the check", "Made by the check of the tests' runs, which removes it.\r\n"},
};

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string lastError() { return "error " + std::to_string(GetLastError()); }

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

// The kind whose mark what stands at the path carries; -1 for none.
int markOf(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return -1;
    // A folder carries its mark in a file inside; a place made as a file is itself the mark.
    const std::string file = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? path + "\\" + AsideFolder::markName : path;
    HANDLE h = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return -1;
    // Longer than either mark, so a bigger file, read only up to this size, cannot compare equal.
    char text[256];
    DWORD got = 0;
    const BOOL read = ReadFile(h, text, sizeof text, &got, nullptr);
    CloseHandle(h);
    if (!read) return -1;
    for (int kind = 0; kind < (int)(sizeof kinds / sizeof kinds[0]); ++kind)
        if (std::string(text, got) == kinds[kind].mark) return kind;
    return -1;
}

bool writeMark(const std::string& file, int kind) {
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const std::string text = kinds[kind].mark;
    DWORD written = 0;
    const bool done = WriteFile(h, text.data(), (DWORD)text.size(), &written, nullptr) && written == text.size();
    // CloseHandle stands first so that the handle is closed after a failed write as well.
    return CloseHandle(h) && done;
}

// Removes what stands at the path; a folder's mark goes last, so that a removal that fails leaves
// the folder marked. False with the first thing that stays.
bool removeAll(const std::string& path, bool top, std::string& stays) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // Nothing at the path counts as removed, so callers need not check first.
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // DeleteFileA refuses read-only files, hence the attributes are cleared before it.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (DeleteFileA(path.c_str())) return true;
        stays = quoted(path) + " (" + lastError() + ")";
        return false;
    }
    bool all = true;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == ".." || (top && name == AsideFolder::markName)) continue;
            std::string first;
            // A failure does not stop the loop: the other entries are still removed, and only the
            // first one that stays is reported.
            if (!removeAll(path + "\\" + name, false, first) && all) {
                all = false;
                stays = first;
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    if (!all) return false;
    const std::string mark = path + "\\" + AsideFolder::markName;
    if (top && exists(mark) && !removeAll(mark, false, stays)) return false;
    if (RemoveDirectoryA(path.c_str())) return true;
    stays = quoted(path) + " (" + lastError() + ")";
    return false;
}
}  // namespace

std::string AsideFolder::asideOf(const std::string& folder, AsideBy by) { return folder + kinds[(int)by].suffix; }

AsideFolder::AsideFolder(const std::string& folder, AsideBy by) : folder(folder), aside(asideOf(folder, by)), by(by) {
    const int own = (int)by;
    std::string stays;
    // What cut runs left, the innermost first: each put the folder it found aside and its own in
    // the place.
    for (int kind = 0; kind <= own; ++kind) {
        // With both kinds left, the folder marked 0 is removed and the first aside, itself marked
        // 1, moves back; the next turn removes that and restores the folder found at the very
        // start. A run of kind 0 never looks at the aside of kind 1.
        const std::string left = folder + kinds[kind].suffix;
        if (!exists(left)) continue;
        const int mark = markOf(folder);
        // A mark above this kind belongs to an outer run, whose folder must not be deleted here.
        if (exists(folder) && (mark < 0 || mark > kind)) {
            fail(quoted(folder) + " is not what a run made (it has no mark of one), and a cut run left the folder it put aside at " +
                 quoted(left) + ": both are kept, for the one to keep to be put back by hand");
            return;
        }
        if (!removeAll(folder, true, stays)) {
            fail("what a cut run made at " + quoted(folder) + " could not be removed (" + stays +
                 " stays), so the folder it put aside at " + quoted(left) + " could not be put back");
            return;
        }
        if (!MoveFileA(left.c_str(), folder.c_str())) {
            fail("the folder a cut run left aside at " + quoted(left) + " could not be put back at " + quoted(folder) + " (" +
                 lastError() + ")");
            return;
        }
    }
    // A run cut while the folder was not there left only its own.
    const int mark = markOf(folder);
    // A higher mark than its own is left alone: that folder is then put aside like any other.
    if (mark >= 0 && mark <= own && !removeAll(folder, true, stays)) {
        fail("what a cut run made at " + quoted(folder) + " could not be removed (" + stays + " stays)");
        return;
    }
    existed = exists(folder);
    if (existed && !MoveFileA(folder.c_str(), aside.c_str())) {
        // The aside place does not hold the folder, so there is nothing to move back from it.
        existed = false;
        fail(quoted(folder) + " could not be put aside at " + quoted(aside) + " (" + lastError() + ")");
        return;
    }
    // Has to precede renew, which refuses to work without it.
    taken = true;
    renew();
}

AsideFolder::~AsideFolder() { putBack(); }

bool AsideFolder::fail(const std::string& reason) {
    failed = true;
    why += (why.empty() ? "" : "; ") + reason;
    return false;
}

bool AsideFolder::putBack() {
    if (!taken) return true;
    // Cleared before the work, so the destructor after an explicit putBack does nothing, even when
    // that call failed.
    taken = false;
    std::string stays;
    if (!removeAll(folder, true, stays)) {
        if (!existed) return fail("what the run made at " + quoted(folder) + " could not be removed (" + stays + " stays)");
        return fail("the folder put aside at " + quoted(aside) + " could not be put back at " + quoted(folder) + ", where " +
                    stays + " stays from the run");
    }
    // MoveFileA does not replace an existing folder, which is why the run's own had to be removed
    // first.
    if (existed && !MoveFileA(aside.c_str(), folder.c_str()))
        return fail("the folder put aside at " + quoted(aside) + " could not be put back at " + quoted(folder) + " (" +
                    lastError() + ")");
    return true;
}

bool AsideFolder::renew(bool asFile) {
    // Without taken, the path may still hold the folder that was found, and emptying it would
    // destroy that.
    if (!taken) return false;
    std::string stays;
    if (!removeAll(folder, true, stays)) return fail("the run's place " + quoted(folder) + " could not be emptied (" + stays + " stays)");
    const int own = (int)by;
    // The && belongs to the folder branch alone: the mark is written inside only once the folder
    // exists. If either step fails, taken stays set and putBack can still restore the folder.
    if (asFile ? writeMark(folder, own)
               : CreateDirectoryA(folder.c_str(), nullptr) && writeMark(folder + "\\" + markName, own))
        return true;
    return fail("the run's " + std::string(asFile ? "file" : "folder") + " could not be made at " + quoted(folder) + " (" +
                lastError() + ")");
}

std::string productDataFolder(const char* product) {
    const std::string own = dataFolder().c_str();
    // Swaps the last part of the data folder's path: C:\Data\One with product Two gives
    // C:\Data\Two. Without a backslash, npos + 1 wraps to 0 and the product name alone is
    // returned.
    return own.substr(0, own.find_last_of('\\') + 1) + product;
}
