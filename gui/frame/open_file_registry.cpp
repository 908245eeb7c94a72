/*
 * Lets several holders share one open stream per file on disk. attach finds or makes a record,
 * reopen lends its stream to one borrower at a time, endReopen takes it back, and detach frees the
 * record with its last holder. A write borrow closes the shared stream and opens it again for
 * writing; the return brings back the read stream. Records, holder lists and wait events are
 * changed under one lock. Holders to be told of a change are gathered under that lock and called
 * after it is released.
 */
#include "gui/frame/open_file_registry.h"

#include <io.h>
#include <windows.h>

#include <vector>

#include "core/error.h"
#include "core/exceptions.h"
#include "core/paths.h"
#include "core/texts.h"

// One per file: the shared stream, its holders, the current borrower and the identity.
struct OpenFileRecord {
    GFile stream;
    OpenFileRecord* previous = nullptr;
    OpenFileRecord* next = nullptr;
    OpenFileHolder* firstHolder = nullptr;
    // Null while the record is free; at most one holder borrows at a time.
    OpenFileHolder* currentUser = nullptr;
    // Made only for a borrow with OthersWait; without it a second borrower gets the busy report at
    // once.
    struct FileWaitEvent* waitEvent = nullptr;
    // The borrower's file when it borrowed with SafeReplace; without it replaceHook refuses to
    // replace a held file.
    GFile* writer = nullptr;
    // Volume serial number, then the high and low halves of the file index.
    u32 identity[3] = {0, 0, 0};
};

struct FileWaitEvent {
    FileWaitEvent* previous = nullptr;
    FileWaitEvent* next = nullptr;
    // One for the record and one more for each waiter, so the event lives until the last waiter
    // has woken.
    i32 references = 1;
    HANDLE event = nullptr;
};

namespace {

CRITICAL_SECTION& registryLock() {
    static struct Section {
        CRITICAL_SECTION cs;
        Section() { InitializeCriticalSection(&cs); }
        ~Section() { DeleteCriticalSection(&cs); }
    } section;
    return section.cs;
}

// Holds the registry's lock for a scope; may be left early and entered again.
struct RegistryLock {
    // Makes enter and leave harmless to repeat: after an early leave the destructor does not leave
    // twice.
    bool held = false;
    RegistryLock() { enter(); }
    ~RegistryLock() { leave(); }
    void enter() {
        if (!held) EnterCriticalSection(&registryLock());
        held = true;
    }
    void leave() {
        if (held) LeaveCriticalSection(&registryLock());
        held = false;
    }
};

OpenFileRecord* records = nullptr;
FileWaitEvent* events = nullptr;
u32 liveRecords = 0;

u32 defaultWait(void* event, u32 milliseconds) { return WaitForSingleObject((HANDLE)event, milliseconds); }

bool readIdentity(OpenFileRecord* record) {
    if (!record->stream.fp) return false;
    BY_HANDLE_FILE_INFORMATION info;
    // The handle still belongs to the stream and must not be closed here.
    HANDLE h = (HANDLE)_get_osfhandle(_fileno(record->stream.fp));
    if (h == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(h, &info)) return false;
    record->identity[0] = info.dwVolumeSerialNumber;
    record->identity[1] = info.nFileIndexHigh;
    record->identity[2] = info.nFileIndexLow;
    return true;
}

// Opens the record's stream with the flags and the handler given; the held flag marks the result.
bool openRecord(OpenFileRecord* record, u32 flags, ErrorHandler* handler) {
    // The handler is set for the open and cleared afterwards, so the record keeps no pointer to a
    // handler that may go with its holder.
    record->stream.handler = handler;
    record->stream.flags = flags & ~(u32)RegistryMode::Held;
    bool ok = OpenFileRegistry::openRecordStream(record->stream);
    record->stream.handler = nullptr;
    record->stream.flags |= RegistryMode::Held;
    // Read again after each open, because a replaced file has the same path but another index.
    if (ok) readIdentity(record);
    return ok;
}

void closeRecordQuietly(OpenFileRecord* record) {
    record->stream.flags &= ~(u32)RegistryMode::Held;
    fileCloseQuietly(record->stream);
}

// Needs the lock, since the count is a plain integer. With one waiter it is 2: the returning
// borrower lowers it to 1, the waiter to 0, and that last call unlinks and closes the event.
void dropEventReference(FileWaitEvent* event) {
    if (--event->references > 0) return;
    if (event->previous) event->previous->next = event->next;
    else events = event->next;
    if (event->next) event->next->previous = event->previous;
    CloseHandle(event->event);
    delete event;
}

// Wakes the waiters and drops the record's reference on its event.
void releaseWaitEvent(OpenFileRecord* record) {
    if (!record->waitEvent) return;
    SetEvent(record->waitEvent->event);
    dropEventReference(record->waitEvent);
    record->waitEvent = nullptr;
}

// Leaves the record alive even when its list is now empty; the caller frees it.
void unlinkHolder(OpenFileHolder* holder) {
    OpenFileRecord* record = holder->record;
    if (holder->previousHolder) holder->previousHolder->nextHolder = holder->nextHolder;
    else if (record->firstHolder == holder) record->firstHolder = holder->nextHolder;
    if (holder->nextHolder) holder->nextHolder->previousHolder = holder->previousHolder;
    holder->previousHolder = holder->nextHolder = nullptr;
    holder->record = nullptr;
    if (record->currentUser == holder) {
        // A borrower that goes loses the stream it was lent; the record is free again.
        if (GFile* lent = holder->borrowed) {
            lent->fp = nullptr;
            lent->flags &= ~(u32)RegistryMode::Held;
        }
        record->currentUser = nullptr;
        record->writer = nullptr;
        releaseWaitEvent(record);
    }
    holder->borrowed = nullptr;
}

// Expects an empty holder list: a holder still in it would keep a dangling record pointer.
void freeRecord(OpenFileRecord* record) {
    closeRecordQuietly(record);
    if (record->previous) record->previous->next = record->next;
    else records = record->next;
    if (record->next) record->next->previous = record->previous;
    releaseWaitEvent(record);
    --liveRecords;
    delete record;
}

// Holders to be told outside the lock: each is counted so that its destructor waits for the call.
struct Notices {
    std::vector<OpenFileHolder*> holders;
    i32 code = 0;
    GFile* file = nullptr;

    // Needs the lock: notifying is raised before the lock is released, so a holder cannot finish
    // its destructor before send reaches it.
    void take(OpenFileRecord* record, OpenFileHolder* except, i32 eventCode, GFile* eventFile) {
        code = eventCode;
        file = eventFile;
        for (OpenFileHolder* h = record->firstHolder; h; h = h->nextHolder)
            if (h != except) {
                ++h->notifying;
                holders.push_back(h);
            }
    }
    // Every holder is told the file is gone instead of what was taken before: they lose the
    // record, which is freed.
    void dropRecord(OpenFileRecord* record) {
        // Undoes the counts of the earlier take; otherwise those holders would be counted twice
        // and their destructors would wait forever.
        for (OpenFileHolder* h : holders) --h->notifying;
        holders.clear();
        // Comes before the unlinking, which empties the list that take walks. The borrower is told
        // too.
        take(record, nullptr, 0, nullptr);
        while (record->firstHolder) unlinkHolder(record->firstHolder);
        freeRecord(record);
    }
    void send() {
        // Declared outside the try, so that the catch can lower the counts from the holder whose
        // call threw onwards; the earlier ones are lowered already.
        size_t i = 0;
        try {
            for (; i < holders.size(); ++i) {
                holders[i]->onFileEvent(code, file);
                --holders[i]->notifying;
            }
        } catch (...) {
            for (; i < holders.size(); ++i) --holders[i]->notifying;
            holders.clear();
            throw;
        }
        holders.clear();
    }
};

// Needs the lock. Comparing identities lets two spellings of a path, or two hard links, lead to
// one record.
OpenFileRecord* findRecord(const FileInfo& info) {
    for (OpenFileRecord* r = records; r; r = r->next)
        if (r->identity[0] == info.volumeSerial && r->identity[1] == info.indexHigh && r->identity[2] == info.indexLow)
            return r;
    return nullptr;
}

bool reportWithPath(ErrorHandler* handler, CoreText text, const char* path) {
    return reportToHandler(handler, coreText(text), nullptr, path, 0);
}

}  // namespace

namespace OpenFileRegistry {

WaitFunction waitForRecord = defaultWait;
OpenFunction openRecordStream = fileOpenDescriptor;

u32 recordCount() {
    RegistryLock lock;
    return liveRecords;
}

OpenFileRecord* recordOf(const char* path) {
    FileInfo info;
    if (!path || !*path || !::fileInfo(path, &info)) return nullptr;
    RegistryLock lock;
    return findRecord(info);
}

bool attach(const char* path, OpenFileHolder* holder) {
    // A holder sits on at most one record, and the old one is given up even if the new path then
    // fails.
    detach(holder);
    stringAssignText(holder->path, path);
    // Said as the name it is, before its normal form hides why (it empties a long one).
    if (fileNameFault(path) != FileNameFault::None) {
        checkFileName(path, holder->handler);
        return false;
    }
    normalizePath(holder->path);
    bool failed = false;
    {
        RegistryLock lock;
        try {
            FileInfo info;
            if (!::fileInfo(holder->path.c_str(), &info, holder->handler)) return false;
            OpenFileRecord* record = findRecord(info);
            if (!record) {
                record = new OpenFileRecord;
                assignHeapText(&record->stream.name, holder->path.c_str());
                if (!openRecord(record, RegistryMode::ReadShared, holder->handler)) {
                    delete record;
                    return false;
                }
                record->next = records;
                if (records) records->previous = record;
                records = record;
                ++liveRecords;
                // From the first record on, file replacements go through replaceHook, which looks
                // for held files.
                fileReplaceHook = replaceHook;
            }
            holder->nextHolder = record->firstHolder;
            if (record->firstHolder) record->firstHolder->previousHolder = holder;
            record->firstHolder = holder;
            holder->record = record;
        } catch (...) {
            failed = true;
        }
    }
    // An exception of whatever type leaves here as a GException, after the lock is released.
    if (failed) throw GException();
    return true;
}

void detach(OpenFileHolder* holder) {
    RegistryLock lock;
    OpenFileRecord* record = holder->record;
    if (!record) return;
    // Unlinking comes first, so a holder that is borrowing loses its stream before the record
    // closes it.
    unlinkHolder(holder);
    if (!record->firstHolder) freeRecord(record);
}

bool fileInfo(OpenFileHolder* holder) {
    RegistryLock lock;
    if (!holder->record) return false;
    FileInfo info;
    // False also when the file is gone. A file put in its place under the same path has another
    // identity.
    if (!::fileInfo(holder->path.c_str(), &info)) return false;
    const u32* id = holder->record->identity;
    return id[0] == info.volumeSerial && id[1] == info.indexHigh && id[2] == info.indexLow;
}

// Inside the lock: at most two waits on the borrower's event, then the busy report.
static bool waitUntilFree(RegistryLock& lock, OpenFileHolder* holder) {
    for (int waits = 0;; ++waits) {
        // Read afresh in each round: while the lock was open the holder may have lost its record.
        OpenFileRecord* record = holder->record;
        if (!record) return reportWithPath(holder->handler, CoreText::RegistryFileNotAvailable, holder->path.c_str());
        if (!record->currentUser) return true;
        // Rounds 0 and 1 wait up to 500 ms each and round 2 reports, so a caller is held for about
        // one second at worst.
        if (!record->waitEvent || waits >= 2)
            return reportWithPath(holder->handler, CoreText::RegistryFileBusy, holder->path.c_str());
        FileWaitEvent* event = record->waitEvent;
        // Taken before the lock opens, so the returning borrower cannot delete the event under the
        // wait.
        ++event->references;
        lock.leave();
        waitForRecord(event->event, 500);
        lock.enter();
        dropEventReference(event);
    }
}

bool reopen(GFile& userFile, OpenFileHolder* holder, u32 mode) {
    Notices notices;
    bool result = false, thrown = false;
    {
        RegistryLock lock;
        try {
            userFile.handler = holder->handler;
            if (!waitUntilFree(lock, holder) || !holder->record || holder->record->currentUser) {
                // A report answered true leaves the record still taken: nothing is lent.
                return false;
            }
            OpenFileRecord* record = holder->record;
            bool opened = true;
            if (mode & FileFlag::Write) {
                // The other holders know only the record, so its stream can be exchanged without
                // touching them.
                closeRecordQuietly(record);
                bool writeOpen = false;
                try {
                    writeOpen = openRecord(record, (mode & 0x72) | RegistryMode::ReadShared, userFile.handler);
                } catch (...) {
                    // Only noted here, so that the read stream can still be brought back; the
                    // exception goes out after the lock.
                    thrown = true;
                }
                if (!writeOpen) {
                    bool readOpen = false;
                    try {
                        // Going back to reading keeps the file for the other holders, though the
                        // borrow itself fails. Only a second failure drops the record.
                        readOpen = openRecord(record, RegistryMode::ReadShared, userFile.handler);
                    } catch (...) {
                        thrown = true;
                    }
                    if (!readOpen) notices.dropRecord(record);
                    opened = false;
                } else {
                    mode &= ~(u32)FileFlag::Truncate;
                }
            }
            if (opened) {
                record->currentUser = holder;
                holder->borrowed = &userFile;
                // Borrower and record now share one stream; Held marks the borrower's copy as
                // lent.
                userFile.fp = record->stream.fp;
                assignHeapText(&userFile.name, record->stream.name);
                userFile.flags = record->stream.flags | RegistryMode::Held;
                if (mode & RegistryMode::OthersWait) {
                    FileWaitEvent* event = new FileWaitEvent;
                    // Manual reset: one SetEvent wakes every waiter, and one that starts waiting
                    // later passes at once.
                    event->event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
                    event->next = events;
                    if (events) events->previous = event;
                    events = event;
                    record->waitEvent = event;
                }
                if (mode & RegistryMode::SafeReplace) record->writer = &userFile;
                // The shared stream may stand where an earlier borrower left it, so each borrow
                // starts at 0.
                result = fileSeek(userFile, 0, SEEK_SET);
            }
        } catch (...) {
            thrown = true;
        }
    }
    notices.send();
    if (thrown) throw GException();
    return result;
}

bool endReopen(GFile& userFile) {
    Notices notices;
    bool result = true, thrown = false;
    {
        RegistryLock lock;
        // Found by the borrower, not by the stream: a borrower that gave its stream up (closed it)
        // still releases the record.
        OpenFileRecord* record = nullptr;
        for (OpenFileRecord* r = records; r && !record; r = r->next)
            if (r->currentUser && r->currentUser->borrowed == &userFile) record = r;
        if (!record) {
            // The record went while the stream was lent: the stream is closed already.
            if (userFile.flags & RegistryMode::Held) {
                userFile.fp = nullptr;
                userFile.flags &= ~(u32)RegistryMode::Held;
            }
            return true;
        }
        OpenFileHolder* user = record->currentUser;
        try {
            // Kept from before the return, because the steps below still decide by them.
            const u32 flags = userFile.flags;
            if (userFile.fp && (flags & (FileFlag::Changed | FileFlag::Write)) == (FileFlag::Changed | FileFlag::Write))
                result = fileFlush(userFile);
            ErrorHandler* handler = userFile.handler;
            userFile.flags &= ~(u32)RegistryMode::Held;
            userFile.fp = nullptr;
            user->borrowed = nullptr;
            record->currentUser = nullptr;
            record->writer = nullptr;
            // Woken waiters cannot enter before this block releases the lock, and by then the
            // switch back to reading is done.
            releaseWaitEvent(record);
            // The writer is left out, since it knows of its own change.
            if (flags & FileFlag::Changed) notices.take(record, user, 1, &userFile);
            if (flags & FileFlag::Write) {
                closeRecordQuietly(record);
                bool ok = false;
                try {
                    ok = openRecord(record, RegistryMode::ReadShared, handler);
                } catch (...) {
                    thrown = true;
                }
                if (!ok) {
                    // Example: A wrote, and B and C were taken with code 1. When the reopen fails,
                    // those two counts are lowered again and A, B and C are all told code 0.
                    notices.dropRecord(record);
                    result = false;
                }
            }
        } catch (...) {
            thrown = true;
        }
    }
    notices.send();
    if (thrown) throw GException();
    return result;
}

bool replaceHook(GFile& newFile, const char* target) {
    FileInfo info;
    // A target that does not exist yet cannot be held, so the plain replacement is enough.
    if (!target || !*target || !pathExists(target) || !::fileInfo(target, &info)) return safeReplaceFile(newFile, target);
    Notices notices;
    bool result = false, thrown = false, refused = false, unheld = false;
    {
        RegistryLock lock;
        OpenFileRecord* record = findRecord(info);
        if (!record) {
            unheld = true;
        } else if (record->currentUser && record->writer) {
            // The record reads the file at the target again however the replacement ended: a
            // handler that threw has said why, and the holders keep the file.
            closeRecordQuietly(record);
            bool replaced = false, reopened = false;
            try {
                replaced = safeReplaceFile(newFile, target);
            } catch (...) {
                thrown = true;
            }
            // Makes endReopen tell the other holders that the file changed.
            if (replaced) record->writer->flags |= FileFlag::Changed;
            try {
                reopened = openRecord(record, RegistryMode::ReadShared, newFile.handler);
            } catch (...) {
                thrown = true;
            }
            // The borrower's old pointer was closed with the record's stream. This must come
            // before dropRecord, which frees the record.
            record->writer->fp = reopened ? record->stream.fp : nullptr;
            if (!reopened) notices.dropRecord(record);
            result = replaced && reopened;
        } else {
            refused = true;
        }
    }
    if (unheld) return safeReplaceFile(newFile, target);
    notices.send();
    if (thrown) throw GException();
    if (refused) return reportWithPath(newFile.handler, CoreText::RegistryFileOpenElsewhere, target);
    return result;
}

}  // namespace OpenFileRegistry

OpenFileHolder::~OpenFileHolder() {
    // Once detached, the holder is in no list that a new notification could take it from, so the
    // count can only fall. Deleted inside its own onFileEvent it would wait forever, as the count
    // falls after that call.
    OpenFileRegistry::detach(this);
    while (notifying > 0) Sleep(0);
}
