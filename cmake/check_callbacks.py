#!/usr/bin/env python3
"""Checks that the program hands each callback of its own to the system inside its guard.

usage: check_callbacks.py SOURCE_ROOT

A function the system calls back (a hook, an enumeration or drawing callback, a dialog hook, a
subclassed window's procedure, a device callback) is handed over as guardedCallback<f>
(core/processor_fault.h), never as f: only the guard frame sees a fault that the system would swallow
in its callback. A callback named in the program's sources other than where it is declared, called or
wrapped so is handed over plain. The check names:
- each plain handing, in any file, of a callback of SITES and of a function of the program's defined
  with the system's callback convention under any of its spellings (CALLBACK, WINAPI, __stdcall,
  APIENTRY, a macro of the sources that stands for one, ...), those handed plain by design aside;
- each callback of SITES never handed over guarded in its file (the table is stale);
- each guardedCallback<f> of the program's that SITES does not list.
It prints them as "file:line: what" and exits with 1 when there is one.
"""
import os
import re
import sys

# The program's callbacks handed to the system, each with the file that hands it over.
SITES = [
    ('gui/dialogs/file_dialog_run.cpp', 'checkBoxHook'),
    ('gui/dialogs/file_dialog_run.cpp', 'chooserFrameProcedure'),
    ('gui/dialogs/file_dialog_run.cpp', 'chooserHook'),
    ('gui/frame/progress_line.cpp', 'watchBoxCreation'),
    ('gui/menus/grip_tracker.cpp', 'storeEach'),
    ('gui/menus/grip_tracker.cpp', 'tellEach'),
    ('gui/paint/gui_settings.cpp', 'invalidateToolkitWindow'),
    ('gui/paint/paint_composite.cpp', 'paintContentState'),
    ('mm/acm_drivers.cpp', 'collectDriver'),
    ('mm/acm_drivers.cpp', 'offerFormat'),
    ('mm/wave_device.cpp', 'waveCallbackThunk'),
]
# Callbacks handed over as they are, by design: the toolkit's two window procedures run each message
# through the guard themselves (windowProcedureGuard); vectored exception handlers; the guard's own
# entry; the program's thread routines and its unhandled-exception filter, which no system code runs
# inside a handler that swallows faults (a fault there reaches the fault path).
HANDED_PLAIN = {
    'childWindowProc', 'parentWindowProc',
    'faultHandler', 'faultInProcedure', 'endOnOverflow',
    'run',
    'threadObjectMain', 'waveOutWorkerEntry', 'waveInWorkerEntry', 'threadMain', 'overflowEndMain',
    'reportUnhandled',
}

PROGRAM_FOLDERS = ['core', 'gui', 'mm', 'engine', 'app', 'editor', 'spectrum', 'tools', 'setup', 'shell']
SOURCE_SUFFIXES = ('.h', '.hpp', '.c', '.cpp')
COMMENT_OR_TEXT = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
# The system's spellings of the callback convention (__stdcall on 32-bit, the only one on 64-bit).
CONVENTIONS = ['CALLBACK', 'WINAPI', 'APIENTRY', 'APIPRIVATE', 'PASCAL', 'NTAPI', 'WSAAPI', 'STDMETHODCALLTYPE',
               'STDAPICALLTYPE', '__stdcall', '_stdcall', r'__attribute__\s*\(\s*\(\s*(?:__)?stdcall(?:__)?\s*\)\s*\)']
PREPROCESSOR_LINE = re.compile(r'[ \t]*#')
MACRO = re.compile(r'^[ \t]*#[ \t]*define[ \t]+(\w+)[ \t]+(.*?)[ \t]*$', re.M)
GUARDED = re.compile(r'\bguardedCallback\s*<\s*(\w+)\s*>')
CALL_AFTER = re.compile(r'\s*\(')
GUARD_BEFORE = re.compile(r'\bguardedCallback\s*<\s*$')
WRAP_END = re.compile(r'\s*>')


def blanked(text):
    """The text with its comments and literals turned to spaces, its lines kept."""
    return COMMENT_OR_TEXT.sub(lambda m: re.sub(r'[^\n]', ' ', m.group(0)), text)


def program_sources(root):
    """{path relative to the root: its text, blanked}."""
    sources = {}
    for top in PROGRAM_FOLDERS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    path = os.path.join(folder, name)
                    with open(path, encoding='latin-1') as f:
                        sources[os.path.relpath(path, root).replace(os.sep, '/')] = blanked(f.read())
    return sources


def convention(spellings):
    return '(?:%s)' % '|'.join(r'\b' + s for s in spellings)


def defined_callback(sources):
    """The pattern of a function defined or declared with the callback convention: the spelling, the
    return type's words, the name (group 1), its parameters. Macros of the sources that stand for one of
    the spellings count as spellings."""
    spellings = list(CONVENTIONS)
    while True:
        known = re.compile(r'^%s$' % convention(spellings))
        more = {m.group(1) for text in sources.values() for m in MACRO.finditer(text)
                if known.match(m.group(2)) and m.group(1) not in spellings}
        if not more:
            break
        spellings += sorted(more)
    return re.compile(r'%s(?:\s*[*&]|\s+\w+)*?\s*(?:\b\w+\s*::\s*)*\b(\w+)\s*\(' % convention(spellings))


def line_of(text, offset):
    return text.count('\n', 0, offset) + 1


def plain_handings(text, names):
    """(line, name) of each of the names neither declared, called nor wrapped in guardedCallback<...>."""
    found = []
    if not names:
        return found
    for match in re.finditer(r'\b(%s)\b' % '|'.join(map(re.escape, sorted(names))), text):
        if CALL_AFTER.match(text, match.end()):
            continue
        if GUARD_BEFORE.search(text[max(0, match.start() - 64):match.start()]) and WRAP_END.match(text, match.end()):
            continue
        found.append((line_of(text, match.start()), match.group(1)))
    return found


def check(root):
    """The faults found, a line each: "file:line: what", or "file: what" for a whole file."""
    sources = program_sources(root)
    faults = set()
    listed = set(SITES)
    for path, name in SITES:
        text = sources.get(path)
        if text is None or not any(m.group(1) == name for m in GUARDED.finditer(text)):
            faults.add((path, 0, '%s of the table is not handed over guarded here' % name))
    defined = defined_callback(sources)
    callbacks = {m.group(1) for text in sources.values() for m in defined.finditer(text)
                 if not PREPROCESSOR_LINE.match(text, text.rfind('\n', 0, m.start()) + 1)} - HANDED_PLAIN
    names = callbacks | {name for site, name in SITES}
    for path, text in sources.items():
        for line, name in plain_handings(text, names):
            faults.add((path, line, '%s handed to the system without its guard' % name))
        for match in GUARDED.finditer(text):
            if (path, match.group(1)) not in listed:
                faults.add((path, line_of(text, match.start()), '%s is handed over guarded but not listed in '
                            'the table of check_callbacks.py' % match.group(1)))
    return ['%s:%d: %s' % fault if fault[1] else '%s: %s' % (fault[0], fault[2]) for fault in sorted(faults)]


if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    found = check(sys.argv[1])
    print(''.join(line + '\n' for line in found), end='')
    sys.exit('check_callbacks: %d fault(s)' % len(found) if found else 0)
