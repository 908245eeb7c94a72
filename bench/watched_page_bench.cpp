// A page's file while another program works on it: an hour of stereo 16-bit WAVE. The player reads
// 0.1 s every 20 ms across a touch, a change of mode and a program writing a byte every 5 ms; the
// digests of the whole file are timed from the open, alone and while the peaks are first read, with
// the page cache warm and cold; and a touch inside that time is judged as a touch, or not.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/app_settings.h"
#include "bench/bench.h"
#include "bench/bench_peaks.h"
#include "bench/bench_sound.h"
#include "editor/wave_data_source.h"
#include "mm/sound_file.h"
#include "mm/sound_format.h"
#include "mm/sound_store.h"
#include "mm/source_digests.h"

namespace {
const u32 kColumns = 1500;
const u64 kSeconds = 3600;
const u32 kPlayerBuffer = benchRate / 10 * benchFrameBytes;

std::string unixPathOf(const std::string& windowsPath) {
    typedef char*(__cdecl * UnixFileName)(const wchar_t*);
    static UnixFileName convert =
        (UnixFileName)(void*)GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name");
    if (!convert) return "";
    std::wstring wide(windowsPath.begin(), windowsPath.end());
    char* path = convert(wide.c_str());
    if (!path) return "";
    std::string out = path;
    HeapFree(GetProcessHeap(), 0, path);
    return out;
}

// Runs a shell command line of the machine (a program that is not this one); waits for its end when
// asked, by a file the shell writes last. Whether it ran (and, waited for, ended with 0).
bool shell(const std::string& line, bool wait = true) {
    const std::string done = benchFolder() + "\\shell.done";
    DeleteFileA(done.c_str());
    std::string script = line;
    if (wait) script += std::string(line.back() == '&' ? " " : "; ") + "echo $? > '" + unixPathOf(done) + "'";
    std::string command = "/bin/sh -c \"" + script + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA("Z:\\bin\\sh", &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    if (process.hProcess) CloseHandle(process.hProcess);
    if (process.hThread) CloseHandle(process.hThread);
    if (!wait) return true;
    for (int waited = 0; waited < 120000; waited += 5) {
        if (GetFileAttributesA(done.c_str()) != INVALID_FILE_ATTRIBUTES) {
            Sleep(5);
            char code[8] = {};
            FILE* f = fopen(done.c_str(), "rb");
            if (f) {
                fread(code, 1, sizeof code - 1, f);
                fclose(f);
            }
            return code[0] == '0';
        }
        Sleep(5);
    }
    return false;
}

FrameAxisView wholeView(u64 frames) {
    FrameAxisView v;
    v.pixelsPerFrame = (f64)kColumns / (f64)frames;
    v.firstColumn = 0;
    v.origin = 0;
    v.firstFrame = 0;
    v.endFrame = (f64)frames;
    v.columnCount = kColumns;
    return v;
}

void printSpread(const std::string& name, std::vector<double> ms, bool goals) {
    if (ms.empty()) {
        benchResult((name + ": nothing measured").c_str(), 0, "");
        return;
    }
    std::sort(ms.begin(), ms.end());
    const double p95 = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    benchResult((name + ", median").c_str(), ms[ms.size() / 2], "ms");
    if (goals) {
        benchGoal((name + ", 95th percentile").c_str(), p95, "ms", 10);
        benchGoal((name + ", worst").c_str(), ms.back(), "ms", 50);
    } else {
        benchResult((name + ", 95th percentile").c_str(), p95, "ms");
        benchResult((name + ", worst").c_str(), ms.back(), "ms");
    }
}

// The page's file opened in a store of its own.
struct Page {
    explicit Page(const std::string& path) : handler("watch_page") {
        opened = openSoundFile(path.c_str(), &format, &store, &handler, nullptr);
    }
    SoundStore store;
    SoundFormat format;
    BenchErrorPrinter handler;
    bool opened = false;
};

// Seconds from the open until every block is known, or -1; with the peaks of the whole sound read
// meanwhile when asked. A touch `touchAfter` seconds after the open (0: none) is then judged.
double digestPass(const std::string& path, bool withPeaks, double touchAfter, SourceState* judged) {
    const double opened = benchSeconds();
    Page page(path);
    if (!page.opened) return -1;
    const u64 frames = page.store.length / benchFrameBytes;
    BenchPeakSource peaks;
    WaveViewData data;
    FrameAxisView all = wholeView(frames);
    if (withPeaks) {
        peaks.setFormat(&page.store, 2, 2, page.store.dataOffset, page.store.length);
        peaks.fill(all, data);
    }
    bool touched = touchAfter <= 0;
    double known = -1;
    while (benchSeconds() < opened + 120) {
        if (!touched && benchSeconds() >= opened + touchAfter) {
            touched = shell("touch '" + unixPathOf(path) + "'");
        }
        if (known < 0 && page.store.sourceDigested()) known = benchSeconds() - opened;
        if (known >= 0 && touched && (!withPeaks || peaks.loadProgress() == 100)) break;
        if (withPeaks && WaitForSingleObject(peaks.news, 2) == WAIT_OBJECT_0) {
            ResetEvent(peaks.news);
            peaks.fill(all, data);
        } else if (!withPeaks) {
            Sleep(2);
        }
    }
    if (judged) {
        // The touch judged once its stamp settled.
        while (!page.store.sourceSettled() && benchSeconds() < opened + 300) Sleep(5);
        *judged = page.store.checkSource();
    }
    return known;
}

const char* said(SourceState s) {
    switch (s) {
    case SourceState::Same: return "no change";
    case SourceState::Rewritten: return "a rewrite";
    default: return "moved";
    }
}

bool dropPageCache() { return shell("sync && echo 3 > /proc/sys/vm/drop_caches"); }
}  // namespace

RAVO_BENCH(watch_page) {
    const std::string path = benchFolder() + "\\watched.wav";
    if (!writeSinesWave(path, kSeconds)) {
        benchResult("watch_page: the sound could not be written", 0, "");
        return;
    }
    PerformanceSettings saved = appSettings.Editor.Performance;
    appSettings.Editor.Performance.cache2Level = 1;
    const std::string unixName = unixPathOf(path);

    // The player across what other programs do to the file.
    {
        Page page(path);
        if (!page.opened) {
            benchResult("watch_page: the sound did not open", 0, "");
            return;
        }
        while (!page.store.sourceDigested()) Sleep(5);
        struct Phase {
            const char* name;
            std::string start, stop;  // shell lines
        };
        const std::string stopFile = unixPathOf(benchFolder() + "\\writer.stop");
        const Phase phases[] = {
            {"quiet", "", ""},
            {"a touch", "touch '" + unixName + "'", ""},
            {"a change of mode", "chmod 600 '" + unixName + "'", ""},
            {"a program writing a byte every 5 ms (the byte that is there)",
             "(rm -f '" + stopFile + "'; while [ ! -e '" + stopFile + "' ]; do dd if='" + unixName + "' of='" + unixName +
                 "' bs=1 skip=1000000 seek=1000000 count=1 conv=notrunc 2>/dev/null; sleep 0.005; done) &",
             "touch '" + stopFile + "'"},
        };
        for (const Phase& phase : phases) {
            std::atomic<bool> stop{false};
            std::vector<double> ms;
            std::thread player([&] {
                StoreReader reader;
                std::vector<u8> buffer(kPlayerBuffer);
                const u64 start = page.store.dataOffset + 60 * (u64)benchRate * benchFrameBytes;
                for (u64 at = start; !stop; at += kPlayerBuffer) {
                    const double t = benchSeconds();
                    page.store.readPages(buffer.data(), at, at + kPlayerBuffer, reader);
                    ms.push_back((benchSeconds() - t) * 1000);
                    Sleep(20);
                }
                closeStoreReader(reader);
            });
            Sleep(300);
            if (!phase.start.empty()) shell(phase.start);
            Sleep(3000);
            if (!phase.stop.empty()) shell(phase.stop);
            Sleep(1000);
            stop = true;
            player.join();
            printSpread(std::string("watch_page: player read of 0.1 s across ") + phase.name, ms, phase.start.size() > 0);
        }
        // The writer wrote back the byte that was there: the page's sound is whole.
        benchResult((std::string("watch_page: the file after them, judged as ") + said(page.store.checkSource())).c_str(),
                    page.store.sourceRewritten() ? 1 : 0, "");
    }
    // What the digests cost at the most: the file read alone, and digested alone.
    {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                               nullptr);
        std::vector<u8> piece(1 << 20);
        DWORD got = 0;
        double read = 0, digest = 0;
        u64 sum = 0;
        for (;;) {
            const double t = benchSeconds();
            if (!ReadFile(h, piece.data(), (DWORD)piece.size(), &got, nullptr) || got == 0) break;
            const double u = benchSeconds();
            for (DWORD at = 0; at < got; at += 1 << 16) sum += blockDigestOf(piece.data() + at, std::min<DWORD>(1 << 16, got - at));
            read += u - t;
            digest += benchSeconds() - u;
        }
        CloseHandle(h);
        benchResult("watch_page: an hour read in pieces of 1 MiB, warm", read * 1000, "ms");
        benchResult(sum ? "watch_page: an hour digested in memory" : "watch_page: an hour digested in memory ", digest * 1000, "ms");
    }
    // The digests after an open, and a touch inside that time.
    for (bool cold : {false, true}) {
        const char* cache = cold ? "cold" : "warm";
        if (cold && !dropPageCache()) {
            benchResult("watch_page: cold runs not measured (the page cache cannot be dropped)", 0, "");
            break;
        }
        benchResult((std::string("watch_page: digests of an hour after its open, alone, ") + cache).c_str(),
                    digestPass(path, false, 0, nullptr) * 1000, "ms");
        if (cold) dropPageCache();
        benchResult((std::string("watch_page: digests of an hour after its open, peaks first read, ") + cache).c_str(),
                    digestPass(path, true, 0, nullptr) * 1000, "ms");
        for (double after : cold ? std::vector<double>{3, 10} : std::vector<double>{1, 10}) {
            if (cold) dropPageCache();
            SourceState judged = SourceState::Same;
            digestPass(path, true, after, &judged);
            benchResult((std::string("watch_page: a touch ") + std::to_string((int)after) + " s after the open, peaks first read, " +
                         cache + ": " + said(judged))
                            .c_str(),
                        judged == SourceState::Same ? 0 : 1, "");
        }
    }
    appSettings.Editor.Performance = saved;
    DeleteFileA(path.c_str());
}
