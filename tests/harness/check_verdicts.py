#!/usr/bin/env python3
"""Checks what ctest reports of a test program's run: the probe programs run through ctest under the
registration of the build's real test programs (core_tests: the runner, the emulator and the
properties), one case at a time, and each case's result and the words of the program and the runner
are compared with what they must be.

usage: check_verdicts.py BUILD_DIR CTEST

Runs inside ./dev test (WINEPREFIX set). The case whose Wine server is ended from outside runs on a
prefix of its own beside the build's (its drive shared, its registry copied), so the build's server
and the programs on it run on; its desktop is brought up first by the keeper, as ./dev brings up the
build's. The case of a desktop without explorer runs on a second such prefix, where explorer cannot
start.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

PASSED, FAILED, SKIPPED = 'Passed', 'Failed', 'Skipped'
NO_VERDICT = 'without its verdict'

# name, program, gtest filter flag, environment, result, words of the output (the program's and the runner's)
CASES = [
    ('passes', 'harness_probe', 'Probe.Passes', {}, PASSED, ['test run passed: 1 test ran and passed']),
    ('passes_with_a_skip', 'harness_probe', 'Probe.Passes:Probe.SkipsItself', {}, PASSED,
     ['test run passed: 1 test ran and passed, 1 skipped']),
    ('fails', 'harness_probe', 'Probe.Fails', {}, FAILED, ['test run FAILED: 1 of the 1 tests that ran failed: Probe.Fails']),
    ('forged_pass_then_fails', 'harness_probe', 'Probe.ForgesThePassLineThenFails', {}, FAILED,
     ['[  FAILED  ]', 'test run FAILED: 1 of the 1 tests that ran failed']),
    ('forged_pass_then_crashes', 'harness_probe', 'Probe.ForgesThePassLineThenCrashes', {}, FAILED,
     ['crash: ', NO_VERDICT]),
    ('echoed_pass_then_ends_silently', 'harness_probe', 'Probe.EchoesAPassingRunThenEnds', {}, FAILED,
     ['test run passed: 1 test ran and passed',
      'test run FAILED: the program ended with exit code 0 without its verdict']),
    ('fails_then_exits_with_the_skip_code', 'harness_probe', 'Probe.Fails:Probe.ExitsWithTheSkipCode', {}, FAILED,
     ['[  FAILED  ] Probe.Fails', 'test run FAILED: the program ended with exit code 77 without its verdict']),
    ('failure_report_then_skips', 'harness_probe', 'Probe.ReportsAFailureThenSkips', {}, FAILED,
     ['test run FAILED: its output holds a failure report ("[  FAILED  ]") before "test run skipped: each of the 1 '
      'selected tests skipped itself"']),
    ('faults_at_the_end', 'harness_probe', 'Probe.FaultsAtTheEnd', {}, FAILED,
     ["test run FAILED: a processor fault was raised at the program's end", NO_VERDICT]),
    ('first_result_makes_no_thread', 'harness_probe', 'Probe.RecordsItsFirstResultWithoutAThread', {}, PASSED,
     ['test run passed: 1 test ran and passed']),
    ('skips_itself', 'harness_probe', 'Probe.SkipsItself', {}, SKIPPED,
     ['test run skipped: each of the 1 selected tests skipped itself']),
    ('filter_selects_nothing', 'harness_probe', 'Nothing.*', {}, SKIPPED,
     ['test run skipped: the filter "Nothing.*" selects none of the program\'s 15 tests']),
    ('filter_from_environment_selects_nothing', 'harness_probe', None, {'GTEST_FILTER': 'Nothing.*'}, SKIPPED,
     ['test run skipped: the filter "Nothing.*" selects none']),
    ('program_without_tests', 'harness_empty', None, {}, FAILED,
     ['test run FAILED: no test ran, and no filter was given (the program has 0 tests)']),
    ('overflows_its_stack_in_a_window_procedure', 'harness_probe', 'Probe.OverflowsItsStackInAWindowProcedure', {},
     FAILED, ['processor fault: exception 0xc00000fd (stack overflow) in thread',
              'test run FAILED: the program ended with exit code 253 without its verdict']),
    # The end's wait for a thread still starting fails the run with its reason, at the limit that the
    # probe shortened to 3 s; on 32-bit Wine the program may then be ended by the signal of a thread
    # still starting, after its line (which the runner quotes).
    ('leaves_a_thread_starting', 'harness_probe', 'Probe.LeavesAThreadStarting', {}, FAILED,
     ["had not finished its start when the wait for it reached the tests' limit of 3000 ms"]),
    ('leaves_a_thread_starting_under_a_reused_id', 'harness_probe', 'Probe.LeavesAThreadStartingUnderTheIdOfAKilledOne',
     {}, FAILED, ["had not finished its start when the wait for it reached the tests' limit of 3000 ms"]),
    ('fills_the_list_of_started_threads', 'harness_probe', 'Probe.FillsTheListOfStartedThreads', {}, FAILED,
     ["test run FAILED: the list of the program's started threads (1024 places) was full"]),
    ('wine_server_ended', 'harness_probe', 'Probe.WaitsToBeEnded', {'own_prefix': 'kept'}, FAILED,
     ['[ RUN      ] Probe.WaitsToBeEnded', NO_VERDICT]),
    # Wine makes the desktop itself, without a display: the program says so before its first test.
    ('desktop_without_explorer', 'harness_probe', 'Probe.Passes', {'own_prefix': 'without_explorer'}, FAILED,
     ['test run FAILED: the desktop has no explorer, so no window can be made on it']),
]


def registration(build):
    """The command before the program (the runner and the emulator) and the properties ctest gives
    core_tests, from the build's test file."""
    text = open(os.path.join(build, 'CTestTestfile.cmake')).read()
    command = re.search(r'^add_test\(\[=\[core_tests\]=\] (.*)\)$', text, re.M)
    properties = re.search(r'^set_tests_properties\(\[=\[core_tests\]=\] PROPERTIES (.*)\)$', text, re.M)
    words = re.findall(r'"([^"]*)"', command.group(1)) if command else []
    if not words or not words[-1].endswith('core_tests.exe') or not properties:
        sys.exit('check_verdicts: core_tests is not registered in %s/CTestTestfile.cmake' % build)
    return words[:-1], properties.group(1)


def own_prefix(shared, folder):
    """A prefix beside the shared one: its drive shared, its registry and devices copied."""
    os.makedirs(folder)
    os.symlink(os.path.join(shared, 'drive_c'), os.path.join(folder, 'drive_c'))
    shutil.copytree(os.path.join(shared, 'dosdevices'), os.path.join(folder, 'dosdevices'), symlinks=True)
    for name in ('system.reg', 'user.reg', 'userdef.reg', '.update-timestamp'):
        if os.path.exists(os.path.join(shared, name)):
            shutil.copy2(os.path.join(shared, name), os.path.join(folder, name))


def wineserver_of(emulator):
    """The server that goes with the emulator (wine64 with wineserver64)."""
    folder, name = os.path.split(emulator)
    server = os.path.join(folder, name.replace('wine', 'wineserver', 1))
    return server if os.path.exists(server) else shutil.which('wineserver')


def keep_desktop(emulator, build, prefix, log):
    """Brings up the prefix's desktop through the keeper, which stays until the prefix's server ends;
    None once it is ready, else what the keeper said."""
    keeper = subprocess.Popen([emulator, os.path.join(build, 'desktop_keeper.exe')], env=dict(os.environ, WINEPREFIX=prefix),
                              stdin=subprocess.DEVNULL, stdout=open(log, 'w'), stderr=subprocess.STDOUT)
    # The keeper ends its own wait at the limit of a stuck wait.
    while True:
        said = open(log, errors='replace').read()
        if 'desktop ready: ' in said:
            return None
        if keeper.poll() is not None:
            return said.strip() or 'the keeper ended with status %d' % keeper.returncode
        time.sleep(0.1)


def test_file(build, launcher, properties, prefixes, ready):
    lines = []
    for name, program, flag, env, *_ in CASES:
        args = ['"%s"' % word for word in launcher + [os.path.join(build, program + '.exe')]]
        if flag is not None:
            args.append('"--gtest_filter=%s"' % flag)
        environment = ['%s=%s' % (k, v) for k, v in env.items() if k != 'own_prefix']
        if env.get('own_prefix') == 'kept':
            environment += ['WINEPREFIX=' + prefixes['kept'], 'RAVO_PROBE_READY=' + ready]
        elif env.get('own_prefix') == 'without_explorer':
            # Added to the overrides (";" within a value of the property is escaped).
            overrides = [part for part in os.environ.get('WINEDLLOVERRIDES', '').split(';') if part]
            environment += ['WINEPREFIX=' + prefixes['without_explorer'],
                            'WINEDLLOVERRIDES=' + '\\;'.join(overrides + ['explorer.exe=d'])]
        lines.append('add_test([=[%s]=] %s)' % (name, ' '.join(args)))
        extra = ' ENVIRONMENT "%s"' % ';'.join(environment) if environment else ''
        lines.append('set_tests_properties([=[%s]=] PROPERTIES %s%s)' % (name, properties, extra))
    return '\n'.join(lines) + '\n'


def end_server_when_ready(server, prefix, ready, done):
    """Ends the own prefix's Wine server once the probe says that it runs."""
    while not done.is_set():
        if os.path.exists(ready):
            time.sleep(0.5)
            subprocess.run([server, '-k'], env=dict(os.environ, WINEPREFIX=prefix),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            return
        time.sleep(0.1)


def results(console):
    """name -> (result, ctest's reason) from ctest's lines."""
    found = {}
    line = re.compile(r'Test +#\d+: (\S+) \.+ *(\*\*\*)?(Passed|Failed|Skipped|Not Run|Timeout|Exception)(.*)$', re.M)
    for m in line.finditer(console):
        found[m.group(1)] = (m.group(3), m.group(4).strip())
    return found


def outputs(log):
    """name -> the program's output, from ctest's log."""
    found = {}
    for m in re.finditer(r'^\d+/\d+ Test: (\S+)\n.*?^Output:\n-+\n(.*?)<end of output>', log, re.M | re.S):
        found[m.group(1)] = m.group(2)
    return found


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    build, ctest = sys.argv[1], sys.argv[2]
    shared = os.environ.get('WINEPREFIX')
    if not shared:
        sys.exit('check_verdicts: no WINEPREFIX: run it through ./dev test')
    launcher, properties = registration(build)
    work = tempfile.mkdtemp(prefix='verdicts_', dir=build)
    prefixes = {kind: os.path.join(work, kind) for kind in ('kept', 'without_explorer')}
    prefix, ready = prefixes['kept'], os.path.join(work, 'ready')
    server = wineserver_of(launcher[-1])
    finished = threading.Event()
    try:
        for own in prefixes.values():
            own_prefix(shared, own)
        not_kept = keep_desktop(launcher[-1], build, prefix, os.path.join(work, 'keeper'))
        if not_kept:
            print('check_verdicts: the desktop of %s did not come: %s' % (prefix, not_kept))
            return 1
        os.makedirs(os.path.join(work, 'cases'))
        with open(os.path.join(work, 'cases', 'CTestTestfile.cmake'), 'w') as f:
            f.write(test_file(build, launcher, properties, prefixes, ready))
        ender = threading.Thread(target=end_server_when_ready, args=(server, prefix, ready, finished))
        ender.start()
        env = {k: v for k, v in os.environ.items() if k not in ('GTEST_FILTER', 'CTEST_PARALLEL_LEVEL')}
        run = subprocess.run([ctest, '--test-dir', os.path.join(work, 'cases'), '--timeout', '300'], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        finished.set()
        ender.join()
        log_path = os.path.join(work, 'cases', 'Testing', 'Temporary', 'LastTest.log')
        log = open(log_path, errors='replace').read() if os.path.exists(log_path) else ''
        got, said = results(run.stdout), outputs(log)
        faults = []
        for name, _, _, _, result, words in CASES:
            if name not in got:
                faults.append('%s: not run by ctest' % name)
                continue
            if got[name][0] != result:
                faults.append('%s: ctest reports %s %s; expected %s' % (name, got[name][0], got[name][1], result))
            for word in words:
                if word not in said.get(name, ''):
                    faults.append('%s: the output lacks "%s"; it is:\n%s' % (name, word, said.get(name, '(none)')))
        print(run.stdout)
        if faults:
            print('check_verdicts: cases judged wrongly:')
            print('\n'.join(faults))
            return 1
        print('check_verdicts: every case was judged as it must be')
        return 0
    finally:
        finished.set()
        for own in prefixes.values():
            for option in ('-k', '-w'):
                subprocess.run([server, option], env=dict(os.environ, WINEPREFIX=own), stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
