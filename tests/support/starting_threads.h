#pragma once
// The test program's own end waits for threads still starting: on 32-bit Wine a process that ends while
// one of its threads is still in the system's start-up is killed by a fault in that thread (the end's
// signal reaches it before its start-up is done). A thread is past that start-up once it has run its
// attach to the program's image, which a TLS callback of the image counts by the thread's id and
// creation time (the system gives the id of an ended thread to a new one); the process's threads are
// listed through a Toolhelp snapshot.
#include <windows.h>

#include <vector>

// The ids of the process's threads.
std::vector<DWORD> processThreads();

// Notes the threads that run now without having attached to the image (the system's own, which never
// do): called once at the start of main, before the program makes a thread of its own.
void noteThreadsWithoutAttach();

// Waits until every other thread of the process has run its attach or ended. Answers null then, else
// the reason that fails the run: a thread still starting when the wait reached the tests' one limit
// (tests/support/wait_limit.h), or more threads than the lists hold, whose start cannot be told. Never
// called where the loader lock is held (a starting thread needs it for its attach).
const char* waitForStartingThreads();
