#include "core/system.h"

#include <windows.h>

#include <io.h>

#include <memory>

#include "core/error.h"
#include "core/gfile.h"
#include "core/progress.h"
#include "core/texts.h"

namespace {
bool formatMessage(GString& out, DWORD source, const void* module, u32 code) {
    char* text = nullptr;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | source, module, code,
                             MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT), (LPSTR)&text, 0, nullptr);
    if (!n || !text) return false;
    stringAssign(out, text, n);
    LocalFree(text);
    stringTrim(out);
    return true;
}

// Closes a file handle when it goes.
struct FileHandle {
    HANDLE h;
    ~FileHandle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

// Reports the bytes copied so far; true when the job is cancelled. The progress object tells
// nobody itself: the copy's end reports a cancel once.
bool reportCopied(JobProgress* progress, u64 done) {
    struct ListenerAside {
        JobProgress* progress;
        ErrorHandler* listener;
        ~ListenerAside() { progress->listener = listener; }
    } aside{progress, progress->listener};
    progress->listener = nullptr;
    return progress->report(done, nullptr);
}

// The copy in chunks from the source handle into the open target, reporting after each; 0 or an
// error code (ERROR_REQUEST_ABORTED when cancelled; the source's platform code; ERROR_WRITE_FAULT
// when the target failed, the target having reported it).
DWORD copyChunks(HANDLE in, GFile& out, JobProgress* progress) {
    const DWORD chunk = 1 << 20;
    std::unique_ptr<char[]> buffer(new char[chunk]);
    u64 done = 0;
    if (progress && reportCopied(progress, 0)) return ERROR_REQUEST_ABORTED;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(in, buffer.get(), chunk, &got, nullptr)) return GetLastError();
        if (!got) return 0;
        if (!fileWrite(out, buffer.get(), got)) return ERROR_WRITE_FAULT;
        done += got;
        if (progress && reportCopied(progress, done)) return ERROR_REQUEST_ABORTED;
    }
}

bool reportCode(DWORD code, ErrorHandler* handler) {
    if (!handler) return false;
    GString text = systemErrorText(code);
    return handler->report(text.c_str(), (int)code);
}
}  // namespace

GString systemErrorText(u32 code, const char* moduleFileName) {
    GString text;
    if (formatMessage(text, FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code)) return text;
    if (moduleFileName && *moduleFileName) {
        HMODULE module = GetModuleHandleA(moduleFileName);
        if (module && formatMessage(text, FORMAT_MESSAGE_FROM_HMODULE, module, code)) return text;
    }
    stringFormat(text, coreText(CoreText::SystemErrorCode), (int)code);
    stringTrim(text);
    return text;
}

bool copyFileWithProgress(const char* from, const char* to, JobProgress* progress, ErrorHandler* handler) {
    FileHandle in{CreateFileA(from, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                              nullptr)};
    BY_HANDLE_FILE_INFORMATION info;
    if (in.h == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(in.h, &info)) return reportCode(GetLastError(), handler);
    // Written under a temporary name beside the target (removed when the copy goes unfinished, also
    // when the progress object throws); the target is replaced only by a whole copy.
    GFile out(handler);
    if (!fileOpen(out, to, FileMode::WriteReplace)) return false;
    const DWORD code = copyChunks(in.h, out, progress);
    if (code == ERROR_REQUEST_ABORTED) {
        fileCloseQuietly(out);
        ErrorHandler* listener = progress->listener;
        return listener ? listener->report(coreText(CoreText::OperationCanceled), 0) : false;
    }
    if (code) {
        const bool reported = out.failed();
        fileCloseQuietly(out);
        return !reported && reportCode(code, handler);
    }
    // The copy keeps the source's times: set after the last byte went out.
    if (fileFlush(out)) {
        HANDLE written = (HANDLE)_get_osfhandle(_fileno(out.fp));
        SetFileTime(written, &info.ftCreationTime, &info.ftLastAccessTime, &info.ftLastWriteTime);
    }
    return commitSavedFile(out, to, true);
}
