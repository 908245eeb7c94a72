/*
 * Runs native Unix programs from a Windows process under Wine and gives back their exit codes. The
 * sox and lame helpers only build command lines; each run goes through runUnixTool, which starts
 * /bin/sh and polls a temporary folder for the file holding the result. Windows paths must pass
 * through unixPath before they reach a command line.
 */
#include "tests/mm/sox_tool.h"

#include <windows.h>

#include <cstdio>
#include <regex>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/support/wait_limit.h"

namespace {
typedef char*(__cdecl* UnixFileName)(const wchar_t*);
}

std::string unixPath(const std::string& windowsPath) {
    // Wine's kernel32 exports this function and that of Windows does not, so it is looked up at
    // run time, once.
    static UnixFileName convert =
        (UnixFileName)(void*)GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name");
    if (!convert) return "";
    std::vector<wchar_t> wide(windowsPath.size() + 1);
    MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide.data(), (int)wide.size());
    char* path = convert(wide.data());
    if (!path) return "";
    std::string result = path;
    // Wine allocates the path on the process heap and leaves it to the caller, so it is copied
    // before it is freed.
    HeapFree(GetProcessHeap(), 0, path);
    return result;
}

int runSox(const std::string& arguments) { return runUnixTool("sox " + arguments); }

int runUnixTool(const std::string& commandLine) {
    // Wine starts a Unix program without a process handle to wait on: the shell leaves the program's
    // exit code in a file, renamed into place once complete.
    TempDir dir;
    std::string done = unixPath(dir.file("done"));
    // The script stands between double quotes on the command line, so the paths inside it take
    // single ones.
    std::string script = commandLine + "; echo $? > '" + done + ".part'; mv '" + done + ".part' '" + done + "'";
    std::string command = "/bin/sh -c \"" + script + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA("Z:\\bin\\sh", &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    if (process.hProcess) CloseHandle(process.hProcess);
    if (process.hThread) CloseHandle(process.hThread);
    for (u32 waited = 0; waited < stuckWaitMs(); waited += 5) {
        if (dir.exists("done")) {
            // Stays -1 when the file holds no number.
            int code = -1;
            sscanf(dir.read("done").c_str(), "%d", &code);
            return code;
        }
        Sleep(5);
    }
    return -1;
}

int makeSoxTone(const std::string& path, const std::string& shape, const std::string& seconds) {
    return runSox("-n " + shape + " -b 16 " + soxPath(path) + " synth " + seconds + " sine 440 vol 0.5");
}

unsigned long long runLame(const std::string& options, const std::string& input, const std::string& output) {
    TempDir dir;
    const std::string log = dir.file("lame.log");
    if (runUnixTool("lame " + options + " '" + unixPath(input) + "' '" + unixPath(output) + "' 2> '" + unixPath(log) +
                    "'") != 0)
        return 0;
    // The last "n/n (100%)" of its progress lines.
    const std::string said = dir.read("lame.log");
    const std::regex done("([0-9]+)/[0-9]+ +\\(100%\\)");
    unsigned long long frames = 0;
    // Each match overwrites the one before: "385/385 (100%)" gives 385, and no match leaves 0, the
    // same as a failed run.
    for (std::sregex_iterator i(said.begin(), said.end(), done), end; i != end; ++i) frames = std::stoull((*i)[1]);
    return frames;
}
