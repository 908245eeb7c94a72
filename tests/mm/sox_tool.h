#pragma once
// Runs the native sox of the test machine from a test under Wine, to make WAVE files as another
// program writes them and to decode the files this program writes.
#include <string>

// The Unix path of a Windows path ("" when Wine cannot map it).
std::string unixPath(const std::string& windowsPath);
// The Unix path of a Windows path, quoted for a shell command line.
inline std::string soxPath(const std::string& windowsPath) { return "'" + unixPath(windowsPath) + "'"; }
// Runs "sox <arguments>" (file names as Unix paths, quoted by the caller) and waits for it to end.
// Its exit code, or -1 when it could not be started or did not end within a minute.
int runSox(const std::string& arguments);
// The same for any native program: "program arguments", as one shell command line.
int runUnixTool(const std::string& commandLine);
// Encodes the WAVE input into an MP3 with the lame options (Windows paths); the frames lame says it
// wrote, 0 when it failed.
// Makes a WAVE of 16-bit samples of the shape (sox's rate and track options) holding a 440 Hz tone of
// the seconds at half scale; sox's exit code.
int makeSoxTone(const std::string& path, const std::string& shape, const std::string& seconds);
unsigned long long runLame(const std::string& options, const std::string& input, const std::string& output);
