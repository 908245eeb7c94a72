#include "tests/support/memory_probe.h"

// A word of the image's data; the registers get its address or one inside the call's own code.
extern "C" int g_imageWord;
int g_imageWord = 0;

#ifdef _WIN64
asm(R"(
    .text
    .globl probeWithImageWords
    .def probeWithImageWords; .scl 2; .type 32; .endef
    .seh_proc probeWithImageWords
probeWithImageWords:
    pushq %rbx
    .seh_pushreg %rbx
    pushq %rsi
    .seh_pushreg %rsi
    pushq %rdi
    .seh_pushreg %rdi
    subq $32, %rsp
    .seh_stackalloc 32
    .seh_endprologue
    movq %rcx, %rax
    movq %rdx, %rcx
    movq %r8, %rdx
    leaq g_imageWord(%rip), %rbx
    leaq probeWithImageWords(%rip), %rsi
    movq %rbx, %rdi
    movq %rsi, %r8
    movq %rbx, %r9
    movq %rsi, %r10
    movq %rbx, %r11
    callq *%rax
    nop
    addq $32, %rsp
    popq %rdi
    popq %rsi
    popq %rbx
    ret
    .seh_endproc
)");
#else
// cdecl: probe at 16(%esp) once three registers are saved, then address and bytes; the probe is
// stdcall and takes its two arguments off the stack.
asm(R"(
    .text
    .globl _probeWithImageWords
    .def _probeWithImageWords; .scl 2; .type 32; .endef
_probeWithImageWords:
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl 24(%esp)
    pushl 24(%esp)
    movl $_g_imageWord, %eax
    movl $_probeWithImageWords, %ecx
    movl %eax, %edx
    movl %ecx, %ebx
    movl %eax, %esi
    movl %ecx, %edi
    call *24(%esp)
    popl %edi
    popl %esi
    popl %ebx
    ret
)");
#endif

namespace {
template <typename F>
MemoryProbe asProbe(F function) {
    return reinterpret_cast<MemoryProbe>(reinterpret_cast<void (*)()>(function));
}
}  // namespace

const std::vector<NamedProbe>& memoryProbes() {
    static const std::vector<NamedProbe> probes{{"IsBadReadPtr", asProbe(IsBadReadPtr)},
                                               {"IsBadWritePtr", asProbe(IsBadWritePtr)},
                                               {"IsBadStringPtrA", asProbe(IsBadStringPtrA)}};
    return probes;
}
