#!/usr/bin/env python3
"""Checks that the program hands each callback of its own to the system inside its guard.

usage: check_callbacks.py SOURCE_ROOT [COMPILER ...]

A function the system calls back (a hook, an enumeration or drawing callback, a dialog hook, a
subclassed window's procedure, a device callback) is handed over as guardedCallback<f>
(core/processor_fault.h), never as f: only the guard frame sees a fault that the system would swallow
in its callback. A callback named in the program's sources other than where it is declared, called or
wrapped so is handed over plain. The check names:
- each plain handing, in any file, of a callback of SITES, and of a function of the program's defined
  or declared with the system's callback convention in the file or in a header the file includes,
  those handed plain by design (HANDED_PLAIN) aside;
- each callback of SITES never handed over guarded in its file, and each of HANDED_PLAIN not declared
  with the convention in its file (the tables are stale);
- each guardedCallback<f> of the program's that SITES does not list.
It prints them as "file:line: what" and exits with 1 when there is one.

The convention is spelled in many ways, and the compilers' headers define most of them: the check learns
them from the compilers given (by default both builds' cross compilers, those of them installed), the
macros of the headers the program includes and of the program's own sources whose expansion holds the
convention (CALLBACK, WINAPI, pascal, RPC_ENTRY, ACMAPI, STDAPI_(type), ...), and takes the attribute in
each form the compiler accepts (__attribute__((stdcall, unused)), [[gnu::__stdcall__]],
[[using gnu: stdcall]], __declspec(stdcall), before or after the declarator).
"""
import functools
import os
import re
import shutil
import subprocess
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
    ('shell/start_failure.cpp', 'keepBoxOnScreen'),
]
# Callbacks handed over as they are, by design, each with the file that declares it (the header of a
# header and source pair): the toolkit's two window procedures run each message through the guard
# themselves (windowProcedureGuard); vectored exception handlers; the guard's own entry; the program's
# thread routines and its unhandled-exception filter, which no system code runs inside a handler that
# swallows faults (a fault there reaches the fault path).
HANDED_PLAIN = [
    ('gui/kernel/window_procedure.h', 'childWindowProc'),
    ('gui/kernel/window_procedure.h', 'parentWindowProc'),
    ('mm/plugin_guard.cpp', 'faultHandler'),
    ('shell/fault_path.cpp', 'faultInProcedure'),
    ('shell/fault_path.cpp', 'endOnOverflow'),
    ('core/processor_fault.h', 'run'),
    ('core/task_queue.h', 'threadObjectMain'),
    ('mm/wave_out_player.h', 'waveOutWorkerEntry'),
    ('mm/wave_in_recorder.h', 'waveInWorkerEntry'),
    ('mm/device_worker.h', 'workerMain'),
    ('setup/update_worker.h', 'threadMain'),
    ('core/processor_fault.cpp', 'overflowEndMain'),
    ('shell/fault_path.cpp', 'reportUnhandled'),
]

PROGRAM_FOLDERS = ['core', 'gui', 'mm', 'engine', 'app', 'editor', 'spectrum', 'tools', 'setup', 'shell']
SOURCE_SUFFIXES = ('.h', '.hpp', '.c', '.cpp')
HEADER_SUFFIXES = ('.h', '.hpp')
# Both builds' compilers, each under its names; the check learns from those installed.
COMPILERS = [('i686-w64-mingw32-g++-posix', 'i686-w64-mingw32-g++'),
             ('x86_64-w64-mingw32-g++-posix', 'x86_64-w64-mingw32-g++')]
# Headers that must come first when several are included together.
FIRST_HEADERS = ['winsock2.h', 'windows.h']

COMMENT_OR_TEXT = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
# The convention's own spellings: the keyword (empty on x86_64, where the compiler ignores the
# convention; the source is checked all the same) and its short form.
KEYWORDS = ['__stdcall', '_stdcall']
ATTRIBUTE_NAMES = {'stdcall', '__stdcall__'}
GNU_NAMESPACES = {'gnu', '__gnu__'}
# An attribute list: __attribute__((...)), its spelling without the trailing underscores, [[...]], or a
# macro of the compiler's that wraps __attribute__ (__declspec).
ATTRIBUTE_KEYWORDS = ['__attribute__', '__attribute']
DEFINE = re.compile(r'[ \t]*#[ \t]*define[ \t]+(\w+)(\([^)]*\))?[ \t]*(.*?)[ \t]*$')
SYSTEM_INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*<([^>\n]+)>', re.M)
LOCAL_INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"\n]+)"', re.M)
PREPROCESSOR_LINE = re.compile(r'[ \t]*#')
IDENTIFIER = re.compile(r'\b[A-Za-z_]\w*\b')
IDENTIFIER_CHAR = re.compile(r'\w')
GUARDED = re.compile(r'\bguardedCallback\s*<\s*(\w+)\s*>')
GUARD_BEFORE = re.compile(r'\bguardedCallback\s*<\s*$')
WRAP_END = re.compile(r'\s*>')
# Words before a parenthesis that name no function.
NOT_NAMES = {'if', 'while', 'for', 'switch', 'return', 'sizeof', 'alignof', 'decltype', 'noexcept', 'throw',
             'operator', 'const', 'volatile', 'static_assert'}


def blanked(text):
    """The text with its comments and literals turned to spaces, its lines kept."""
    return COMMENT_OR_TEXT.sub(lambda m: re.sub(r'[^\n]', ' ', m.group(0)), text)


def program_sources(root):
    """{path relative to the root: its text, blanked}, {path: the files it includes as it names them}."""
    sources, includes = {}, {}
    for top in PROGRAM_FOLDERS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    path = os.path.join(folder, name)
                    with open(path, encoding='latin-1') as f:
                        text = f.read()
                    path = os.path.relpath(path, root).replace(os.sep, '/')
                    sources[path] = blanked(text)
                    includes[path] = LOCAL_INCLUDE.findall(text)
    return sources, includes


def installed_compilers():
    """The first installed name of each of COMPILERS."""
    found = []
    for names in COMPILERS:
        found += [name for name in names if shutil.which(name)][:1]
    return found


# {(compiler, headers): the definitions of its macros after the headers}, learned once per process.
LEARNED = {}


def compiler_definitions(compilers, headers):
    """The definitions of the compilers' macros after the headers, all together: the compilers not yet
    asked run side by side."""
    unit = ''.join('#include <%s>\n' % header for header in headers)
    runs = {compiler: subprocess.Popen([compiler, '-std=c++17', '-x', 'c++', '-dM', '-E', '-'],
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                       universal_newlines=True)
            for compiler in compilers if (compiler, headers) not in LEARNED}
    for compiler, run in runs.items():
        out, err = run.communicate(unit)
        if run.returncode:
            raise RuntimeError('%s could not read the headers:\n%s' % (compiler, err))
        LEARNED[compiler, headers] = set(definitions_of(out))
    return set().union(*(LEARNED[compiler, headers] for compiler in compilers))


def headers_of(sources):
    """The system headers the sources include, in an order in which they go together."""
    found = {m.group(1) for text in sources.values() for m in SYSTEM_INCLUDE.finditer(text)}
    first = [header for header in FIRST_HEADERS if header in found or header == 'windows.h']
    return tuple(first + sorted(found - set(first)))


def closing(text, start):
    """The index past the bracket that closes the one at start, or -1."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] in '([{':
            depth += 1
        elif text[i] in ')]}':
            depth -= 1
            if depth == 0:
                return i + 1
    return -1


def opening(text, end):
    """The index of the bracket that opens the one before end, or -1."""
    depth = 0
    for i in range(end - 1, -1, -1):
        if text[i] in ')]}':
            depth += 1
        elif text[i] in '([{':
            depth -= 1
            if depth == 0:
                return i
    return -1


def top_level_items(text):
    """The text split at its commas outside brackets."""
    items, depth, start = [], 0, 0
    for i, c in enumerate(text):
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
        elif c == ',' and depth == 0:
            items.append(text[start:i])
            start = i + 1
    return items + [text[start:]]


def names_the_convention(items, default_namespace=None, standard=False):
    """True when an attribute of the list is the convention."""
    for item in items:
        match = re.match(r'\s*(?:(\w+)\s*::\s*)?(\w+)', item)
        if not match or match.group(2) not in ATTRIBUTE_NAMES:
            continue
        if not standard or (match.group(1) or default_namespace) in GNU_NAMESPACES:
            return True
    return False


def attribute_wrappers(definitions):
    """The function-like macros that stand for an attribute list (__declspec(x): __attribute__((x)))."""
    return sorted(name for name, params, body in definitions
                  if params and re.fullmatch(r'\(\s*(\w+)\s*\)', params) and
                  re.fullmatch(r'__attribute(?:__)?\s*\(\s*\(\s*%s\s*\)\s*\)' % re.escape(params.strip('() \t')), body))


def normalized(text, wrappers):
    """The text with each attribute list that names the convention turned into the keyword __stdcall and
    every other one into spaces, its lines kept."""
    start = re.compile(r'(?:%s)\s*\(|\[\s*\[' % '|'.join(map(re.escape, ATTRIBUTE_KEYWORDS + list(wrappers))))
    out, done = [], 0
    for match in start.finditer(text):
        if match.start() < done or (match.start() and IDENTIFIER_CHAR.match(text, match.start() - 1) and
                                    not match.group(0).startswith('[')):
            continue
        open_at = match.start() if match.group(0).startswith('[') else match.end() - 1
        end = closing(text, open_at)
        if end < 0:
            continue
        inner = text[open_at + 1:end - 1]
        if match.group(0).startswith('['):
            # [[...]], in which "using NS:" names the namespace of every attribute.
            inner = inner.strip()
            if not (inner.startswith('[') and inner.endswith(']')):
                continue
            inner = inner[1:-1]
            using = re.match(r'\s*using\s+(\w+)\s*:(?!:)', inner)
            convention = names_the_convention(top_level_items(inner[using.end():] if using else inner),
                                              using.group(1) if using else None, True)
        elif any(match.group(0).startswith(keyword) for keyword in ATTRIBUTE_KEYWORDS):
            inner = inner.strip()
            if not (inner.startswith('(') and inner.endswith(')')):
                continue
            convention = names_the_convention(top_level_items(inner[1:-1]))
        else:
            convention = names_the_convention(top_level_items(inner))
        out.append(text[done:match.start()])
        out.append((' __stdcall ' if convention else ' ') + '\n' * text.count('\n', match.start(), end))
        done = end
    out.append(text[done:])
    return ''.join(out)


def definitions_of(text):
    """(name, parameters or None, body) of each #define line of the text."""
    found = []
    for line in text.split('\n'):
        if '#' in line and 'define' in line:
            match = DEFINE.match(line)
            if match:
                found.append(match.groups())
    return found


def macro_users(definitions, wrappers):
    """{word: the macros (name, parameters or None) whose expansion names it, their parameters aside}."""
    users = {}
    for name, params, body in definitions:
        if '__attribute' in body or '[' in body or any(w in body for w in wrappers):
            body = normalized(body, wrappers)
        for word in set(IDENTIFIER.findall(body)) - set(IDENTIFIER.findall(params or '')):
            users.setdefault(word, []).append((name, params))
    return users


@functools.lru_cache(maxsize=None)
def compiler_knowledge(compilers, headers):
    """The attribute wrappers and the macro users of the compilers' headers."""
    definitions = compiler_definitions(compilers, headers)
    wrappers = attribute_wrappers(definitions)
    return wrappers, macro_users(definitions, wrappers)


class Spellings:
    """The convention's spellings: words (the keywords, object-like macros) and function-like macros
    (followed by their arguments), learned from indexes of macro users (macro_users)."""

    def __init__(self, indexes):
        self.words = set(KEYWORDS)
        self.functions = set()
        todo = list(self.words)
        while todo:
            word = todo.pop()
            for name, params in (user for users in indexes for user in users.get(word, ())):
                if name not in self.words and name not in self.functions:
                    (self.functions if params else self.words).add(name)
                    todo.append(name)
        alternatives = [r'\b%s\b' % re.escape(w) for w in sorted(self.words, key=len, reverse=True)]
        alternatives += [r'\b%s\s*\([^()]*\)' % re.escape(f) for f in sorted(self.functions, key=len, reverse=True)]
        self.spelling = re.compile('(?:%s)' % '|'.join(alternatives))
        # The spelling, the return type's words, the qualified name (group 1), its parameters.
        self.before_name = re.compile(r'(?:\s*[*&]|\s+\w+)*?\s*(?:\b\w+\s*::\s*)*\b(\w+)\s*\(')
        # A name's call, declaration or definition: the parenthesis, spellings between.
        self.call_after = re.compile(r'\s*(?:%s\s*)*\(' % self.spelling.pattern)

    def defined(self, text):
        """The names the text defines or declares with the convention: spelled before the name, between
        the name and its parameters, or after them."""
        names = set()
        for match in self.spelling.finditer(text):
            if PREPROCESSOR_LINE.match(text, text.rfind('\n', 0, match.start()) + 1):
                continue
            forward = self.before_name.match(text, match.end())
            if forward:
                names.add(forward.group(1))
                continue
            if match.group(0) not in self.words:
                continue
            before = text[max(0, match.start() - 4096):match.start()].rstrip()
            after = text[match.end():match.end() + 64].lstrip()
            if before.endswith(')'):
                # After the parameters: "f(int) __attribute__((stdcall));".
                at = opening(before, len(before))
                name = re.search(r'(\w+)\s*$', before[:at]) if at > 0 else None
            else:
                # Between the name and the parameters: "f [[gnu::stdcall]] (int)".
                name = re.search(r'(\w+)$', before) if re.match(r'\((?!\s*[*&^])', after) else None
            if name and name.group(1) not in NOT_NAMES and not name.group(1)[0].isdigit():
                names.add(name.group(1))
        return names


def learn(sources, compilers):
    """The spellings the compilers' headers (those the sources include) and the sources define, and the
    sources with their attribute lists turned to spellings."""
    wrappers, users = compiler_knowledge(tuple(compilers), headers_of(sources))
    texts = {path: normalized(text, wrappers) for path, text in sources.items()}
    own = macro_users([d for text in texts.values() for d in definitions_of(text)], wrappers)
    return Spellings([users, own]), texts


def line_of(text, offset):
    return text.count('\n', 0, offset) + 1


def plain_handings(text, names, call_after):
    """(line, name) of each of the names neither declared, called nor wrapped in guardedCallback<...>."""
    found = []
    if not names:
        return found
    for match in re.finditer(r'\b(%s)\b' % '|'.join(map(re.escape, sorted(names))), text):
        if call_after.match(text, match.end()):
            continue
        if GUARD_BEFORE.search(text[max(0, match.start() - 64):match.start()]) and WRAP_END.match(text, match.end()):
            continue
        found.append((line_of(text, match.start()), match.group(1)))
    return found


def includers(includes):
    """A function of a header: the files that include it, directly or not."""
    included_by = {}
    for path, names in includes.items():
        for name in names:
            for target in (name, os.path.normpath(os.path.join(os.path.dirname(path), name))):
                if target in includes:
                    included_by.setdefault(target, set()).add(path)
                    break

    @functools.lru_cache(maxsize=None)
    def readers(header):
        seen, todo = set(), [header]
        while todo:
            for path in included_by.get(todo.pop(), ()):
                if path not in seen:
                    seen.add(path)
                    todo.append(path)
        return frozenset(seen)
    return readers


def declaring_file(path, name, defined):
    """The file that declares a callback defined in path: the header of its pair when that declares it."""
    stem, suffix = os.path.splitext(path)
    if suffix in HEADER_SUFFIXES:
        return path
    for header in (stem + s for s in HEADER_SUFFIXES):
        if name in defined.get(header, ()):
            return header
    return path


def check(root, compilers=None):
    """The faults found, a line each: "file:line: what", or "file: what" for a whole file."""
    sources, includes = program_sources(root)
    spellings, texts = learn(sources, installed_compilers() if compilers is None else compilers)
    faults = set()
    listed = set(SITES)
    for path, name in SITES:
        text = texts.get(path)
        if text is None or not any(m.group(1) == name for m in GUARDED.finditer(text)):
            faults.add((path, 0, '%s of the table is not handed over guarded here' % name))
    defined = {path: spellings.defined(text) for path, text in texts.items()}
    plain = set(HANDED_PLAIN)
    for path, name in HANDED_PLAIN:
        if name not in defined.get(path, ()):
            faults.add((path, 0, '%s of the table of plain ones is not declared with the convention here' % name))
    # The names to look for in each file: its callbacks and those of the headers it includes.
    seen_by = includers(includes)
    checked = {path: {name for site, name in SITES} for path in texts}
    for path, names in defined.items():
        for name in names:
            declared = declaring_file(path, name, defined)
            if (declared, name) in plain:
                continue
            for reader in {path, declared} | seen_by(declared):
                checked[reader].add(name)
    for path, text in texts.items():
        for line, name in plain_handings(text, checked[path], spellings.call_after):
            faults.add((path, line, '%s handed to the system without its guard' % name))
        for match in GUARDED.finditer(text):
            if (path, match.group(1)) not in listed:
                faults.add((path, line_of(text, match.start()), '%s is handed over guarded but not listed in '
                            'the table of check_callbacks.py' % match.group(1)))
    return ['%s:%d: %s' % fault if fault[1] else '%s: %s' % (fault[0], fault[2]) for fault in sorted(faults)]


def main(argv):
    """Runs the check on argv (SOURCE_ROOT [COMPILER ...]); the exit code."""
    if len(argv) < 1:
        print(__doc__, file=sys.stderr)
        return 2
    compilers = argv[1:] or installed_compilers()
    if not compilers:
        print('check_callbacks: no compiler to learn the convention\'s spellings from (none of %s is installed)'
              % ', '.join(names[0] for names in COMPILERS), file=sys.stderr)
        return 2
    try:
        found = check(argv[0], compilers)
    except (OSError, RuntimeError) as error:
        print('check_callbacks: %s' % error, file=sys.stderr)
        return 2
    print(''.join(line + '\n' for line in found), end='')
    if found:
        print('check_callbacks: %d fault(s)' % len(found), file=sys.stderr)
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
