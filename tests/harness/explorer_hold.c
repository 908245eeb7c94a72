// A hook that tests/harness/check_dev.sh preloads (LD_PRELOAD) into every process of a command, to hold
// the command's desktop explorers from their start. An `explorer.exe /desktop` opening its display (the
// first step of making the desktop, once its process has started) takes the lowest ticket left in the
// folder $RAVO_EXPLORER_TICKETS (files named 1, 2, ...), renaming it N.PID, and stops itself (SIGSTOP)
// for the check to go on or end. The held process is the real explorer: what the keeper and Wine wait on
// stays the same. Any other process, or an explorer finding no ticket, goes on untouched.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int is_desktop_explorer(void) {
    char line[4096];
    const int fd = open("/proc/self/cmdline", O_RDONLY);
    if (fd < 0) return 0;
    const ssize_t n = read(fd, line, sizeof line - 1);
    close(fd);
    if (n <= 0) return 0;
    for (ssize_t i = 0; i < n; ++i)
        if (!line[i]) line[i] = ' ';
    line[n] = 0;
    return strstr(line, "explorer.exe /desktop") != NULL;
}

static void hold_if_ticketed(void) {
    const char* tickets = getenv("RAVO_EXPLORER_TICKETS");
    if (!tickets || !*tickets || !is_desktop_explorer()) return;
    char from[4096], to[4096];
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
