#!/usr/bin/env python3
"""Checks the stack frame of every function of a binary whose name holds NAME: the bytes it takes of the
stack below its return address (its pushes and its subtraction from the stack pointer) are at most
LIMIT. The tests' overflows recurse through such a function; 32-bit Wine cannot hand an overflow through
frames of about 2.3 KB and more without a stack probe to the program (the thread then vanishes).

usage: check_frames.py OBJDUMP NM BINARY NAME LIMIT
"""
import re
import subprocess
import sys


def frame_bytes(lines, word):
    """The bytes a call takes: the pushes before its first call and every subtraction from the stack
    pointer (a shrink-wrapped one may come after a branch)."""
    taken, calling = 0, False
    for line in lines:
        instruction = line.split('\t')[-1].strip()
        calling = calling or re.match(r'call', instruction) is not None
        if not calling and re.match(r'push[lq]?\s', instruction):
            taken += word
        m = re.match(r'sub[lq]?\s+\$0x([0-9a-f]+),%[re]sp$', instruction)
        if m:
            taken += int(m.group(1), 16)
    return taken


def main():
    objdump, nm, binary, name, limit = sys.argv[1:6]
    limit = int(limit)
    symbols = subprocess.run([nm, binary], capture_output=True, text=True, check=True).stdout
    functions = sorted({line.split()[-1] for line in symbols.splitlines()
                        if name in line and line.split()[-2:-1] in (['t'], ['T'])})
    if not functions:
        sys.exit('check_frames: %s has no function named like %s (stripped?)' % (binary, name))
    header = subprocess.run([objdump, '-f', binary], capture_output=True, text=True, check=True).stdout
    word = 8 if 'x86-64' in header else 4
    failed = False
    for function in functions:
        text = subprocess.run([objdump, '-d', '--no-show-raw-insn', '--disassemble=' + function, binary],
                              capture_output=True, text=True, check=True).stdout
        lines = [l for l in text.split('<%s>:' % function, 1)[-1].splitlines() if '\t' in l]
        if not lines:
            sys.exit('check_frames: no code of %s in %s' % (function, binary))
        taken = frame_bytes(lines, word)
        if taken > limit:
            print('check_frames: %s in %s takes %d bytes of stack a call, more than %d' % (function, binary, taken, limit))
            failed = True
    sys.exit(1 if failed else 0)


if __name__ == '__main__':
    main()
