#pragma once
// The single-instance hand-over: the first instance holds "running" in the data folder open for
// its whole life; a second start writes its command line to "command" there and ends; the first
// polls for it (170 ms), also while a question stands, queues the names and opens them in its main
// window (270 ms) once no question and no quit stands; a quit that ends with names queued ends in a
// restart that opens them. A start whose command is not taken in time says so and ends as a failed
// start. The installer asks a running instance to quit the same way. All state here is
// process-wide.
#include <string>
#include <vector>

#include "core/gfile.h"
#include "core/gstring.h"
#include "core/types.h"

enum class HandOver {
    First,         // this process runs now, holding the lock
    Passed,        // another instance took the command
    NotTaken,      // another instance holds the lock but took nothing within the time
    NoDataFolder   // the data folder cannot be made
};

// The names queued for opening (the command line's own first), the count of names not yet
// opened, and the stop requests not yet honoured.
extern std::vector<std::string> queuedFiles;
extern u32 queuedCount;
extern u32 stopRequests;

// Hands the command over to the instance that holds the lock, retrying every 100 ms for 5 s. A
// command it wrote that is still not taken then is taken back: NotTaken means nothing was handed.
HandOver handOverToRunningInstance(const char* commandLine);
// What a start that could not hand over says: the running instance did not answer, and the files
// of the command line (made absolute), one a line, were not opened.
GString handOverFailureText(const char* commandLine);
// The command a second start hands over: its command line with every file name made absolute
// against this process's current folder (option values stay as they are); "-nop" when it names
// nothing.
GString handOverCommand(const char* commandLine);
// A command file this process wrote, kept open (sharing everything) so that no later file can take
// its identity while the writer waits for it to be taken; closed by its end.
struct WrittenCommand {
    WrittenCommand() = default;
    ~WrittenCommand() { close(); }
    WrittenCommand(const WrittenCommand&) = delete;
    WrittenCommand& operator=(const WrittenCommand&) = delete;
    void close();
    // True while the path names this very file.
    bool isAt(const char* path) const;

    void* handle = nullptr;
    FileInfo file = {};
};
// Writes the text as the whole content of the data folder's file: first under a temporary name
// beside it, then moved into place, so that no reader sees it half written. A pending file is
// never replaced. written, when given, holds the file written.
bool writeCommandFile(const char* name, const char* text, WrittenCommand* written = nullptr);
// Waits until no instance holds the lock, asking once with "-stop"; true then. After the wait
// (milliseconds) a message asks the user to close it; after each further wait a question whether
// to go on waiting, whose No answers false.
bool requestRunningInstanceStop();
extern i32 runningStopWaitMs;
// Takes a pending command and queues its names; while the timers run, new names are opened at
// once, after the tick (a question a page asks meanwhile leaves the polling going).
void pollCommandFile();
// Honours stop requests, then opens the queued names once no question and no quit stands.
void openQueuedFiles();
// The two timers, and the queued count set to the names queued so far.
void startHandOverTimers();
void stopHandOverTimers();
// At the end of a run: names handed over while its quit stood, and so not opened, make the end a
// restart in this process that opens them, as a start given them would. Not when a stop request
// ended the run, nor when a restart is asked already (it opens them too).
void restartForQueuedNames();
// Closes the lock (process exit; tests).
void releaseInstanceLock();

// The window kind that opens a file of the name (by its extension, case-sensitive).
u32 windowKindForFile(const char* name);
// Opens a queued file in a main window; replaceable for tests. The default brings a page showing
// it forward or makes one of the kind.
extern void (*openQueuedFile)(class GObjectWindow* target, u32 kind, const char* path);
