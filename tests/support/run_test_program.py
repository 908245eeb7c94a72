#!/usr/bin/env python3
"""Runs a test program and gives its verdict as the exit code: 0 passed, the program's skip code
skipped, 1 failed.

usage: run_test_program.py COMMAND [ARGS...]   (the emulator, the program and its arguments)

The program's verdict comes only through a file named here for this run (RAVO_TEST_VERDICT, which the
program takes out of its environment before any test runs): its exit code and its closing line. What
the program prints cannot give it. A run passes only when that verdict says passed and the program
ended with its code; it is skipped only when the verdict says skipped, the program ended with the code
the verdict names and its output holds no failure report; anything else fails. The output is passed
on as it comes.
"""
import ctypes
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading

# A test's failure and a processor fault (tests/support/test_support.cpp), wherever they stand.
FAILURE_REPORT = re.compile(rb'\[  FAILED  \]|crash: ')
# How long the output may still come once the program ended (Wine's services started by the program
# hold its pipe open).
DRAIN_SECONDS = 5


def die_with_parent():
    """The program is killed with this runner (ctest's time-out kills the runner)."""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


class Relay(threading.Thread):
    """Copies the program's output to this runner's and notes a failure report in it."""

    def __init__(self, pipe):
        super().__init__(daemon=True)
        self.pipe, self.reported = pipe, None

    def run(self):
        tail = b''
        out = sys.stdout.buffer
        while True:
            chunk = os.read(self.pipe.fileno(), 65536)
            if not chunk:
                return
            out.write(chunk)
            out.flush()
            found = FAILURE_REPORT.search(tail + chunk)
            if found and self.reported is None:
                self.reported = found.group(0).decode()
            tail = (tail + chunk)[-16:]


def verdict_of(path):
    """(exit code, closing line) that the program wrote, or None."""
    try:
        with open(path, encoding='utf-8', errors='replace') as f:
            code, line = f.read().split('\n', 2)[:2]
        return int(code), line
    except (OSError, ValueError):
        return None


def judge(code, verdict, reported):
    """The runner's exit code and, where the program's own words do not say it, why it failed."""
    ended = 'was ended by signal %d' % -code if code < 0 else 'ended with exit code %d' % code
    if verdict is None:
        return 1, 'the program %s without its verdict' % ended
    said_code, line = verdict
    if said_code != code:
        return 1, 'the program said "%s" with exit code %d, then %s' % (line, said_code, ended)
    if line.startswith('test run FAILED'):
        return 1, None
    if reported:
        return 1, 'its output holds a failure report ("%s") before "%s"' % (reported, line)
    if line.startswith('test run passed') and code == 0:
        return 0, None
    if line.startswith('test run skipped') and code != 0:
        return code, None
    return 1, 'the verdict "%s" with exit code %d is not a verdict' % (line, code)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    work = tempfile.mkdtemp(prefix='ravo_verdict_')
    path = os.path.join(work, 'verdict')
    try:
        # The program inherits every descriptor, as it would from ctest (./dev's folder lock among them).
        program = subprocess.Popen(sys.argv[1:], env=dict(os.environ, RAVO_TEST_VERDICT=path), stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, close_fds=False, preexec_fn=die_with_parent)
        relay = Relay(program.stdout)
        relay.start()
        code = program.wait()
        relay.join(DRAIN_SECONDS)
        result, why = judge(code, verdict_of(path), relay.reported)
        if why:
            print('test run FAILED: %s' % why, flush=True)
        return result
    finally:
        try:
            os.remove(path)
        except OSError:
            pass
        os.rmdir(work)


if __name__ == '__main__':
    sys.exit(main())
