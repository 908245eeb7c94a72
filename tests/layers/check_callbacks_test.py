#!/usr/bin/env python3
"""The callback check on a copy of the program's sources: every site of its table handed over plain is
named, and so are a new callback handed over plain (under each spelling of the convention, learned from
each compiler the check learns from), a callback of the table handed over plain from another file, a
plain hook named as one handed plain by design in another file, a stale entry of the table of plain
ones, and a guarded one the table does not list."""
import contextlib
import io
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, '..', '..')
SCRIPT = os.path.join(ROOT, 'cmake', 'check_callbacks.py')
sys.path.insert(0, os.path.dirname(SCRIPT))
import check_callbacks  # noqa: E402


def run(root, compilers=()):
    """The check's exit code and the faults it named; in this process, so that what it learned from the
    compilers is learned once."""
    out = io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(io.StringIO()):
        code = check_callbacks.main([root] + list(compilers))
    return code, out.getvalue().splitlines()


class CheckCallbacks(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.TemporaryDirectory()
        self.root = self.temp.name
        for folder in check_callbacks.PROGRAM_FOLDERS:
            shutil.copytree(os.path.join(ROOT, folder), os.path.join(self.root, folder),
                            ignore=shutil.ignore_patterns('*.texts', '*.bmp', '*.ico', '*.rc'))

    def tearDown(self):
        self.temp.cleanup()

    def edit(self, path, change):
        with open(os.path.join(self.root, path), encoding='latin-1') as f:
            text = f.read()
        with open(os.path.join(self.root, path), 'w', encoding='latin-1') as f:
            f.write(change(text))

    def test_the_copy_passes(self):
        done = subprocess.run([sys.executable, SCRIPT, self.root], stdout=subprocess.PIPE, universal_newlines=True)
        self.assertEqual((done.returncode, done.stdout), (0, ''))

    def test_each_site_handed_over_plain_is_named(self):
        expected = []
        for path, name in check_callbacks.SITES:
            with open(os.path.join(self.root, path), encoding='latin-1') as f:
                for number, line in enumerate(f, 1):
                    if 'guardedCallback<%s>' % name in line:
                        expected.append('%s:%d: %s handed to the system without its guard' % (path, number, name))
            expected.append('%s: %s of the table is not handed over guarded here' % (path, name))
            self.edit(path, lambda text: text.replace('guardedCallback<%s>' % name, name))
        code, named = run(self.root)
        self.assertEqual(code, 1)
        self.assertEqual(sorted(named), sorted(expected))

    def test_an_unlisted_callback_is_named(self):
        planted = {
            'gui/kernel/planted.cpp': [
                '// enumPlanted is handed over below; "enumPlanted" in a comment or a text is no handing.',
                'BOOL CALLBACK enumPlanted(HWND, LPARAM) { return TRUE; }',
                'LRESULT CALLBACK hookPlanted(int code, WPARAM w, LPARAM l) { return 0; }',
                'void walk() {',
                '    enumPlanted(nullptr, 0);',
                '    const char* name = "enumPlanted";',
                '    EnumWindows(enumPlanted, 0);',
                '    SetWindowsHookExA(WH_CBT, guardedCallback<hookPlanted>, nullptr, 0);',
                '}',
            ],
            # A callback declared in a header is looked for where the header is included, directly or not;
            # one defined in a source file only there.
            'gui/kernel/planted_calls.h': ['BOOL CALLBACK enumDeclared(HWND, LPARAM);'],
            'gui/kernel/planted_more.h': ['#include "planted_calls.h"'],
            'gui/kernel/planted_user.cpp': ['#include "gui/kernel/planted_more.h"',
                                            'void walk() { EnumWindows(enumDeclared, 0); }'],
            'gui/kernel/planted_other.cpp': ['int enumDeclared = 0, enumPlanted = enumDeclared;'],
        }
        for path, lines in planted.items():
            with open(os.path.join(self.root, path), 'w') as f:
                f.write('\n'.join(lines) + '\n')
        code, named = run(self.root)
        self.assertEqual(code, 1)
        self.assertEqual(named, [
            'gui/kernel/planted.cpp:7: enumPlanted handed to the system without its guard',
            'gui/kernel/planted.cpp:8: hookPlanted is handed over guarded but not listed in the table of '
            'check_callbacks.py',
            'gui/kernel/planted_user.cpp:2: enumDeclared handed to the system without its guard',
        ])

    def test_each_spelling_of_the_convention_and_each_file_is_seen(self):
        compilers = check_callbacks.installed_compilers()
        self.assertTrue(compilers, 'no compiler to learn from')
        enum = 'void walk() { EnumWindows(enumPlanted, 0); }'
        # (file planted, its lines, the line number handing a callback over plain, the callback)
        rows = [
            ('gui/kernel/planted.cpp', ['BOOL WINAPI enumPlanted(HWND, LPARAM) { return TRUE; }', enum], 2,
             'enumPlanted'),
            ('gui/kernel/planted.cpp', ['LRESULT __stdcall hookPlanted(int, WPARAM, LPARAM) { return 0; }',
                                        'void hook() {',
                                        '    SetWindowsHookExA(WH_CBT, hookPlanted, nullptr, 0);',
                                        '}'], 3, 'hookPlanted'),
            ('gui/kernel/planted.cpp', ['static BOOL APIENTRY enumPlanted(HWND, LPARAM);',
                                        'void walk() { EnumChildWindows(nullptr, &enumPlanted, 0); }'], 2,
             'enumPlanted'),
            ('gui/kernel/planted.cpp', ['#define PLANTED_CALL __attribute__((stdcall))',
                                        'struct Planted { static int PLANTED_CALL hookPlanted(int, WPARAM, LPARAM); };',
                                        'void hook() { SetWindowsHookExA(WH_CBT, Planted::hookPlanted, nullptr, 0); }'],
             3, 'hookPlanted'),
            # Spellings the system's headers define, and the attribute's other forms.
            ('gui/kernel/planted.cpp', ['BOOL pascal enumPlanted(HWND, LPARAM) { return TRUE; }', enum], 2,
             'enumPlanted'),
            ('gui/kernel/planted.cpp', ['BOOL RPC_ENTRY enumPlanted(HWND, LPARAM);', enum], 2, 'enumPlanted'),
            ('gui/kernel/planted.cpp', ['BOOL __RPC_USER enumPlanted(HWND, LPARAM);', enum], 2, 'enumPlanted'),
            ('mm/planted.cpp', ['#include <msacm.h>',
                                'BOOL ACMAPI collectPlanted(HACMDRIVERID, DWORD_PTR, DWORD) { return TRUE; }',
                                'void list() { acmDriverEnum(collectPlanted, 0, 0); }'], 3, 'collectPlanted'),
            ('gui/kernel/planted.cpp', ['STDAPI_(BOOL) enumPlanted(HWND, LPARAM);', enum], 2, 'enumPlanted'),
            ('gui/kernel/planted.cpp', ['[[gnu::stdcall]] BOOL enumPlanted(HWND, LPARAM);', enum], 2, 'enumPlanted'),
            ('gui/kernel/planted.cpp', ['[[nodiscard, gnu::__stdcall__]] BOOL enumPlanted(HWND, LPARAM);', enum], 2,
             'enumPlanted'),
            ('gui/kernel/planted.cpp', ['BOOL enumPlanted [[using gnu: stdcall]] (HWND, LPARAM);', enum], 2,
             'enumPlanted'),
            ('gui/kernel/planted.cpp', ['BOOL __attribute__((stdcall, unused)) enumPlanted(HWND, LPARAM);', enum], 2,
             'enumPlanted'),
            ('gui/kernel/planted.cpp', ['BOOL enumPlanted(HWND, LPARAM) __attribute((aligned(4), __stdcall__));',
                                        enum], 2, 'enumPlanted'),
            ('gui/kernel/planted.cpp', ['BOOL __declspec(stdcall) enumPlanted(HWND, LPARAM);', enum], 2,
             'enumPlanted'),
            # A plain hook named as a callback that is handed over plain by design in another file.
            ('gui/kernel/planted.cpp', ['#include "core/processor_fault.h"',
                                        'static LRESULT CALLBACK run(int, WPARAM, LPARAM) { return 0; }',
                                        'void hook() { SetWindowsHookExA(WH_CBT, run, nullptr, 0); }'], 3, 'run'),
            # The table's device callback, handed over plain from another file than its site.
            ('mm/planted.cpp', ['#include "mm/wave_device.h"',
                                'void open(HWAVEOUT* out, WAVEFORMATEX* format) {',
                                '    waveOutOpen(out, 0, format, (DWORD_PTR)waveCallbackThunk, 0, CALLBACK_FUNCTION);',
                                '}'], 3, 'waveCallbackThunk'),
        ]
        # Each row in a file of its own, all at once.
        expected = []
        for number, (planted, lines, line, name) in enumerate(rows):
            planted = planted.replace('.cpp', '_%d.cpp' % number)
            with open(os.path.join(self.root, planted), 'w') as f:
                f.write('\n'.join(lines) + '\n')
            expected.append('%s:%d: %s handed to the system without its guard' % (planted, line, name))
        for compiler in compilers:
            with self.subTest(compiler=compiler):
                self.assertEqual(run(self.root, [compiler]), (1, sorted(expected)))

    def test_a_callback_handed_plain_by_design_that_is_renamed_is_named(self):
        path = 'core/processor_fault.cpp'
        with open(os.path.join(self.root, path), encoding='latin-1') as f:
            handed = [number for number, text in enumerate(f, 1) if 'overflowEndMain,' in text]
        self.edit(path, lambda text: text.replace('overflowEndMain', 'overflowReportMain'))
        self.assertEqual(run(self.root), (1, [
            '%s: overflowEndMain of the table of plain ones is not declared with the convention here' % path,
            '%s:%d: overflowReportMain handed to the system without its guard' % (path, handed[0]),
        ]))


if __name__ == '__main__':
    unittest.main()
