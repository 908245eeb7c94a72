#pragma once
// The test program's verdict on its whole run. A run passes only on its closing line "test run
// passed: ...", said at the process's very end (after the static objects' destructors, which can still
// fail); a run whose filter selects no test, or whose every selected test skipped itself, ends with the
// exit code RAVO_TEST_SKIPPED; a run without a filter that runs no test fails. The verdict (exit code
// and closing line) is also written to the file that RAVO_TEST_VERDICT names: the runner
// (run_test_program.py) judges the run by it alone. The name is taken out of the environment before any
// test runs, so no test and no program a test starts can write it.

// Judges the finished run from RUN_ALL_TESTS's result: a failure is said at once; a pass or a skip
// at the end, unless a fault is raised before it. Returns the exit code.
int judgeTestRun(int result);

// Fails the run for a reason outside the tests: says the closing line at once; returns the exit code.
int failTestRun(const char* reason);
