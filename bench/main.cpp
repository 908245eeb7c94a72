/*
 * Runs the registered measurements, prints their figures and sums up those that have a goal.
 * BenchRegistration adds a name and a function to a list, and main calls the entries named on the
 * command line, or the whole list when none is named. The measurements report through benchResult,
 * which only prints, or benchGoal, which also keeps the figure for summarise at the end. A scratch
 * folder is made when benchFolder is first called, and main empties and removes it after the last
 * measurement.
 */
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/bench.h"
#include "core/paths.h"

namespace {
struct Entry {
    const char* name;
    BenchFunction run;
};
// A static inside the function is built on first use. Registrations in other source files may run
// before this file's globals are initialised, so a plain global vector could be used too early.
std::vector<Entry>& entries() {
    static std::vector<Entry> all;
    return all;
}
std::string g_folder;

struct Goal {
    std::string name, unit, fault;
    double value, goal;
};
std::vector<Goal>& goals() {
    static std::vector<Goal> all;
    return all;
}

// The goals as a table; with RAVO_BENCH_SUMMARY set, as tab-separated lines appended to that file,
// where "./dev bench" adds the ratios to sox and prints the table at its end.
void summarise() {
    if (goals().empty()) return;
    // If the file cannot be opened, control falls through to the printed table, so the goals are
    // not lost.
    if (const char* path = getenv("RAVO_BENCH_SUMMARY")) {
        if (FILE* f = fopen(path, "a")) {
            for (const Goal& g : goals())
                fprintf(f, "goal\t%s\t%.6g\t%s\t%.6g\t%s\n", g.name.c_str(), g.value, g.unit.c_str(), g.goal,
                        g.fault.c_str());
            fclose(f);
            return;
        }
    }
    printf("\nSummary of the goals:\n");
    for (const Goal& g : goals()) {
        // Lower is better. A fault means a miss whatever the value: -1 with "not built" would
        // otherwise pass a goal of 100.
        const bool met = g.fault.empty() && g.value <= g.goal;
        printf("  %-7s %10.4g %-6s goal %8.4g  %s%s\n", met ? "met" : "MISSED", g.value, g.unit.c_str(), g.goal,
               g.name.c_str(), g.fault.empty() ? "" : (" (" + g.fault + ")").c_str());
    }
}
}  // namespace

BenchRegistration::BenchRegistration(const char* name, BenchFunction run) { entries().push_back({name, run}); }

// The origin is arbitrary, so only the difference between two calls has a meaning.
double benchSeconds() {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart / (double)frequency.QuadPart;
}

// Kernel and user time summed over the threads of the process; 0 if the system gives no times.
double benchProcessorSeconds() {
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
    // A FILETIME counts units of 100 ns in two 32-bit halves, so 25 000 000 units make 2.5 s.
    auto seconds = [](const FILETIME& f) { return (double)((u64)f.dwHighDateTime << 32 | f.dwLowDateTime) / 1e7; };
    return seconds(kernel) + seconds(user);
}

void benchResult(const char* name, double value, const char* unit) {
    // Seconds to the millisecond: many measurements take well under one.
    printf(strcmp(unit, "s") == 0 ? "%s: %.3f %s\n" : "%s: %.1f %s\n", name, value, unit);
    // Flushed at once, so that finished results are not lost if a later measurement crashes.
    fflush(stdout);
}

void benchGoal(const char* name, double value, const char* unit, double goal, const char* fault) {
    // Ratios to the hundredth: their goals lie close to 1.
    const int digits = strcmp(unit, "x") == 0 ? 2 : 1;
    if (fault) printf("%s: %.*f %s (goal %g %s; %s)\n", name, digits, value, unit, goal, unit, fault);
    else printf("%s: %.*f %s (goal %g %s)\n", name, digits, value, unit, goal, unit);
    fflush(stdout);
    goals().push_back({name, unit, fault ? fault : "", value, goal});
}

std::string benchFolder() {
    if (g_folder.empty()) {
        g_folder = std::string(tempFolder().c_str()) + "\\ravo_bench";
        CreateDirectoryA(g_folder.c_str(), nullptr);
    }
    return g_folder;
}

int main(int argc, char** argv) {
    setProductName("RavoBench");
    int ran = 0;
    for (const Entry& e : entries()) {
        // Without arguments everything runs; otherwise a name has to match one of them exactly.
        bool wanted = argc < 2;
        for (int i = 1; i < argc; ++i) wanted |= strcmp(argv[i], e.name) == 0;
        if (!wanted) continue;
        e.run();
        ++ran;
    }
    summarise();
    if (!g_folder.empty()) {
        emptyFolder(g_folder.c_str());
        RemoveDirectoryA(g_folder.c_str());
    }
    // Nothing ran, for instance because of a mistyped name: the known names are listed and the
    // exit code is 2.
    if (!ran) {
        fprintf(stderr, "no such measurement; known:");
        for (const Entry& e : entries()) fprintf(stderr, " %s", e.name);
        fprintf(stderr, "\n");
        return 2;
    }
    return 0;
}
