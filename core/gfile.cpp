/*
 * Wraps a stdio stream in GFile with 64-bit positions, sharing modes and uniform error reports,
 * and adds path helpers and the replacement of a target by a finished file. Failing opens, reads,
 * writes, seeks and closes pass through reportFileError, which sets the Error flag and, unless the
 * file is Quiet, tells its handler. The flags also carry state between calls: the last direction
 * of transfer, the end of file and whether a close deletes the file. A save writes a temporary
 * file and then goes through commitSavedFile, fileCommit and the replace hook, so the target is
 * touched only after the new file was flushed and closed.
 */
#include "core/gfile.h"

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include "core/error.h"
#include "core/exceptions.h"
#include "core/paths.h"
#include "core/progress.h"
#include "core/texts.h"

// fileCommit replaces the target through this pointer, so a function installed here takes over the
// whole step and its answer becomes the answer of the commit.
FileReplaceHook fileReplaceHook = safeReplaceFile;
// While set, it is asked before each fileRead of more than 0 bytes; an answer other than 0 is the
// error number that read fails with, and no byte is read.
int (*fileReadFault)(const char* name) = nullptr;

static const u32 kCopyChunk = 16384;

GFile::~GFile() {
    // Quietly, because a handler that throws must not throw out of a destructor. A file marked
    // DeleteOnClose is removed here by its name, so the name is freed afterwards.
    fileCloseQuietly(*this);
    delete[] name;
}

bool reportFileError(GFile& f, const char* message, const char* detail, int code) {
    // The error number came in by value, so clearing errno does not lose it. The Error flag is set
    // before the handler is called, because the handler may throw, and a Quiet file gets it too.
    if (f.fp) clearerr(f.fp);
    errno = 0;
    f.flags |= FileFlag::Error;
    if (f.flags & FileFlag::Quiet) return false;
    return reportToHandler(f.handler, message, detail, f.name, code);
}

static bool fail(GFile& f, CoreText message, int code = 0) { return reportFileError(f, coreText(message), nullptr, code); }

// A room of -1 means unknown and decides nothing. With no last error, 1000 bytes free and 4096
// asked the answer is true; with 5000 free it is false.
bool diskWasFull(u32 lastError, int errnoValue, i64 room, u64 asked) {
    if (lastError == ERROR_DISK_FULL || lastError == ERROR_HANDLE_DISK_FULL || errnoValue == ENOSPC) return true;
    // A short write leaves no last error: the runtime lost the cause, the volume still tells it.
    return lastError == 0 && room >= 0 && (u64)room < asked;
}

// Free bytes for this process on the volume of the file; -1 when it cannot be told.
static i64 roomBeside(const char* name) {
    if (!name) return -1;
    GString folder(name);
    // A bare name lies in the current folder.
    const bool inFolder = pathRemoveLastComponent(folder) && folder.length;
    ULARGE_INTEGER free;
    return GetDiskFreeSpaceExA(inFolder ? folder.c_str() : nullptr, &free, nullptr, nullptr) ? (i64)free.QuadPart : -1;
}

bool reportWriteError(GFile& f, const char* message, u64 asked) {
    // Both error values are read first, since asking for the free space can overwrite them.
    // Callers clear both before the operation, or a stale value would pass for its cause. The
    // volume is asked only when there is no last error and errno is not ENOSPC.
    const u32 lastError = GetLastError();
    const int e = errno;
    if (diskWasFull(lastError, e, lastError || e == ENOSPC ? -1 : roomBeside(f.name), asked))
        return reportFileError(f, message, coreText(CoreText::DiskFull), ENOSPC);
    return reportFileError(f, message, nullptr, e);
}

static bool failWrite(GFile& f, CoreText message, u64 asked) { return reportWriteError(f, coreText(message), asked); }

// The error number of a system error of an open.
static int errnoOfOpenError(DWORD e) {
    switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    default:
        return EACCES;  // denied, shared otherwise, locked, a folder
    }
}

// The runtime's open cannot let others delete the file: the handle is made by the system and the
// descriptor put on it. -1 with errno set on failure.
static int openSharingDelete(GFile& f, int oflag, u32 asked, bool createNew) {
    DWORD access = 0;
    if (f.flags & FileFlag::Read) access |= GENERIC_READ;
    if (f.flags & FileFlag::Write) access |= GENERIC_WRITE;
    // Sharing deletion lets others rename or delete the file while it is open here; the two Deny
    // flags take away the other rights one by one.
    DWORD share = FILE_SHARE_DELETE;
    if (!(f.flags & FileFlag::DenyRead)) share |= FILE_SHARE_READ;
    if (!(f.flags & FileFlag::DenyWrite)) share |= FILE_SHARE_WRITE;
    const bool create = (asked & FileFlag::Create) != 0, truncate = (asked & FileFlag::Truncate) != 0;
    // createNew wins over the asked flags: an existing file then makes the open fail with EEXIST,
    // which fileOpen waits for to try another name. Truncate without Create needs an existing
    // file.
    DWORD disposition = createNew             ? CREATE_NEW
                        : create && truncate  ? CREATE_ALWAYS
                        : create              ? OPEN_ALWAYS
                        : truncate            ? TRUNCATE_EXISTING
                                              : OPEN_EXISTING;
    HANDLE h = CreateFileA(f.name, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = errnoOfOpenError(GetLastError());
        return -1;
    }
    // On success the descriptor owns the handle, and closing the descriptor closes both. Only on
    // failure must the handle be closed here.
    int fd = _open_osfhandle((intptr_t)h, _O_BINARY | (oflag & (_O_RDONLY | _O_WRONLY | _O_RDWR)));
    if (fd < 0) {
        CloseHandle(h);
        errno = EMFILE;
    }
    return fd;
}

// Opens the descriptor and its stream; 0 on success, else the error number (nothing reported).
static int openStream(GFile& f, bool createNew) {
    // The flags as given are kept, because the mask below drops bits while Truncate and Create are
    // still read from asked afterwards.
    u32 asked = f.flags;
    f.flags &= 0x11C3 | FileFlag::ShareDelete;
    int oflag = _O_BINARY;
    switch (f.flags & 3) {
    case 1: oflag |= _O_RDONLY; break;
    case 2: oflag |= _O_WRONLY; break;
    default: oflag |= _O_RDWR; break;
    }
    if (asked & FileFlag::Truncate) oflag |= _O_TRUNC;
    if (asked & FileFlag::Create) oflag |= _O_CREAT;
    if (createNew) oflag |= _O_CREAT | _O_EXCL;
    int share = _SH_DENYNO;
    switch (f.flags & (FileFlag::DenyRead | FileFlag::DenyWrite)) {
    case FileFlag::DenyRead: share = _SH_DENYRD; break;
    case FileFlag::DenyWrite: share = _SH_DENYWR; break;
    case FileFlag::DenyRead | FileFlag::DenyWrite: share = _SH_DENYRW; break;
    }
    errno = 0;
    int fd = (f.flags & FileFlag::ShareDelete) ? openSharingDelete(f, oflag, asked, createNew)
                                               : _sopen(f.name, oflag, share, _S_IREAD | _S_IWRITE);
    // 0 would mean success to the callers, so a failure that left no error number becomes EACCES.
    if (fd < 0) return errno ? errno : EACCES;
    // Indexed by the two access bits: 1 reads, 2 writes, 3 does both, and checkBeforeOpen refuses
    // 0. Putting a stream on a descriptor does not truncate, so "wb+" leaves the bytes of an
    // existing file alone.
    static const char* const modes[] = {"rb", "rb", "wb+", "rb+"};
    f.fp = _fdopen(fd, modes[f.flags & 3]);
    if (!f.fp) {
        int e = errno ? errno : EMFILE;
        // No stream took over the descriptor, so it is closed here; f.fp is null and the file
        // counts as not open.
        _close(fd);
        return e;
    }
    // Truncating alone changes the file, even if nothing is written to it later.
    if (asked & FileFlag::Truncate) f.flags |= FileFlag::Changed;
    return 0;
}

static bool checkBeforeOpen(GFile& f) {
    if (f.fp) return fail(f, CoreText::FileAlreadyOpened);
    if (!(f.flags & 3)) return fail(f, CoreText::FileModeNotReadWrite);
    if (!f.name || !*f.name) return fail(f, CoreText::FileNameNotSet);
    return true;
}

bool fileOpenDescriptor(GFile& f) {
    if (!checkBeforeOpen(f)) return false;
    int e = openStream(f, false);
    return e ? fail(f, CoreText::CannotOpenFile, e) : true;
}

bool fileOpen(GFile& f, const char* name, u32 flags) {
    if (f.fp) return fail(f, CoreText::FileAlreadyOpened);
    f.flags = flags;
    if (!(flags & FileFlag::TempName)) {
        assignHeapText(&f.name, name);
        return fileOpenDescriptor(f);
    }
    // A fresh temporary name beside the given one, created new so that no existing file is touched.
    for (int attempt = 0;; ++attempt) {
        GString temp;
        makeTempFileName(name, temp, "temp");
        assignHeapText(&f.name, temp.c_str());
        // The attempt before this one masked the flags, so each attempt starts again from those
        // given.
        f.flags = flags;
        if (!checkBeforeOpen(f)) return false;
        int e = openStream(f, true);
        if (!e) return true;
        // Only a name that is already taken is worth another try, up to 101 attempts in all.
        // openStream reports nothing, so the tries that failed on the way stay unseen.
        if (e != EEXIST || attempt >= 100) return fail(f, CoreText::CannotOpenFile, e);
    }
}

bool fileClose(GFile& f) {
    f.flags &= ~(u32)(FileFlag::Eof | FileFlag::Truncate | FileFlag::Create | FileFlag::LastRead | FileFlag::LastWrite);
    bool ok = true;
    // A lent stream is only let go of, not closed; the fclose below is then skipped.
    if (f.flags & FileFlag::Lent) {
        f.fp = nullptr;
        f.flags &= ~(u32)FileFlag::Lent;
    }
    if (f.fp) {
        errno = 0;
        SetLastError(0);
        int r = fclose(f.fp);
        // fclose ends the stream even when it fails, so the pointer is dropped before the result
        // is looked at.
        f.fp = nullptr;
        if (r != 0) {
            // fclose writes out what is still buffered, so a full disk may show only here. The
            // asked size of 1 means that the volume counts as full only when it has no byte free.
            failWrite(f, CoreText::CannotCloseFile, 1);
            // A delete-on-close file whose close failed is not deleted.
            return false;
        }
    }
    // This also runs for a file that is already closed, so one marked after its close is removed
    // by the next call. Deleted keeps a later close from removing a newer file of the same name. A
    // file that is already missing counts as deleted.
    if ((f.flags & FileFlag::DeleteOnClose) && !(f.flags & FileFlag::Deleted) && f.name) {
        errno = 0;
        if (remove(f.name) != 0 && errno != ENOENT) return fail(f, CoreText::CannotDeleteFile, errno);
        f.flags |= FileFlag::Deleted;
    }
    return ok;
}

bool fileCloseQuietly(GFile& f) {
    u32 quiet = f.flags & FileFlag::Quiet;
    f.flags |= FileFlag::Quiet;
    bool ok = fileClose(f);
    // Only the Quiet bit is put back as it was; the other flags keep what the close made of them,
    // Error included.
    f.flags = (f.flags & ~(u32)FileFlag::Quiet) | quiet;
    return ok;
}

static bool prepareRead(GFile& f) {
    if (!f.fp) return fail(f, CoreText::FileNotOpened);
    if (!(f.flags & FileFlag::Read)) return fail(f, CoreText::FileNotOpenedForReading);
    f.flags &= ~(u32)FileFlag::Eof;
    if (f.flags & FileFlag::LastWrite) {
        // C streams need a repositioning between a write and a read that follows it; a seek by 0
        // does this without moving. prepareWrite does the same for the other direction.
        if (_fseeki64(f.fp, 0, SEEK_CUR) != 0) return fail(f, CoreText::CannotChangeFilePosition, errno);
        f.flags &= ~(u32)FileFlag::LastWrite;
    }
    f.flags |= FileFlag::LastRead;
    return true;
}

static bool prepareWrite(GFile& f) {
    if (!f.fp) return fail(f, CoreText::FileNotOpened);
    if (!(f.flags & FileFlag::Write)) return fail(f, CoreText::FileNotOpenedForWriting);
    if (f.flags & FileFlag::LastRead) {
        if (_fseeki64(f.fp, 0, SEEK_CUR) != 0) return fail(f, CoreText::CannotChangeFilePosition, errno);
        f.flags &= ~(u32)FileFlag::LastRead;
    }
    // Set before the bytes are written, so a write that fails still marks the file as changed.
    f.flags |= FileFlag::LastWrite | FileFlag::Changed;
    return true;
}

// One total for all files, atomic so that threads may read at the same time. fileRead adds to it,
// short reads included; fileReadLine does not.
static std::atomic<u64> bytesRead{0};

u64 fileReadTotal() { return bytesRead; }

bool fileRead(GFile& f, void* buffer, u32 n) {
    if (!f.fp) return fail(f, CoreText::FileNotOpened);
    if (!(f.flags & FileFlag::Read)) return fail(f, CoreText::FileNotOpenedForReading);
    f.flags &= ~(u32)FileFlag::Eof;
    // An empty read succeeds without touching the stream, but a file that is not open for reading
    // was refused above.
    if (n == 0) return true;
    if (fileReadFault)
        if (const int fault = fileReadFault(f.name)) return fail(f, CoreText::CannotReadFile, fault);
    if (!prepareRead(f)) return false;
    errno = 0;
    size_t got = fread(buffer, 1, n, f.fp);
    bytesRead += got;
    if (got == n) return true;
    int e = errno;
    // fread fell short without an error number, so the file ended. The position goes to the end,
    // Eof is set and -1 selects the text for the end of file. Bytes that did arrive are in the
    // buffer, yet the read as a whole fails.
    if (e == 0) {
        _fseeki64(f.fp, 0, SEEK_END);
        f.flags |= FileFlag::Eof;
        return fail(f, CoreText::CannotReadFile, -1);
    }
    return fail(f, CoreText::CannotReadFile, e);
}

bool fileWrite(GFile& f, const void* buffer, u32 n) {
    if (!f.fp) return fail(f, CoreText::FileNotOpened);
    if (!(f.flags & FileFlag::Write)) return fail(f, CoreText::FileNotOpenedForWriting);
    if (n == 0) return true;
    if (!prepareWrite(f)) return false;
    errno = 0;
    SetLastError(0);
    if (fwrite(buffer, 1, n, f.fp) == n) return true;
    return failWrite(f, CoreText::CannotWriteFile, n);
}

// A null text counts as empty and succeeds on a file that is open for writing.
bool fileWriteText(GFile& f, const char* text) { return fileWrite(f, text, text ? (u32)strlen(text) : 0); }

bool fileSeek(GFile& f, i64 position, int origin) {
    if (!f.fp) return fail(f, CoreText::FileNotOpened);
    f.flags &= ~(u32)FileFlag::Eof;
    errno = 0;
    if (_fseeki64(f.fp, position, origin) != 0) return fail(f, CoreText::CannotChangeFilePosition, errno);
    return true;
}

bool fileTell(GFile& f, i64* position) {
    if (!f.fp) return fail(f, CoreText::FileNotOpened);
    errno = 0;
    i64 p = _ftelli64(f.fp);
    if (p < 0) return fail(f, CoreText::CannotGetFilePosition, errno);
    *position = p;
    return true;
}

i64 fileSize(GFile& f) {
    i64 here, end;
    // Measures by seeking to the end and back, so the caller's position is kept unless a step
    // fails midway. The seeks also clear the Eof flag.
    if (!fileTell(f, &here) || !fileSeek(f, 0, SEEK_END) || !fileTell(f, &end) || !fileSeek(f, here, SEEK_SET))
        return -1;
    return end;
}

bool fileFlush(GFile& f) {
    if (!f.fp) return fail(f, CoreText::FileNotOpened);
    // Both marks are set so that the next read or write, whichever it is, begins with a
    // repositioning.
    f.flags |= FileFlag::LastRead | FileFlag::LastWrite;
    errno = 0;
    SetLastError(0);
    if (fflush(f.fp) != 0) return failWrite(f, CoreText::CannotFlushFile, 1);
    return true;
}

bool fileRewind(GFile& f) { return fileSeek(f, 0, SEEK_SET); }

bool fileWriteAtPosition(GFile& f, i64 position, const void* buffer, u32 n) {
    return fileSeek(f, position, SEEK_SET) && fileWrite(f, buffer, n);
}

bool fileWriteSpaces(GFile& f, u32 n) {
    for (u32 i = 0; i < n; ++i)
        if (!fileWrite(f, " ", 1)) return false;
    return true;
}

bool fileReadLine(GFile& f, char* buffer, u32 size) {
    if (!prepareRead(f)) return false;
    if (size <= 1) return fail(f, CoreText::BufferTooSmall);
    u32 n = 0;
    bool any = false;
    for (;;) {
        int c = getc(f.fp);
        if (c == EOF) {
            if (ferror(f.fp)) return fail(f, CoreText::CannotReadFile, errno);
            f.flags |= FileFlag::Eof;
            buffer[n] = 0;
            // A last line without a line end still counts as a line. A call that finds nothing
            // left returns false without a report, and Eof tells this apart from a failure.
            return any;
        }
        any = true;
        if (c == '\n') break;
        // Lines end at LF, CR or CR LF. The line end is consumed but not stored, and a character
        // after a lone CR is put back for the next line.
        if (c == '\r') {
            int next = getc(f.fp);
            if (next != '\n' && next != EOF) ungetc(next, f.fp);
            break;
        }
        // One place is kept for the NUL. With size 4, "abc" and its line end fit; of "abcd" the d
        // is put back and the call fails with "abc" in the buffer.
        if (n + 1 >= size) {
            ungetc(c, f.fp);  // the rest of the line stays readable
            buffer[n] = 0;
            return fail(f, CoreText::TooLongLine);
        }
        buffer[n++] = (char)c;
    }
    buffer[n] = 0;
    return true;
}

// Copies count bytes between positioned files; the first chunk ends on a 16 KiB boundary of
// alignPosition so that later chunks are aligned. Within one file object (from and to given) every
// chunk seeks to its own place, since reads and writes share the one stream position.
static bool copyChunks(GFile& source, GFile& target, i64 count, i64 alignPosition, JobProgress* progress,
                       i64 from = -1, i64 to = -1) {
    char buffer[kCopyChunk];
    // Both positions must be given for a copy within one file. The overloads that work from a
    // current position pass none, so they need two different GFile objects.
    const bool sameFile = &source == &target && from >= 0 && to >= 0;
    u64 done = 0;
    // For position 20000 the remainder is 3616, so the first chunk has 12768 bytes and ends at
    // 32768.
    u32 chunk = kCopyChunk - (u32)((u64)alignPosition % kCopyChunk);
    while (count > 0) {
        if ((i64)chunk > count) chunk = (u32)count;
        // Chunks go front to back, each read before it is written, so overlapping ranges in one
        // file come out right only when the target range starts at or before the source range.
        if (sameFile && !fileSeek(source, from + (i64)done, SEEK_SET)) return false;
        if (!fileRead(source, buffer, chunk)) return false;
        if (sameFile && !fileSeek(target, to + (i64)done, SEEK_SET)) return false;
        if (!fileWrite(target, buffer, chunk)) return false;
        count -= chunk;
        done += chunk;
        // done counts the bytes of this call. A true answer stops the copy with false, and what
        // was copied so far stays in the target.
        if (progress && progress->report(done, nullptr)) return false;
        chunk = kCopyChunk;
    }
    return true;
}

bool fileCopyRange(GFile& source, i64 from, GFile& target, i64 to, i64 count, JobProgress* progress) {
    if (!fileSeek(source, from, SEEK_SET) || !fileSeek(target, to, SEEK_SET)) return false;
    return copyChunks(source, target, count, to, progress, from, to);
}

bool fileCopyRangeSourceAligned(GFile& source, i64 from, GFile& target, i64 to, i64 count, JobProgress* progress) {
    if (!fileSeek(source, from, SEEK_SET) || !fileSeek(target, to, SEEK_SET)) return false;
    // Aligned by from, so after the first chunk the reads start on 16 KiB boundaries; the writes
    // do so only if to has the same remainder.
    return copyChunks(source, target, count, from, progress, from, to);
}

bool fileCopyRange(GFile& source, GFile& target, i64 count, JobProgress* progress) {
    i64 to;
    if (!fileTell(target, &to)) return false;
    return copyChunks(source, target, count, to, progress);
}

bool fileCopyRange(GFile& source, i64 from, GFile& target, i64 count, JobProgress* progress) {
    i64 to;
    if (!fileSeek(source, from, SEEK_SET) || !fileTell(target, &to)) return false;
    return copyChunks(source, target, count, to, progress);
}

bool fileCopyRest(GFile& source, GFile& target, JobProgress* progress) {
    i64 from, to, size = fileSize(source);
    if (size < 0 || !fileTell(source, &from) || !fileTell(target, &to)) return false;
    // fileSize put the position back, so from is where the caller left the source. A source at or
    // past its end copies nothing and succeeds.
    return copyChunks(source, target, size - from, to, progress);
}

bool fileFillZero(GFile& f, i64 count, JobProgress* progress) {
    static const char zeros[kCopyChunk] = {};
    u64 done = 0;
    while (count > 0) {
        u32 chunk = count < (i64)kCopyChunk ? (u32)count : kCopyChunk;
        // Starts at the current position, so zeros replace the bytes already there and lengthen
        // the file once they pass its end.
        if (!fileWrite(f, zeros, chunk)) return false;
        count -= chunk;
        done += chunk;
        if (progress && progress->report(done, nullptr)) return false;
    }
    return true;
}

// ---- file-system helpers ----

static bool reportPath(ErrorHandler* handler, CoreText message, const char* name, int code) {
    errno = 0;
    return reportToHandler(handler, coreText(message), nullptr, name, code);
}

bool deleteFile(const char* name, ErrorHandler* handler) {
    errno = 0;
    // A file that is already gone counts as deleted, so callers need not check for it first.
    if (remove(name) == 0 || errno == ENOENT) return true;
    return reportPath(handler, CoreText::CannotDeleteFile, name, errno);
}

bool moveFile(const char* from, const char* to, ErrorHandler* handler) {
    errno = 0;
    // The Windows runtime's rename does not replace an existing file, so the new name must be
    // free. safeReplaceFile moves the old file away first for this reason.
    if (rename(from, to) == 0) return true;
    return reportPath(handler, CoreText::CannotRenameFile, from, errno);
}

bool createDirectory(const char* name, ErrorHandler* handler) {
    if (pathIsDirectory(name)) return true;
    errno = 0;
    if (_mkdir(name) == 0) return true;
    int e = errno;
    // Another thread or program may have made the folder between the first check and _mkdir, and
    // then the wish is fulfilled. The error number is saved above because this check may change
    // errno.
    if (pathIsDirectory(name)) return true;
    return reportPath(handler, CoreText::CannotCreateDirectory, name, e);
}

bool removeDirectory(const char* name, ErrorHandler* handler) {
    errno = 0;
    // Only an empty folder can be removed, and unlike in deleteFile a missing one is a failure.
    if (_rmdir(name) == 0) return true;
    return reportPath(handler, CoreText::CannotDeleteDirectory, name, errno);
}

static u64 fileTime(const FILETIME& t) { return ((u64)t.dwHighDateTime << 32) | t.dwLowDateTime; }

static void takeInfo(const BY_HANDLE_FILE_INFORMATION& info, FileInfo* out) {
    out->volumeSerial = info.dwVolumeSerialNumber;
    out->indexHigh = info.nFileIndexHigh;
    out->indexLow = info.nFileIndexLow;
    out->attributes = info.dwFileAttributes;
    out->size = ((u64)info.nFileSizeHigh << 32) | info.nFileSizeLow;
    out->creationTime = fileTime(info.ftCreationTime);
    out->accessTime = fileTime(info.ftLastAccessTime);
    out->writeTime = fileTime(info.ftLastWriteTime);
}

namespace {
bool isReservedPart(const char* part, size_t length) {
    // The part's name before its first dot, without trailing spaces.
    size_t n = 0;
    while (n < length && part[n] != '.') ++n;
    while (n && part[n - 1] == ' ') --n;
    // The comparison takes the whole stem, so "nul.txt" and "con .log" are caught while "console"
    // is not. "com10" passes the test below, having five characters.
    auto is = [&](const char* word) { return n == strlen(word) && _strnicmp(part, word, n) == 0; };
    if (is("con") || is("nul") || is("aux") || is("prn")) return true;
    return n == 4 && (_strnicmp(part, "com", 3) == 0 || _strnicmp(part, "lpt", 3) == 0) && part[3] >= '1' &&
           part[3] <= '9';
}

// At most 100 characters: a longer name keeps its start and its end around "...".
GString shownName(const char* name) {
    // 40 + 3 + 57 makes 100: a name of 101 characters loses 4 from its middle.
    const size_t length = strlen(name), head = 40, tail = 57;
    if (length <= head + tail + 3) return GString(name);
    GString out;
    stringAssign(out, name, (u32)head);
    stringAppend(out, "...");
    stringAppend(out, name + length - tail);
    return out;
}
}  // namespace

FileNameFault fileNameFault(const char* name) {
    if (!name || !*name) return FileNameFault::None;
    const size_t length = strlen(name);
    char full[MAX_PATH];
    // A short relative name can become too long once the current folder is put before it. When the
    // buffer is too small the call returns the size it needs, which the check below catches.
    const DWORD n = GetFullPathNameA(name, sizeof full, full, nullptr);
    if (length >= MAX_PATH || n >= sizeof full) return FileNameFault::TooLong;
    // A long-path prefix is the one place a '?' belongs.
    const char* rest = strncmp(name, "\\\\?\\", 4) == 0 ? name + 4 : name;
    // The system takes only the last part for a device: a folder may have a device's name.
    bool reserved = false;
    for (const char* part = rest; *part;) {
        const char* end = part;
        while (*end && *end != '\\' && *end != '/') ++end;
        if (end - part > 255) return FileNameFault::TooLong;
        // Set anew for each part, so the last one decides. A name that ends in a separator leaves
        // it false.
        reserved = !*end && isReservedPart(part, (size_t)(end - part));
        part = *end ? end + 1 : end;
    }
    // A '?' is what conversion to the ANSI code page commonly leaves for a character it lacks, and
    // a Windows file name cannot contain one.
    if (strchr(rest, '?')) return FileNameFault::OutsideCodePage;
    return reserved ? FileNameFault::Reserved : FileNameFault::None;
}

bool checkFileName(const char* name, ErrorHandler* handler) {
    CoreText words;
    switch (fileNameFault(name)) {
    case FileNameFault::TooLong: words = CoreText::NameTooLong; break;
    case FileNameFault::OutsideCodePage: words = CoreText::NameOutsideCodePage; break;
    case FileNameFault::Reserved: words = CoreText::NameReserved; break;
    default: return true;
    }
    // Code 0 goes to the report below, so the text gets no error code line: the words about the
    // name are the whole explanation.
    errno = 0;
    return reportToHandler(handler, coreText(words), coreText(CoreText::CannotFindFile), shownName(name).c_str(), 0);
}

bool fileInfo(const char* name, FileInfo* out, ErrorHandler* handler) {
    // Access 0 asks for the file's data about itself only, which works even while others hold it
    // open without sharing. The backup flag is what lets CreateFile open a folder.
    HANDLE h = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION info;
    bool ok = h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (!ok) {
        // A name that no file can have explains the failure better than a file not found, so it is
        // reported in place of that.
        if (fileNameFault(name) != FileNameFault::None) return checkFileName(name, handler);
        return reportPath(handler, CoreText::CannotFindFile, name, 0);
    }
    takeInfo(info, out);
    return true;
}

bool openFileInfo(GFile& f, FileInfo* out) {
    if (!f.fp) return false;
    // The handle still belongs to the stream and must not be closed here.
    HANDLE h = (HANDLE)_get_osfhandle(_fileno(f.fp));
    BY_HANDLE_FILE_INFORMATION info;
    if (h == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(h, &info)) return false;
    takeInfo(info, out);
    return true;
}

bool sameFile(const FileInfo& a, const FileInfo& b) {
    // An index is unique only within its volume, so the serial number is compared too. Two hard
    // links to one file compare as the same file.
    return a.volumeSerial == b.volumeSerial && a.indexHigh == b.indexHigh && a.indexLow == b.indexLow;
}

void* fileHandle(GFile& f) {
    if (!f.fp) return nullptr;
    HANDLE h = (HANDLE)_get_osfhandle(_fileno(f.fp));
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

bool handleStamp(void* handle, FileStamp* out) {
    FILE_BASIC_INFO basic;
    LARGE_INTEGER size;
    if (!handle || !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) ||
        !GetFileSizeEx(handle, &size))
        return false;
    // out is written only after both queries succeeded, so a failure leaves the caller's stamp as
    // it was.
    out->size = (u64)size.QuadPart;
    out->writeTime = (u64)basic.LastWriteTime.QuadPart;
    out->changeTime = (u64)basic.ChangeTime.QuadPart;
    return true;
}

namespace {
// The system's file index without its volume: FileInternalInformation of the native call.
typedef LONG(WINAPI* QueryFile)(HANDLE, void* status, void* info, ULONG length, int infoClass);
// Laid out as the status block that the native call fills, so its members and their sizes must
// stay as they are.
struct IoStatus {
    union {
        LONG status;
        void* pointer;
    };
    ULONG_PTR information;
};
QueryFile queryFile() {
    // Looked up once, at the first call. Null when the system does not export the function, and
    // handleIndex then answers false.
    static QueryFile call = reinterpret_cast<QueryFile>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationFile")));
    return call;
}
}  // namespace

bool handleIndex(void* handle, u64* out) {
    const int fileInternalInformation = 6;
    QueryFile query = queryFile();
    IoStatus status = {};
    LARGE_INTEGER index = {};
    // Native status codes are negative for errors. The index says nothing of the volume, so equal
    // values mean the same file only on one volume.
    if (!handle || !query || query(handle, &status, &index, sizeof index, fileInternalInformation) < 0) return false;
    *out = (u64)index.QuadPart;
    return true;
}

bool fileIndex(const char* name, u64* out) {
    HANDLE h = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = handleIndex(h, out);
    CloseHandle(h);
    return ok;
}

// A null or empty name gives the invalid value, so pathExists, pathIsFile and pathIsDirectory all
// answer false for it.
static DWORD attributesOf(const char* name) { return name && *name ? GetFileAttributesA(name) : INVALID_FILE_ATTRIBUTES; }

bool pathExists(const char* name) { return attributesOf(name) != INVALID_FILE_ATTRIBUTES; }

bool pathIsFile(const char* name) {
    DWORD a = attributesOf(name);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool pathIsDirectory(const char* name) {
    DWORD a = attributesOf(name);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

i64 fileSizeByName(const char* name) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    // Asks by name without opening the file and without a report; -1 stands for a null name as
    // well as for a failed query.
    if (!name || !GetFileAttributesExA(name, GetFileExInfoStandard, &data)) return -1;
    return (i64)(((u64)data.nFileSizeHigh << 32) | data.nFileSizeLow);
}

// ---- safe replacement ----

namespace {
// Closes the file, its failures going to another handler.
bool closeReportingTo(GFile& f, ErrorHandler* handler) {
    // The handler passed in must not throw, or the file would keep it after the call. FirstFailure
    // only records and answers false.
    ErrorHandler* own = f.handler;
    f.handler = handler;
    bool ok = fileClose(f);
    f.handler = own;
    return ok;
}
}  // namespace

bool safeReplaceFile(GFile& newFile, const char* target) {
    // Every step reports to `failure` instead of the file's handler: a handler that throws must not
    // cut the rollback short. The first failure is reported at the end, once the files are in place.
    FirstFailure failure;
    // Taken now, because the flag is cleared before the close below and the rollback must still
    // know that the file was a temporary one.
    const bool temporary = (newFile.flags & FileFlag::DeleteOnClose) && !(newFile.flags & FileFlag::Deleted);
    GString backup;
    bool movedAway = false, renamed = false, ok = true;
    if (pathIsDirectory(target)) {
        // A folder is never moved aside for a file: refused, naming it.
        reportToHandler(&failure, coreText(CoreText::CannotOpenFile), nullptr, target, EISDIR);
        ok = false;
    } else if (pathExists(target)) {
        makeTempFileName(target, backup, "renren");
        // The old file is renamed rather than deleted, so that it can come back if a later step
        // fails. Without an old file this step is skipped and ok stays true.
        ok = movedAway = moveFile(target, backup.c_str(), &failure);
    }
    if (ok && newFile.fp) {
        newFile.flags &= ~(u32)FileFlag::DeleteOnClose;  // the closing must keep the file
        ok = closeReportingTo(newFile, &failure);
    }
    if (ok) ok = renamed = moveFile(newFile.name, target, &failure);
    // The old file goes last, when the new one already stands at the target. If it cannot be
    // deleted, the replacement counts as failed and is rolled back.
    if (ok && movedAway) ok = deleteFile(backup.c_str(), &failure);
    if (ok) {
        newFile.flags &= ~(u32)FileFlag::DeleteOnClose;  // nothing is left under the temporary name
        return true;
    }

    // Roll back in reverse, silently.
    newFile.flags |= FileFlag::Error;
    // The new file must leave the target's name before the old one can return to it. Both results
    // are also true when there was nothing to undo.
    bool targetFree = !renamed || moveFile(target, newFile.name);
    bool oldBack = !movedAway || (targetFree && moveFile(backup.c_str(), target));
    if (oldBack && temporary && !newFile.fp) {  // open still only when the target stayed where it was
        // If the deletion fails, Deleted stays clear and the mark set next makes a later close try
        // again.
        if (deleteFile(newFile.name)) newFile.flags |= FileFlag::Deleted;
        newFile.flags |= FileFlag::DeleteOnClose;
    } else if (!oldBack) {
        // The old file stays under its temporary name: rather the new file at the target than none,
        // and kept in any case.
        if (renamed && targetFree) moveFile(newFile.name, target);
        newFile.flags &= ~(u32)FileFlag::DeleteOnClose;
    }
    if (oldBack) {
        // The names beside the target are the replacement's own: the failure is the target's.
        if (!backup.empty()) stringReplaceAll(failure.text, backup.c_str(), target);
        if (newFile.name && *newFile.name) stringReplaceAll(failure.text, newFile.name, target);
    }
    if (!(newFile.flags & FileFlag::Quiet)) failure.tell(newFile.handler);
    return false;
}

bool fileCommit(GFile& newFile, const char* target) {
    // A file whose writing failed never replaces the target.
    if (newFile.failed()) return false;
    // Closed first, its delete mark held back so that the closing keeps it; the mark is set again
    // for the replacement, which clears it once the file has taken the target's place. A file that
    // does not take it is deleted by its next close.
    const u32 mark = newFile.flags & FileFlag::DeleteOnClose;
    newFile.flags &= ~mark;
    // A handler may throw GException out of the close or the replacement; callers of the commit
    // get false instead.
    try {
        bool closed = fileClose(newFile);
        newFile.flags |= mark;
        return closed && !newFile.failed() && fileReplaceHook(newFile, target);
    } catch (const GException&) {
        newFile.flags |= mark;
        return false;
    }
}

bool commitSavedFile(GFile& file, const char* target, bool written) {
    // The conditions run in order and stop at the first that fails. The flush needs the file still
    // open, and it brings out a full disk before the replacement begins.
    if (written && !file.failed() && fileFlush(file) && fileCommit(file, target)) return true;
    // Discard the temporary file (it is deleted when closed); the target is untouched.
    fileCloseQuietly(file);
    return false;
}
