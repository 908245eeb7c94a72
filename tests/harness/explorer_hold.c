// A hook that tests/harness/check_dev.sh preloads (LD_PRELOAD) into every process of a command, to hold
// the command's own desktop explorers from their start: those that the desktop's keeper starts, or Wine
// starts for a test program, never those of the prefix's set-up before them. The folder
// $RAVO_EXPLORER_TICKETS holds tickets (files named 1, 2, ...); it is armed (a file "armed" in it) as
// the first program of the command starts under Wine, the keeper (desktop_keeper.exe) or a test program
// (NAME_tests.exe). An `explorer.exe /desktop` opening its display (the first step of making the
// desktop, once its process has started) in an armed folder takes the lowest ticket left, renaming it
// N.PID, and stops itself (SIGSTOP) for the check to go on or end. The held process is the real
// explorer: what the keeper and Wine wait on stays the same. Any other process, or an explorer before
// the folder is armed or finding no ticket, goes on untouched.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// The process's arguments, NUL-separated, with their count; 0 when unreadable.
static int read_arguments(char* line, size_t size, ssize_t* length) {
    const int fd = open("/proc/self/cmdline", O_RDONLY);
    if (fd < 0) return 0;
    const ssize_t n = read(fd, line, size - 1);
    close(fd);
    if (n <= 0) return 0;
    line[n] = 0;
    *length = n;
    int count = 0;
    for (ssize_t i = 0; i < n; ++i) count += !line[i];
    return count;
}

static const char* base_name(const char* path) {
    const char* base = path;
    for (const char* c = path; *c; ++c)
        if (*c == '/' || *c == '\\') base = c + 1;
    return base;
}

static int ends_with(const char* text, const char* end) {
    const size_t n = strlen(text), m = strlen(end);
    return n >= m && strcmp(text + n - m, end) == 0;
}

static int is_desktop_explorer(void) {
    char line[4096];
    ssize_t n = 0;
    if (!read_arguments(line, sizeof line, &n)) return 0;
    for (ssize_t i = 0; i < n; ++i)
        if (!line[i]) line[i] = ' ';
    return strstr(line, "explorer.exe /desktop") != NULL;
}

// A Wine loader (not the server) starting the keeper or a test program: the program is its first argument.
static int starts_command_program(void) {
    char exe[4096], line[4096];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) return 0;
    exe[length] = 0;
    const char* loader = base_name(exe);
    if (strncmp(loader, "wine", 4) != 0 || strncmp(loader, "wineserver", 10) == 0) return 0;
    ssize_t n = 0;
    if (read_arguments(line, sizeof line, &n) < 2) return 0;
    const char* program = base_name(line + strlen(line) + 1);
    return strcmp(program, "desktop_keeper.exe") == 0 || ends_with(program, "_tests.exe");
}

static void arm(void) __attribute__((constructor));
static void arm(void) {
    const char* tickets = getenv("RAVO_EXPLORER_TICKETS");
    if (!tickets || !*tickets || !starts_command_program()) return;
    char armed[4096];
    snprintf(armed, sizeof armed, "%s/armed", tickets);
    const int fd = open(armed, O_WRONLY | O_CREAT, 0644);
    if (fd >= 0) close(fd);
}

static void hold_if_ticketed(void) {
    const char* tickets = getenv("RAVO_EXPLORER_TICKETS");
    if (!tickets || !*tickets || !is_desktop_explorer()) return;
    char from[4096], to[4096];
    snprintf(from, sizeof from, "%s/armed", tickets);
    if (access(from, F_OK) != 0) return;
    for (int n = 1; n <= 64; ++n) {
        snprintf(from, sizeof from, "%s/%d", tickets, n);
        snprintf(to, sizeof to, "%s/%d.%d", tickets, n, (int)getpid());
        if (rename(from, to) == 0) {
            kill(getpid(), SIGSTOP);
            return;
        }
        if (errno != ENOENT) return;
    }
}

void* XOpenDisplay(const char* name) {
    static void* (*next)(const char*);
    static int looked;
    if (!__atomic_exchange_n(&looked, 1, __ATOMIC_SEQ_CST)) hold_if_ticketed();
    if (!next) next = (void* (*)(const char*))dlsym(RTLD_NEXT, "XOpenDisplay");
    return next ? next(name) : NULL;
}
