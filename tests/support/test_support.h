#pragma once
// Shared helpers of the test programs.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/gstring.h"

// Records every report it receives.
class RecordingHandler : public ErrorHandler {
public:
    bool report(const char* text, int code) override {
        reports.emplace_back(text ? text : "", code);
        return answer;
    }
    const std::string& lastText() const { return reports.back().first; }
    int lastCode() const { return reports.back().second; }

    std::vector<std::pair<std::string, int>> reports;
    bool answer = false;
};

// Every message box of the test program lands here instead of on the screen.
struct RecordedBox {
    std::string title;
    std::string text;
};
std::vector<RecordedBox>& recordedBoxes();

// Four little-endian bytes of the value.
std::string u32le(u32 v);
// A language file of the texts, laid out as the build writes them.
std::string languageFile(const std::vector<std::string>& texts);

// The whole content of a file ("" when it cannot be read).
std::string readWholeFile(const std::string& path);
// Sets the file's last-write time a day on, as a program of the system does through a handle opened
// only to write attributes (which a deny-write share does not stop).
bool setWriteTimeAhead(const std::string& path);
// A Unix path as a Windows path, through Wine's drive Z: of the root.
std::string windowsPath(const char* unixPath);
// A folder on a drive letter the machine does not have ("Q:\\rtemp" or so), as a drive taken away.
std::string folderOnMissingDrive(const char* name);
// The file that the test set-up's sound device writes, as a Windows path; empty when none is named.
std::string deviceOutputPath();
// Sound bytes without their silent samples (16-bit zeros, or 8-bit 0x80 for sampleBytes 1). A device
// left waiting on a loaded machine plays silence between buffers: what it received and the run looked
// for in it are compared this way.
std::string audible(const std::string& bytes, u32 sampleBytes = 2);

// Runs the work on a thread of its own and waits for its end; false when it threw. When it has not
// ended within the time, the test program ends at once with a message naming the test: a hang
// fails instead of stopping the run.
bool endsWithin(u32 milliseconds, const std::function<void()>& work);

// Removes the folder with everything in it.
void removeTree(const std::string& folder);

// A fresh folder of the test's own under the temporary folder, removed with everything in it; a folder
// that cannot be removed fails the test (non-fatally) naming what stayed. Declared before whatever
// holds its files open (a window or document of the test), so that it outlives them.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return root; }
    // The folder joined with a name.
    std::string file(const std::string& name) const { return root + "\\" + name; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    std::vector<std::string> list() const;

private:
    std::string root;
};
