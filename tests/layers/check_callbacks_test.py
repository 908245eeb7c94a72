#!/usr/bin/env python3
"""The callback check on a copy of the program's sources: every site of its table handed over plain is
named, and so are a new callback handed over plain (under each spelling of the convention), a callback
of the table handed over plain from another file, and a guarded one the table does not list."""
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


def run(root):
    done = subprocess.run([sys.executable, SCRIPT, root], stdout=subprocess.PIPE, universal_newlines=True)
    return done.returncode, [line for line in done.stdout.splitlines() if not line.startswith('check_callbacks:')]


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
        self.assertEqual(run(self.root), (0, []))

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
        planted = 'gui/kernel/planted.cpp'
        with open(os.path.join(self.root, planted), 'w') as f:
            f.write('\n'.join([
                '// enumPlanted is handed over below; "enumPlanted" in a comment or a text is no handing.',
                'BOOL CALLBACK enumPlanted(HWND, LPARAM) { return TRUE; }',
                'LRESULT CALLBACK hookPlanted(int code, WPARAM w, LPARAM l) { return 0; }',
                'void walk() {',
                '    enumPlanted(nullptr, 0);',
                '    const char* name = "enumPlanted";',
                '    EnumWindows(enumPlanted, 0);',
                '    SetWindowsHookExA(WH_CBT, guardedCallback<hookPlanted>, nullptr, 0);',
                '}',
            ]) + '\n')
        code, named = run(self.root)
        self.assertEqual(code, 1)
        self.assertEqual(named, [
            planted + ':7: enumPlanted handed to the system without its guard',
            planted + ':8: hookPlanted is handed over guarded but not listed in the table of check_callbacks.py',
        ])

    def test_each_spelling_of_the_convention_and_each_file_is_seen(self):
        # (file planted, its lines, the line number handing a callback over plain, the callback)
        rows = [
            ('gui/kernel/planted.cpp', ['BOOL WINAPI enumPlanted(HWND, LPARAM) { return TRUE; }',
                                        'void walk() { EnumWindows(enumPlanted, 0); }'], 2, 'enumPlanted'),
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
            # The table's device callback, handed over plain from another file than its site.
            ('mm/planted.cpp', ['#include "mm/wave_device.h"',
                                'void open(HWAVEOUT* out, WAVEFORMATEX* format) {',
                                '    waveOutOpen(out, 0, format, (DWORD_PTR)waveCallbackThunk, 0, CALLBACK_FUNCTION);',
                                '}'], 3, 'waveCallbackThunk'),
        ]
        for planted, lines, line, name in rows:
            with self.subTest(planted=lines[0]):
                with open(os.path.join(self.root, planted), 'w') as f:
                    f.write('\n'.join(lines) + '\n')
                try:
                    self.assertEqual(run(self.root), (1, ['%s:%d: %s handed to the system without its guard'
                                                          % (planted, line, name)]))
                finally:
                    os.remove(os.path.join(self.root, planted))


if __name__ == '__main__':
    unittest.main()
