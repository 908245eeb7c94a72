#include "core/processor_fault.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Nothing here allocates: the heap may be what faulted.
namespace {
const char* faultName(DWORD code) {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return "access violation";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "illegal instruction";
    case EXCEPTION_PRIV_INSTRUCTION: return "privileged instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "integer division by zero";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return "array bounds exceeded";
    case EXCEPTION_DATATYPE_MISALIGNMENT: return "misaligned data";
    case EXCEPTION_IN_PAGE_ERROR: return "in-page error";
    case EXCEPTION_STACK_OVERFLOW: return "stack overflow";
    default: return nullptr;
    }
}

HMODULE moduleOf(ULONG_PTR address) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(address), &module))
        return nullptr;
    return module;
}

// Modules of the Windows folder are the system's.
bool isSystemModule(HMODULE module) {
    char windows[MAX_PATH], path[MAX_PATH];
    UINT length = GetWindowsDirectoryA(windows, sizeof windows);
    DWORD got = GetModuleFileNameA(module, path, sizeof path);
    return length && length < sizeof windows && got > length && _strnicmp(path, windows, length) == 0 &&
           path[length] == '\\';
}

// The calling thread's block, read through its self pointer (NtCurrentTeb draws a false bounds
// warning from the compiler).
const NT_TIB* threadBlock() {
    const NT_TIB* tib;
#ifdef _WIN64
    asm("movq %%gs:0x30, %0" : "=r"(tib));
#else
    asm("movl %%fs:0x18, %0" : "=r"(tib));
#endif
    return tib;
}

// The stack of the calling thread, which is the faulting one.
bool onStack(ULONG_PTR address, size_t bytes) {
    const NT_TIB* tib = threadBlock();
    return address >= reinterpret_cast<ULONG_PTR>(tib->StackLimit) &&
           address + bytes <= reinterpret_cast<ULONG_PTR>(tib->StackBase);
}

// The innermost handler record of the thread's list (the one list on x86; the frames of the
// system's own code that has no unwind tables, on x64), or 0.
ULONG_PTR innermostRecord() {
    const NT_TIB* tib = threadBlock();
    ULONG_PTR record = reinterpret_cast<ULONG_PTR>(tib->ExceptionList);
    return record == ~(ULONG_PTR)0 ? 0 : record;
}

#ifdef _WIN64
// Steps the context to its caller; false when the walk ends. handler: the frame's exception
// handler, null when it has none.
bool stepToCaller(CONTEXT& context, PEXCEPTION_ROUTINE& handler) {
    handler = nullptr;
    DWORD64 base = 0;
    RUNTIME_FUNCTION* entry = context.Rip ? RtlLookupFunctionEntry(context.Rip, &base, nullptr) : nullptr;
    if (entry) {
        void* data = nullptr;
        DWORD64 frame = 0;
        handler = RtlVirtualUnwind(UNW_FLAG_EHANDLER, base, context.Rip, entry, &context, &data, &frame, nullptr);
    } else {
        // A leaf, or a call through a bad pointer: the return address is on top of the stack.
        if (!onStack(context.Rsp, 8)) return false;
        context.Rip = *reinterpret_cast<DWORD64*>(context.Rsp);
        context.Rsp += 8;
    }
    return context.Rip && onStack(context.Rsp, 0);
}
#else
// The program's own image, where all its code is.
bool inOwnImage(ULONG_PTR address) {
    const ULONG_PTR base = reinterpret_cast<ULONG_PTR>(GetModuleHandleA(nullptr));
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return address >= base && address < base + nt->OptionalHeader.SizeOfImage;
}
#endif

struct Writer {
    char* text;
    size_t size, used;
    void add(const char* format, ...) {
        if (used + 1 >= size) return;
        va_list args;
        va_start(args, format);
        int n = vsnprintf(text + used, size - used, format, args);
        va_end(args);
        used = n < 0 ? used : used + (size_t)n < size ? used + (size_t)n : size - 1;
    }
    // False when the address lies in no module.
    bool place(const char* tag, ULONG_PTR address) {
        HMODULE module = moduleOf(address);
        char path[MAX_PATH] = "?";
        if (module) GetModuleFileNameA(module, path, sizeof path);
        const char* name = strrchr(path, '\\');
        add("  %s %s+0x%llx\n", tag, name ? name + 1 : path,
            (unsigned long long)(address - reinterpret_cast<ULONG_PTR>(module)));
        return module != nullptr;
    }
};
}  // namespace

bool isProcessorFault(unsigned long code) { return faultName(code) != nullptr; }

bool handledBySystem(const _EXCEPTION_POINTERS* info) {
    const CONTEXT* fault = info->ContextRecord;
    const ULONG_PTR record = innermostRecord();
#ifdef _WIN64
    CONTEXT context = *fault;
    for (int depth = 0; depth < 256; ++depth) {
        HMODULE module = moduleOf(context.Rip);
        if (!module || !isSystemModule(module)) return false;
        PEXCEPTION_ROUTINE handler;
        if (!stepToCaller(context, handler)) return false;
        // This frame has a handler, or a handler record lies within it.
        if (handler || (record && record < context.Rsp)) return true;
    }
    return false;
#else
    if (!record || !onStack(record, sizeof(EXCEPTION_REGISTRATION_RECORD))) return false;
    HMODULE module = moduleOf(fault->Eip);
    if (!module || !isSystemModule(module)) return false;
    // Without unwind tables: a return address into the program between the fault and the innermost
    // handler record means own code is in between.
    for (ULONG_PTR at = fault->Esp; at + 4 <= record; at += 4)
        if (inOwnImage(*reinterpret_cast<const ULONG_PTR*>(at))) return false;
    HMODULE handler = moduleOf(reinterpret_cast<ULONG_PTR>(
        reinterpret_cast<const EXCEPTION_REGISTRATION_RECORD*>(record)->Handler));
    return handler && isSystemModule(handler);
#endif
}

void describeFault(const _EXCEPTION_POINTERS* info, char* text, size_t size) {
    if (!size) return;
    text[0] = 0;
    Writer out{text, size, 0};
    const EXCEPTION_RECORD* exception = info->ExceptionRecord;
    const char* name = faultName(exception->ExceptionCode);
    out.add("exception 0x%08lx (%s", exception->ExceptionCode, name ? name : "not a processor fault");
    if (exception->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && exception->NumberParameters >= 2) {
        const ULONG_PTR kind = exception->ExceptionInformation[0];
        out.add(", %s 0x%llx", kind == 0 ? "reading" : kind == 8 ? "executing" : "writing",
                (unsigned long long)exception->ExceptionInformation[1]);
    }
    out.add(") in thread %lu\n", GetCurrentThreadId());
    const ULONG_PTR at = reinterpret_cast<ULONG_PTR>(exception->ExceptionAddress);
    out.place("at", at);
#ifdef _WIN64
    CONTEXT context = *info->ContextRecord;
    PEXCEPTION_ROUTINE handler;
    // The walk ends at the first frame outside every module (no tables to go on with).
    for (int depth = 0; depth < 40 && stepToCaller(context, handler) && out.place("from", context.Rip); ++depth) {
    }
#endif
}
